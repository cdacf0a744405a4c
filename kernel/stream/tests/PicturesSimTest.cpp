// Snapshots and the recorded-video back-up of a remote process module against the
// simulated recorder, through the real remote-control client, transfer channel, media
// cache, decode threads, CGI engine and AVI writer. Pictures are read back with Pillow,
// AVI files with ffmpeg.
#include "kernel/avi/AviWriter.h"
#include "kernel/cgi/CgiTransmit.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/stream/CRemoteProcessModule.h"
#include "kernel/stream/pictures/SnapshotSeries.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "kernel/stream/tests/SimStreamRig.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PictureFile.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace kernel::stream;
using kernel::stream::testing::RecordingSink;
using kernel::stream::testing::SimStreamRig;
namespace mct = kernel::mct;
namespace pictures = kernel::stream::pictures;
namespace rec = simulator::recorder;
using namespace std::chrono_literals;

namespace {

constexpr const char* kUser = "admin";
constexpr const char* kPassword = "Snap-Pass9";

// The recorder and the kernel services, once per process (one recorder per process).
struct Services {
    explicit Services(const rec::Options& o)
        : rig(o)
    {
    }
    SimStreamRig rig;
    uint16_t dest = 0; // the modules' messages and their links' notifications
    uint16_t cgi = 0; // the CGI engine's replies (the back-up worker's module)
};
std::unique_ptr<Services> g_services;

// Messages of the destination module, sorted by the module they concern; RCTL's link
// notifications move the module's stream state as the control's pump does.
class Pump {
public:
    struct Message {
        uint16_t code = 0;
        std::vector<uint8_t> bytes;
        uint32_t word(std::size_t i) const
        {
            uint32_t v = 0;
            if (bytes.size() >= (i + 1) * 4)
                std::memcpy(&v, bytes.data() + i * 4, 4);
            return v;
        }
    };

    void watch(CRemoteProcessModule& m) { modules_.push_back(&m); }

    // Serves messages until `done` holds or the time runs out; `each` runs every turn.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s,
        const std::function<void()>& each = {})
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            if (each)
                each();
            // Both queues are drained every turn: the back-up's reader session sends a
            // notice per frame to the CGI module, and a full queue would refuse replies.
            while (serveOne(g_services->cgi, 0) || serveOne(g_services->dest, 0)) { }
            serveOne(g_services->dest, each ? 2 : 10);
        }
        return done();
    }

    std::vector<Message> received(uint16_t code) const
    {
        std::vector<Message> out;
        for (const auto& m : log_)
            if (m.code == code)
                out.push_back(m);
        return out;
    }
    std::vector<pictures::SnapshotFileMessage> snapshots(uint32_t handle) const
    {
        std::vector<pictures::SnapshotFileMessage> out;
        for (const auto& m : received(mct::RPM_MSG_SNAPSHOT_FILE)) {
            pictures::SnapshotFileMessage s;
            if (pictures::SnapshotFileMessage::decode(m.bytes, s) && s.module == handle)
                out.push_back(s);
        }
        return out;
    }
    int videoStarts(uint32_t handle) const
    {
        int n = 0;
        for (const auto& m : received(mct::RPM_MSG_VIDEO_START))
            n += m.word(0) == handle ? 1 : 0;
        return n;
    }

    // The CGI engine's replies and the link's "connected" go to the back-up's steps.
    CRemoteProcessModule* backup = nullptr;

private:
    // Takes one message (waiting up to timeoutMs, 0: not at all); false when none came.
    bool serveOne(uint16_t module, uint16_t timeoutMs)
    {
        std::vector<uint8_t> buf(2048);
        uint16_t len = uint16_t(buf.size());
        const uint16_t code = timeoutMs == 0
            ? mct::MCT_PeekMessage(module, nullptr, buf.data(), &len)
            : mct::MCT_ReceiveMessage(module, nullptr, buf.data(), &len, timeoutMs);
        if (code == 0)
            return false;
        buf.resize(len);
        if (module == g_services->cgi) {
            kernel::cgi::CgiReply reply;
            if (backup && kernel::cgi::CgiReply::decode(buf, reply)
                && reply.requester == backup->cgiRequester())
                backup->BackupStep(reply.result, g_services->cgi, code);
            return true;
        }
        log_.push_back(Message { code, buf });
        // The client's notifications carry the link's user data (the module) after their
        // result; the module's own messages begin with it.
        const bool notification = (code & 0xFF00) == 0x2200;
        const uint32_t handle = log_.back().word(notification ? 1 : 0);
        for (CRemoteProcessModule* m : modules_) {
            if (m->handle() != handle)
                continue;
            if (code == mct::RCTL_Msg_State_Transferring)
                m->OnStreamStarted();
            else if (code == mct::RCTL_Msg_State_Disconnected)
                m->OnStreamStopped();
            else if (code == mct::RCTL_Msg_State_Connected && m == backup)
                m->BackupStep(0, g_services->cgi, pictures::BackupSession::kCodeLinkConnected);
        }
        return true;
    }

    std::vector<CRemoteProcessModule*> modules_;
    std::vector<Message> log_;
};

