/*
 * Tests the picture fetch path in stages. First come the pure parsers: the picture header block
 * found after the HTTP head, the buffer growth limit driven by an announced length, and the backup
 * uid/OK replies. Then come full fetches through the CGI engine against a simulated device on
 * loopback. EngineTest brings up the message framework, the CGI engine and a control module, then
 * starts the device. Each fetch creates the picture, sends one request tagged with a requester id
 * and waits on the module's queue for the engine's reply. Only after that reply does the test call
 * save(), grow() or check the written file.
 */
#include "kernel/stream/pictures/HttpPicture.h"
#include "kernel/cgi/CgiTransmit.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/stream/pictures/BackupSession.h"
#include "tests/support/PictureFile.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/PictureHandlers.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kernel::stream::pictures {
using namespace kernel::cgi;

namespace {

namespace sim = simulator::devicehttp;

// Copies the characters one to one into bytes, so test replies can be written as string literals.
std::vector<uint8_t> bytes(std::string_view s)
{
    return { s.begin(), s.end() };
}

TEST(PictureReply, ParsesTheSecondHeaderBlock)
{
    // The outer HTTP head announces 99 bytes, but the parser reads the second header block after
    // the boundary line, which announces 5.
    const std::string reply
        = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace\r\nContent-Length: 99\r\n\r\n"
          "--b\r\nContent-Type: image/jpeg\r\nContent-Length: 5\r\n\r\nABCDE\r\n--";
    const auto head = parsePictureReply(bytes(reply));
    ASSERT_TRUE(head.found);
    EXPECT_EQ(head.announced, 5u);
    EXPECT_EQ(head.kind, PictureReplyHead::Kind::Jpeg);
    const auto data = bytes(reply);
    // pictureBytes takes exactly `announced` bytes after the second blank line, so "ABCDE" comes
    // back and the trailing "\r\n--" is dropped.
    const auto picture = pictureBytes(data, head);
    EXPECT_EQ(std::string(picture.begin(), picture.end()), "ABCDE"); // closing bytes left out

    // Only one blank line here, so the second header block never ends and nothing is found.
    EXPECT_FALSE(parsePictureReply(bytes("HTTP/1.1 200 OK\r\n\r\nContent-Length: 5\r\n")).found);
    // A second block with a type but no Content-Length is still found, and any type other than
    // JPEG is Kind::Other.
    const auto png
        = parsePictureReply(bytes("HTTP/1.1 200 OK\r\n\r\nContent-Type: image/png\r\n\r\nxxxxxxxx"));
    EXPECT_TRUE(png.found);
    EXPECT_EQ(png.kind, PictureReplyHead::Kind::Other);
    // This reply has a bmp type, no Content-Length and only two body bytes, and it yields an empty
    // picture.
    const auto shortReply = bytes("HTTP/1.1 200 OK\r\n\r\nContent-Type: image/bmp\r\n\r\nab");
    EXPECT_TRUE(pictureBytes(shortReply, parsePictureReply(shortReply)).empty());
    // A type named only inside the picture bytes does not count.
    const auto inside = parsePictureReply(bytes("H\r\n\r\nX: y\r\n\r\nimage/jpeg...."));
    EXPECT_EQ(inside.kind, PictureReplyHead::Kind::Other);
}

// playReply feeds a reply as if it had been received; grow() then sizes the buffer from the
// announced length and returns 1 when it refuses.
TEST(PictureReply, AnnouncedSizeGrowsTheBufferOnlyWithinTheLimit)
{
    HttpPicture picture;
    ASSERT_EQ(picture.create(), 0);
    const auto announce = [](uint64_t length) {
        return bytes("HTTP/1.1 200 OK\r\n\r\nContent-Type: image/jpeg\r\nContent-Length: "
            + std::to_string(length) + "\r\n\r\nABCD");
    };
    picture.playReply(announce(40'000'000));
    EXPECT_EQ(picture.grow(), 1); // above the limit: refused
    picture.playReply(announce(3'000'000));
    EXPECT_EQ(picture.grow(), 0);
    EXPECT_GE(picture.bufferSize(), 3'000'000u);
    EXPECT_LE(picture.bufferSize(), kMaxPictureBufferBytes);
    // The same announcement a second time does not grow the buffer again.
    EXPECT_EQ(picture.grow(), 1);
}

TEST(BackupReplies, UserIdAndOk)
{
    // The number after "uid=" is read from the body that follows the HTTP head, with or without a
    // trailing newline.
    EXPECT_EQ(parseUidReply("HTTP/1.1 200 OK\r\n\r\nOK\nuid=42\n"), 42);
    EXPECT_EQ(parseUidReply("HTTP/1.1 200 OK\r\n\r\nOK\nuid=0"), 0);
    // Rejected: a negative value, an empty value, a value too large for the result, a body with no
    // HTTP head, and an empty reply.
    for (const std::string_view bad : { "HTTP/1.1 200 OK\r\n\r\nOK\nuid=-1",
             "HTTP/1.1 200 OK\r\n\r\nOK\nuid=", "HTTP/1.1 200 OK\r\n\r\nOK\nuid=99999999999", "OK\nuid=5",
             "" })
        EXPECT_FALSE(parseUidReply(bad)) << bad;
    // Only an "OK" body counts as success; "ERROR" does not.
    EXPECT_TRUE(backupReplyOk("HTTP/1.1 200 OK\r\n\r\nOK\n"));
    EXPECT_FALSE(backupReplyOk("HTTP/1.1 200 OK\r\n\r\nERROR\n"));
}

// Each test gets a running simulated device, an initialised CGI engine and a registered module
// whose queue receives the engine's replies.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::coreApp();
        mct::MCT_InitLibrary();
        mct::MCT_Init();
        ASSERT_EQ(CGI_Init(8), 0);
        module = static_cast<uint16_t>(mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0));
        device = std::make_unique<sim::SimulatedDevice>();
        ASSERT_TRUE(device->start());
    }
    // The device goes first so nothing still talks to the engine during CGI_DeInit. The timeout
    // goes back to 20 because some tests lower it to 1.
    void TearDown() override
    {
        device.reset();
        CGI_SetDefaultTimeout(20);
        CGI_DeInit();
        mct::MCT_UnregisterModule(module);
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
    }
    // Waits for the engine's 1806 reply (bounded); returns its result, or 99 when none came.
    int waitFinished(uint64_t requester)
    {
        // The loop makes 600 receives of up to 100 ms each, so the wait ends after roughly a
        // minute at most.
        std::array<uint8_t, 256> buffer {};
        for (int i = 0; i < 600; ++i) {
            uint16_t length = buffer.size();
            const uint16_t code = mct::MCT_ReceiveMessage(module, nullptr, buffer.data(), &length, 100);
            CgiReply reply;
            if (code == mct::CGI_MSG_TRANSMIT_DONE
                && CgiReply::decode(std::span(buffer.data(), length), reply)) {
                EXPECT_EQ(reply.requester, requester);
                return reply.result;
            }
            // An accept message with a non-zero result means the engine refused the request up
            // front, so no done message will follow.
            if (code == mct::CGI_MSG_TRANSMIT_ACCEPT
                && CgiReply::decode(std::span(buffer.data(), length), reply) && reply.result != 0)
                return reply.result;
        }
        return 99;
    }
    // Returns 98 if create fails and 97 if the request is refused; otherwise it returns the
    // engine's result for requester 77, camera 3 and timestamp 1700000000.
    int fetch(HttpPicture& picture)
    {
        if (picture.create() != 0)
            return 98;
        if (picture.request(module, "127.0.0.1", device->httpPort(), "admin", "admin", 3, 1700000000, 77)
            != 0)
            return 97;
        return waitFinished(77);
    }
    uint16_t module = 0;
    std::unique_ptr<sim::SimulatedDevice> device;
    dv::test::TempDir dir;
};

