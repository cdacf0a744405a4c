// The HTTP workers against the simulated recorder's web side: event pictures
// ("DRVN_GEP_CGI") and recorded-video back-ups ("DRVN_AVI").
#include "kernel/avi/AviWriter.h"
#include "kernel/cgi/CgiTransmit.h"
#include "kernel/control/workers/AviWorker.h"
#include "kernel/control/workers/GepCgiWorker.h"
#include "kernel/control/workers/tests/WorkerTestSupport.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/stream/pictures/BackupSession.h"
#include "kernel/stream/pictures/HttpPicture.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PictureFile.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/PictureHandlers.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

namespace kernel::control::workers {
namespace {

namespace sim = simulator::devicehttp;
namespace pics = kernel::stream::pictures;
using test::Modules;

// The worker's port with no stream module behind it: the recorder's address and account
// kept from the job (its video port is the HTTP port) and a picture buffer of its own.
class HttpPicturePort final : public GepCgiPort {
public:
    // Reports the flag set by connect and cleared by disconnect; nothing is checked on the
    // network.
    bool inUse() const override { return inUse_; }
    int32_t channelCode() const override { return 0; }
    // Address, port, user and password must all equal the kept job, so a job that differs in any
    // of them does not match.
    bool matchesTarget(const GEPRequest& job) const override
    {
        return inUse_ && job.address == target_.address && job.videoPort == target_.videoPort
            && job.user == target_.user && job.password == target_.password;
    }
    // Only keeps the job and marks the port in use; nothing goes to the network until
    // requestEventPicture.
    int connect(const GEPRequest& job) override
    {
        target_ = job;
        inUse_ = true;
        return 0;
    }
    void disconnect() override { inUse_ = false; }
    // The job's video port is used as the HTTP port, so a value outside 1..65535 is refused with
    // -1 before any request is made. The request carries requester(), the address of this port
    // object.
    int requestEventPicture(uint16_t sourceModule, uint16_t camera, int32_t timeStamp) override
    {
        if (target_.videoPort <= 0 || target_.videoPort > 65535)
            return -1;
        return picture_.request(sourceModule, target_.address, static_cast<uint16_t>(target_.videoPort),
            target_.user, target_.password, camera, timeStamp, requester());
    }
    int savePicture(std::filesystem::path& file, int& isBmp) override { return picture_.save(file, isBmp); }
    int growPictureBuffer() override { return picture_.grow(); }
    // The object's address serves as a requester value that no other live port shares.
    uint64_t requester() const override { return reinterpret_cast<uint64_t>(this); }
    int createForCGIImage() override { return picture_.create(); }
    void freePictureBuffer() override { picture_.free(); }
    const pics::HttpPicture& picture() const { return picture_; }

private:
    pics::HttpPicture picture_;
    GEPRequest target_;
    bool inUse_ = false;
};

class HttpWorkersTest : public ::testing::Test {
protected:
    // The simulated recorder is started after the HTTP layer is initialised and is destroyed
    // before it in TearDown.
    void SetUp() override
    {
        sim::coreApp();
        ASSERT_EQ(kernel::cgi::CGI_Init(8), 0);
        device = std::make_unique<sim::SimulatedDevice>();
        ASSERT_TRUE(device->start());
    }
    void TearDown() override
    {
        device.reset();
        // Some tests lower the default time-out, so it is set back to 20 here and the next test
        // does not inherit a lowered one.
        kernel::cgi::CGI_SetDefaultTimeout(20);
        kernel::cgi::CGI_DeInit();
    }
    Modules modules; // first in, last out
    std::unique_ptr<sim::SimulatedDevice> device;
    dv::test::TempDir dir;
};

class GepCgiTest : public HttpWorkersTest {
protected:
    // The picture buffer is created before the worker starts; TearDown destroys the worker before
    // the base class stops the recorder and the HTTP layer.
    void SetUp() override
    {
        HttpWorkersTest::SetUp();
        ASSERT_EQ(port.createForCGIImage(), 0);
        worker = std::make_unique<GepCgiWorker>(port, modules.own, modules.control);
        ASSERT_TRUE(worker->start());
    }
    void TearDown() override
    {
        worker.reset();
        HttpWorkersTest::TearDown();
    }
    // The job's video port carries the simulator's HTTP port, which HttpPicturePort uses for its
    // request.
    GEPRequest job(int id, const std::string& name = "ev")
    {
        GEPRequest r;
        r.id = id;
        r.address = "127.0.0.1";
        r.videoPort = device->httpPort();
        r.user = "admin";
        r.password = "admin";
        r.cameraId = 4;
        r.timeStamp = 1700001000;
        r.folder = dir.path().string();
        r.name = name;
        return r;
    }
    HttpPicturePort port;
    std::unique_ptr<GepCgiWorker> worker;
};

// The recorder serves a one-colour JPEG, which must be written as a .jpg of the same size and
// colour.
TEST_F(GepCgiTest, JpegEventPictureIsWrittenAsJpg)
{
    sim::PictureSite site;
    site.colour[0] = 30;
    site.colour[1] = 180;
    site.colour[2] = 90;
    sim::installPictureHandlers(device->state(), site);
    Modules::sendJob(modules.own, job(1));
    const auto result = modules.waitResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, kGepWritten);
    EXPECT_FALSE(worker->busy()); // free by the time the result is heard
    EXPECT_EQ(result->path, (dir / "ev.jpg").string());
    const auto decoded = dv::test::openPicture(result->path);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.format, "JPEG");
    ASSERT_EQ(decoded.width, 64);
    ASSERT_EQ(decoded.height, 48);
    EXPECT_TRUE(dv::test::near(decoded.meanColour(), { 30, 180, 90 }));
    ASSERT_FALSE(device->state().received().empty());
    // The request target is built from the job's cameraId 4 and timeStamp 1700001000.
    EXPECT_EQ(
        device->state().received().back().target, "/system/getdbimage.cgi?camera=4&timestamp=1700001000");
}

