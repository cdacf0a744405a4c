/*
 * Runs the event-picture worker on its own thread against a fake stream port that answers on the
 * notify module the way the remote-control client would, serving one real JPEG frame made for the
 * test. Jobs go in through Modules::sendJob on the request module and results are awaited on the
 * control module. Each test therefore follows the whole path: connect, I-frame request, buffer
 * request, decode, BMP file and result. Other cases cover a refused request, time-outs, an
 * oversize announced frame, jobs whose path does not fit, the submission front end, record round
 * trips, and starting and stopping the AVI worker.
 */
#include "kernel/control/workers/GepWorker.h"
#include "kernel/control/workers/AviWorker.h"
#include "kernel/control/workers/EventPictureJobs.h"
#include "kernel/control/workers/tests/WorkerTestSupport.h"
#include "kernel/rctl/RctlSingleIFrame.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PictureFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace kernel::control::workers {
namespace {

using test::Modules;

// Plays the stream module and the remote-control client: it answers on the notify module
// as the client would, with a real JPEG frame.
class FakeRecorderPort final : public GepStreamPort {
public:
    // Whatever buffer the worker offers receives a copy of the whole of frame_.
    FakeRecorderPort(uint16_t notify, std::vector<uint8_t> frame)
        : notify_(notify)
        , frame_(std::move(frame))
    {
    }
    bool inUse() const override { return inUse_; }
    int32_t channelCode() const override { return 0; }
    // Compares only address and video port, so a job for another address does not match and the
    // worker has to disconnect and connect again, as the first test counts.
    bool matchesTarget(const GEPRequest& job) const override
    {
        return inUse_ && job.address == address_ && job.videoPort == port_;
    }
    // The Connected notice is posted before connect returns and waits in the notify queue until
    // the worker reads it. With connectAnswers off nothing is posted, and only the connect
    // time-out can end the job.
    int connect(const GEPRequest& job) override
    {
        ++connects;
        inUse_ = true;
        address_ = job.address;
        port_ = job.videoPort;
        if (connectAnswers)
            send(mct::RCTL_Msg_State_Connected, std::array<uint32_t, 3> { 0, kUserData, 0 });
        return 0;
    }
    // Every call is counted, including calls on a port that is not in use, but a Disconnected
    // notice is posted only when a link was up and disconnectAnswers is on.
    void disconnect() override
    {
        ++disconnects;
        if (!inUse_)
            return;
        inUse_ = false;
        if (disconnectAnswers)
            send(mct::RCTL_Msg_State_Disconnected, std::array<uint32_t, 3> { 0, kUserData, 0 });
    }
    // timeA must be 0 and timeB carries the job's time stamp, which the first test checks through
    // lastTime. A non-zero announce replaces the true frame size in the answer, so a test can make
    // the recorder claim a frame of any size.
    int requestSingleIFrame(uint16_t camera, uint32_t timeA, uint32_t timeB) override
    {
        ++requests;
        lastCamera = camera;
        lastTime = timeB;
        EXPECT_EQ(timeA, 0u);
        if (!frameAnswers)
            return 0;
        rctl::RCTL_SIFResponse r;
        // With refuse set, the answer carries result -1 and the worker gets no transfer handle to
        // use.
        r.result = refuse ? -1 : 0;
        r.userData = kUserData;
        r.size = announce.load() ? announce.load() : static_cast<uint32_t>(frame_.size());
        r.tag = 256; // MJPEG
        r.transferHandle = 5;
        r.linkRef = 9;
        send(mct::MCTL_GetSingleIFrame_Response_Msg, r);
        return 0;
    }
    // A non-zero refuse flag or a null buffer is counted in refusedBuffers and answered with
    // nothing. An accepted request gets the frame copied into the buffer and a buffer response
    // with result 0.
    int requestSingleIFrameBuffer(
        uint32_t refuseFlag, uint8_t* buffer, uint32_t handle, uint32_t linkRef) override
    {
        EXPECT_EQ(handle, 5u);
        EXPECT_EQ(linkRef, 9u);
        if (refuseFlag != 0 || !buffer) {
            ++refusedBuffers;
            return 0;
        }
        std::memcpy(buffer, frame_.data(), frame_.size());
        send(mct::MCTL_GetSingleIFrame_Buffer_Response_Msg, rctl::RCTL_SIFBufferResponse { 0, kUserData });
        return 0;
    }
    uint32_t userData() const override { return kUserData; }