// For a JPEG, save() replaces the .bmp extension with .jpg in the caller's path and clears isBmp.
TEST_F(EngineTest, JpegFromTheRecorderIsWrittenAsJpg)
{
    HttpPicture picture;
    ASSERT_EQ(fetch(picture), kCgiOk);
    std::filesystem::path file = dir / "ev1.bmp";
    int isBmp = 7;
    ASSERT_EQ(picture.save(file, isBmp), 0);
    EXPECT_EQ(isBmp, 0);
    EXPECT_EQ(file, dir / "ev1.jpg");
    const auto decoded = dv::test::openPicture(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.format, "JPEG");
    ASSERT_EQ(decoded.width, 64);
    ASSERT_EQ(decoded.height, 48);
    EXPECT_TRUE(dv::test::near(decoded.meanColour(), { 200, 40, 30 }));
    const auto requests = device->state().received();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, "/system/getdbimage.cgi?camera=3&timestamp=1700000000");
}

// A reply of type image/png cannot be saved: save() returns -1 and empties the path.
TEST_F(EngineTest, OtherTypeEmptiesThePath)
{
    sim::PictureSite site;
    site.picture = QByteArray(100, 'p');
    site.pictureType = "image/png";
    sim::installPictureHandlers(device->state(), site);
    HttpPicture picture;
    ASSERT_EQ(fetch(picture), kCgiOk);
    std::filesystem::path file = dir / "x.bmp";
    int isBmp = 0;
    EXPECT_EQ(picture.save(file, isBmp), -1);
    EXPECT_TRUE(file.empty());
}