// A 3,000,000-byte BMP reply does not fit the initial buffer. The test expects exactly two
// requests, one that found the buffer too small and one into the grown buffer, and a file of the
// full size.
TEST_F(GepCgiTest, LargePictureIsFetchedAgainIntoAGrownBuffer)
{
    sim::PictureSite site;
    site.picture = QByteArray(3'000'000, 'b');
    site.pictureType = "image/bmp";
    sim::installPictureHandlers(device->state(), site);
    Modules::sendJob(modules.own, job(2, "big"));
    const auto result = modules.waitResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, kGepWritten);
    EXPECT_EQ(result->path, (dir / "big.bmp").string());
    EXPECT_EQ(std::filesystem::file_size(result->path), 3'000'000u);
    EXPECT_EQ(device->state().received().size(), 2u);
}

TEST_F(GepCgiTest, RecorderFaultsEndTheJob)
{
    struct Case {
        const char* what;
        qint64 announced;
        QByteArray picture;
        sim::Fault fault;
        int32_t expected;
    };
    // A declared length of 4,000,000,000 bytes has to end as kGepFailed, while a stalling or
    // refusing recorder ends as kGepNoConnection. After every case the picture buffer must be back
    // at its initial size.
    const Case cases[] = {
        { "huge Content-Length", 4'000'000'000, QByteArray(2'400'000, 'j'), sim::Fault::None, kGepFailed },
        { "stalled recorder", -1, {}, sim::Fault::Stall, kGepNoConnection },
        { "no reply at all", -1, {}, sim::Fault::Refuse, kGepNoConnection },
    };
    // Long enough for the 2.4 MB reply on a loaded machine, short enough for the stall.
    kernel::cgi::CGI_SetDefaultTimeout(5);
    int id = 10;
    for (const Case& c : cases) {
        sim::PictureSite site;
        site.announcedLength = c.announced;
        site.picture = c.picture;
        // Each case installs its own picture site and fault, so nothing from the previous case
        // carries over.
        sim::installPictureHandlers(device->state(), site);
        device->state().setFault(c.fault);
        ++id;
        // Each case writes to its own file name, so a file left by an earlier case cannot satisfy
        // a later one.
        Modules::sendJob(modules.own, job(id, "f" + std::to_string(id)));
        const auto result = modules.waitResult();
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->id, id);
        EXPECT_EQ(result->result, c.expected) << c.what;
        EXPECT_FALSE(worker->busy()) << c.what;
        EXPECT_EQ(port.picture().bufferSize(), pics::kInitialPictureBufferBytes) << c.what;
    }
}

TEST_F(GepCgiTest, NameFromOutsideStaysInTheFolder)
{
    // The "../" parts are sanitised out of the name, so the file lands directly in the job's
    // folder.
    Modules::sendJob(modules.own, job(20, "../../escape"));
    const auto result = modules.waitResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, kGepWritten);
    EXPECT_EQ(std::filesystem::path(result->path).parent_path(), dir.path());
}