    static constexpr uint32_t kUserData = 0x5151;
    std::atomic<int> connects { 0 }, disconnects { 0 }, requests { 0 }, refusedBuffers { 0 };
    std::atomic<bool> connectAnswers { true }, disconnectAnswers { true }, frameAnswers { true },
        refuse { false };
    std::atomic<uint32_t> announce { 0 };
    std::atomic<uint32_t> lastTime { 0 };
    std::atomic<uint16_t> lastCamera { 0 };

private:
    // Posts the raw bytes of the payload struct to the notify module, with source 0 and no key or
    // flags.
    template <typename T> void send(uint16_t code, const T& payload)
    {
        mct::MCT_SendMessage(0, code, 0, notify_, 0, 0, &payload, sizeof payload);
    }
    uint16_t notify_;
    std::vector<uint8_t> frame_;
    bool inUse_ = false;
    std::string address_;
    int32_t port_ = 0;
};

class GepWorkerTest : public ::testing::Test {
protected:
    // Each test gets a new port and worker, and the worker runs on its own thread with 500 ms
    // limits, so the time-out cases end quickly.
    void SetUp() override
    {
        // A single 64x48 frame of one colour, so the size and mean colour of the written picture
        // can be checked.
        const auto clip = dv::test::makeClip("gep_frame_3050c8.jpg",
            { "-f", "lavfi", "-i", "color=c=0x3050C8:s=64x48:d=1", "-frames:v", "1" });
        ASSERT_FALSE(clip.file.empty()) << clip.log;
        port = std::make_unique<FakeRecorderPort>(modules.notify, dv::test::readBytes(clip.file));
        GepTimeouts timeouts;
        timeouts.connect = std::chrono::milliseconds(500);
        timeouts.answer = std::chrono::milliseconds(500);
        timeouts.disconnect = std::chrono::milliseconds(500);
        worker = std::make_unique<GepWorker>(
            *port, modules.notify, modules.request, modules.control, makePoolDecoder(), timeouts);
        ASSERT_TRUE(worker->start());
    }
    // Stops the worker thread while the port, the modules and the temporary folder it uses still
    // exist.
    void TearDown() override { worker.reset(); }

    // The time stamp is 1700000100 + id, so a result can be matched to its job by time stamp as
    // well as by id.
    GEPRequest job(int id, const std::string& address, const std::string& name = "pic")
    {
        GEPRequest r;
        r.id = id;
        r.address = address;
        r.videoPort = 5000;
        r.user = "admin";
        r.password = "secret";
        r.cameraId = 2;
        r.timeStamp = 1700000100 + id;
        r.folder = dir.path().string();
        r.name = name;
        return r;
    }

    Modules modules;
    dv::test::TempDir dir;
    std::unique_ptr<FakeRecorderPort> port;
    std::unique_ptr<GepWorker> worker;
};

TEST_F(GepWorkerTest, PictureOfTheRecorderIsWrittenAsBmp)
{
    Modules::sendJob(modules.request, job(1, "10.0.0.1"));
    const auto result = modules.waitResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->id, 1);
    EXPECT_EQ(result->result, kGepWritten);
    // Free by the time the result is heard: the next picture can be asked for at once.
    EXPECT_FALSE(worker->busy());
    EXPECT_EQ(result->timeStamp, 1700000101);
    EXPECT_EQ(result->path, (dir / "pic.bmp").string());
    EXPECT_EQ(port->lastCamera.load(), 2);
    // The job's time stamp reaches the recorder unchanged as the second time argument.
    EXPECT_EQ(port->lastTime.load(), 1700000101u);
    const auto decoded = dv::test::openPicture(result->path);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.format, "BMP");
    EXPECT_EQ(decoded.mode, "RGB");
    ASSERT_EQ(decoded.width, 64);
    ASSERT_EQ(decoded.height, 48);
    EXPECT_TRUE(dv::test::near(decoded.meanColour(), { 0x30, 0x50, 0xC8 }, 12));
    // Each row holds 64 pixels of 3 bytes, 192 bytes, already a multiple of 4 so there is no row
    // padding; 48 rows plus the 54 header bytes give the file size.
    EXPECT_EQ(std::filesystem::file_size(result->path), 54u + 192 * 48);

    // The same recorder again: no new connection.
    Modules::sendJob(modules.request, job(2, "10.0.0.1", "pic2"));
    const auto second = modules.waitResult();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->result, kGepWritten);
    EXPECT_FALSE(worker->busy());
    // Still one connection, because matchesTarget holds for the same address and video port.
    EXPECT_EQ(port->connects.load(), 1);

    // Another recorder: disconnect, connect, picture.
    Modules::sendJob(modules.request, job(3, "10.0.0.2", "pic3"));
    const auto third = modules.waitResult();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->result, kGepWritten);
    EXPECT_FALSE(worker->busy());
    // The new address fails matchesTarget, which leads to one disconnect and a second connect.
    EXPECT_EQ(port->connects.load(), 2);
    EXPECT_EQ(port->disconnects.load(), 1);
}

