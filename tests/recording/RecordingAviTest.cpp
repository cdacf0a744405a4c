// Live streams of the simulated recorder recorded into AVI files by the remote process
// module, through the real remote-control client, transfer channel, media cache and
// decode threads, one camera per video/audio codec pair. Each file must be one that
// ffprobe and ffmpeg read without a word of complaint, with the codecs sent and as many
// frames as the recorded span holds.
#include "kernel/avi/AviWriter.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "drumvane_nb/DisplaySink.h"
#include "kernel/stream/CRemoteProcessModule.h"
#include "kernel/stream/tests/SimStreamRig.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <sstream>

using namespace kernel::stream;
namespace mct = kernel::mct;
namespace sim = simulator::recorder;
namespace media = simulator::media;
using namespace std::chrono_literals;

namespace {

constexpr auto kRecordFor = 4s;
// Live recording is not frame-exact: the first key frame may come up to a second after
// the start, and frames in flight at either end may or may not be in the file.
constexpr double kKeyGap = 1.0;
constexpr double kSlack = 0.3;
const char* kUser = "viewer";
const char* kPassword = "rec-Pass-7";

struct Case {
    const char* name;
    media::VideoCodec video;
    media::AudioCodec audio;
    const char* videoCodec; // as ffprobe names them
    const char* audioCodec;
    int fps;
};

// MPEG-4 runs at the files' nominal 30 frames a second: ffmpeg's encoder writes the
// frame rate into the stream's own header, and a 25-frame MPEG-4 stream in a 30-frame
// file with fill chunks makes ffmpeg's transcoder see clashing time stamps.
const Case kCases[] = {
    {"h264_g711", media::VideoCodec::H264, media::AudioCodec::G711, "h264", "pcm_mulaw", 25},
    {"mpeg4_g726", media::VideoCodec::Mpeg4, media::AudioCodec::G726_32, "mpeg4", "adpcm_g726", 30},
    {"mjpeg_g711", media::VideoCodec::Mjpeg, media::AudioCodec::G711, "mjpeg", "pcm_mulaw", 25},
};

// Consumes pictures: the decode thread reads frames only while a display is bound.
class CountingSink final : public drumvane_nb::DisplaySink {
public:
    void set_lCurrentChannel(int32_t) override {}
    void set_lConnectStatus(int32_t) override {}
    void DrawPicture(const uint8_t*, int32_t, int32_t, int32_t) override { ++pictures; }
    void Notify(drumvane_nb::DisplayNotifyKind, int32_t, std::span<const std::byte>) override {}
    int32_t AddOverlay(drumvane_nb::DisplayOverlayKind, std::span<const std::byte>) override { return ++overlays; }
    int32_t RemoveOverlay(drumvane_nb::DisplayOverlayKind, int32_t) override { return 0; }
    int32_t DetachStream() override { return 0; }
    int32_t GetPaneWidth() override { return 352; }
    int32_t GetPaneHeight() override { return 240; }

    std::atomic<int> pictures{0};
    std::atomic<int32_t> overlays{0};
};

// What ffprobe says of a file: "key=value" lines into `values` (packet sizes of the
// selected stream summed into "packet_bytes"), anything else into `log`.
struct Probe {
    std::map<std::string, std::string> values;
    std::string log;
    int exitCode = -1;

    std::string text(const std::string& key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    double number(const std::string& key) const
    {
        const auto it = values.find(key);
        if (it == values.end())
            return -1;
        try {
            return std::stod(it->second);
        } catch (...) {
            return -1;
        }
    }
};

Probe probe(const std::filesystem::path& file, const std::string& select, const std::string& entries)
{
    std::vector<std::string> args{"ffprobe", "-v", "error"};
    if (!select.empty())
        args.insert(args.end(), {"-select_streams", select, "-count_packets", "-count_frames"});
    args.insert(args.end(), {"-show_entries", entries, "-of", "default=noprint_wrappers=1", file.string()});
    const auto r = dv::test::runProcess(args);
    Probe p;
    p.exitCode = r.exitCode;
    std::istringstream in(r.output);
    uint64_t packetBytes = 0;
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || line.find(' ') < eq) {
            p.log += line + "\n";
            continue;
        }
        const std::string key = line.substr(0, eq);
        if (key == "size")
            packetBytes += std::strtoull(line.c_str() + eq + 1, nullptr, 10);
        else
            p.values[key] = line.substr(eq + 1);
    }
    p.values["packet_bytes"] = std::to_string(packetBytes);
    return p;
}

} // namespace

