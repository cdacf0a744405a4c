/*
 * Drives CVideoDecodeModule end to end: fixtures encode a clip, its packets go into a
 * QueueFrameSource, and the module decodes them pass by pass while the Seen callbacks collect what
 * each consumer got. Pictures are compared with raw bgr24 pictures decoded from the same clip.
 * Most tests run on PoolFixture, which sets up a decoder pool of 64 and tears it down afterwards;
 * the rest set up pools of their own size. Further tests cover ComposeFrame, measure intervals and
 * rates, StreamDecoding start and stop, the shared decode threads, and the real media cache used
 * as a source.
 */
#include "kernel/decode/CVideoDecodeModule.h"

#include "kernel/decode/ComposeFrame.h"
#include "kernel/decode/DecodeThreads.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/decode/StreamDecoding.h"
#include "kernel/decode/tests/DecodeTestSupport.h"
#include "kernel/decode/tests/QueueFrameSource.h"
#include "kernel/media/MediaPoolManager.h"
#include "tests/support/MediaFixtures.h"
#include "tools/simulator/media/PacketReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

using namespace kernel::decode;
using namespace kernel::decode::testing;
using simulator::media::Packet;
using simulator::media::readPackets;
namespace st = kernel::media::stream_type;

namespace {

// A clock whose steady milliseconds and wall time the tests advance by hand, so the repeat timer
// and picture times come out the same on every run.
class FakeClock final : public DecodeClock {
public:
    int64_t steadyMs() const override { return steady; }
    std::chrono::system_clock::time_point wallNow() const override { return wall; }
    int64_t steady = 1000;
    std::chrono::system_clock::time_point wall { std::chrono::seconds(1719835200) }; // 2024-07-01 12:00 UTC
};

// What the consumers saw.
struct Seen {
    // Each entry is one displayed picture, packed to width × height × 3 bytes.
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint32_t> rawSeconds;
    std::vector<uint32_t> rawTypes;
    // Counts raw-frame calls with size 0 and type 0, which raw() treats as audio.
    int rawAudio = 0;
    int displays = 0;
    std::vector<uint32_t> codecChanges;
    std::vector<std::pair<int32_t, int32_t>> infos;
    std::vector<int64_t> motionSeconds;
    std::vector<std::pair<int32_t, int32_t>> motionSizes;

    // The picture as a display that wants it packed would see it.
    static void display(void* user, const std::shared_ptr<const drumvane_nb::DisplayPicture>& pic)
    {
        auto* s = static_cast<Seen*>(user);
        ++s->displays;
        drumvane_nb::DisplayScaler scaler;
        auto bgr = pic->PackedBgr(scaler);
        // Trims the packed picture to exactly width × height × 3 bytes, for example 57600 for
        // 160×120, so it has the same length as one reference picture.
        bgr.resize(std::size_t(pic->width()) * std::size_t(pic->height()) * 3);
        s->pictures.push_back(std::move(bgr));
    }
    static int raw(void* user, const void*, uint32_t size, int32_t, int32_t, uint32_t type, uint8_t,
        uint32_t sec, uint32_t)
    {
        auto* s = static_cast<Seen*>(user);
        // A zero size together with type 0 counts as audio; any other call records its seconds and
        // type.
        if (size == 0 && type == 0) {
            ++s->rawAudio;
            return 0;
        }
        s->rawSeconds.push_back(sec);
        s->rawTypes.push_back(type);
        return 0;
    }
    static void codec(uint32_t type, void* user) { static_cast<Seen*>(user)->codecChanges.push_back(type); }
    static void info(int32_t w, int32_t h, void* user) { static_cast<Seen*>(user)->infos.emplace_back(w, h); }
    static void motion(void* user, const uint8_t*, uint32_t, int64_t sec, int32_t w, int32_t h)
    {
        auto* s = static_cast<Seen*>(user);
        s->motionSeconds.push_back(sec);
        s->motionSizes.emplace_back(w, h);
    }
};

struct Stream {
    std::vector<Packet> packets;
    std::vector<uint8_t> raw;
    std::size_t pictureBytes = 0;
};

// Encodes a 25 fps clip, reads its packets, and decodes the same clip into bgr24 as the reference.
// pictureBytes is the size of one reference picture, for example 640 × 480 × 3 = 921600.
Stream makeStream(const std::string& codec, int w, int h, int frames, const std::vector<std::string>& extra)
{
    Stream s;
    const auto clip = dv::test::makeVideo(codec, w, h, 25, frames, extra);
    EXPECT_FALSE(clip.file.empty()) << clip.log;
    s.packets = readPackets(clip.file);
    s.raw = dv::test::readBytes(dv::test::rawPictures(clip, "bgr24").file);
    s.pictureBytes = std::size_t(w) * h * 3;
    return s;
}

uint32_t typeOf(const std::string& codec)
{
    // Any codec other than mjpeg or mpeg4, libx264 included, maps to H.264.
    return codec == "mjpeg" ? st::kJpeg : codec == "mpeg4" ? st::kMpeg4 : st::kH264;
}

class PoolFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DecoderPool_Init(64), 0); }
    void TearDown() override { DecoderPool_Deinit(); }
};

