// Snapshot series: the request's name and refusals, which kernel results fill the viewer,
// the viewer's layout and paging, and the JPEG save read back by Pillow.
#include "common/jpeg/JpegFile.h"
#include "viewer/live/LiveKernel.h"
#include "viewer/live/SnapshotSave.h"
#include "viewer/live/SnapshotSeries.h"
#include "viewer/live/SnapshotSession.h"

#include "common/time/Clock.h"
#include "platform/tessaline/Tessaline.h"
#include "tests/support/PictureFile.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>

using namespace viewer::live;
namespace fs = std::filesystem;

namespace {

// Dereferences MakeDateTime's result without checking it, so callers must pass a valid date.
common::time::DateTime At(int y, int mo, int d, int h, int mi, int s)
{
    return *common::time::MakeDateTime({ y, mo, d, h, mi, s });
}

// One byte is enough: the decisions tested here look only at which file names exist.
void Touch(const fs::path& p)
{
    std::ofstream(p) << "x";
}

// Writes a solid-colour RGB picture as BMP through Qt; a failed ASSERT here ends only this helper,
// not the calling test.
void WriteBmp(const fs::path& p, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(p.string()), "BMP"));
}

// Arguments of one SnapshotToFile call, kept so tests can check what the session asked of the
// kernel.
struct SnapshotCall {
    int32_t id = 0;
    std::string folder;
    std::string name;
    int32_t fileType = 0;
    int32_t count = 0;
    int32_t interval = 0;
};

// Kernel fake: Connect always returns 1, and SnapshotToFile records its arguments and reports
// success without writing any file.
class SnapshotKernel : public LiveKernel {
public:
    std::vector<SnapshotCall> calls;
    int32_t Connect(const ConnectRequest&, platform::tessaline::Tessaline&) override { return 1; }
    void Disconnect(platform::tessaline::Tessaline&) override { }
    bool SnapshotToFile(int32_t id, platform::tessaline::Tessaline&, std::string_view folder,
        std::string_view name, int32_t fileType, int32_t count, int32_t interval) override
    {
        calls.push_back({ id, std::string(folder), std::string(name), fileType, count, interval });
        return true;
    }
};

// Fails every encode, so saving can be checked to keep the BMP.
class FailingEncoder : public JpegEncoder {
public:
    bool Encode(const QImage&, const fs::path&, std::string& error) override
    {
        error = "disk full";
        return false;
    }
};

} // namespace

TEST(SnapshotSeries, NameIsRecorderChannelAndSecond)
{
    // The name is recorder_channel_yyyyMMddHHmmss: recorder 2, channel 5 at 20:31:05 on 15 Dec
    // 2026 gives "2_5_20261215203105"; only the time fields are zero-padded.
    EXPECT_EQ(SnapshotSeriesName(2, 5, At(2026, 12, 15, 20, 31, 5)), "2_5_20261215203105");
    EXPECT_EQ(SnapshotSeriesName(16, 64, At(2027, 1, 2, 3, 4, 5)), "16_64_20270102030405");
}

TEST(SnapshotSeries, OnlyShowingMarksAllowAPicture)
{
    struct Case {
        int r, g, b;
        bool ok;
    };
    // Only exact pure blue, red or green pass; grey, black and a blue of 254 are refused.
    for (const Case c : { Case { 0, 0, 255, true }, Case { 255, 0, 0, true }, Case { 0, 255, 0, true },
             Case { 128, 128, 128, false }, Case { 0, 0, 0, false }, Case { 0, 0, 254, false } })
        EXPECT_EQ(SnapshotColourAccepted(c.r, c.g, c.b), c.ok) << c.r << "," << c.g << "," << c.b;
}