StreamTarget liveTarget(int camera, int channelCode)
{
    StreamTarget t;
    t.address = g_services->rig.recorder().address();
    t.videoPort = g_services->rig.recorder().port();
    t.user = kUser;
    t.password = kPassword;
    t.cameraId = camera;
    t.streamType = kStreamLive;
    t.channelCode = channelCode;
    return t;
}

std::array<int, 3> rgbOf(int channel)
{
    const auto c = simulator::media::channelColour(channel);
    return { c.r, c.g, c.b };
}

// Most of a picture (the moving bar aside) has the channel's colour; RGB, top row first.
bool mostlyColour(std::span<const uint8_t> rgb, std::array<int, 3> colour)
{
    std::size_t near = 0;
    const std::size_t pixels = rgb.size() / 3;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::array<int, 3> p { rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2] };
        near += dv::test::near(p, colour, 40) ? 1 : 0;
    }
    return pixels > 0 && near * 10 >= pixels * 7;
}

class PicturesSim : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        rec::Options o;
        o.user = kUser;
        o.password = kPassword;
        rec::ChannelOptions c;
        c.width = 352;
        c.height = 240;
        c.fps = 25;
        o.channels = { c, c }; // camera 1 red, camera 2 green
        o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
        o.connectTimeoutMs = 5000;
        g_services = std::make_unique<Services>(o);
        SimStreamRig& rig = g_services->rig;
        ASSERT_TRUE(rig.ok()) << rig.error();
        g_services->dest = rig.dest();
        const int cgi = mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0);
        g_services->cgi = uint16_t(cgi);
        ASSERT_TRUE(rig.also(
            "MCT_RegisterModule", [cgi] { return cgi > 0 ? 0 : cgi; },
            [cgi] { mct::MCT_UnregisterModule(uint16_t(cgi)); }))
            << rig.error();
        ASSERT_TRUE(rig.also(
            "CGI_Init", [] { return int(kernel::cgi::CGI_Init(4)); }, [] { kernel::cgi::CGI_DeInit(); }))
            << rig.error();
        ASSERT_TRUE(rig.also(
            "AVI_Init", [] { return int(kernel::avi::AVI_Init(4)); }, [] { kernel::avi::AVI_Deinit(); }))
            << rig.error();
    }
    static void TearDownTestSuite() { g_services.reset(); }

    void SetUp() override
    {
        if (!g_services || !g_services->rig.ok())
            GTEST_SKIP() << "the recorder or the kernel services did not start";
    }

    // A module connected live to `camera`, with pictures arriving.
    std::unique_ptr<CRemoteProcessModule> liveModule(
        int camera, int channelCode, RecordingSink* pane = nullptr)
    {
        auto m = std::make_unique<CRemoteProcessModule>();
        EXPECT_EQ(m->Create(g_services->dest, kStreamAudioFrames, kStreamVideoBuffers), 0);
        pump.watch(*m);
        EXPECT_EQ(m->Connect(liveTarget(camera, channelCode), true), kConnectDone);
        if (pane) {
            EXPECT_EQ(m->AddDisplay(pane), 0);
        }
        return m;
    }

    static void closeModule(CRemoteProcessModule& m, RecordingSink* pane = nullptr)
    {
        if (pane)
            m.RemoveDisplay(pane);
        m.Disconnect();
        EXPECT_EQ(m.Release(), 0);
    }

    Pump pump;
    dv::test::TempDir dir;
};