using VideoDecodeModule = PoolFixture;

// Runs passes until the source is empty and one more pass found nothing.
void drain(CVideoDecodeModule& m, QueueFrameSource& src)
{
    // Stops once nothing is queued or after 1000 passes. A frame the module still holds is not
    // counted by queued().
    for (int guard = 0; guard < 1000 && (src.queued() > 0); ++guard)
        m.DecodePass();
}

} // namespace

TEST_F(VideoDecodeModule, PicturesOfRealStreamsEqualFfmpeg)
{
    struct Case {
        const char* codec;
        int w, h;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        { "libx264", 640, 480, { "-bf", "3" } },
        { "libx264", 320, 240, { "-bf", "0" } },
        { "mpeg4", 352, 288, { "-bf", "2" } },
        { "mjpeg", 800, 600, {} },
    };
    // Each case builds its own source and module, so no decoder state carries over between codecs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        const Stream s = makeStream(c.codec, c.w, c.h, 10, c.extra);
        ASSERT_EQ(s.raw.size(), 10 * s.pictureBytes);
        auto source = std::make_unique<QueueFrameSource>();
        QueueFrameSource& src = *source;
        for (std::size_t i = 0; i < s.packets.size(); ++i)
            src.pushVideo(s.packets[i].bytes, s.packets[i].key, typeOf(c.codec), uint32_t(i));
        CVideoDecodeModule m;
        // Create takes ownership of the source; src keeps referring to it for as long as the
        // module lives.
        ASSERT_EQ(m.Create(std::move(source), true), 0);
        EXPECT_EQ(m.pictureCapacity(), kInitialPictureBytes);
        Seen seen;
        m.SetDisplayCallback(&Seen::display, &seen);
        m.SetVideoInfoCallback(&Seen::info, &seen);
        drain(m, src);
        // A display alone costs no conversion: the packed buffer was never touched.
        EXPECT_EQ(m.pictureCapacity(), kInitialPictureBytes);
        ASSERT_FALSE(seen.infos.empty());
        EXPECT_EQ(seen.infos[0], std::make_pair(int32_t(c.w), int32_t(c.h)));
        EXPECT_EQ(seen.infos.size(), 1u);
        // Allows up to three of the ten pictures not to have appeared by the time the queue is
        // empty.
        ASSERT_GE(seen.pictures.size(), 7u);
        // Compares picture by picture, so a dropped or reordered picture fails the index it lands
        // on.
        for (std::size_t i = 0; i < seen.pictures.size(); ++i)
            EXPECT_EQ(
                maxDifference(seen.pictures[i], std::span(s.raw).subspan(i * s.pictureBytes, s.pictureBytes)),
                0)
                << "picture " << i;
        // Every frame the module took was handed back.
        EXPECT_EQ(src.counters().videoTaken, src.counters().videoReturned);
        m.Release();
    }
}