TEST(SnapshotSeries, OnlyTheLastPictureOfThePendingRequestCounts)
{
    dv::test::TempDir dir;
    // Only the first picture of the series exists; the case naming a series whose first picture is
    // absent shows this is what DecideSnapshotResult checks.
    Touch(dir / "2_5_20261215203105_1.bmp");
    const std::string last = (dir / "2_5_20261215203105_3.bmp").string();
    // A request awaiting results for id 69.
    const SnapshotPending pending { true, 69 };
    struct Case {
        SnapshotPending pending;
        bool closing;
        int32_t id, index;
        std::string path;
        SnapshotResultAction action;
    };
    // Each row changes one thing from the first: index below the count of 3, another id, no
    // pending request, closing, an empty path, a missing first picture, or a path not shaped as a
    // series.
    const Case cases[] = {
        { pending, false, 69, 3, last, SnapshotResultAction::Show },
        { pending, false, 69, 2, last, SnapshotResultAction::Ignore }, // not the last yet
        { pending, false, 70, 3, last, SnapshotResultAction::Ignore }, // another request's series
        { {}, false, 69, 3, last, SnapshotResultAction::Ignore }, // the viewer has closed
        { pending, true, 69, 3, last, SnapshotResultAction::Ignore }, // shutting down
        { pending, false, 69, 3, "", SnapshotResultAction::ShowError }, // kernel could not write
        { pending, false, 69, 3, (dir / "9_9_20261215203105_3.bmp").string(),
            SnapshotResultAction::ShowError }, // first picture missing
        { pending, false, 69, 3, (dir / "garbage.bmp").string(), SnapshotResultAction::ShowError },
    };
    for (const Case& c : cases) {
        const SnapshotResult r = DecideSnapshotResult(c.pending, c.closing, c.id, c.index, c.path, 3);
        EXPECT_EQ(r.action, c.action) << c.id << " " << c.index << " " << c.path;
    }
    // A Show result also carries the series, the file name without its _3 index, and the folder
    // the path lies in.
    const SnapshotResult shown = DecideSnapshotResult(pending, false, 69, 3, last, 3);
    EXPECT_EQ(shown.series, "2_5_20261215203105");
    EXPECT_EQ(shown.folder, dir.path());
}

TEST(SnapshotSeries, TheNewerOfTwoSeriesInOneSecondIsShown)
{
    dv::test::TempDir dir;
    for (int i = 1; i <= 3; ++i) {
        Touch(dir / ("2_5_20261215203105_" + std::to_string(i) + ".bmp"));
        Touch(dir / ("2_5_20261215203105-2_" + std::to_string(i) + ".bmp"));
    }
    // Both series are complete; the reported path picks the "-2" one, and its suffix stays part of
    // the series name.
    const SnapshotResult r
        = DecideSnapshotResult({ true, 69 }, false, 69, 3, (dir / "2_5_20261215203105-2_3.bmp").string(), 3);
    ASSERT_EQ(r.action, SnapshotResultAction::Show);
    EXPECT_EQ(r.series, "2_5_20261215203105-2");
}

TEST(SnapshotSeries, SourceNumbersAndCaptions)
{
    // In these cases id 69 with index 0 gives slot 1 and channel 5, shown one higher in captions
    // as NVR :2 and CH:6; ids 1500 and 2114 are rejected.
    const SnapshotSource live = SnapshotSourceOf(69, 0);
    ASSERT_TRUE(live.valid);
    EXPECT_EQ(live.slot, 1);
    EXPECT_EQ(live.channel, 5);
    EXPECT_EQ(SnapshotCaption("Snapshot", live, "Lobby", "Door"), "Snapshot-NVR :2[ Lobby ] / CH:6[ Door ]");
    EXPECT_EQ(SnapshotChannelText(live), "NVR :2 CH:6");
    // With index 3 the slot shows as NVR :3, and chNumber 64 appears unchanged as CH:64.
    const SnapshotSource playback = SnapshotSourceOf(2177, 3);
    ASSERT_TRUE(playback.valid);
    EXPECT_EQ(playback.slot, 2);
    EXPECT_EQ(playback.chNumber, 64);
    EXPECT_EQ(SnapshotChannelText(playback), "NVR :3 CH:64");
    EXPECT_FALSE(SnapshotSourceOf(1500, 3).valid);
    EXPECT_FALSE(SnapshotSourceOf(2114, 0).valid);
}