// ---- back-up ----

// MJPEG frames made by ffmpeg, cut at their start markers.
std::vector<std::vector<uint8_t>> mjpegFrames(int count)
{
    // Splits the stream where an end marker FF D9 is followed at once by a start marker FF D8 FF.
    // For "... FF D9 FF D8 FF ..." the earlier frame ends just before the FF D8, and the next
    // frame starts there.
    const auto clip = dv::test::makeVideo("mjpeg", 64, 48, 10, count);
    const auto bytes = dv::test::readBytes(clip.file);
    std::vector<std::vector<uint8_t>> frames;
    std::size_t start = 0;
    // i starts at 2 so that bytes[i - 2] is in range, and i + 2 < size keeps bytes[i + 2] in
    // range.
    for (std::size_t i = 2; i + 2 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xD8 && bytes[i + 2] == 0xFF && bytes[i - 2] == 0xFF
            && bytes[i - 1] == 0xD9) {
            frames.emplace_back(bytes.begin() + start, bytes.begin() + i);
            start = i;
        }
    }
    // Everything after the last boundary is the last frame; an input with no boundary comes back
    // as a single frame holding the whole file.
    frames.emplace_back(bytes.begin() + start, bytes.end());
    return frames;
}

// Plays the stream module, its media cache (frames of a recorded range) and its AVI file.
class TestBackupHost final : public pics::BackupHost {
public:
    // What the worker thread and the test thread share (frames, next, results) is read and written
    // under mutex; the flags the tests poll are atomics.
    TestBackupHost(uint16_t httpPort, std::string folder)
        : port_(httpPort)
        , folder_(std::move(folder))
    {
    }
    std::string address() const override { return "127.0.0.1"; }
    uint16_t httpPort() const override { return port_; }
    std::string user() const override { return "admin"; }
    std::string password() const override { return "admin"; }
    uint64_t requester() const override { return reinterpret_cast<uint64_t>(this); }
    // Records the uid the session passes in, so a test can check the value parsed from the
    // recorder. With connectAtOnce the link-connected step is fed into the session from inside
    // this call, before it returns, which tests a notice that arrives early.
    int reconnectPlayback(int32_t userId) override
    {
        uid = userId;
        if (reconnectFails)
            return -1;
        // A link that reports itself connected before the reconnect call has returned.
        if (connectAtOnce && session)
            session->step(0, linkModule, pics::BackupSession::kCodeLinkConnected);
        return 0;
    }
    void disconnect() override { ++disconnects; }
    // Records the session's state at the moment of posting; the tests expect 0, meaning the
    // session is already idle when its result is announced.
    void postResult(int32_t code) override
    {
        std::lock_guard lock(mutex);
        results.push_back(code);
        statesAtResult.push_back(session ? session->state() : -1);
    }
    int32_t openReader(uint16_t) override { return 1; }
    void closeReader(int32_t) override { readerClosed = true; }
    bool moveAudio(int32_t, int) override { return true; }
    // Reports the next frame's size and time without moving on. Each call that finds nothing left
    // is counted in emptyReads, which the stall test uses to know the reader has looked at the new
    // time.
    bool nextVideo(int32_t, pics::BackupVideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        if (next >= frames.size()) {
            ++emptyReads;
            return false;
        }
        frame.size = static_cast<uint32_t>(frames[next].bytes.size());
        frame.seconds = frames[next].seconds;
        frame.milliseconds = frames[next].ms;
        frame.keyFrame = true;
        return true;
    }
    // Returns false when the buffer offered is smaller than the frame, and largestBuffer records
    // the biggest buffer seen, so a test can tell whether the session offered a larger one. Every
    // frame is reported as stream type 257.
    bool composeVideo(std::span<uint8_t> buffer, uint32_t& length, int32_t& streamType) override
    {
        std::lock_guard lock(mutex);
        const auto& bytes = frames[next].bytes;
        if (bytes.size() > buffer.size())
            return false;
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        length = static_cast<uint32_t>(bytes.size());
        streamType = 257;
        largestBuffer = std::max(largestBuffer, buffer.size());
        return true;
    }
    // The read position moves only here, so a frame counts as taken only once it has been
    // released.
    void releaseVideo(int32_t) override
    {
        std::lock_guard lock(mutex);
        ++next;
    }
    // The AVI file is opened on the first frame, with that frame's size and stream type, and its
    // file names are kept for the test. Writer results 0 and 1 both count as success; anything
    // else becomes -1.
    int writeVideo(std::span<const uint8_t> data, int32_t width, int32_t height, int32_t streamType, bool key,
        uint32_t seconds, uint32_t ms) override
    {
        if (slot < 0) {
            slot = avi::AVI_Open(
                folder_, "backup", streamType, 30, width, height, -1, 0, 0, 0, {}, 640'000'000, 0);
            if (slot < 0)
                return -1;
            files = avi::processAviWriter().files(slot);
        }
        const int r = avi::AVI_WriteVideoFrame(slot, data, key, seconds, ms, streamType, width, height);
        return r == 0 || r == 1 ? 0 : -1;
    }
    void setRecording(bool on) override { recordingOn = on; }
    bool recording() const override { return recordingOn; }
    // Resetting slot makes a later back-up open a new file; with no file open the call does
    // nothing.
    void stopAVI() override
    {
        if (slot >= 0)
            avi::AVI_Close(slot);
        slot = -1;
    }
    // The session's clock is the clock field, so the stall test can move time forward by hand.
    int64_t nowSeconds() const override { return clock.load(); }