TEST_F(PicturesSim, SnapshotSeriesWritesTheChannelColour)
{
    RecordingSink pane(352, 240);
    auto m = liveModule(2, 12, &pane);
    ASSERT_TRUE(pump.until([&] { return pump.videoStarts(m->handle()) > 0; })) << "no pictures";

    const std::string folder = (dir / "snaps" / "cam2").string(); // made level by level
    EXPECT_EQ(m->StartSnapshotToFile(41, folder, "ch12_20260101120000", 1, 0, 100), 0); // no count
    ASSERT_EQ(m->StartSnapshotToFile(41, folder, "ch12_20260101120000", 1, 3, 100), 1);
    EXPECT_TRUE(m->snapshotArmed());
    EXPECT_EQ(m->StartSnapshotToFile(42, folder, "other", 1, 3, 100), 0); // one series at a time
    EXPECT_EQ(m->SnapshotToDC(nullptr, 10, 10), 0);
    ASSERT_TRUE(pump.until([&] { return pump.snapshots(m->handle()).size() >= 3; }));
    // Pictures after the last file and before EndSnapshot write nothing.
    const int seen = pane.picturesSeen();
    ASSERT_TRUE(pump.until([&] { return pane.picturesSeen() > seen + 5; }));
    m->EndSnapshot();
    EXPECT_FALSE(m->snapshotArmed());

    const auto shots = pump.snapshots(m->handle());
    ASSERT_EQ(shots.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& s = shots[std::size_t(i)];
        EXPECT_EQ(s.id, 41);
        EXPECT_EQ(s.index, i + 1);
        EXPECT_EQ(s.last, i == 2 ? 1 : 0);
        const auto expected
            = dir / "snaps" / "cam2" / ("ch12_20260101120000_" + std::to_string(i + 1) + ".bmp");
        EXPECT_EQ(s.path, expected.string());
        const auto picture = dv::test::openPicture(expected);
        ASSERT_TRUE(picture.ok()) << picture.error;
        EXPECT_EQ(picture.format, "BMP");
        ASSERT_EQ(picture.width, 352);
        EXPECT_EQ(picture.height, 240);
        EXPECT_TRUE(mostlyColour(picture.rgb, rgbOf(2))) << "file " << i + 1;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "snaps" / "cam2" / "ch12_20260101120000_4.bmp"));
    closeModule(*m, &pane);
}

TEST_F(PicturesSim, SeriesStartedInTheSameSecondKeepTheirFiles)
{
    // Two modules of one channel (no panes: the series alone keeps decoding) start a
    // series on the same name at once, then a third follows on the first module.
    auto a = liveModule(1, 5);
    auto b = liveModule(1, 5);
    ASSERT_TRUE(pump.until([&] { return a->decoding() && b->decoding(); }));
    const std::string folder = dir.path().string();
    const std::string name = "ch5_20260101120000";
    ASSERT_EQ(a->StartSnapshotToFile(1, folder, name, 1, 2, 100), 1);
    ASSERT_EQ(b->StartSnapshotToFile(2, folder, name, 1, 2, 100), 1);
    ASSERT_TRUE(pump.until([&] {
        return pump.snapshots(a->handle()).size() >= 2 && pump.snapshots(b->handle()).size() >= 2;
    })) << "series did not finish";
    a->EndSnapshot();
    b->EndSnapshot();
    ASSERT_EQ(a->StartSnapshotToFile(3, folder, name, 1, 2, 100), 1);
    ASSERT_TRUE(pump.until([&] { return pump.snapshots(a->handle()).size() >= 4; }));
    a->EndSnapshot();

    std::set<std::string> paths;
    std::vector<pictures::SnapshotFileMessage> all = pump.snapshots(a->handle());
    for (const auto& s : pump.snapshots(b->handle()))
        all.push_back(s);
    ASSERT_EQ(all.size(), 6u);
    for (const auto& s : all) {
        ASSERT_FALSE(s.path.empty());
        EXPECT_TRUE(paths.insert(s.path).second) << s.path << " written twice";
        const auto picture = dv::test::openPicture(s.path);
        ASSERT_TRUE(picture.ok()) << picture.error;
        ASSERT_EQ(picture.width, 352);
        EXPECT_TRUE(mostlyColour(picture.rgb, rgbOf(1))) << s.path;
    }
    for (const char* f :
        { "ch5_20260101120000_1.bmp", "ch5_20260101120000-2_1.bmp", "ch5_20260101120000-3_2.bmp" })
        EXPECT_TRUE(paths.count((dir / f).string())) << f;
    closeModule(*a);
    closeModule(*b);
}

// A caller's surface, as the control's Snapshot hands it over.
class CopySurface final : public drumvane_nb::DrawSurface {
public:
    void DrawPicture(const uint8_t* picture, int32_t width, int32_t height, int32_t stride) override
    {
        std::lock_guard g(mutex);
        w = width;
        h = height;
        bgr.clear();
        for (int32_t y = 0; y < height; ++y)
            bgr.insert(bgr.end(), picture + std::size_t(y) * std::size_t(stride),
                picture + std::size_t(y) * std::size_t(stride) + std::size_t(width) * 3);
        ++draws;
    }
    std::mutex mutex;
    int32_t w = 0, h = 0, draws = 0;
    std::vector<uint8_t> bgr;
};