TEST(SnapshotSeries, LayoutBySize)
{
    // A 1280x720 picture is Large with scroll bars and an 800-pixel area; 352x240 and 800x600 are
    // Medium; 176x144 is Small.
    const SnapshotLayout big = SnapshotLayoutFor(1280, 720);
    EXPECT_EQ(big.size, SnapshotSize::Large);
    EXPECT_EQ(big.windowWidth_twips, 12090);
    EXPECT_EQ(big.windowHeight_twips, 9375);
    EXPECT_EQ(big.areaWidth, 800);
    EXPECT_TRUE(big.scrollBars);
    const SnapshotLayout cif = SnapshotLayoutFor(352, 240);
    EXPECT_EQ(cif.size, SnapshotSize::Medium);
    EXPECT_EQ(cif.windowWidth_twips, 5370);
    EXPECT_EQ(cif.windowHeight_twips, 3975);
    const SnapshotLayout qcif = SnapshotLayoutFor(176, 144);
    EXPECT_EQ(qcif.size, SnapshotSize::Small);
    EXPECT_EQ(qcif.windowWidth_twips, 4890);
    // The small picture is centred in a 4800x3600-twip area at 15 twips per pixel: left is 320/2 -
    // 176/2 = 72 and top is 240/2 - 144/2 = 48.
    EXPECT_EQ(qcif.areaLeft, (4800 / 15) / 2 - 88);
    EXPECT_EQ(qcif.areaTop, (3600 / 15) / 2 - 72);
    EXPECT_EQ(SnapshotLayoutFor(800, 600).size, SnapshotSize::Medium);
}

TEST(SnapshotSeries, PagingThroughThreePictures)
{
    // Fields are page then count; with a single page both buttons are hidden.
    SnapshotPaging one { 1, 1 };
    EXPECT_FALSE(one.previousShown());
    EXPECT_FALSE(one.nextShown());
    EXPECT_EQ(one.pageText(), "1/1");

    SnapshotPaging p { 1, 3 };
    EXPECT_FALSE(p.previousShown());
    EXPECT_TRUE(p.nextShown());
    // clicked returns a new paging value: 1 steps forward, 0 back, and at the last page a forward
    // click keeps page 3.
    p = p.clicked(1);
    EXPECT_EQ(p.pageText(), "2/3");
    EXPECT_TRUE(p.previousShown());
    EXPECT_TRUE(p.nextShown());
    p = p.clicked(1);
    EXPECT_EQ(p.pageText(), "3/3");
    EXPECT_FALSE(p.nextShown());
    EXPECT_EQ(p.clicked(1).page, 3); // the hidden button does nothing
    EXPECT_EQ(p.clicked(0).page, 2);
}

TEST(SnapshotSeries, OsdLinesByPictureSize)
{
    // The save time reads yyyy/MM/dd/ HH:mm:ss, with a slash before the space.
    const std::string time = SnapshotSaveTime(At(2026, 12, 15, 20, 31, 5));
    EXPECT_EQ(time, "2026/12/15/ 20:31:05");
    // For 352x240 the text is a blank line, the channel, a blank line and the time; for 160x120 it
    // is three lines with date and time split; with both flags off it is empty.
    EXPECT_EQ(SnapshotOsdText(352, 240, true, "NVR :2 CH:6", true, time),
        "\nNVR :2 CH:6\n\n2026/12/15/ 20:31:05\n");
    EXPECT_EQ(
        SnapshotOsdText(160, 120, true, "NVR :2 CH:6", true, time), "NVR :2 CH:6\n2026/12/15/\n20:31:05\n");
    EXPECT_EQ(SnapshotOsdText(352, 240, false, "NVR :2 CH:6", false, time), "");
}

