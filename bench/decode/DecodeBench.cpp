// Decoding and converting one stream through the decoder pool: the cost per picture of
// the decode threads' work, with and without the conversion to blue-green-red; and the
// live path (decoding, the picture shared for the panes) beside plain libavcodec on the
// same packets, one thread each, with the ratio of the two.
#include "kernel/decode/DecoderPool.h"
#include "kernel/decode/FfmpegHandles.h"
#include "tests/support/MediaFixtures.h"
#include "tools/simulator/media/PacketReader.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace kernel::decode;

namespace {

struct Clip {
    std::vector<std::vector<uint8_t>> frames; // each with the input padding behind it
    std::vector<std::size_t> lengths;
    int width = 0;
    int height = 0;
};

const Clip& clipFor(const std::string& codec, int width, int height)
{
    static std::vector<std::pair<std::string, Clip>> cache;
    const std::string key = codec + std::to_string(width) + "x" + std::to_string(height);
    for (auto& [k, c] : cache)
        if (k == key)
            return c;
    Clip c;
    c.width = width;
    c.height = height;
    const std::vector<std::string> extra
        = codec == "mjpeg" ? std::vector<std::string> {} : std::vector<std::string> { "-bf", "2" };
    const auto media = dv::test::makeVideo(codec, width, height, 25, 50, extra);
    for (auto& p : simulator::media::readPackets(media.file)) {
        c.lengths.push_back(p.bytes.size());
        p.bytes.resize(p.bytes.size() + kInputPadding);
        c.frames.push_back(std::move(p.bytes));
    }
    cache.emplace_back(key, std::move(c));
    return cache.back().second;
}

int16_t typeFor(const std::string& codec)
{
    return codec == "mjpeg" ? kDecoderMjpeg : codec == "mpeg4" ? kDecoderMpeg4 : kDecoderH264;
}

void run(benchmark::State& state, const std::string& codec, bool convert)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Clip clip = clipFor(codec, width, height);
    if (clip.frames.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    DecoderPool pool;
    pool.init(4);
    std::vector<uint8_t> picture(std::size_t(width) * height * 3);
    int64_t pictures = 0;
    for (auto _ : state) {
        const int16_t slot = pool.openVideoDecoder(typeFor(codec));
        for (std::size_t i = 0; i < clip.frames.size(); ++i) {
            int32_t w = 0, h = 0;
            std::size_t cap = picture.size();
            const uint8_t r = convert
                ? pool.decodeVideoToBgr(slot, clip.frames[i], clip.lengths[i], picture, cap, w, h)
                : pool.decodeVideo(slot, clip.frames[i], clip.lengths[i], w, h);
            pictures += r == kPicture;
        }
        benchmark::DoNotOptimize(picture.data());
        pool.closeDecoder(slot);
    }
    pool.deinit();
    state.counters["pictures/s"]
        = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Plain libavcodec: one decoder, one thread, every picture received.
int64_t decodePlain(const Clip& clip, AVCodecID codecId)
{
    const AVCodec* codec = avcodec_find_decoder(codecId);
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!ctx || !frame || !packet)
        return 0;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return 0;
    int64_t pictures = 0;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        packet->data = const_cast<uint8_t*>(clip.frames[i].data());
        packet->size = static_cast<int>(clip.lengths[i]);
        if (avcodec_send_packet(ctx.get(), packet.get()) < 0)
            continue;
        while (avcodec_receive_frame(ctx.get(), frame.get()) == 0)
            ++pictures;
    }
    return pictures;
}

// The kernel's live path: the pool decodes and each picture is shared for the panes.
int64_t decodeKernel(DecoderPool& pool, Clip& clip, int16_t type)
{
    const int16_t slot = pool.openVideoDecoder(type);
    int64_t pictures = 0;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        int32_t w = 0, h = 0;
        if (pool.decodeVideo(slot, clip.frames[i], clip.lengths[i], w, h) == kPicture) {
            auto shared = pool.sharePicture(slot);
            benchmark::DoNotOptimize(shared.get());
            ++pictures;
        }
    }
    pool.closeDecoder(slot);
    return pictures;
}

