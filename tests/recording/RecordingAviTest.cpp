// Live streams of the simulated recorder recorded into AVI files by the remote process
// module, through the real remote-control client, transfer channel, media cache and
// decode threads, one camera per video/audio codec pair. Each file must be one that
// ffprobe and ffmpeg read without a word of complaint, with the codecs sent and exactly
// the frames the decode thread handed to the module while it recorded. The counts come
// from the frames themselves, never from the clock: a loaded machine drops and delays
// frames, and the file must still hold what was handed over, no more and no less.
#include "drumvane_nb/DisplaySink.h"
#include "kernel/audio/AudioStreamFormat.h"
#include "kernel/avi/AviWriter.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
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
#include <mutex>
#include <span>
#include <sstream>
#include <vector>

using namespace kernel::stream;
namespace mct = kernel::mct;
namespace sim = simulator::recorder;
namespace media = simulator::media;
using namespace std::chrono_literals;

namespace {

// Recording runs until every file has this much video and audio (or the limit passes).
constexpr int kRecordSeconds = 3;
constexpr auto kRecordLimit = 90s;
constexpr uint32_t kFileFrameRate = 30; // the module's files run at a nominal 30 frames a second
constexpr uint32_t kSampleRate = 8000;
constexpr double kBlockSamples = 160; // the recorder sends its sound in 20 ms blocks
const char* kUser = "viewer";
const char* kPassword = "rec-Pass-7";

struct Case {
    const char* name;
    media::VideoCodec video;
    media::AudioCodec audio;
    const char* videoCodec; // as ffprobe names them
    const char* audioCodec;
    int fps;
    double audioBitRate; // 8 kHz at the codec's bits per sample
};

// MPEG-4 runs at the files' nominal 30 frames a second: ffmpeg's encoder writes the
// frame rate into the stream's own header, and a 25-frame MPEG-4 stream in a 30-frame
// file with fill chunks makes ffmpeg's transcoder see clashing time stamps.
const Case kCases[] = {
    { "h264_g711", media::VideoCodec::H264, media::AudioCodec::G711, "h264", "pcm_mulaw", 25, 64000 },
    { "mpeg4_g726", media::VideoCodec::Mpeg4, media::AudioCodec::G726_32, "mpeg4", "adpcm_g726", 30, 32000 },
    { "mjpeg_g711", media::VideoCodec::Mjpeg, media::AudioCodec::G711, "mjpeg", "pcm_mulaw", 25, 64000 },
};

// Consumes pictures: the decode thread reads frames only while a display is bound.
class CountingSink final : public drumvane_nb::DisplaySink {
public:
    void set_lCurrentChannel(int32_t) override { }
    void set_lConnectStatus(int32_t) override { }
    void DrawPicture(const uint8_t*, int32_t, int32_t, int32_t) override { ++pictures; }
    void Notify(drumvane_nb::DisplayNotifyKind, int32_t, std::span<const std::byte>) override { }
    int32_t AddOverlay(drumvane_nb::DisplayOverlayKind, std::span<const std::byte>) override
    {
        return ++overlays;
    }
    int32_t RemoveOverlay(drumvane_nb::DisplayOverlayKind, int32_t) override { return 0; }
    int32_t DetachStream() override { return 0; }
    int32_t GetPaneWidth() override { return 352; }
    int32_t GetPaneHeight() override { return 240; }

    std::atomic<int> pictures { 0 };
    std::atomic<int32_t> overlays { 0 };
};

// Stands between the decode thread and the module's own frame callback, so the test
// knows exactly what the module was handed while it recorded. Recording starts on the
// decode thread itself (the module's lock is held there), so no frame slips past
// uncounted between the start and this callback going back in; it stops by taking the
// callback away first, which waits for a frame being handed over.
class AviFeed {
public:
    explicit AviFeed(CRemoteProcessModule& m)
        : module_(m)
    {
    }

    void install() { module_.decodeModule()->SetRawFrameCallback(&AviFeed::frame, this, 1); }
    void start() { startWanted_ = true; }
    // After this no frame reaches the module; then StopAVI closes the file.
    void detach() { module_.decodeModule()->SetRawFrameCallback(nullptr, nullptr, 1); }