TEST(SnapshotSession, RequestNamesTheSeriesAndAwaitsItsId)
{
    dv::test::qtApp();
    dv::test::TempDir app;
    common::time::FakeClock clock;
    SnapshotSession session(clock, app.path());
    SnapshotKernel kernel;
    platform::tessaline::Tessaline video;

    // A channel of -1 gives NoChannel and a grey light gives Refused; neither reaches the kernel
    // nor leaves a request pending.
    EXPECT_EQ(
        session.Request(kernel, video, { -1, { 0, 0, 255 }, 2, 6 }, 3), SnapshotRequestOutcome::NoChannel);
    EXPECT_EQ(
        session.Request(kernel, video, { 69, { 128, 128, 128 }, 2, 6 }, 3), SnapshotRequestOutcome::Refused);
    EXPECT_TRUE(kernel.calls.empty());
    EXPECT_FALSE(session.pending().pending);

    // An accepted request creates the Snapshot folder, calls the kernel once with a name starting
    // "2_6_", count 3 and interval 10, and keeps id 69 pending until Close.
    EXPECT_EQ(
        session.Request(kernel, video, { 69, { 0, 0, 255 }, 2, 6 }, 3), SnapshotRequestOutcome::Requested);
    ASSERT_EQ(kernel.calls.size(), 1u);
    EXPECT_EQ(kernel.calls[0].id, 69);
    EXPECT_EQ(kernel.calls[0].folder, (app / "Snapshot").string());
    EXPECT_EQ(kernel.calls[0].name, session.requestedName());
    EXPECT_EQ(kernel.calls[0].name.rfind("2_6_", 0), 0u);
    EXPECT_EQ(kernel.calls[0].count, 3);
    EXPECT_EQ(kernel.calls[0].interval, 10);
    EXPECT_TRUE(fs::is_directory(app / "Snapshot"));
    EXPECT_TRUE(session.pending().pending);
    EXPECT_EQ(session.pending().requestId, 69);
    session.Close();
    EXPECT_FALSE(session.pending().pending);
}

TEST(SnapshotSave, JpegsShowThePictureAndGreenTextAndReplaceTheBmps)
{
    dv::test::qtApp();
    dv::test::TempDir dir;
    // Three identical 352x240 BMPs in one series, each saved with channel text and time.
    const QColor colour(200, 40, 160);
    for (int i = 1; i <= 3; ++i)
        WriteBmp(dir / ("2_6_20261215203105_" + std::to_string(i) + ".bmp"), 352, 240, colour);
    common::jpeg::TurboJpegEncoder encoder;
    const SnapshotSaveReport report = SaveSeriesAsJpeg(
        { dir.path(), "2_6_20261215203105", 3, true, true, "NVR :2 CH:6", "2026/12/15/ 20:31:05" }, encoder);
    EXPECT_EQ(report.saved, 3);
    EXPECT_EQ(report.kept, 0);
    for (int i = 1; i <= 3; ++i) {
        const std::string stem = "2_6_20261215203105_" + std::to_string(i);
        EXPECT_FALSE(fs::exists(dir / (stem + ".bmp")));
        const dv::test::PictureFile jpg = dv::test::openPicture(dir / (stem + ".jpg"));
        ASSERT_TRUE(jpg.ok()) << jpg.error;
        EXPECT_EQ(jpg.format, "JPEG");
        EXPECT_EQ(jpg.width, 352);
        EXPECT_EQ(jpg.height, 240);
        EXPECT_TRUE(dv::test::near(jpg.pixel(300, 200), { 200, 40, 160 }, 12));
        // Green text in the top-left corner: the channel text on the second line.
        int green = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) {
                const auto p = jpg.pixel(x, y);
                if (p[1] > 180 && p[0] < 120 && p[2] < 160)
                    ++green;
            }
        EXPECT_GT(green, 20) << stem;
        // Pixel (5,2) keeps the picture colour within 30, because at this size the first text line
        // is blank.
        EXPECT_TRUE(dv::test::near(jpg.pixel(5, 2), { 200, 40, 160 }, 30)); // the blank first line
    }
    // Only .jpg entries remain, so every BMP went and no temporary file was left.
    EXPECT_TRUE(fs::is_empty(dir.path()) == false);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().extension(), ".jpg") << e.path();
}