    struct Frame {
        std::vector<uint8_t> bytes;
        uint32_t seconds, ms;
    };
    // Returns a copy taken under the lock, so the test thread can compare it while the worker
    // thread may still post.
    std::vector<int32_t> resultsCopy()
    {
        std::lock_guard lock(mutex);
        return results;
    }
    std::vector<int32_t> statesAtResultCopy()
    {
        std::lock_guard lock(mutex);
        return statesAtResult;
    }

    std::mutex mutex;
    std::vector<Frame> frames;
    std::size_t next = 0;
    std::vector<int32_t> results;
    std::vector<int32_t> statesAtResult; // the session's state as each result was posted
    pics::BackupSession* session = nullptr;
    uint16_t linkModule = 0;
    bool connectAtOnce = false;
    bool reconnectFails = false;
    std::atomic<int32_t> uid { -1 };
    std::atomic<int> disconnects { 0 };
    std::atomic<bool> recordingOn { false };
    std::atomic<bool> readerClosed { false };
    std::atomic<int64_t> clock { 5000 };
    std::atomic<int> emptyReads { 0 }; // times the reader asked for a frame and found none
    std::size_t largestBuffer = 0;
    std::vector<std::string> files;

private:
    uint16_t port_;
    std::string folder_;
    int32_t slot = -1;
};

// Presents one session as the worker's set of back-ups: each pass runs backupAVI, and a step is
// passed on only when its requester value is this host's.
class OneBackup final : public BackupModules {
public:
    OneBackup(pics::BackupSession& session, TestBackupHost& host)
        : session_(session)
        , host_(host)
    {
    }
    // True only when backupAVI returns 0.
    bool backupAll() override { return session_.backupAVI() == 0; }
    void step(uint64_t requester, int32_t result, uint16_t source, uint16_t code) override
    {
        if (requester == host_.requester())
            session_.step(result, source, code);
    }

private:
    pics::BackupSession& session_;
    TestBackupHost& host_;
};