TEST_F(VideoDecodeModule, LiveStreamJumpsToTheNewestKeyFrame)
{
    const Stream s = makeStream("libx264", 160, 120, 8,
        { "-bf", "0", "-g", "6", "-keyint_min", "6", "-sc_threshold", "0", "-tune", "zerolatency" });
    // With a GOP of 6 and scene cuts off, the key frames fall on packets 0 and 6.
    ASSERT_EQ(s.packets.size(), 8u);
    ASSERT_TRUE(s.packets[0].key);
    ASSERT_TRUE(s.packets[6].key);
    for (bool playback : { false, true }) {
        auto source = std::make_unique<QueueFrameSource>();
        QueueFrameSource& src = *source;
        // Five frames after the key frame are queued before a newer key frame.
        for (std::size_t i = 0; i < 8; ++i)
            src.pushVideo(s.packets[i].bytes, s.packets[i].key, st::kH264, uint32_t(i));
        CVideoDecodeModule m;
        ASSERT_EQ(m.Create(std::move(source), playback), 0);
        Seen seen;
        m.SetDisplayCallback(&Seen::display, &seen);
        m.SetRawFrameCallback(&Seen::raw, &seen, 1);
        drain(m, src);
        // In playback every frame is decoded. Live, the expected list drops frames 4 and 5 and
        // goes on at key frame 6, which was queued behind them.
        if (playback)
            EXPECT_EQ(seen.rawSeconds, (std::vector<uint32_t> { 0, 1, 2, 3, 4, 5, 6, 7 }));
        else
            EXPECT_EQ(seen.rawSeconds, (std::vector<uint32_t> { 0, 1, 2, 3, 6, 7 }));
        m.Release();
    }
}

TEST_F(VideoDecodeModule, SilentStreamRepeatsTheLastPicture)
{
    const Stream s = makeStream("mjpeg", 160, 120, 1, {});
    auto source = std::make_unique<QueueFrameSource>();
    QueueFrameSource& src = *source;
    src.pushVideo(s.packets[0].bytes, true, st::kJpeg, 0);
    FakeClock clock;
    CVideoDecodeModule m;
    ASSERT_EQ(m.Create(std::move(source), false, clock), 0);
    Seen seen;
    m.SetDisplayCallback(&Seen::display, &seen);
    EXPECT_EQ(m.DecodePass(), kPassDone);
    EXPECT_EQ(seen.displays, 1);
    // The steady clock is at 1000 when the timer starts.
    EXPECT_EQ(m.DecodePass(), kPassIdle); // first silent pass starts the repeat timer
    clock.steady += 329;
    // At 1329 the 330 ms have not passed, so nothing is repeated.
    EXPECT_EQ(m.DecodePass(), kPassIdle);
    EXPECT_EQ(seen.displays, 1);
    clock.steady += 1;
    // At 1330 the last picture is shown again, byte for byte the same.
    m.DecodePass();
    EXPECT_EQ(seen.displays, 2);
    EXPECT_EQ(seen.pictures[1], seen.pictures[0]);
    clock.steady += 330;
    // Another 330 ms gives another repeat.
    m.DecodePass();
    EXPECT_EQ(seen.displays, 3);
    // A new frame clears the timer.
    src.pushVideo(s.packets[0].bytes, true, st::kJpeg, 1);
    m.DecodePass();
    EXPECT_EQ(seen.displays, 4);
    clock.steady += 400;
    // The first silent pass after the new frame only restarts the timer, so 400 ms later there is
    // still no repeat.
    m.DecodePass();
    EXPECT_EQ(seen.displays, 4);
}