void kernelBesidePlain(benchmark::State& state, const std::string& codec, AVCodecID id)
{
    Clip clip = clipFor(codec, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (clip.frames.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    DecoderPool pool;
    pool.init(4);
    double kernelSeconds = 0, plainSeconds = 0;
    int64_t kernelPictures = 0, plainPictures = 0;
    for (auto _ : state) {
        // Turn about, and count this thread's CPU time: the machine's other load falls on
        // both alike and time spent waiting for a core counts for neither.
        const double t0 = threadSeconds();
        kernelPictures += decodeKernel(pool, clip, typeFor(codec));
        const double t1 = threadSeconds();
        plainPictures += decodePlain(clip, id);
        const double t2 = threadSeconds();
        kernelSeconds += t1 - t0;
        plainSeconds += t2 - t1;
    }
    pool.deinit();
    const double kernelRate = kernelSeconds > 0 ? double(kernelPictures) / kernelSeconds : 0;
    const double plainRate = plainSeconds > 0 ? double(plainPictures) / plainSeconds : 0;
    state.counters["kernel_pictures/s"] = kernelRate;
    state.counters["libavcodec_pictures/s"] = plainRate;
    state.counters["ratio"] = plainRate > 0 ? kernelRate / plainRate : 0;
}

// A pane's paint: a decoded D1 picture rendered to the pane's size and 32-bit format,
// into its place in a window's pixels. Cycles through the clip's pictures (third argument
// 1), so each render reads a picture out of the cache as a pane's paint does.
void BM_RenderToPane_H264(benchmark::State& state)
{
    const int paneW = static_cast<int>(state.range(0)), paneH = static_cast<int>(state.range(1));
    Clip clip = clipFor("libx264", 704, 480);
    if (clip.frames.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    DecoderPool pool;
    pool.init(4);
    const int16_t slot = pool.openVideoDecoder(kDecoderH264);
    std::vector<std::shared_ptr<const drumvane_nb::DisplayPicture>> pictures;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        int32_t w = 0, h = 0;
        if (pool.decodeVideo(slot, clip.frames[i], clip.lengths[i], w, h) == kPicture)
            pictures.push_back(pool.sharePicture(slot));
    }
    // The window's pixels on a 1920 x 1080 screen; the panes take turns, as on a wall.
    constexpr int kScreenW = 1920, kScreenH = 1080;
    const int stride = kScreenW * 4;
    std::vector<uint8_t> window(std::size_t(stride) * kScreenH);
    const int columns = kScreenW / paneW, panes = columns * (kScreenH / paneH);
    drumvane_nb::DisplayScaler scaler;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& p = pictures[state.range(2) ? next % pictures.size() : 0];
        const int pane = int(next++ % std::size_t(panes));
        const std::size_t at
            = std::size_t(pane / columns) * paneH * stride + std::size_t(pane % columns) * paneW * 4;
        p->Render({ 0, 0, 704, 480 }, std::span(window).subspan(at), paneW, paneH, stride,
            drumvane_nb::DisplayPixelFormat::Bgrx32, scaler);
        benchmark::DoNotOptimize(window.data());
    }
    pictures.clear();
    pool.closeDecoder(slot);
    pool.deinit();
    state.counters["pane_pixels/s"]
        = benchmark::Counter(double(state.iterations()) * paneW * paneH, benchmark::Counter::kIsRate);
}

void BM_KernelBesideLibavcodec_H264(benchmark::State& s)
{
    kernelBesidePlain(s, "libx264", AV_CODEC_ID_H264);
}

void BM_DecodeToBgr_H264(benchmark::State& s)
{
    run(s, "libx264", true);
}
void BM_DecodeOnly_H264(benchmark::State& s)
{
    run(s, "libx264", false);
}
void BM_DecodeToBgr_Mpeg4(benchmark::State& s)
{
    run(s, "mpeg4", true);
}
void BM_DecodeToBgr_Mjpeg(benchmark::State& s)
{
    run(s, "mjpeg", true);
}

} // namespace

BENCHMARK(BM_KernelBesideLibavcodec_H264)
    ->Args({ 704, 480 })
    ->Args({ 1920, 1080 })
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_RenderToPane_H264)
    ->Args({ 480, 270, 1 })
    ->Args({ 240, 135, 1 })
    ->Args({ 480, 270, 0 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeToBgr_H264)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnly_H264)->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeToBgr_Mpeg4)->Args({ 1280, 720 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeToBgr_Mjpeg)->Args({ 1280, 720 })->Unit(benchmark::kMillisecond);
