/*
 * Tests BMP encoding, picture names and wide fields, SnapshotSeries and ImageSnapshot. BMP output
 * is checked byte by byte and also opened with the test-support picture reader, which is separate
 * from the encoder. The SnapshotSeriesTest fixture registers a control module with the message
 * framework, so series send RPM_MSG_SNAPSHOT_FILE to it, and drain() reads the messages back
 * through SnapshotFileMessage::decode. Each fixture test gets its own temporary folder.
 */
#include "kernel/mct/MessageFramework.h"
#include "kernel/stream/pictures/BmpFile.h"
#include "kernel/stream/pictures/PictureFiles.h"
#include "kernel/stream/pictures/SnapshotSeries.h"
#include "tests/support/PictureFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kernel::stream::pictures {
namespace {

using dv::test::near;
using dv::test::openPicture;

// A BGR picture whose top row is `top` and the rest `rest` (colours given as RGB).
std::vector<uint8_t> twoTonePicture(int width, int height, std::array<int, 3> top, std::array<int, 3> rest)
{
    // Rows run top first, with no padding and with B G R in each pixel. This is the layout that
    // encodeBmp24 and SnapshotSeries::onPicture read, so the RGB arguments are stored reversed.
    std::vector<uint8_t> p(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = y == 0 ? top : rest;
            uint8_t* px = &p[(static_cast<std::size_t>(y) * width + x) * 3];
            px[0] = static_cast<uint8_t>(c[2]);
            px[1] = static_cast<uint8_t>(c[1]);
            px[2] = static_cast<uint8_t>(c[0]);
        }
    return p;
}

TEST(BmpFile, RowsArePaddedAndStoredBottomUp)
{
    struct Case {
        uint32_t width, stride;
    };
    // The stride is width × 3 rounded up to a multiple of 4. 642 gives 1926, padded to 1928; 640
    // gives 1920, with no padding; 702 gives 2106, padded to 2108; 1 gives 3, padded to 4.
    for (const Case c : { Case { 642, 1928 }, Case { 640, 1920 }, Case { 702, 2108 }, Case { 1, 4 } }) {
        const uint32_t height = 3;
        const auto picture = twoTonePicture(static_cast<int>(c.width), height, { 255, 0, 0 }, { 0, 0, 255 });
        const auto bytes = encodeBmp24(picture, c.width, height);
        // The pixel rows follow a 54-byte header, and every stored row, including the last, takes
        // the full stride.
        ASSERT_EQ(bytes.size(), 54u + c.stride * height) << c.width;
        EXPECT_EQ(bmpStride(c.width), c.stride);
        // Bytes 2 to 5 hold the file size, least significant first. It must equal the whole
        // encoding.
        const uint32_t fileSize
            = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | static_cast<uint32_t>(bytes[5]) << 24;
        EXPECT_EQ(fileSize, bytes.size());
        // The file's last row is the picture's first (red: B G R = 0 0 255).
        const std::size_t lastRow = 54 + std::size_t { c.stride } * (height - 1);
        EXPECT_EQ(bytes[lastRow + 2], 255);
        // The first stored row is the picture's bottom row, which is blue, so its first byte (B)
        // is 255.
        EXPECT_EQ(bytes[54], 255); // bottom row blue first
        // The padding after width × 3 up to the stride must be zero. For width 640 this loop does
        // not run.
        for (uint32_t pad = c.width * 3; pad < c.stride; ++pad)
            EXPECT_EQ(bytes[54 + pad], 0);
    }
    // Both an empty picture and a 10-byte buffer for 4 × 4 pixels (48 bytes needed) must give an
    // empty encoding.
    EXPECT_TRUE(encodeBmp24({}, 0, 0).empty());
    std::vector<uint8_t> tooShort(10);
    EXPECT_TRUE(encodeBmp24(tooShort, 4, 4).empty());
}

TEST(BmpFile, IndependentDecoderSeesTheSamePicture)
{
    dv::test::TempDir dir;
    const auto picture = twoTonePicture(642, 20, { 250, 200, 10 }, { 20, 60, 180 });
    const auto file = dir / "p.bmp";
    // Width 642 pads every row by 2 bytes, so a wrong stride would shift pixels in the decoded
    // picture.
    ASSERT_TRUE(writeBmpFile(file, picture, 642, 20));
    const auto decoded = openPicture(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.format, "BMP");
    EXPECT_EQ(decoded.mode, "RGB");
    ASSERT_EQ(decoded.width, 642);
    ASSERT_EQ(decoded.height, 20);
    // pixel(x, y) counts y from the top and uses tolerance 0, so colours must come back exact.
    EXPECT_TRUE(near(decoded.pixel(5, 0), { 250, 200, 10 }, 0));
    EXPECT_TRUE(near(decoded.pixel(641, 19), { 20, 60, 180 }, 0));
    // One row in twenty has the top colour: a row written twice or left out moves the mean.
    const std::array<double, 3> top { 250, 200, 10 }, rest { 20, 60, 180 };
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(decoded.mean[c], (top[c] + 19 * rest[c]) / 20, 0.01) << "channel " << c;

    // The reader is strict: a file cut short is refused, not shown with blank rows.
    const auto cut = dir / "cut.bmp";
    std::filesystem::copy_file(file, cut);
    // Removing 100 bytes cuts less than one 1928-byte row. The reader must refuse the file and
    // name it in the error.
    std::filesystem::resize_file(cut, std::filesystem::file_size(file) - 100);
    const auto truncated = openPicture(cut);
    EXPECT_FALSE(truncated.ok());
    EXPECT_NE(truncated.error.find("cut.bmp"), std::string::npos) << truncated.error;
}

TEST(PictureFiles, NamesStayInsideTheirFolder)
{
    EXPECT_EQ(sanitiseFileName("cam1"), "cam1");
    // The dots stay but both '/' become '_', so the result is one component that cannot reach a
    // parent folder.
    EXPECT_EQ(sanitiseFileName("../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(sanitiseFileName("a\\b"), "a_b");
    EXPECT_EQ(sanitiseFileName(".."), "_");
    EXPECT_EQ(sanitiseFileName(""), "_");
    EXPECT_EQ(sanitiseFileName(std::string("a\nb", 3)), "a_b");
    // The folder's back-slash becomes '/', and the name's '/' becomes '_'.
    EXPECT_EQ(pictureFile("C:\\Snap", "x/y", ".bmp").string(), "C:/Snap/x_y.bmp");

    std::array<uint8_t, 16> field {};
    // 16 bytes hold 8 units: 7 for text and 1 for the terminating 0.
    EXPECT_TRUE(putWideField(field, "h\xC3\xA9llo")); // 6 units with the 0
    EXPECT_EQ(getWideField(field), "h\xC3\xA9llo");
    // Text of 8 units plus the 0 would need 9 units, so it is refused. The field is cleared, which
    // erases the earlier text.
    EXPECT_FALSE(putWideField(field, "12345678")); // 8 units + 0 do not fit 8
    EXPECT_EQ(getWideField(field), "");
}

class SnapshotSeriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test sets up the message framework and registers its own control module. A module
        // number of 0 would mean registration failed.
        mct::MCT_InitLibrary();
        mct::MCT_Init();
        module = static_cast<uint16_t>(mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0));
        ASSERT_GT(module, 0);
    }
    void TearDown() override
    {
        mct::MCT_UnregisterModule(module);
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
    }
    std::vector<SnapshotFileMessage> drain()
    {
        std::vector<SnapshotFileMessage> out;
        // 1024 bytes is more than the 532-byte message. length is set before each peek because the
        // call writes the received size into it.
        std::array<uint8_t, 1024> buffer {};
        while (true) {
            uint16_t length = buffer.size();
            const uint16_t code = mct::MCT_PeekMessage(module, nullptr, buffer.data(), &length);
            // A code of 0 means nothing more is queued.
            if (code == 0)
                break;
            EXPECT_EQ(code, mct::RPM_MSG_SNAPSHOT_FILE);
            SnapshotFileMessage m;
            EXPECT_TRUE(SnapshotFileMessage::decode(std::span(buffer.data(), length), m));
            out.push_back(m);
        }
        return out;
    }
    uint16_t module = 0;
    dv::test::TempDir dir;
};