    struct Counts {
        bool started = false;
        uint32_t video = 0; // from the first key frame on: what the file holds
        uint32_t keys = 0;
        uint32_t audio = 0; // audio frames after that key frame
        uint64_t audioBytes = 0; // their payload, media-info headers left out
        std::vector<int64_t> stampsMs; // of each counted video frame
        // Audio bytes handed before each counted video frame.
        std::vector<uint64_t> audioBefore;
    };
    Counts counts() const
    {
        std::lock_guard g(mutex_);
        return counts_;
    }

private:
    static int frame(void* user, const void* frame, uint32_t size, int32_t width, int32_t height,
        uint32_t streamType, uint8_t keyFrame, uint32_t seconds, uint32_t milliseconds)
    {
        auto& f = *static_cast<AviFeed*>(user);
        std::lock_guard g(f.mutex_);
        Counts& c = f.counts_;
        if (!c.started) {
            if (!f.startWanted_)
                return 0;
            f.module_.StartAVIRecording();
            f.module_.decodeModule()->SetRawFrameCallback(&AviFeed::frame, &f, 0);
            c.started = true;
        }
        const int r = f.module_.WriteAVIFrame(
            frame, size, width, height, streamType, keyFrame, seconds, milliseconds);
        if (size != 0) {
            if (keyFrame != 0)
                ++c.keys;
            if (c.keys == 0)
                return r; // the writer skips what comes before the first key frame
            c.audioBefore.push_back(c.audioBytes);
            ++c.video;
            c.stampsMs.push_back(int64_t(seconds) * 1000 + milliseconds);
        } else if (c.keys != 0 && frame) {
            // What the module writes of an audio frame: the payload after any media-info header.
            const auto* a = static_cast<const kernel::media::MediaAudioFrame*>(frame);
            kernel::audio::AudioStreamFormat fmt;
            if (a->m_AF_pData && kernel::audio::Audio_GetStreamFormat(*a, fmt) == 0) {
                const uint32_t skip = fmt.headerFlag ? fmt.headerLength : 0;
                if (skip < a->m_AF_ulLength) {
                    ++c.audio;
                    c.audioBytes += a->m_AF_ulLength - skip;
                }
            }
        }
        return r;
    }