// A snapshot asked for while only a display listened gets the latest picture, packed.
TEST_F(VideoDecodeModule, SnapshotAfterDisplayOnlyGetsTheLatestPicture)
{
    const Stream s = makeStream("libx264", 320, 240, 3, { "-bf", "0", "-tune", "zerolatency" });
    auto source = std::make_unique<QueueFrameSource>();
    QueueFrameSource& src = *source;
    for (std::size_t i = 0; i < s.packets.size(); ++i)
        src.pushVideo(s.packets[i].bytes, s.packets[i].key, st::kH264, uint32_t(i));
    CVideoDecodeModule m;
    ASSERT_EQ(m.Create(std::move(source), true), 0);
    Seen seen;
    m.SetDisplayCallback(&Seen::display, &seen);
    drain(m, src);
    ASSERT_EQ(seen.displays, 3);
    EXPECT_EQ(m.pictureCapacity(), kInitialPictureBytes); // nothing converted so far
    struct Shot {
        std::vector<uint8_t> picture;
        static void take(const uint8_t* p, int32_t w, int32_t h, void* user)
        {
            static_cast<Shot*>(user)->picture.assign(p, p + std::size_t(w) * std::size_t(h) * 3);
        }
    } shot;
    m.SetSnapshotCallback(&Shot::take, &shot, 0);
    // With the snapshot callback set, one pass on an empty source delivers the latest picture,
    // converted now.
    m.DecodePass();
    // The latest picture is the third, at index 2 of the reference.
    EXPECT_EQ(maxDifference(shot.picture, std::span(s.raw).subspan(2 * s.pictureBytes, s.pictureBytes)), 0);
    m.Release();
}

TEST_F(VideoDecodeModule, CodecChangeTypesAndRawOnly)
{
    const Stream h264 = makeStream("libx264", 160, 120, 2, { "-bf", "0", "-tune", "zerolatency" });
    const Stream jpeg = makeStream("mjpeg", 160, 120, 1, {});
    auto source = std::make_unique<QueueFrameSource>();
    QueueFrameSource& src = *source;
    CVideoDecodeModule m;
    ASSERT_EQ(m.Create(std::move(source), true), 0);
    Seen seen;
    m.SetCodecChangeCallback(&Seen::codec, &seen);
    m.SetRawFrameCallback(&Seen::raw, &seen, 1);

    // Only the raw-frame consumer: video is consumed undecoded, audio still reaches it.
    src.pushVideo(h264.packets[0].bytes, true, st::kH264, 0);
    src.pushAudio(130, 0);
    // With only a raw consumer the H.264 frame is taken and returned without reaching the raw
    // callback as video, while the audio frame still reaches it once.
    EXPECT_EQ(m.DecodePass(), kPassNoConsumer);
    EXPECT_EQ(src.queued(), 0u);
    EXPECT_TRUE(seen.rawSeconds.empty());
    EXPECT_EQ(seen.rawAudio, 1);

    m.SetDisplayCallback(&Seen::display, &seen);
    for (const auto& p : h264.packets)
        src.pushVideo(p.bytes, p.key, st::kH264, 1);
    src.pushVideo(jpeg.packets[0].bytes, true, st::kJpeg, 2);
    drain(m, src);
    // The H.264 frames cause no report; the switch to JPEG is reported once.
    EXPECT_EQ(seen.codecChanges, std::vector<uint32_t> { st::kJpeg }); // the first frame never reports

    // A frame of type 258 is composed and counted but gives no picture.
    const int before = seen.displays;
    src.pushVideo(jpeg.packets[0].bytes, true, 258, 3);
    EXPECT_EQ(m.DecodePass(), kPassDone);
    EXPECT_EQ(seen.displays, before);
    // The width stays 0 because no picture came from the type-258 frame.
    EXPECT_EQ(m.GetWidth(), 0);

    // Frames whose buffers do not add up are dropped.
    src.pushInconsistent(jpeg.packets[0].bytes, 100, st::kJpeg);
    // pushInconsistent claims 100 bytes while the first buffer claims 101, and the pass returns
    // the frame anyway, as the counters show.
    EXPECT_EQ(m.DecodePass(), kPassInconsistent);
    EXPECT_EQ(src.counters().videoTaken, src.counters().videoReturned);
}