TEST_F(SnapshotSeriesTest, CountFilesInACreatedFolderThenNothing)
{
    // The reference has bits above bit 31, so the test also checks that the high word at bytes 16
    // to 19 survives.
    SnapshotSeries series(module, 0x1234567890ull);
    const std::string folder = (dir / "a" / "b").string();
    // Folder a/b does not exist yet, so start must create it. Count is 3, and file type 2 is
    // ignored.
    ASSERT_TRUE(series.start(9, folder, "cam1", 2, 3, 100));
    EXPECT_FALSE(series.start(10, folder, "other", 0, 1, 100)); // a series runs
    const auto picture = twoTonePicture(64, 48, { 10, 220, 30 }, { 200, 10, 90 });
    // Four pictures for a count of 3: the fourth must produce neither a message nor cam1_4.bmp.
    for (int i = 0; i < 4; ++i)
        SnapshotSeries::callback(picture.data(), 64, 48, &series);
    const auto messages = drain();
    ASSERT_EQ(messages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i].id, 9);
        EXPECT_EQ(messages[i].index, i + 1);
        EXPECT_EQ(messages[i].last, i == 2 ? 1 : 0);
        EXPECT_EQ(messages[i].module, 0x1234567890ull);
        EXPECT_EQ(messages[i].path, (dir / "a" / "b" / ("cam1_" + std::to_string(i + 1) + ".bmp")).string());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "a" / "b" / "cam1_4.bmp"));
    const auto decoded = openPicture(messages[0].path);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.format, "BMP");
    ASSERT_EQ(decoded.width, 64);
    ASSERT_EQ(decoded.height, 48);
    // The top row and the bottom row keep their colours, so the file is not stored upside down.
    EXPECT_TRUE(near(decoded.pixel(3, 0), { 10, 220, 30 }, 0));
    EXPECT_TRUE(near(decoded.pixel(3, 47), { 200, 10, 90 }, 0));
    EXPECT_TRUE(series.end());
    EXPECT_FALSE(series.end());
}