class BackupTest : public HttpWorkersTest {
protected:
    // Builds the AVI layer, host, session, the links between host and session, then creates the
    // session and starts the worker last. TearDown stops the worker first, so no pass runs while
    // the AVI file is closed and the layers are shut down.
    void SetUp() override
    {
        HttpWorkersTest::SetUp();
        ASSERT_EQ(avi::AVI_Init(4), 0);
        host = std::make_unique<TestBackupHost>(device->httpPort(), dir.path().string() + "/");
        session = std::make_unique<pics::BackupSession>(*host);
        host->session = session.get();
        host->linkModule = modules.own;
        ASSERT_EQ(session->create(), 0);
        modulesView = std::make_unique<OneBackup>(*session, *host);
        worker = std::make_unique<AviWorker>(*modulesView, modules.own);
        ASSERT_TRUE(worker->start());
    }
    void TearDown() override
    {
        worker.reset();
        host->stopAVI();
        avi::AVI_Deinit();
        HttpWorkersTest::TearDown();
    }
    // Polls every 10 ms for up to ms milliseconds (20 s by default) and tests done once more at
    // the end, so a condition met during the last sleep is still seen.
    template <typename P> bool waitFor(P done, int ms = 20000)
    {
        for (int i = 0; i < ms / 10 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    // Starts the back-up as the control does and connects the playback link when asked.
    bool startAndConnect()
    {
        // Range 1000..1002; a step with code 0 is the control's start. The test waits for state 3
        // or an early result and fails if a result came first. Only then is the link-connected
        // notice fed in, as the control would pass it on.
        session->setRange(1000, 1002, 0);
        session->step(0, modules.own, 0);
        if (!waitFor([&] { return session->state() == 3 || !host->resultsCopy().empty(); }))
            return false;
        if (session->state() != 3)
            return false;
        session->step(0, modules.own, pics::BackupSession::kCodeLinkConnected);
        return true;
    }
    std::unique_ptr<TestBackupHost> host;
    std::unique_ptr<pics::BackupSession> session;
    std::unique_ptr<OneBackup> modulesView;
    std::unique_ptr<AviWorker> worker;
};

TEST_F(BackupTest, RangeBecomesAnAviFile)
{
    const auto frames = mjpegFrames(30);
    ASSERT_EQ(frames.size(), 30u);
    {
        std::lock_guard lock(host->mutex);
        // Frame i gets second 1000 + i / 10 and i % 10 × 100 ms, so frame 25 is at 1002 s 500 ms.
        for (std::size_t i = 0; i < frames.size(); ++i)
            host->frames.push_back(
                { frames[i], static_cast<uint32_t>(1000 + i / 10), static_cast<uint32_t>(i % 10 * 100) });
    }
    ASSERT_TRUE(startAndConnect());
    // The uid the simulated recorder gives in its getuid reply.
    EXPECT_EQ(host->uid.load(), 7);
    ASSERT_TRUE(waitFor([&] { return !host->resultsCopy().empty(); }))
        << "no result in state " << session->state();
    EXPECT_EQ(host->resultsCopy(), std::vector<int32_t> { pics::kBackupComplete });
    EXPECT_EQ(host->statesAtResultCopy(), std::vector<int32_t> { 0 }); // idle before anyone hears of it
    EXPECT_EQ(session->progress(), 100);
    EXPECT_EQ(session->state(), 0);
    EXPECT_TRUE(host->readerClosed.load());
    const auto received = device->state().received();
    // Exactly two requests go out: getuid, then backupdb with the range, that uid and a bandwidth
    // value.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].target, "/system/getuid.cgi");
    EXPECT_EQ(
        received[1].target, "/system/backupdb.cgi?starttime=1000&endtime=1002&uid=7&maxbandwidth=1073741824");
    ASSERT_EQ(host->files.size(), 1u);
    const auto probed = dv::test::probeVideoSize(host->files[0]);
    EXPECT_EQ(probed.width, 64) << probed.log;
    EXPECT_EQ(probed.height, 48);
    const auto count = dv::test::runProcess({ "ffprobe", "-v", "error", "-count_frames", "-select_streams",
        "v:0", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", host->files[0] });
    EXPECT_EQ(std::stoi(count.output), 20); // the frames before the end second
}

TEST_F(BackupTest, FramesThatStopEndItAsStalled)
{
    // All three frames are at second 1000. Once they are taken the clock moves from 5000 to 5001,
    // the reader's empty look at the new time is awaited, and then the clock jumps to 5005. The
    // session is expected to end as stalled, disconnect, and be idle when it reports.
    const auto frames = mjpegFrames(3);
    {
        std::lock_guard lock(host->mutex);
        for (const auto& f : frames)
            host->frames.push_back({ f, 1000, 0 });
    }
    ASSERT_TRUE(startAndConnect());
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard l(host->mutex);
        return host->next == 3;
    }));
    host->clock += 1;
    const int empty = host->emptyReads.load();
    // The reader finds nothing at the new time: the activity mark is set.
    ASSERT_TRUE(waitFor([&] { return host->emptyReads.load() > empty; }));
    host->clock += 4;
    ASSERT_TRUE(waitFor([&] { return !host->resultsCopy().empty(); }))
        << "no result in state " << session->state();
    EXPECT_EQ(host->resultsCopy(), std::vector<int32_t> { pics::kBackupStalled });
    EXPECT_EQ(host->statesAtResultCopy(), std::vector<int32_t> { 0 });
    EXPECT_GE(host->disconnects.load(), 1);
}

TEST_F(BackupTest, RecorderRefusalsEndWithTheirCodes)
{
    struct Case {
        const char* what;
        bool uidWithoutValue, refuseBackup;
        int32_t expected;
    };
    // A uid reply without its value has to give kBackupUidFailed; a refused backupdb has to give
    // kBackupStepFailed and exactly one disconnect.
    for (const Case c : { Case { "uid reply without uid=", true, false, pics::kBackupUidFailed },
             Case { "backupdb without OK", false, true, pics::kBackupStepFailed } }) {
        sim::PictureSite site;
        site.uidWithoutValue = c.uidWithoutValue;
        site.refuseBackup = c.refuseBackup;
        sim::installPictureHandlers(device->state(), site);
        {
            std::lock_guard lock(host->mutex);
            // Cleared under the lock because the worker thread posts into them.
            host->results.clear();
            host->statesAtResult.clear();
        }
        const int before = host->disconnects.load();
        session->setRange(1000, 1002, 0);
        session->step(0, modules.own, 0);
        ASSERT_TRUE(waitFor([&] { return session->state() == 3 || !host->resultsCopy().empty(); })) << c.what;
        // The link notice is fed only when the session reached state 3; the uid failure ends the
        // job before that.
        if (session->state() == 3)
            session->step(0, modules.own, pics::BackupSession::kCodeLinkConnected);
        ASSERT_TRUE(waitFor([&] { return !host->resultsCopy().empty(); })) << c.what;
        EXPECT_EQ(host->resultsCopy(), std::vector<int32_t> { c.expected }) << c.what;
        EXPECT_EQ(host->statesAtResultCopy(), std::vector<int32_t> { 0 }) << c.what;
        EXPECT_EQ(session->state(), 0);
        if (c.expected == pics::kBackupStepFailed) {
            EXPECT_EQ(host->disconnects.load(), before + 1);
        }
    }
}

// The test never feeds the link notice itself, so a completed back-up shows that the notice given
// during reconnectPlayback was kept. Two requests still go out.
TEST_F(BackupTest, LinkConnectedBeforeTheReconnectReturnsIsHeard)
{
    const auto frames = mjpegFrames(2);
    {
        std::lock_guard lock(host->mutex);
        host->frames = { { frames[0], 1000, 0 }, { frames[1], 1002, 0 } };
    }
    host->connectAtOnce = true;
    session->setRange(1000, 1002, 0);
    ASSERT_EQ(session->step(0, modules.own, 0), 0);
    ASSERT_TRUE(waitFor([&] { return !host->resultsCopy().empty(); }))
        << "no result in state " << session->state();
    EXPECT_EQ(host->resultsCopy(), std::vector<int32_t> { pics::kBackupComplete });
    EXPECT_EQ(device->state().received().size(), 2u);
}

TEST_F(BackupTest, PlaybackLinkThatCannotOpenFailsTheStep)
{
    // A failed reconnect has to end with kBackupStepFailed, one disconnect, an idle session, and
    // only the getuid request sent.
    host->reconnectFails = true;
    session->setRange(1000, 1002, 0);
    ASSERT_EQ(session->step(0, modules.own, 0), 0);
    ASSERT_TRUE(waitFor([&] { return !host->resultsCopy().empty(); }))
        << "no result in state " << session->state();
    EXPECT_EQ(host->resultsCopy(), std::vector<int32_t> { pics::kBackupStepFailed });
    EXPECT_EQ(host->statesAtResultCopy(), std::vector<int32_t> { 0 });
    EXPECT_EQ(host->disconnects.load(), 1);
    EXPECT_EQ(device->state().received().size(), 1u); // getuid only
}

// Replies and link notices that reach an idle back-up (those of an ended one) start nothing;
// only the control's start does.
TEST_F(BackupTest, IdleBackupActsOnlyOnItsStart)
{
    session->setRange(1000, 1002, 0);
    // Accept, done and link-connected codes sent to an idle session leave it at state 0 with no
    // result and no request; only the start with code 0 sends getuid and reaches state 3.
    for (const uint16_t code :
        { mct::CGI_MSG_TRANSMIT_ACCEPT, mct::CGI_MSG_TRANSMIT_DONE, pics::BackupSession::kCodeLinkConnected })
        EXPECT_EQ(session->step(0, modules.own, code), 0) << code;
    EXPECT_EQ(session->state(), 0);
    EXPECT_TRUE(host->resultsCopy().empty());
    ASSERT_EQ(session->step(0, modules.own, 0), 0);
    ASSERT_TRUE(waitFor([&] { return session->state() == 3; })) << "state " << session->state();
    const auto received = device->state().received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/system/getuid.cgi");
}

TEST_F(BackupTest, StalledRecorderFailsTheStep)
{
    // A 1 s default time-out against a stalling recorder makes getuid fail, which the session
    // reports as kBackupUidFailed.
    kernel::cgi::CGI_SetDefaultTimeout(1);
    device->state().setFault(sim::Fault::Stall);
    session->setRange(1000, 1002, 0);
    session->step(0, modules.own, 0);
    ASSERT_TRUE(waitFor([&] { return !host->resultsCopy().empty(); }))
        << "no result in state " << session->state();
    EXPECT_EQ(host->resultsCopy(), std::vector<int32_t> { pics::kBackupUidFailed });
}

TEST_F(BackupTest, LargeFrameGrowsTheBuffer)
{
    auto frames = mjpegFrames(2);
    // A frame larger than the 20480-byte reply buffer: pad the JPEG after its end marker.
    frames[0].resize(30000, 0);
    {
        std::lock_guard lock(host->mutex);
        host->frames.push_back({ frames[0], 1000, 0 });
        host->frames.push_back({ frames[1], 1002, 0 });
    }
    ASSERT_TRUE(startAndConnect());
    ASSERT_TRUE(waitFor([&] { return !host->resultsCopy().empty(); }))
        << "no result in state " << session->state();
    EXPECT_EQ(host->resultsCopy(), std::vector<int32_t> { pics::kBackupComplete });
    // At least 30000 bytes shows that a buffer big enough for the padded frame was offered.
    EXPECT_GE(host->largestBuffer, 30000u);
}

TEST_F(BackupTest, FrameOverTheLimitEndsItAndTheNextBackupStillRuns)
{
    struct Case {
        const char* what;
        std::size_t frameBytes;
        int32_t expected;
        std::size_t framesTaken;
    };
    // Over the limit first: the buffer it gave up must come back for the next back-up.
    const Case cases[] = {
        { "one byte over the limit", pics::kMaxBackupFrameBytes + 1u, pics::kBackupNoFrameMemory, 1 },
        { "at the limit", pics::kMaxBackupFrameBytes, pics::kBackupComplete, 2 },
    };
    const auto frames = mjpegFrames(2);
    for (const Case& c : cases) {
        // Each case resizes a copy, so frame 0 stays unchanged for the next case.
        auto big = frames[0];
        big.resize(c.frameBytes, 0); // padding after the JPEG's end marker
        {
            std::lock_guard lock(host->mutex);
            host->frames = { { std::move(big), 1000, 0 }, { frames[1], 1002, 0 } };
            // The read position, results and files are reset under the lock, and readerClosed and
            // the disconnect count are noted, so each case is judged on its own back-up.
            host->next = 0;
            host->results.clear();
            host->statesAtResult.clear();
            host->files.clear();
        }
        host->readerClosed = false;
        const int disconnects = host->disconnects.load();
        ASSERT_TRUE(startAndConnect()) << c.what;
        ASSERT_TRUE(waitFor([&] { return !host->resultsCopy().empty(); })) << c.what;
        EXPECT_EQ(host->resultsCopy(), std::vector<int32_t> { c.expected }) << c.what;
        EXPECT_EQ(host->statesAtResultCopy(), std::vector<int32_t> { 0 }) << c.what;
        EXPECT_EQ(session->state(), 0) << c.what;
        EXPECT_TRUE(host->readerClosed.load()) << c.what;
        EXPECT_GT(host->disconnects.load(), disconnects) << c.what;
        std::lock_guard lock(host->mutex);
        EXPECT_EQ(host->next, c.framesTaken) << c.what;
        if (c.expected == pics::kBackupNoFrameMemory) {
            EXPECT_TRUE(host->files.empty()) << c.what; // nothing was written
        } else {
            ASSERT_EQ(host->files.size(), 1u) << c.what;
            // The file holds the large frame, the second frame and the AVI structure, so it has to
            // be larger than the large frame alone.
            EXPECT_GT(std::filesystem::file_size(host->files[0]), c.frameBytes) << c.what;
        }
    }
}

} // namespace
} // namespace kernel::control::workers
