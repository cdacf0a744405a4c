/*
 * Tests DecoderPool end to end: the reference-counted process pool behind the DecoderPool_*
 * functions, the slot table's limits and reuse of the lowest free slot, and the per-slot
 * configuration buffer. It also decodes ffmpeg-made clips and compares the pictures byte for byte
 * with ffmpeg's own bgr24 output. Clips come from the MediaFixtures helpers and are split into
 * packets by readPackets. Each packet is copied into a buffer with kInputPadding bytes behind it
 * before it reaches the pool. Audio checks send a tone through the GSM encoder and decoder and
 * decode one MP2 packet.
 */
#include "kernel/decode/DecoderPool.h"

#include "kernel/decode/tests/DecodeTestSupport.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ProcessRunner.h"
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/media/PacketReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace kernel::decode;
using namespace kernel::decode::testing;
using simulator::media::readPackets;

namespace {

// The three video decoder types that the garbage-input test loops over.
constexpr int16_t kVideoTypes[] = { kDecoderMjpeg, kDecoderMpeg4, kDecoderH264 };

// Maps an ffmpeg encoder name to a decoder type; any name other than mjpeg and mpeg4, such as
// libx264, gives H264.
int16_t decoderFor(const std::string& codec)
{
    if (codec == "mjpeg")
        return kDecoderMjpeg;
    if (codec == "mpeg4")
        return kDecoderMpeg4;
    return kDecoderH264;
}

} // namespace

TEST(DecoderPool, ReferenceCountFixesTheSlotCount)
{
    // The process pool: the first Init picks the size, later ones only count.
    EXPECT_EQ(DecoderPool_Init(0), 0);
    // An Init of 0 falls back to kDefaultSlotCount.
    EXPECT_EQ(processDecoderPool().slotCount(), kDefaultSlotCount);
    EXPECT_EQ(DecoderPool_Init(664), 0);
    EXPECT_EQ(processDecoderPool().slotCount(), kDefaultSlotCount);
    EXPECT_EQ(processDecoderPool().referenceCount(), 2);
    EXPECT_EQ(DecoderPool_Deinit(), 0);
    EXPECT_EQ(DecoderPool_Deinit(), 0);
    EXPECT_EQ(processDecoderPool().referenceCount(), 0);
    EXPECT_EQ(DecoderPool_Deinit(), 0); // more than Init: nothing happens
    EXPECT_EQ(processDecoderPool().referenceCount(), 0);
    EXPECT_EQ(DecoderPool_OpenVideoDecoder(kDecoderH264), -1); // not running
    // Once the count has dropped to zero the pool is shut down, so this Init sizes it afresh with
    // 664 slots.
    EXPECT_EQ(DecoderPool_Init(664), 0);
    EXPECT_EQ(processDecoderPool().slotCount(), 664);
    EXPECT_EQ(DecoderPool_Deinit(), 0);
}

TEST(DecoderPool, FullTableAndUnknownTypes)
{
    // A pool object of its own, separate from the process pool the DecoderPool_* functions use.
    DecoderPool pool;
    ASSERT_EQ(pool.init(664), 0);
    // Slots are handed out in order 0, 1, 2 and so on; once all 664 are taken, the next open
    // returns -1.
    for (int i = 0; i < 664; ++i)
        ASSERT_EQ(pool.openVideoDecoder(kDecoderMjpeg), i);
    EXPECT_EQ(pool.openVideoDecoder(kDecoderMjpeg), -1);
    EXPECT_EQ(pool.closeDecoder(17), 0);
    EXPECT_EQ(pool.openVideoDecoder(kDecoderH264), 17); // lowest free slot
    EXPECT_EQ(pool.deinit(), 0);

    ASSERT_EQ(pool.init(8), 0);
    // Unknown video and audio types return -1, and so does an AAC encoder; of the encoders, only
    // GSM opens here.
    EXPECT_EQ(pool.openVideoDecoder(512), -1);
    EXPECT_EQ(pool.openAudioDecoder(147, {}), -1);
    EXPECT_EQ(pool.openAudioEncoder(kAudioAac, 8000, 1), -1);
    // Negative ids are refused with -1, while closing a slot that is free returns 0.
    EXPECT_EQ(pool.closeDecoder(-1), -1);
    EXPECT_EQ(pool.closeAudioEncoder(-3), -1);
    EXPECT_EQ(pool.closeDecoder(5), 0); // free slot: unchanged
    // Three video decoders, four audio decoders and one GSM encoder fill exactly the 8 slots.
    for (int16_t t : kVideoTypes)
        EXPECT_GE(pool.openVideoDecoder(t), 0);
    for (int16_t t : { kAudioAac, kAudioMp2, kAudioMp2Alt, kAudioGsm })
        EXPECT_GE(pool.openAudioDecoder(t, {}), 0) << t;
    EXPECT_GE(pool.openAudioEncoder(kAudioGsm, 8000, 1), 0);
    EXPECT_EQ(pool.openVideoDecoder(kDecoderMjpeg), -1); // 8 slots taken
    EXPECT_EQ(pool.deinit(), 0);
}