TEST_F(SnapshotSeriesTest, RefusalsAndSafeNames)
{
    SnapshotSeries series(module, 1);
    // The refusals tested are an empty folder, count 0, interval 0, and a 300-character name whose
    // path exceeds 255 units.
    EXPECT_FALSE(series.start(1, "", "x", 2, 1, 100));
    EXPECT_FALSE(series.start(1, dir.path().string(), "x", 2, 0, 100));
    EXPECT_FALSE(series.start(1, dir.path().string(), "x", 2, 1, 0));
    EXPECT_FALSE(series.start(1, dir.path().string(), std::string(300, 'n'), 2, 1, 100)); // path too long
    // "../escape" becomes ".._escape", so the file lands directly in the temporary folder.
    ASSERT_TRUE(series.start(1, dir.path().string(), "../escape", 2, 1, 100));
    const auto picture = twoTonePicture(8, 8, { 1, 2, 3 }, { 4, 5, 6 });
    series.onPicture(picture.data(), 8, 8);
    const auto messages = drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(std::filesystem::path(messages[0].path).parent_path(), dir.path());
    EXPECT_TRUE(std::filesystem::exists(dir / ".._escape_1.bmp"));
}

TEST_F(SnapshotSeriesTest, TwoSeriesOnOneNameDoNotOverwrite)
{
    const auto red = twoTonePicture(16, 16, { 255, 0, 0 }, { 255, 0, 0 });
    const auto blue = twoTonePicture(16, 16, { 0, 0, 255 }, { 0, 0, 255 });
    SnapshotSeries first(module, 1);
    // The first series fills its first file and ends. The second start therefore finds that file
    // taken and moves to suffix "-2".
    ASSERT_TRUE(first.start(1, dir.path().string(), "ch1_20261216101010", 2, 2, 100));
    first.onPicture(red.data(), 16, 16);
    first.onPicture(red.data(), 16, 16);
    first.end();
    SnapshotSeries second(module, 1);
    ASSERT_TRUE(second.start(2, dir.path().string(), "ch1_20261216101010", 2, 2, 100));
    second.onPicture(blue.data(), 16, 16);
    second.onPicture(blue.data(), 16, 16);
    const auto messages = drain();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[0].path, messages[2].path);
    // The suffix comes before the index, giving "-2_1.bmp".
    EXPECT_EQ(messages[2].path, (dir / "ch1_20261216101010-2_1.bmp").string());
    // Each series still shows its own colour, so no file was overwritten.
    EXPECT_TRUE(near(openPicture(messages[0].path).meanColour(), { 255, 0, 0 }, 0));
    EXPECT_TRUE(near(openPicture(messages[2].path).meanColour(), { 0, 0, 255 }, 0));
}