TEST_F(GepWorkerTest, RefusedRequestGivesTwo)
{
    // The answer carries result -1, so the job ends with kGepFailed at once instead of waiting for
    // a time-out, and no file is written.
    port->refuse = true;
    Modules::sendJob(modules.request, job(4, "10.0.0.1"));
    const auto result = modules.waitResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, kGepFailed);
    EXPECT_FALSE(worker->busy());
    EXPECT_FALSE(std::filesystem::exists(dir / "pic.bmp"));
}

TEST_F(GepWorkerTest, WaitingStatesTimeOut)
{
    struct Case {
        const char* what;
        bool connectAnswers, frameAnswers, disconnectAnswers;
    };
    const Case cases[] = {
        { "connection never comes up", false, true, true },
        { "answer never comes", true, false, true },
        { "nothing comes at all", false, false, false },
    };
    int id = 10;
    // Every case ends with kGepNoConnection within the 500 ms limits, whichever state is left
    // waiting.
    for (const Case& c : cases) {
        // With the port no longer in use, matchesTarget fails for the new job, so every case
        // starts with a fresh connect.
        port->disconnect(); // start every case unconnected
        port->connectAnswers = c.connectAnswers;
        port->frameAnswers = c.frameAnswers;
        port->disconnectAnswers = c.disconnectAnswers;
        Modules::sendJob(modules.request, job(++id, "10.0.0.1"));
        const auto result = modules.waitResult();
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->id, id);
        EXPECT_EQ(result->result, kGepNoConnection) << c.what;
        EXPECT_FALSE(worker->busy()) << c.what;
    }
}

TEST_F(GepWorkerTest, HugeAnnouncedFrameIsRefusedWithoutAllocating)
{
    // 0xFFFFFFF0 is far above kMaxFrameBytes. The buffer request has to be refused exactly once,
    // the job has to end as kGepNoConnection, and the frame buffer must never grow to the limit.
    port->announce = 0xFFFFFFF0u;
    Modules::sendJob(modules.request, job(20, "10.0.0.1"));
    const auto result = modules.waitResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, kGepNoConnection);
    EXPECT_EQ(port->refusedBuffers.load(), 1);
    EXPECT_LT(worker->context().frameBuffer.size(), size_t { kMaxFrameBytes });
}

TEST_F(GepWorkerTest, JobThatDoesNotFitIsRefused)
{
    auto bad = job(30, "10.0.0.1");
    // 127 folder characters, a separator, 127 name characters and ".bmp" make 259 wide characters,
    // over the 255 of the result path.
    bad.folder = "/" + std::string(126, 'f');
    bad.name = std::string(127, 'n'); // each fits its field, the path does not fit the result
    EXPECT_FALSE(bad.valid());
    Modules::sendJob(modules.request, bad);
    const auto result = modules.waitResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, kGepFailed);
    // The job is answered with kGepFailed before any connection is tried.
    EXPECT_EQ(port->connects.load(), 0);
}