TEST(SnapshotSave, WithoutTextTheJpegIsThePictureAlone)
{
    dv::test::qtApp();
    dv::test::TempDir dir;
    // With both flags off and a 160x120 picture, the mean colour stays within 6 of the fill, so no
    // text was drawn.
    WriteBmp(dir / "1_1_20261215203105_1.bmp", 160, 120, QColor(30, 60, 200));
    common::jpeg::TurboJpegEncoder encoder;
    EXPECT_EQ(
        SaveSeriesAsJpeg({ dir.path(), "1_1_20261215203105", 1, false, false, "NVR :1 CH:1", "" }, encoder)
            .saved,
        1);
    const dv::test::PictureFile jpg = dv::test::openPicture(dir / "1_1_20261215203105_1.jpg");
    ASSERT_TRUE(jpg.ok()) << jpg.error;
    EXPECT_TRUE(dv::test::near(jpg.meanColour(), { 30, 60, 200 }, 6));
}

TEST(SnapshotSave, AFailedEncodeKeepsTheBmp)
{
    dv::test::qtApp();
    dv::test::TempDir dir;
    WriteBmp(dir / "2_6_20261215203105_1.bmp", 352, 240, QColor(10, 10, 10));
    // The failing encoder gives saved 0 and kept 1: the BMP stays and no JPEG appears.
    FailingEncoder encoder;
    const SnapshotSaveReport report = SaveSeriesAsJpeg(
        { dir.path(), "2_6_20261215203105", 1, true, true, "NVR :2 CH:6", "x y" }, encoder);
    EXPECT_EQ(report.saved, 0);
    EXPECT_EQ(report.kept, 1);
    EXPECT_TRUE(fs::exists(dir / "2_6_20261215203105_1.bmp"));
    EXPECT_FALSE(fs::exists(dir / "2_6_20261215203105_1.jpg"));
}

TEST(SnapshotSave, AnUnwritableTargetKeepsTheBmpAndLeavesNoPart)
{
    dv::test::qtApp();
    dv::test::TempDir dir;
    WriteBmp(dir / "2_6_20261215203105_1.bmp", 352, 240, QColor(10, 10, 10));
    // A folder at the target path makes the write fail; the BMP is kept and no ".jpg.part" file is
    // left behind.
    fs::create_directory(dir / "2_6_20261215203105_1.jpg"); // a folder where the file should go
    common::jpeg::TurboJpegEncoder encoder;
    const SnapshotSaveReport report = SaveSeriesAsJpeg(
        { dir.path(), "2_6_20261215203105", 1, true, true, "NVR :2 CH:6", "x y" }, encoder);
    EXPECT_EQ(report.kept, 1);
    EXPECT_TRUE(fs::exists(dir / "2_6_20261215203105_1.bmp"));
    EXPECT_FALSE(fs::exists(dir / "2_6_20261215203105_1.jpg.part"));
}

TEST(SnapshotSave, DeleteRemovesTheSeries)
{
    dv::test::TempDir dir;
    // s_2 is absent, yet DeleteSeries still removes s_1 and s_3 for a count of 3 and leaves the
    // other series' t_1.
    Touch(dir / "s_1.bmp");
    Touch(dir / "s_3.bmp");
    Touch(dir / "t_1.bmp");
    DeleteSeries(dir.path(), "s", 3);
    EXPECT_FALSE(fs::exists(dir / "s_1.bmp"));
    EXPECT_FALSE(fs::exists(dir / "s_3.bmp"));
    EXPECT_TRUE(fs::exists(dir / "t_1.bmp"));
}