TEST(DecoderPool, ConfigurationBufferOutlivesTheSlot)
{
    DecoderPool pool;
    ASSERT_EQ(pool.init(4), 0);
    const uint8_t lc[] = { 0x12, 0x10 }; // AAC LC, 44.1 kHz, stereo
    const uint8_t he[] = { 0x13, 0x10, 0x56, 0xE5, 0x98 }; // with explicit SBR signalling
    const int16_t a = pool.openAudioDecoder(kAudioAac, lc);
    ASSERT_EQ(a, 0);
    // The buffer is sized to the 2-byte configuration.
    EXPECT_EQ(pool.configCapacity(a), 2u);
    pool.closeDecoder(a);
    // Closing the slot keeps its configuration buffer.
    EXPECT_EQ(pool.configCapacity(a), 2u);
    pool.openAudioDecoder(kAudioAac, he);
    // The 5-byte configuration grows the buffer of slot 0.
    EXPECT_EQ(pool.configCapacity(0), 5u);
    pool.closeDecoder(0);
    EXPECT_EQ(pool.openAudioDecoder(kAudioAac, lc), 0);
    EXPECT_EQ(pool.configCapacity(0), 5u); // reused, not shrunk
    EXPECT_EQ(pool.deinit(), 0);
    // Only deinit frees the buffers.
    EXPECT_EQ(pool.configCapacity(0), 0u);
}

TEST(DecoderPool, OutputTooSmallKeepsThePicture)
{
    // -bf 2 puts B-frames in the stream, so the decoder holds pictures back and early packets
    // return kNoPicture.
    const auto clip = dv::test::makeVideo("libx264", 1280, 720, 25, 4, { "-bf", "2" });
    ASSERT_FALSE(clip.file.empty()) << clip.log;
    const auto raw = dv::test::readBytes(dv::test::rawPictures(clip, "bgr24").file);
    const auto packets = readPackets(clip.file);
    ASSERT_EQ(packets.size(), 4u);
    // 1280 * 720 * 3 = 2764800, the capacity the pool asks for below.
    constexpr std::size_t kPicture720 = 1280 * 720 * 3;
    ASSERT_EQ(raw.size(), 4 * kPicture720);

    DecoderPool pool;
    ASSERT_EQ(pool.init(2), 0);
    const int16_t slot = pool.openVideoDecoder(kDecoderH264);
    // Smaller than one 720p bgr24 picture, so every picture first comes back as kOutputTooSmall,
    // with the needed capacity and the size filled in.
    std::vector<uint8_t> small(230400);
    std::vector<uint8_t> big(kPicture720);
    int delivered = 0;
    for (const auto& p : packets) {
        auto in = padded(p.bytes);
        std::size_t capacity = small.size();
        int32_t w = 0, h = 0;
        uint8_t r = pool.decodeVideoToBgr(slot, in, p.bytes.size(), small, capacity, w, h);
        if (r == kNoPicture)
            continue;
        ASSERT_EQ(r, kOutputTooSmall);
        EXPECT_EQ(capacity, 2764800u);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
        // Same packet again, now with room for the whole picture.
        capacity = big.size();
        r = pool.decodeVideoToBgr(slot, in, p.bytes.size(), big, capacity, w, h);
        ASSERT_EQ(r, kPicture);
        EXPECT_EQ(capacity, 2764800u);
        // The repeated call converts the kept picture: the frame is not decoded twice,
        // so pictures of a stream with B-frames stay in order and intact.
        EXPECT_EQ(maxDifference(big, std::span(raw).subspan(delivered * kPicture720, kPicture720)), 0)
            << "picture " << delivered;
        ++delivered;
    }
    // Of the 4 packets, at least one must have yielded a picture.
    EXPECT_GE(delivered, 1);
}