TEST_F(PicturesSim, ImageSnapshotGetsTheSourcePicture)
{
    RecordingSink pane(352, 240);
    auto m = liveModule(1, 7, &pane);
    ASSERT_TRUE(pump.until([&] { return pump.videoStarts(m->handle()) > 0; })) << "no pictures";

    CopySurface surface;
    EXPECT_EQ(m->SnapshotToDC(&surface, 0, 120), 0);
    ASSERT_EQ(m->SnapshotToDC(&surface, 176, 120), 1);
    {
        std::lock_guard g(surface.mutex);
        EXPECT_EQ(surface.draws, 1);
        ASSERT_EQ(surface.w, 176);
        ASSERT_EQ(surface.h, 120);
        std::vector<uint8_t> rgb(surface.bgr.size());
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            rgb[i] = surface.bgr[i + 2];
            rgb[i + 1] = surface.bgr[i + 1];
            rgb[i + 2] = surface.bgr[i];
        }
        EXPECT_TRUE(mostlyColour(rgb, rgbOf(1)));
    }
    // The surface is let go: later pictures do not reach it.
    const int seen = pane.picturesSeen();
    ASSERT_TRUE(pump.until([&] { return pane.picturesSeen() > seen + 5; }));
    {
        std::lock_guard g(surface.mutex);
        EXPECT_EQ(surface.draws, 1);
    }
    // A running file series keeps the snapshot callback.
    ASSERT_EQ(m->StartSnapshotToFile(5, dir.path().string(), "busy", 1, 50, 1000), 1);
    EXPECT_EQ(m->SnapshotToDC(&surface, 176, 120), 0);
    m->EndSnapshot();
    closeModule(*m, &pane);
}

TEST_F(PicturesSim, BackupThroughTheModuleWritesTheRangeAsAvi)
{
    simulator::devicehttp::coreApp();
    simulator::devicehttp::DeviceConfig config;
    config.user = kUser;
    config.password = kPassword;
    simulator::devicehttp::SimulatedDevice device(config);
    ASSERT_TRUE(device.start());

    CRemoteProcessModule m;
    ASSERT_EQ(m.Create(g_services->dest, kStreamAudioFrames, kStreamVideoBuffers), 0);
    pump.watch(m);
    pump.backup = &m;
    EXPECT_EQ(m.GetBackupProgress(), -1);
    EXPECT_EQ(m.SetBackupRange(1, 2, 0), -1);
    ASSERT_EQ(m.CreateForCGIUse(), 0);
    m.SetTarget(9, g_services->rig.recorder().address(), g_services->rig.recorder().port(), kUser, kPassword,
        2, device.httpPort());
    const auto start = uint32_t(std::time(nullptr));
    ASSERT_EQ(m.SetBackupRange(start, start + 2, 0), 0);
    m.SetAVITarget(dir.path(), "backup", 64);
    ASSERT_EQ(m.BackupStep(0, g_services->cgi, 0), 0);
    EXPECT_EQ(m.backupState(), 1);

    int written = 0;
    const bool ended = pump.until([&] { return !pump.received(mct::RPM_MSG_AVI_RESULT).empty(); }, 40s,
        [&] { written += m.BackupAVI() == 0 ? 1 : 0; });
    ASSERT_TRUE(ended) << "state " << m.backupState();
    const auto results = pump.received(mct::RPM_MSG_AVI_RESULT);
    EXPECT_EQ(results.front().word(0), m.handle());
    EXPECT_EQ(results.front().word(1), uint32_t(kAviBackupComplete));
    EXPECT_EQ(m.GetBackupProgress(), 100);
    EXPECT_EQ(m.backupState(), 0);
    EXPECT_FALSE(m.inUse());
    EXPECT_EQ(m.target().userValue, 7u); // the recorder's user id carried the playback link
    EXPECT_GT(written, 10);

    // One file: the frames without headers keep the size of the stream.
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".avi")
            files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const auto file = files.front();
    EXPECT_EQ(file.filename().string().rfind("backup_", 0), 0u);
    const auto size = dv::test::probeVideoSize(file);
    EXPECT_EQ(size.width, 352) << size.log;
    EXPECT_EQ(size.height, 240);
    // The whole file decodes cleanly (it begins on a key frame) and shows camera 2.
    const auto check
        = dv::test::runProcess({ "ffmpeg", "-v", "error", "-i", file.string(), "-f", "null", "-" });
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.output, "");
    const auto raw = dir / "first.rgb";
    dv::test::runProcess({ "ffmpeg", "-v", "error", "-y", "-i", file.string(), "-frames:v", "1", "-f",
        "rawvideo", "-pix_fmt", "rgb24", raw.string() });
    const auto first = dv::test::readBytes(raw);
    ASSERT_EQ(first.size(), std::size_t(352 * 240 * 3));
    EXPECT_TRUE(mostlyColour(first, rgbOf(2)));
    pump.backup = nullptr;
    EXPECT_EQ(m.Release(), 0);
}

} // namespace