    CRemoteProcessModule& module_;
    std::atomic<bool> startWanted_ { false };
    mutable std::mutex mutex_;
    Counts counts_;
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
    std::vector<std::string> args { "ffprobe", "-v", "error" };
    if (!select.empty())
        args.insert(args.end(), { "-select_streams", select, "-count_packets", "-count_frames" });
    args.insert(args.end(), { "-show_entries", entries, "-of", "default=noprint_wrappers=1", file.string() });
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
    ASSERT_TRUE(rig.also(
        "AVI_Init", [] { return int(kernel::avi::AVI_Init(8)); }, [] { kernel::avi::AVI_Deinit(); }))
        << rig.error();
    sim::Recorder& rec = rig.recorder();
    const uint16_t dest = rig.dest();
    dv::test::TempDir dir;
    constexpr std::size_t n = std::size(kCases);
    {
        std::vector<std::unique_ptr<AviFeed>> feeds; // outlive the modules that call them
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
        ASSERT_TRUE(pump(
            [&] {
                for (std::size_t i = 0; i < n; ++i)
                    if (started[modules[i]->handle()] == 0 || sinks[i]->pictures < 5)
                        return false;
                return true;
            },
            30s))
            << "streams never started";

        for (std::size_t i = 0; i < n; ++i) {
            feeds.push_back(std::make_unique<AviFeed>(*modules[i]));
            feeds[i]->install();
            modules[i]->SetAVITarget(dir.path(), kCases[i].name, 64);
            feeds[i]->start();
        }
        // Record until every file has a few seconds of frames; a slow machine takes longer.
        const bool enough = pump(
            [&] {
                for (std::size_t i = 0; i < n; ++i) {
                    const auto k = feeds[i]->counts();
                    if (k.video < uint32_t(kRecordSeconds * kCases[i].fps) || k.audioBytes == 0)
                        return false;
                }
                return true;
            },
            kRecordLimit);
        EXPECT_TRUE(enough) << "the streams did not deliver " << kRecordSeconds << " s of frames";
        for (std::size_t i = 0; i < n; ++i) {
            feeds[i]->detach();
            modules[i]->StopAVI();
        }
        pump([] { return false; }, 200ms); // any late result message

        for (std::size_t i = 0; i < n; ++i) {
            modules[i]->RemoveDisplay(sinks[i].get());
            modules[i]->Disconnect();
            EXPECT_EQ(modules[i]->Release(), 0);
        }
        std::vector<AviFeed::Counts> counts;
        for (const auto& f : feeds)
            counts.push_back(f->counts());
        modules.clear();

        for (std::size_t i = 0; i < n; ++i) {
            const Case& c = kCases[i];
            const AviFeed::Counts& k = counts[i];
            SCOPED_TRACE(c.name);
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(dir.path()))
                if (e.path().extension() == ".avi"
                    && e.path().filename().string().rfind(std::string(c.name) + "_", 0) == 0)
                    files.push_back(e.path());
            ASSERT_EQ(files.size(), 1u) << "one file per recording, no continuation";
            ASSERT_GE(k.video, 2u) << "no recording to check";
            const auto& f = files.front();
            const Probe v = probe(
                f, "v:0", "stream=codec_name,width,height,nb_frames,duration,nb_read_packets,nb_read_frames");
            const Probe a = probe(
                f, "a:0", "stream=codec_name,sample_rate,channels,bit_rate,nb_read_packets:packet=size");
            const Probe box = probe(f, "", "format=nb_streams");
            for (const Probe* p : { &v, &a, &box }) {
                EXPECT_EQ(p->exitCode, 0);
                EXPECT_EQ(p->log, "") << "ffprobe complained";
            }
            EXPECT_EQ(box.number("nb_streams"), 2);
            EXPECT_EQ(v.text("codec_name"), c.videoCodec);
            EXPECT_EQ(v.number("width"), 352);
            EXPECT_EQ(v.number("height"), 240);
            EXPECT_EQ(a.text("codec_name"), c.audioCodec);
            EXPECT_EQ(a.number("sample_rate"), kSampleRate);
            EXPECT_EQ(a.number("channels"), 1);
            EXPECT_EQ(a.number("bit_rate"), c.audioBitRate);

            // Every frame handed over from the first key frame on is in the file, once, and
            // decodes; the reader skips the writer's empty fill chunks.
            EXPECT_EQ(v.number("nb_read_packets"), k.video);
            EXPECT_EQ(v.number("nb_read_frames"), k.video) << "every frame decodes";
            // Fill chunks keep the file at its nominal rate: a frame stamped e ms after the
            // first sits no earlier than chunk (e - p) / p, p being the nominal period in
            // whole milliseconds. The stamps are the recorder's, so this is exact however
            // late the frames came.
            const int64_t period = 1000 / kFileFrameRate;
            int64_t position = 0;
            for (std::size_t j = 1; j < k.stampsMs.size(); ++j) {
                const int64_t e = k.stampsMs[j] - k.stampsMs.front();
                ASSERT_GE(e, 0) << "stamps run backwards at frame " << j;
                position = std::max(position + 1, (e - period) / period);
            }
            const double chunks = double(position + 1);
            EXPECT_EQ(v.number("nb_frames"), chunks) << "frames plus fill chunks";
            EXPECT_NEAR(v.number("duration"), chunks / kFileFrameRate, 0.5 / kFileFrameRate);

            // Audio: every block handed over after the first key frame, byte for byte, each
            // 20 ms of sound at the format's bits per sample.
            const double bitsPerSample = double(c.audioBitRate) / kSampleRate;
            const double samples = a.number("packet_bytes") * 8 / bitsPerSample;
            EXPECT_EQ(a.number("nb_read_packets"), k.audio);
            EXPECT_EQ(a.number("packet_bytes"), double(k.audioBytes));
            EXPECT_EQ(samples, double(k.audio) * kBlockSamples);

            // Audio against video: the recorder sends, ahead of each video frame, the
            // sound of one frame's time, so ahead of the j-th frame written the module has
            // been handed about j frames' worth of sound.
            const double audioSeconds = samples / kSampleRate;
            const double videoSeconds = double(k.video) / c.fps;
            double lead = -1e9, lag = 1e9;
            for (std::size_t j = 0; j < k.audioBefore.size(); ++j) {
                const double d
                    = double(k.audioBefore[j]) * 8 / bitsPerSample / kSampleRate - double(j) / c.fps;
                lead = std::max(lead, d);
                lag = std::min(lag, d);
            }

            // Sound against pictures: the recorder sends, ahead of each frame, one frame's
            // time of sound, so the sound handed over never runs longer than the pictures by
            // more than the module's audio queue and a frame. It may run shorter: a loaded
            // process loses sound when that queue overflows, which no count here reveals.
            const double slack = kStreamAudioFrames * kBlockSamples / kSampleRate + 1.0 / c.fps;
            EXPECT_LE(audioSeconds, videoSeconds + slack) << "more sound than the pictures' time";

            const auto decode = dv::test::runProcess(
                { "ffmpeg", "-nostdin", "-v", "error", "-i", f.string(), "-f", "null", "-" });
            EXPECT_EQ(decode.exitCode, 0);
            EXPECT_EQ(decode.output, "") << "ffmpeg complained";
            std::printf("[ %s ] %d fps: %s %gx%g, %u frames (%u key, %g chunks, %.3f s); %s %g Hz %g bit/s, "
                        "%.3f s in %u blocks; audio-video %.3f s, lead %.3f lag %.3f\n",
                c.name, c.fps, v.text("codec_name").c_str(), v.number("width"), v.number("height"), k.video,
                k.keys, chunks, v.number("duration"), a.text("codec_name").c_str(), a.number("sample_rate"),
                a.number("bit_rate"), audioSeconds, k.audio, audioSeconds - videoSeconds, lead, lag);
        }
    }
}