TEST(RecordingAvi, LiveStreamsOfEachCodecPairRecordIntoFilesFfmpegReads)
{
    sim::Options o;
    o.user = kUser;
    o.password = kPassword;
    o.channels.clear();
    for (const auto& c : kCases) {
        sim::ChannelOptions ch;
        ch.codec = c.video;
        ch.width = 352;
        ch.height = 240;
        ch.fps = c.fps;
        ch.audio = true;
        ch.audioCodec = c.audio;
        o.channels.push_back(ch);
    }
    o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
    o.connectTimeoutMs = 5000;
    kernel::stream::testing::SimStreamRig rig(o);
    ASSERT_TRUE(rig.ok()) << rig.error();
    ASSERT_TRUE(rig.also("AVI_Init", [] { return int(kernel::avi::AVI_Init(8)); }, [] { kernel::avi::AVI_Deinit(); }))
        << rig.error();
    sim::Recorder& rec = rig.recorder();
    const uint16_t dest = rig.dest();
    dv::test::TempDir dir;
    constexpr std::size_t n = std::size(kCases);
    {
        std::vector<std::unique_ptr<CRemoteProcessModule>> modules;
        std::vector<std::unique_ptr<CountingSink>> sinks;
        std::map<uint32_t, CRemoteProcessModule*> byHandle;
        std::map<uint32_t, int> started;
        // What the control does with the client's messages, as far as recording needs.
        auto pump = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (!done() && std::chrono::steady_clock::now() < end) {
                uint8_t buf[512];
                uint16_t len = sizeof buf;
                const uint16_t code = mct::MCT_ReceiveMessage(uint16_t(dest), nullptr, buf, &len, 50);
                if (code == 0 || len < 8)
                    continue;
                uint32_t w[2] = {};
                std::memcpy(w, buf, sizeof w);
                if (code == mct::RPM_MSG_AVI_RESULT) {
                    ADD_FAILURE() << "module " << w[0] << " stopped recording with " << int32_t(w[1]);
                    continue;
                }
                // The client's messages: reason, then the module's handle.
                const auto it = byHandle.find(w[1]);
                if (it == byHandle.end())
                    continue;
                if (code == mct::RCTL_Msg_State_Transferring) {
                    it->second->OnStreamStarted();
                    ++started[w[1]];
                } else if (code == mct::RCTL_Msg_State_Disconnected) {
                    it->second->OnStreamStopped();
                }
            }
            return done();
        };

        for (std::size_t i = 0; i < n; ++i) {
            auto m = std::make_unique<CRemoteProcessModule>();
            ASSERT_EQ(m->Create(uint16_t(dest), kStreamAudioFrames, kStreamVideoBuffers), 0);
            StreamTarget t;
            t.address = rec.address();
            t.videoPort = rec.port();
            t.user = kUser;
            t.password = kPassword;
            t.cameraId = int32_t(i + 1);
            t.streamType = kStreamLive;
            t.channelCode = int32_t(i + 1);
            byHandle[m->handle()] = m.get();
            ASSERT_EQ(m->Connect(t, true), kConnectDone) << kCases[i].name;
            sinks.push_back(std::make_unique<CountingSink>());
            ASSERT_EQ(m->AddDisplay(sinks.back().get()), 0);
            modules.push_back(std::move(m));
        }
        ASSERT_TRUE(pump([&] {
            for (std::size_t i = 0; i < n; ++i)
                if (started[modules[i]->handle()] == 0 || sinks[i]->pictures < 5)
                    return false;
            return true;
        }, 30s)) << "streams never started";

        for (std::size_t i = 0; i < n; ++i) {
            modules[i]->SetAVITarget(dir.path(), kCases[i].name, 64);
            modules[i]->StartAVIRecording();
        }
        const auto recordStart = std::chrono::steady_clock::now();
        pump([] { return false; }, kRecordFor);
        for (auto& m : modules)
            m->StopAVI();
        const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - recordStart).count();
        pump([] { return false; }, 200ms); // any late result message

        for (std::size_t i = 0; i < n; ++i) {
            modules[i]->RemoveDisplay(sinks[i].get());
            modules[i]->Disconnect();
            EXPECT_EQ(modules[i]->Release(), 0);
        }
        modules.clear();

        for (const auto& c : kCases) {
            SCOPED_TRACE(c.name);
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(dir.path()))
                if (e.path().extension() == ".avi" && e.path().filename().string().rfind(std::string(c.name) + "_", 0) == 0)
                    files.push_back(e.path());
            ASSERT_EQ(files.size(), 1u) << "one file per recording, no continuation";
            const auto& f = files.front();
            const Probe v = probe(f, "v:0", "stream=codec_name,width,height,nb_frames,nb_read_packets,nb_read_frames");
            const Probe a = probe(f, "a:0", "stream=codec_name,sample_rate,channels,bit_rate,nb_read_packets:packet=size");
            const Probe box = probe(f, "", "format=duration,nb_streams");
            for (const Probe* p : {&v, &a, &box}) {
                EXPECT_EQ(p->exitCode, 0);
                EXPECT_EQ(p->log, "") << "ffprobe complained";
            }
            EXPECT_EQ(box.number("nb_streams"), 2);
            EXPECT_EQ(v.text("codec_name"), c.videoCodec);
            EXPECT_EQ(v.number("width"), 352);
            EXPECT_EQ(v.number("height"), 240);
            EXPECT_EQ(a.text("codec_name"), c.audioCodec);
            EXPECT_EQ(a.number("sample_rate"), 8000);
            EXPECT_EQ(a.number("channels"), 1);

            // The file starts at the first key frame after recording started (one a
            // second at most) and ends where it stopped; the module's files run at a
            // nominal 30 frames a second, the writer filling with empty chunks, which the
            // reader skips: the frames read are the recorder's.
            const double duration = box.number("duration");
            const double frames = v.number("nb_read_packets");
            EXPECT_GE(duration, span - kKeyGap - kSlack);
            EXPECT_LE(duration, span + kSlack);
            EXPECT_NEAR(v.number("nb_frames"), duration * 30, 1.0);
            EXPECT_NEAR(frames, c.fps * duration, std::max(3.0, c.fps * kSlack));
            EXPECT_EQ(v.number("nb_read_frames"), frames) << "every frame decodes";
            // Audio from the first video frame on, 20 ms blocks as long as the video.
            const double audioSeconds = a.number("packet_bytes") * 8 / a.number("bit_rate");
            EXPECT_NEAR(audioSeconds, duration, kSlack);

            const auto decode
                = dv::test::runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", f.string(), "-f", "null", "-"});
            EXPECT_EQ(decode.exitCode, 0);
            EXPECT_EQ(decode.output, "") << "ffmpeg complained";
            std::printf("[ %s ] recorded %.2f s at %d fps: %s %gx%g, %g frames (%g with fill), %.3f s; "
                        "%s %g Hz %g bit/s, %.3f s in %g packets\n",
                c.name, span, c.fps, v.text("codec_name").c_str(), v.number("width"), v.number("height"), frames,
                v.number("nb_frames"), duration, a.text("codec_name").c_str(), a.number("sample_rate"),
                a.number("bit_rate"), audioSeconds, a.number("nb_read_packets"));
        }
    }
}