TEST_F(VideoDecodeModule, DecoderWithoutSlotStillFeedsMotion)
{
    // Rebuilds the pool with a single slot, so this JPEG stream gets no decoder slot.
    DecoderPool_Deinit();
    ASSERT_EQ(DecoderPool_Init(1), 0); // fresh pool of one slot: only MPEG-4 gets one
    const Stream jpeg = makeStream("mjpeg", 160, 120, 1, {});
    auto source = std::make_unique<QueueFrameSource>();
    QueueFrameSource& src = *source;
    CVideoDecodeModule m;
    ASSERT_EQ(m.Create(std::move(source), true), 0);
    Seen seen;
    m.SetMotionFrameCallback(&Seen::motion, &seen);
    m.SetDisplayCallback(&Seen::display, &seen);
    m.SetRawFrameCallback(&Seen::raw, &seen, 1);
    src.pushVideo(jpeg.packets[0].bytes, true, st::kJpeg, 5);
    // With no decoder the pass still completes: no picture is displayed, motion gets one call with
    // size 0×0, and the raw consumer still sees second 5.
    EXPECT_EQ(m.DecodePass(), kPassDone);
    EXPECT_EQ(seen.displays, 0);
    ASSERT_EQ(seen.motionSizes.size(), 1u);
    EXPECT_EQ(seen.motionSizes[0], std::make_pair(0, 0));
    EXPECT_EQ(seen.rawSeconds, std::vector<uint32_t> { 5 });
    m.Release();
    // Restores a pool of 64 so TearDown has one to release.
    DecoderPool_Deinit();
    ASSERT_EQ(DecoderPool_Init(64), 0);
}

TEST_F(VideoDecodeModule, PictureTimeIsUtcAlsoInDaylightSavingTime)
{
    // Keeps the caller's TZ so it can be put back after the test.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const Stream jpeg = makeStream("mjpeg", 160, 120, 1, {});
    for (int64_t utc : { int64_t(1719835200) /* July: UTC+2 */, int64_t(1704110400) /* January: UTC+1 */ }) {
        auto source = std::make_unique<QueueFrameSource>();
        QueueFrameSource& src = *source;
        FakeClock clock;
        // Adds 250 ms. The expected seconds equal utc, so the fraction is dropped and no local
        // offset is applied.
        clock.wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(utc * 1000 + 250));
        CVideoDecodeModule m;
        ASSERT_EQ(m.Create(std::move(source), false, clock), 0);
        Seen seen;
        m.SetMotionFrameCallback(&Seen::motion, &seen);
        src.pushVideo(jpeg.packets[0].bytes, true, st::kJpeg, 0);
        m.DecodePass();
        ASSERT_EQ(seen.motionSeconds.size(), 1u);
        EXPECT_EQ(seen.motionSeconds[0], utc);
        EXPECT_EQ(m.GetCurrentPlayTime(), utc); // live: now, UTC
    }
    // Puts TZ back, or removes it if it was unset, then reloads the zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(VideoDecodeMeasure, IntervalsAndRates)
{
    DecodeThreads t;
    // 99 ms is refused and the interval keeps its default.
    EXPECT_EQ(t.setInterval(99), -1);
    EXPECT_EQ(t.intervalMs(), kDefaultMeasureIntervalMs);
    // The pairs fit periods = 2000 / ms with at least one: 500 gives 4, 100 gives 20 and 2500
    // gives 1.
    const std::pair<int, int> cases[] = { { 500, 4 }, { 1000, 2 }, { 100, 20 }, { 2500, 1 } };
    for (auto [ms, periods] : cases) {
        EXPECT_EQ(t.setInterval(ms), 0);
        EXPECT_EQ(t.periods(), periods) << ms;
    }

    ASSERT_EQ(DecoderPool_Init(8), 0);
    const Stream jpeg = makeStream("mjpeg", 160, 120, 1, {});
    auto source = std::make_unique<QueueFrameSource>();
    QueueFrameSource& src = *source;
    CVideoDecodeModule m;
    ASSERT_EQ(m.Create(std::move(source), true), 0);
    Seen seen;
    m.SetDisplayCallback(&Seen::display, &seen);
    for (int i = 0; i < 5; ++i)
        src.pushVideo(jpeg.packets[0].bytes, true, st::kJpeg, 0);
    drain(m, src);
    m.Measure(2500, 2500, 1); // one period alone
    // 5 frames in 2500 ms gives 2 in integer arithmetic; the bitrate is the frames' total bytes ×
    // 1000 / 2500.
    EXPECT_EQ(m.GetFrameRate(), 2u);
    EXPECT_EQ(m.GetBitrate(), uint32_t(5 * jpeg.packets[0].bytes.size() * 1000 / 2500));
    for (int i = 0; i < 5; ++i)
        src.pushVideo(jpeg.packets[0].bytes, true, st::kJpeg, 0);
    drain(m, src);
    m.Measure(500, 500, 4); // averaged: 5 frames in 500 ms, three empty periods of 0 ms
    EXPECT_EQ(m.GetFrameRate(), 10u);
    // A second measure with no new frames brings the average down to 5.
    m.Measure(500, 500, 4);
    EXPECT_EQ(m.GetFrameRate(), 5u);
    m.Release();
    DecoderPool_Deinit();
}