// The key frame of a stream with B-frames, alone (an event picture): a reordering decoder
// keeps it back, the flush gives it out, and the slot then takes a new stream.
TEST(DecoderPool, FlushGivesTheLoneKeyFrameAReorderingDecoderHolds)
{
    namespace sm = simulator::media;
    // Both codecs are run with B-frames, which makes their decoders reorder.
    for (const auto codec : { sm::VideoCodec::H264, sm::VideoCodec::Mpeg4 }) {
        sm::ClipParams wanted;
        wanted.codec = codec;
        wanted.width = 176;
        wanted.height = 144;
        wanted.fps = 10;
        wanted.channel = 3;
        wanted.bFrames = true;
        std::string error;
        const auto clip = sm::loadClip(
            wanted, std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator", &error);
        ASSERT_TRUE(clip) << error;
        DecoderPool pool;
        ASSERT_EQ(pool.init(2), 0);
        const int16_t slot = pool.openVideoDecoder(int16_t(sm::decoderTypeOf(codec)));
        ASSERT_GE(slot, 0);
        std::vector<uint8_t> out(176 * 144 * 3);
        // Only the stream's first video frame is used.
        auto key = padded(clip->video.front().bytes);
        // The second round shows that after a flush the slot takes the same key frame as a new
        // stream.
        for (int round = 0; round < 2; ++round) {
            std::size_t capacity = out.size();
            int32_t w = 0, h = 0;
            // Decoding alone gives no picture: the reordering decoder holds the frame back.
            EXPECT_EQ(pool.decodeVideoToBgr(slot, key, clip->video.front().bytes.size(), out, capacity, w, h),
                kNoPicture)
                << sm::codecName(codec);
            ASSERT_EQ(pool.flushVideoToBgr(slot, out, capacity, w, h), kPicture) << sm::codecName(codec);
            EXPECT_EQ(w, 176);
            EXPECT_EQ(h, 144);
            // Row 72, column 88 of the 176 by 144 picture, times 3 bytes a pixel.
            const uint8_t* centre = out.data() + (72 * 176 + 88) * 3; // blue, as BGR
            EXPECT_GT(centre[0], 200);
            EXPECT_LT(centre[1], 60);
            EXPECT_LT(centre[2], 60);
            // Nothing is held any more.
            EXPECT_EQ(pool.flushVideoToBgr(slot, out, capacity, w, h), kNoPicture);
        }
        EXPECT_EQ(pool.deinit(), 0);
    }
}

TEST(DecoderPool, RejectsUnpaddedAndGarbageInput)
{
    const auto clip = dv::test::makeVideo("mjpeg", 320, 240, 25, 2);
    ASSERT_FALSE(clip.file.empty()) << clip.log;
    const auto packets = readPackets(clip.file);
    ASSERT_EQ(packets.size(), 2u);
    DecoderPool pool;
    ASSERT_EQ(pool.init(4), 0);
    for (int16_t type : kVideoTypes) {
        const int16_t slot = pool.openVideoDecoder(type);
        ASSERT_GE(slot, 0);
        // Seeded by the type, so each decoder gets the same junk on every run.
        std::mt19937 rng(type);
        for (int round = 0; round < 20; ++round) {
            // Lengths run from 1 to 3000 bytes.
            std::vector<uint8_t> junk(1 + rng() % 3000);
            for (auto& b : junk)
                b = static_cast<uint8_t>(rng());
            const std::size_t n = junk.size();
            // Zeroed padding is added behind the junk, but only n is passed as the length.
            junk.resize(n + kInputPadding);
            int32_t w = -1, h = -1;
            std::vector<uint8_t> out(320 * 240 * 3);
            std::size_t cap = out.size();
            const uint8_t r = pool.decodeVideoToBgr(slot, junk, n, out, cap, w, h);
            // Junk may or may not decode; whenever no picture comes out, both sizes must be reset
            // to 0.
            if (r == kNoPicture) {
                EXPECT_EQ(w, 0);
                EXPECT_EQ(h, 0);
            }
        }
        pool.closeDecoder(slot);
    }
    // An unpadded buffer is refused without decoding; the same frame padded decodes.
    const int16_t slot = pool.openVideoDecoder(kDecoderMjpeg);
    std::vector<uint8_t> bare(packets[0].bytes);
    int32_t w = -1, h = -1;
    // The vector holds no padding bytes, so the pool refuses it and sets the width to 0.
    EXPECT_EQ(pool.decodeVideo(slot, bare, bare.size(), w, h), kNoPicture);
    EXPECT_EQ(w, 0);
    auto in = padded(packets[0].bytes);
    EXPECT_EQ(pool.decodeVideo(slot, in, packets[0].bytes.size(), w, h), kPicture);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // padded() filled these bytes with 0xAA, so the pool's decode cleared them.
    for (std::size_t i = in.size() - kInputPadding; i < in.size(); ++i)
        ASSERT_EQ(in[i], 0) << "padding zeroed";
    // A free or negative slot leaves the sizes alone.
    w = h = 9;
    // Only slot 0 is open here, so slot 3 is free.
    EXPECT_EQ(pool.decodeVideo(3, in, packets[0].bytes.size(), w, h), kNoPicture);
    EXPECT_EQ(pool.decodeVideo(-1, in, packets[0].bytes.size(), w, h), kNoPicture);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(pool.deinit(), 0);
}

// Pictures of real streams equal ffmpeg's own bgr24 output of the same file.
TEST(DecoderPool, PicturesEqualFfmpeg)
{
    struct Clip {
        const char* codec;
        int width, height;
        std::vector<std::string> extra;
    };
    // Covers several B-frame counts, the main profile, a size that is not a multiple of 16, MPEG-4
    // with and without B-frames, and MJPEG at two sizes.
    const Clip clips[] = {
        { "libx264", 320, 240, { "-bf", "0" } },
        { "libx264", 640, 480, { "-bf", "3" } },
        { "libx264", 352, 288, { "-bf", "2", "-profile:v", "main" } },
        { "libx264", 330, 250, {} },
        { "mpeg4", 176, 144, {} },
        { "mpeg4", 640, 360, { "-bf", "2" } },
        { "mjpeg", 320, 240, {} },
        { "mjpeg", 1280, 720, {} },
    };
    DecoderPool pool;
    ASSERT_EQ(pool.init(16), 0);
    for (const auto& c : clips) {
        SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        constexpr int kFrames = 12;
        const auto clip = dv::test::makeVideo(c.codec, c.width, c.height, 25, kFrames, c.extra);
        ASSERT_FALSE(clip.file.empty()) << clip.log;
        const auto rawClip = dv::test::rawPictures(clip, "bgr24");
        ASSERT_FALSE(rawClip.file.empty()) << rawClip.log;
        const auto raw = dv::test::readBytes(rawClip.file);
        // For example, 320 * 240 * 3 = 230400 bytes.
        const std::size_t pictureBytes = std::size_t(c.width) * c.height * 3;
        ASSERT_EQ(raw.size(), kFrames * pictureBytes);
        const auto packets = readPackets(clip.file);
        ASSERT_EQ(packets.size(), std::size_t(kFrames));

        const int16_t slot = pool.openVideoDecoder(decoderFor(c.codec));
        ASSERT_GE(slot, 0);
        std::vector<uint8_t> out(pictureBytes);
        std::size_t delivered = 0;
        for (const auto& p : packets) {
            auto in = padded(p.bytes);
            std::size_t cap = out.size();
            int32_t w = 0, h = 0;
            const uint8_t r = pool.decodeVideoToBgr(slot, in, p.bytes.size(), out, cap, w, h);
            // out holds exactly one picture, so kOutputTooSmall must never occur.
            ASSERT_NE(r, kOutputTooSmall);
            if (r != kPicture)
                continue;
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            // Same library, same conversion without scaling: identical bytes.
            EXPECT_EQ(maxDifference(out, std::span(raw).subspan(delivered * pictureBytes, pictureBytes)), 0)
                << "picture " << delivered;
            ++delivered;
        }
        // Streams with B-frames hold the last pictures back until more frames come.
        EXPECT_GE(delivered, std::size_t(kFrames - 3));
        pool.closeDecoder(slot);
    }
    EXPECT_EQ(pool.deinit(), 0);
}

TEST(DecoderPool, GsmRoundTripAndMp2)
{
    DecoderPool pool;
    ASSERT_EQ(pool.init(4), 0);
    const int16_t enc = pool.openAudioEncoder(kAudioGsm, 8000, 1);
    ASSERT_GE(enc, 0);
    // A GSM frame is 160 samples at 8000 Hz.
    ASSERT_EQ(pool.encoderFrameSamples(enc), 160);
    const int16_t dec = pool.openAudioDecoder(kAudioGsm, {});
    ASSERT_GE(dec, 0);
    std::vector<int16_t> tone(160);
    double energyIn = 0, energyOut = 0;
    std::vector<uint8_t> pcm(4096);
    for (int frame = 0; frame < 10; ++frame) {
        for (int i = 0; i < 160; ++i)
            tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * (frame * 160 + i) / 8000.0));
        // The encoder writes into the first 64 bytes, leaving padding behind them, so the same
        // buffer can go straight to decodeAudio.
        std::vector<uint8_t> gsm(64 + kInputPadding);
        std::size_t len = 0;
        ASSERT_EQ(pool.encodeAudio(enc, tone, std::span(gsm).first(64), len), 1);
        // One 160-sample frame encodes to 33 bytes.
        ASSERT_EQ(len, 33u);
        std::size_t outLen = pcm.size();
        int32_t rate = 0, channels = 0;
        ASSERT_EQ(pool.decodeAudio(dec, gsm, len, pcm, outLen, rate, channels), 1);
        // 320 bytes is 160 mono 16-bit samples.
        EXPECT_EQ(outLen, 320u);
        EXPECT_EQ(rate, 8000);
        EXPECT_EQ(channels, 1);
        // The first two frames are left out of both energy sums, so the sums compare frames 2 to
        // 9.
        if (frame >= 2) {
            for (int i = 0; i < 160; ++i) {
                int16_t s = 0;
                std::memcpy(&s, pcm.data() + 2 * i, 2);
                energyOut += double(s) * s;
                energyIn += double(tone[i]) * tone[i];
            }
        }
    }
    EXPECT_GT(energyOut, energyIn * 0.25); // the tone survives the codec
    std::size_t len = 0;
    std::vector<uint8_t> tiny(8);
    EXPECT_EQ(pool.encodeAudio(enc, std::span(tone).first(100), tiny, len), 0); // short of a frame
    EXPECT_EQ(len, 0u);

    // 0.2 seconds of a 1000 Hz stereo sine at 48000 Hz, encoded as MP2.
    const auto mp2 = dv::test::makeClip("tone.mp2",
        { "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=0.2", "-ac", "2", "-c:a",
            "mp2", "-f", "mp2" });
    ASSERT_FALSE(mp2.file.empty()) << mp2.log;
    const auto packets = readPackets(mp2.file);
    ASSERT_FALSE(packets.empty());
    const int16_t mp2Slot = pool.openAudioDecoder(kAudioMp2, {});
    auto in = padded(packets[0].bytes);
    // 8192 bytes of room, and out is sized to match.
    std::size_t outLen = pcm.size() * 2;
    std::vector<uint8_t> out(outLen);
    int32_t rate = 0, channels = 0;
    ASSERT_EQ(pool.decodeAudio(mp2Slot, in, packets[0].bytes.size(), out, outLen, rate, channels), 1);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);
    // One MP2 frame holds 1152 samples per channel: 1152 * 2 channels * 2 bytes = 4608.
    EXPECT_EQ(outLen, 1152u * 2 * 2);
    EXPECT_EQ(pool.deinit(), 0);
}