TEST_F(GepWorkerTest, SubmitRefusesWhatItCannotQueue)
{
    // Only this worker and its request module are filled in; the other worker slots are null.
    EventPictureWorkers workers { worker.get(), modules.request, nullptr, nullptr, 0 };
    auto bad = job(40, "10.0.0.1");
    bad.address = "a-very-long-host-name.example"; // more than 15 characters
    // The address is refused by valid() before anything is queued.
    EXPECT_EQ(submitEventPicture(bad, 0, workers), kEventPictureRefused);
    // Kinds 1 and 2 are refused here, and only kind 0 reaches this worker.
    EXPECT_EQ(submitEventPicture(job(41, "10.0.0.1"), 1, workers), kEventPictureRefused); // no HTTP worker
    EXPECT_EQ(submitEventPicture(job(41, "10.0.0.1"), 2, workers), kEventPictureRefused);
    // With no Connected notice the job stays in its connecting state for the whole 500 ms limit,
    // so busy() is true long enough for the next submission to see it.
    port->connectAnswers = false;
    ASSERT_EQ(submitEventPicture(job(42, "10.0.0.1"), 0, workers), kEventPictureQueued);
    // Waits up to 2 s (200 steps of 10 ms) for the worker thread to take job 42 before submitting
    // job 43.
    for (int i = 0; i < 200 && !worker->busy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(submitEventPicture(job(43, "10.0.0.1"), 0, workers), kEventPictureBusy);
    // The only result heard is job 42's, ended by its connect time-out; job 43 was turned away as
    // busy.
    const auto result = modules.waitResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->id, 42);
}

TEST(GepMessages, RecordsRoundTrip)
{
    // Fields at their limits must survive a round trip: a 15-character address, a 31-character
    // user, and UTF-8 password and folder with two-byte characters.
    GEPRequest r;
    r.id = -5;
    r.address = "192.168.100.200";
    r.videoPort = 9000;
    r.user = std::string(31, 'u');
    r.password = "p\xC3\xA4ss";
    r.cameraId = 16;
    r.timeStamp = 1234567890;
    r.folder = "/tmp/f\xC3\xB6lder";
    r.name = "../x";
    EXPECT_TRUE(r.valid());
    const auto bytes = r.encode();
    EXPECT_EQ(bytes.size(), 608u);
    GEPRequest back;
    ASSERT_TRUE(GEPRequest::decode(bytes, back));
    EXPECT_EQ(back.address, r.address);
    EXPECT_EQ(back.user, r.user);
    EXPECT_EQ(back.password, r.password);
    EXPECT_EQ(back.folder, r.folder);
    EXPECT_EQ(back.name, r.name);
    // The name "../x" comes back unchanged as text, but file() turns its slash into "_", so the
    // picture stays in the folder.
    EXPECT_EQ(back.file(".bmp"), std::filesystem::path("/tmp/f\xC3\xB6lder/.._x.bmp"));
    r.user = std::string(32, 'u');
    // 32 characters need the whole field with no room for the terminator, so valid() refuses it.
    EXPECT_FALSE(r.valid());

    // A 300-byte ASCII path has to be cut to 255 wide characters on encode while the time stamp
    // after it stays intact.
    GEPResult res { 7, 1, std::string(300, 'x'), 99 };
    GEPResult out;
    ASSERT_TRUE(GEPResult::decode(res.encode(), out));
    EXPECT_EQ(out.path, std::string(255, 'x')); // cut to the field, never over it
    EXPECT_EQ(out.timeStamp, 99);
}

// Counts the worker's passes; there is nothing to back up.
class CountingBackups final : public BackupModules {
public:
    bool backupAll() override
    {
        ++passes;
        return false;
    }
    void step(uint64_t, int32_t, uint16_t, uint16_t) override { }
    std::atomic<int> passes { 0 };
};

TEST(AviWorkerLife, StopIsHeardEvenBeforeTheFirstPassAndTheWorkerRestarts)
{
    Modules modules;
    CountingBackups backups;
    AviWorker worker(backups, modules.own);
    // A stop that comes before the thread's first pass must end it (the test would hang
    // until its time-out otherwise).
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(worker.start());
        worker.stop();
    }
    // Started again after a stop, it runs passes until told to stop.
    const int before = backups.passes.load();
    ASSERT_TRUE(worker.start());
    // Waits up to 5 s (500 steps of 10 ms) for three more passes of the restarted worker.
    for (int i = 0; i < 500 && backups.passes.load() < before + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(backups.passes.load(), before + 3);
    worker.stop();
}

} // namespace
} // namespace kernel::control::workers