TEST(ComposeFrameTest, Cases)
{
    QueueFrameSource src;
    std::vector<uint8_t> bytes(4000);
    // 4000 bytes fill three buffers: 1600, 1600 and 800.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    src.pushVideo(bytes, true, st::kH264, 0);
    kernel::media::MediaVideoFrame* f = nullptr;
    ASSERT_EQ(src.getVideoFrame(f), 0);
    std::vector<uint8_t> out(4000);
    uint32_t size = 0, type = 0;
    EXPECT_EQ(ComposeFrame(*f, out, size, type), 0);
    EXPECT_EQ(size, 4000u);
    EXPECT_EQ(type, st::kH264);
    EXPECT_EQ(out, bytes);
    std::vector<uint8_t> small(3999);
    // One byte short fails, but size still reports the 4000 that were needed.
    EXPECT_EQ(ComposeFrame(*f, small, size, type), kComposeBufferTooSmall);
    EXPECT_EQ(size, 4000u);
    EXPECT_EQ(ComposeFrame(*f, {}, size, type), kComposeBufferTooSmall);
    // A chain shorter than the total is joined as far as it goes.
    f->m_VF_pFirstBuffer->m_MB_pNext->m_MB_pNext = nullptr;
    EXPECT_EQ(ComposeFrame(*f, out, size, type), 0);
    EXPECT_EQ(size, 3200u);
    f->m_VF_ulVideoFrameSize = 1000; // less than the first buffer holds
    // The total is now smaller than the first buffer alone. size comes back 0 and out[5] reads 0,
    // where the earlier compose had written 35 (5 × 7).
    EXPECT_EQ(ComposeFrame(*f, out, size, type), kComposeInconsistent);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(out[5], 0);
    kernel::media::MediaVideoFrame empty;
    // A frame with no first buffer is refused.
    EXPECT_EQ(ComposeFrame(empty, out, size, type), kComposeNoBuffers);
    // Hands the frame back so the source's held slot is freed.
    src.putVideoFrame(f);
}