// The 3,000,000-byte picture overflows the first buffer. One grow() makes room, a second grow() is
// refused, and a refetch then fits exactly.
TEST_F(EngineTest, LargePictureGrowsTheBufferOnce)
{
    sim::PictureSite site;
    site.picture = QByteArray(3'000'000, 'j');
    sim::installPictureHandlers(device->state(), site);
    HttpPicture picture;
    ASSERT_EQ(fetch(picture), kCgiBufferFull);
    EXPECT_EQ(picture.grow(), 0);
    EXPECT_GT(picture.bufferSize(), 3'000'000u);
    EXPECT_EQ(picture.grow(), 1);
    ASSERT_EQ(fetch(picture), kCgiOk);
    std::filesystem::path file = dir / "big.bmp";
    int isBmp = 1;
    ASSERT_EQ(picture.save(file, isBmp), 0);
    EXPECT_EQ(std::filesystem::file_size(file), 3'000'000u);
}

// First the announced length is too big, so grow() is refused and the buffer keeps its first size.
// Then the Huge fault makes the device send 50,000,000 bytes, and the engine still reports a full
// buffer instead of growing.
TEST_F(EngineTest, HugeContentLengthIsNotAllocated)
{
    sim::PictureSite site;
    site.picture = QByteArray(2'400'000, 'j'); // fills the first buffer
    site.announcedLength = 4'000'000'000; // and lies about the rest
    sim::installPictureHandlers(device->state(), site);
    HttpPicture picture;
    ASSERT_EQ(fetch(picture), kCgiBufferFull);
    EXPECT_EQ(picture.grow(), 1); // refused: above the limit
    EXPECT_EQ(picture.bufferSize(), kInitialPictureBufferBytes);

    device->state().setFault(sim::Fault::Huge);
    device->state().setHugeReplyBytes(50'000'000);
    ASSERT_EQ(fetch(picture), kCgiBufferFull); // the engine stops at the buffer's end
    EXPECT_EQ(picture.bufferSize(), kInitialPictureBufferBytes);
}

// With the timeout at 1 and the device stalled, the transfer ends as an error rather than hanging.
TEST_F(EngineTest, StalledRecorderTimesOut)
{
    CGI_SetDefaultTimeout(1);
    device->state().setFault(sim::Fault::Stall);
    HttpPicture picture;
    EXPECT_EQ(fetch(picture), kCgiTransferError);
}

// A zero-wait CGI_WaitRequestFree returning false shows the engine still holds the request while
// it waits on the stalled device.
TEST_F(EngineTest, RequestHeldByTheEngineIsNotReusedOrFreed)
{
    CGI_SetDefaultTimeout(1);
    device->state().setFault(sim::Fault::Stall);
    auto picture = std::make_unique<HttpPicture>();
    ASSERT_EQ(picture->create(), 0);
    ASSERT_EQ(picture->request(module, "127.0.0.1", device->httpPort(), "admin", "admin", 1, 1, 8), 0);
    EXPECT_FALSE(CGI_WaitRequestFree(picture->transmitRequest(), 0));
    // A second request while the first runs is refused.
    EXPECT_EQ(picture->request(module, "127.0.0.1", device->httpPort(), "admin", "admin", 1, 2, 8), -1);
    // Freeing waits for the engine's final reply instead of pulling the buffer away.
    picture.reset();
    // After the picture is gone, the engine's final reply for requester 8 still arrives, with the
    // timeout error.
    EXPECT_EQ(waitFinished(8), kCgiTransferError);
}

// The transfer itself completes with kCgiOk, but the reply holds no picture, so save() returns -2
// and writes no file.
TEST_F(EngineTest, WrongAccountGivesNoPicture)
{
    HttpPicture picture;
    ASSERT_EQ(picture.create(), 0);
    ASSERT_EQ(picture.request(module, "127.0.0.1", device->httpPort(), "admin", "wrong", 1, 1, 5), 0);
    ASSERT_EQ(waitFinished(5), kCgiOk);
    std::filesystem::path file = dir / "n.bmp";
    int isBmp = 0;
    EXPECT_EQ(picture.save(file, isBmp), -2);
    EXPECT_FALSE(std::filesystem::exists(dir / "n.bmp"));
}

// Each address carries a path, a space, nothing at all or a user part, and each one is refused
// before sending. Stdout is captured to check the error line and that the password is never
// printed.
TEST_F(EngineTest, AddressThatIsNoHostIsRefused)
{
    CgiTransmitRequest request;
    std::array<uint8_t, 64> buffer {};
    ::testing::internal::CaptureStdout();
    for (const char* address : { "127.0.0.1/evil?", "a b", "", "user@host" })
        EXPECT_NE(CGI_SendTransmitRequest(
                      request, module, address, 80, "u", "s3cr3t-pw", "/x", buffer.data(), buffer.size(), 1),
            0)
            << address;
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ERROR send message"), std::string::npos);
    EXPECT_EQ(printed.find("s3cr3t-pw"), std::string::npos); // the account never reaches the output
}

} // namespace
} // namespace kernel::stream::pictures