TEST_F(SnapshotSeriesTest, SeriesStartedTogetherOnOneNameClaimDifferentFiles)
{
    // Both start before either has a picture: the first file is claimed at start.
    const auto green = twoTonePicture(8, 8, { 0, 255, 0 }, { 0, 255, 0 });
    SnapshotSeries first(module, 1);
    SnapshotSeries second(module, 2);
    // The second start sees the empty file already claimed by the first and picks "-2" before any
    // picture is written.
    ASSERT_TRUE(first.start(1, dir.path().string(), "ch3_20261216101010", 2, 1, 100));
    ASSERT_TRUE(second.start(2, dir.path().string(), "ch3_20261216101010", 2, 1, 100));
    EXPECT_NE(first.fileOf(1), second.fileOf(1));
    first.onPicture(green.data(), 8, 8);
    second.onPicture(green.data(), 8, 8);
    const auto messages = drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].path, messages[1].path);
    EXPECT_TRUE(near(openPicture(messages[1].path).meanColour(), { 0, 255, 0 }, 0));

    // A series that ends before its first picture leaves no empty file behind.
    SnapshotSeries idle(module, 3);
    ASSERT_TRUE(idle.start(3, dir.path().string(), "idle", 2, 1, 100));
    // start created the first file at once. end removes it because no picture was written.
    ASSERT_TRUE(std::filesystem::exists(idle.fileOf(1)));
    EXPECT_TRUE(idle.end());
    EXPECT_FALSE(std::filesystem::exists(dir / "idle_1.bmp"));
}

TEST_F(SnapshotSeriesTest, UncreatableFileStillReportsWithEmptyPath)
{
    // A regular file stands where the folder should be. Folder creation and the claim both fail,
    // yet start succeeds, and every picture is still reported, with an empty path.
    const auto blocker = dir / "file";
    std::ofstream(blocker) << "x";
    SnapshotSeries series(module, 1);
    ASSERT_TRUE(series.start(3, (blocker / "sub").string(), "n", 2, 2, 100));
    const auto picture = twoTonePicture(4, 4, { 1, 1, 1 }, { 1, 1, 1 });
    series.onPicture(picture.data(), 4, 4);
    series.onPicture(picture.data(), 4, 4);
    const auto messages = drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].path, "");
    EXPECT_EQ(messages[1].last, 1);
}

TEST(ImageSnapshot, SinkGetsTheStretchedPictureOnce)
{
    ImageSnapshot snap;
    int calls = 0;
    std::vector<uint8_t> got;
    // The sink accepts only 8 × 6, so its acceptance shows that the target size, not the source
    // size, was passed.
    snap.arm(
        [&](std::span<const uint8_t> bgr, int32_t w, int32_t h) {
            ++calls;
            got.assign(bgr.begin(), bgr.end());
            return w == 8 && h == 6;
        },
        8, 6);
    // Nothing has arrived yet, so two 1 ms checks give false.
    EXPECT_FALSE(snap.waitDone(2, 1));
    const auto picture = twoTonePicture(4, 3, { 255, 0, 0 }, { 0, 255, 0 });
    ImageSnapshot::callback(picture.data(), 4, 3, &snap);
    // The second picture returns early because the first was accepted, so the sink runs once.
    ImageSnapshot::callback(picture.data(), 4, 3, &snap);
    EXPECT_TRUE(snap.waitDone(1, 1));
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(got.size(), 8u * 6 * 3);
    // Stretching 4 × 3 to 8 × 6 maps target row y to source row y × 3 / 6. Rows 0 and 1 come from
    // the red top row, and pixel (7, 5) comes from the green pixel (3, 2). Offset (5 × 8 + 7) × 3
    // + 1 is that pixel's G byte.
    EXPECT_EQ(got[2], 255); // top-left red (B G R)
    EXPECT_EQ(got[(5 * 8 + 7) * 3 + 1], 255); // bottom-right green
}

TEST(ImageSnapshot, RefusingSinkLeavesItArmed)
{
    ImageSnapshot snap;
    snap.arm([](std::span<const uint8_t>, int32_t, int32_t) { return false; }, 4, 4);
    const auto picture = twoTonePicture(4, 4, { 1, 1, 1 }, { 1, 1, 1 });
    // A refusing sink gives -1 and leaves the snapshot not done, so a later picture would be
    // offered again.
    EXPECT_EQ(snap.onPicture(picture.data(), 4, 4), -1);
    EXPECT_FALSE(snap.done());
}

} // namespace
} // namespace kernel::stream::pictures