TEST(StreamDecodingTest, FailedStartLeavesTheStreamNotDecoding)
{
    ASSERT_EQ(DecoderPool_Init(8), 0);
    StreamDecoding d;
    Seen seen;
    // A null source fails and leaves no module behind.
    EXPECT_EQ(d.start(nullptr, false, &Seen::codec, &Seen::info, &seen), -1);
    EXPECT_FALSE(d.decoding());
    EXPECT_EQ(d.module(), nullptr);
    // A later start is not mistaken for "already decoding".
    EXPECT_EQ(d.start(std::make_unique<QueueFrameSource>(), false, &Seen::codec, &Seen::info, &seen), 0);
    EXPECT_TRUE(d.decoding());
    EXPECT_EQ(DecodeThreads::process().listed(), 1u);
    EXPECT_EQ(d.start(std::make_unique<QueueFrameSource>(), false, &Seen::codec, &Seen::info, &seen), 0);
    EXPECT_EQ(DecodeThreads::process().listed(), 1u);
    // Stopping takes the module off the list.
    d.stop();
    EXPECT_FALSE(d.decoding());
    EXPECT_EQ(DecodeThreads::process().listed(), 0u);
    DecoderPool_Deinit();
}

// The decode threads serve listed modules; they refuse to stop while one is listed.
TEST(DecodeThreadsTest, ThreadsDecodeListedModules)
{
    ASSERT_EQ(DecoderPool_Init(664), 0);
    CVideoDecodeModule control;
    ASSERT_EQ(control.InitThreads(80), 0);
    // InitThreads adds one reference to the process pool, so the count is 2; ReleaseThreads brings
    // it back to 1.
    EXPECT_EQ(processDecoderPool().referenceCount(), 2);
    const Stream s = makeStream("libx264", 320, 240, 20, { "-bf", "2" });
    std::vector<std::unique_ptr<CVideoDecodeModule>> modules;
    std::vector<QueueFrameSource*> sources;
    std::vector<std::unique_ptr<Seen>> seen;
    // Four modules share the same packets, and each one is listed so the threads decode it.
    for (int i = 0; i < 4; ++i) {
        auto source = std::make_unique<QueueFrameSource>();
        sources.push_back(source.get());
        for (std::size_t k = 0; k < s.packets.size(); ++k)
            source->pushVideo(s.packets[k].bytes, s.packets[k].key, st::kH264, uint32_t(k));
        modules.push_back(std::make_unique<CVideoDecodeModule>());
        seen.push_back(std::make_unique<Seen>());
        ASSERT_EQ(modules.back()->Create(std::move(source), true), 0);
        modules.back()->SetDisplayCallback(&Seen::display, seen.back().get());
        modules.back()->AddToList();
    }
    EXPECT_EQ(control.ReleaseThreads(), -1); // modules are listed: nothing changes
    EXPECT_TRUE(DecodeThreads::process().started());
    // Waits up to 500 × 20 ms = 10 s for every source to empty.
    for (int wait = 0; wait < 500; ++wait) {
        bool done = true;
        for (auto* src : sources)
            done = done && src->queued() == 0;
        if (done)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Each module is taken off the list before it is released.
    for (auto& m : modules) {
        m->RemoveFromList();
        m->Release();
    }
    // Each module shows the stream's pictures in order. A thread that finds its source
    // empty for a while shows the last picture again, which a loaded machine may well do.
    const std::size_t frames = s.raw.size() / s.pictureBytes;
    const auto raw
        = [&](std::size_t k) { return std::span(s.raw).subspan(k * s.pictureBytes, s.pictureBytes); };
    for (std::size_t i = 0; i < seen.size(); ++i) {
        std::size_t next = 0;
        for (const auto& picture : seen[i]->pictures) {
            // A picture equal to the next reference picture moves on; any other picture must
            // repeat the one before it.
            if (next < frames && maxDifference(picture, raw(next)) == 0) {
                ++next;
                continue;
            }
            ASSERT_GT(next, 0u) << "module " << i << ": the first picture is not the stream's first";
            EXPECT_EQ(maxDifference(picture, raw(next - 1)), 0)
                << "module " << i << " after picture " << next;
        }
        // At least 17 of the 20 pictures must have been shown in order.
        EXPECT_GE(next, 17u) << i;
    }
    // With no module listed, the threads stop and drop their pool reference.
    EXPECT_EQ(control.ReleaseThreads(), 0);
    EXPECT_FALSE(DecodeThreads::process().started());
    EXPECT_EQ(processDecoderPool().referenceCount(), 1);
    DecoderPool_Deinit();
}

// The real media cache: a writer session publishes the frames, the module reads them
// through its own reader session and decodes them in order.
TEST(MediaCacheSource, DecodesWhatTheWriterPublished)
{
    using namespace kernel::media;
    ASSERT_EQ(MPM_Init(64, 2048, 64), 0);
    ASSERT_EQ(DecoderPool_Init(8), 0);
    const Stream s = makeStream("libx264", 320, 240, 10, { "-bf", "2" });
    const int32_t cache = MPM_Create_Media_Cache(8, 16);
    ASSERT_GT(cache, 0);
    // Frames are written through this writer session; the module reads them through its own reader
    // session.
    const int32_t writer = MPM_RegisterSession(cache, kOrientedEveryFrame, kSessionWriter, 0, 0);
    ASSERT_GT(writer, 0);

    StreamDecoding d;
    Seen seen;
    // 999 names no cache, so the start fails and nothing is decoding.
    EXPECT_EQ(d.start(999, true, &Seen::codec, &Seen::info, &seen), -1); // no such cache
    EXPECT_FALSE(d.decoding());
    ASSERT_EQ(d.start(cache, true, &Seen::codec, &Seen::info, &seen), 0);
    d.module()->RemoveFromList(); // passes driven here, not by threads
    d.module()->SetDisplayCallback(&Seen::display, &seen);

    // Each packet is spread over buffers taken from the pool, each holding as much as its own
    // capacity allows.
    for (std::size_t k = 0; k < s.packets.size(); ++k) {
        const auto& bytes = s.packets[k].bytes;
        MediaVideoFrame* f = nullptr;
        ASSERT_EQ(MPM_GetVideoFrame(writer, f), 0);
        f->m_VF_bKeyFrame = s.packets[k].key ? 1 : 0;
        f->m_VF_ulSec = uint32_t(k);
        MediaBuffer* last = nullptr;
        for (std::size_t done = 0; done < bytes.size();) {
            MediaBuffer* b = nullptr;
            ASSERT_EQ(MPM_GetMediaBuffer(writer, b), 0);
            b->m_MB_pData = b->m_MB_pPayload;
            const std::size_t n = std::min<std::size_t>(bytes.size() - done, b->m_MB_ulCapacity);
            std::memcpy(b->m_MB_pData, bytes.data() + done, n);
            b->m_MB_ulBytesUsed = uint32_t(n);
            b->m_MB_ulStreamType = st::kH264;
            (last ? last->m_MB_pNext : f->m_VF_pFirstBuffer) = b;
            b->m_MB_pPrev = last;
            last = b;
            ++f->m_VF_ulBufferCount;
            done += n;
        }
        last->m_MB_bLast = 1;
        f->m_VF_ulVideoFrameSize = uint32_t(bytes.size());
        ASSERT_EQ(MPM_PutVideoFrame(writer, f), 0);
        // Each published frame is decoded by exactly one pass.
        EXPECT_EQ(d.module()->DecodePass(), kPassDone);
    }
    // Once every frame has been read, a further pass finds nothing.
    EXPECT_EQ(d.module()->DecodePass(), kPassIdle);
    ASSERT_GE(seen.pictures.size(), 8u);
    for (std::size_t k = 0; k < seen.pictures.size(); ++k)
        EXPECT_EQ(
            maxDifference(seen.pictures[k], std::span(s.raw).subspan(k * s.pictureBytes, s.pictureBytes)), 0);
    // Teardown runs in the reverse order of setup: decoding stops, then the session, the cache,
    // the decoder pool and the media pools go.
    d.stop();
    EXPECT_EQ(MPM_UnregisterSession(writer), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
    DecoderPool_Deinit();
    EXPECT_EQ(MPM_Deinit(), 0);
}
