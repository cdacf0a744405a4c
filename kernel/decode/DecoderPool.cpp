/*
 * Maps the kernel's stream type numbers to codec library decoders, plus a GSM encoder, held in a
 * reference-counted table of slots. init builds the table on the first reference and deinit tears
 * it down on the last. The open calls pick the lowest free slot under the mutex, build a codec
 * context with its frames and packet, and mark the slot used only once all of that has succeeded.
 * Decode and encode calls look up the slot by number without the lock, send the padded input as a
 * packet and copy out the result: video as the decoder's picture, either converted to packed BGR
 * or shared, and audio as interleaved 16-bit samples. The free functions at the end forward to the
 * one process-wide pool.
 */
#include "kernel/decode/DecoderPool.h"

#include "kernel/decode/FfmpegHandles.h"
#include "kernel/decode/FramePicture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

namespace kernel::decode {

// This ties the header's constant to the library's, so callers who size buffers from the header
// leave room for the padding that padInput zeroes.
static_assert(kInputPadding == AV_INPUT_BUFFER_PADDING_SIZE, "input padding must match the codec library");

namespace {

// A slot's kind tells whether its decoded frame is filled by a decoder or holds an encoder's input
// samples; encodeAudio and encoderFrameSamples accept only the encoder kind.
constexpr uint8_t kKindDecoder = 0;
constexpr uint8_t kKindEncoder = 1;
constexpr int kScalerAlgorithm = SWS_X; // flag 8; sizes never change, so only chroma uses it

// Any type not listed gives AV_CODEC_ID_NONE; the open calls then find no codec and take no slot.
AVCodecID videoCodec(int16_t type)
{
    switch (type) {
    case kDecoderMjpeg:
        return AV_CODEC_ID_MJPEG;
    case kDecoderMpeg4:
        return AV_CODEC_ID_MPEG4;
    case kDecoderH264:
        return AV_CODEC_ID_H264;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Two type numbers both select the MP2 decoder.
AVCodecID audioCodec(int16_t type)
{
    switch (type) {
    case kAudioAac:
        return AV_CODEC_ID_AAC;
    case kAudioMp2:
    case kAudioMp2Alt:
        return AV_CODEC_ID_MP2;
    case kAudioGsm:
        return AV_CODEC_ID_GSM;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Clamping before scaling makes out-of-range floats saturate instead of overflowing int16_t. For
// example, 1.5 becomes 1.0 and then 32767, while -0.5 gives -16383.5, which truncates toward zero
// to -16383.
int16_t clampSample(float v)
{
    const float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<int16_t>(scaled);
}

// One sample of any of the decoders' output formats as a 16-bit value.
int16_t sampleAt(const AVFrame& f, int channel, int index, int channels)
{
    const auto fmt = static_cast<AVSampleFormat>(f.format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    // Planar formats keep one plane per channel, indexed by sample. Packed formats interleave all
    // channels in plane 0, so in stereo, sample 3 of channel 1 is element 3 * 2 + 1 = 7.
    const int plane = planar ? channel : 0;
    const int at = planar ? index : index * channels + channel;
    const uint8_t* base = f.extended_data[plane];
    // The planar variants fold onto their packed counterparts, so one switch covers both layouts
    // once the plane and index are chosen.
    switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(base)[at];
    case AV_SAMPLE_FMT_S32:
        // Keeps the top 16 bits of the 32-bit sample.
        return static_cast<int16_t>(reinterpret_cast<const int32_t*>(base)[at] >> 16);
    case AV_SAMPLE_FMT_FLT:
        return clampSample(reinterpret_cast<const float*>(base)[at]);
    case AV_SAMPLE_FMT_DBL:
        return clampSample(static_cast<float>(reinterpret_cast<const double*>(base)[at]));
    case AV_SAMPLE_FMT_U8:
        // Unsigned 8-bit audio is centred on 128, so 0 maps to -32768 and 255 maps to 127 << 8 =
        // 32512.
        return static_cast<int16_t>((base[at] - 128) << 8);
    default:
        // Any other sample format comes out as silence.
        return 0;
    }
}

// Appends a decoded audio frame as interleaved 16-bit samples; what does not fit is cut.
void appendSamples(const AVFrame& f, std::span<uint8_t> output, std::size_t& produced)
{
    const int channels = f.ch_layout.nb_channels;
    for (int i = 0; i < f.nb_samples; ++i) {
        for (int c = 0; c < channels; ++c) {
            // produced counts bytes and carries across calls for successive frames. A stereo frame
            // of 1024 samples needs 4096 bytes, and copying stops at the first sample that would
            // pass the end of output.
            if (produced + 2 > output.size())
                return;
            const int16_t s = sampleAt(f, c, i, channels);
            std::memcpy(output.data() + produced, &s, 2);
            produced += 2;
        }
    }
}

// A packed blue-green-red picture with the library's row alignment and padding.
bool allocPicture(AVFrame& f, int width, int height)
{
    // Three bytes per pixel. Alignment 0 lets the library pick the row alignment, so linesize can
    // exceed width * 3; this is why decodeVideoToBgr copies rows out rather than handing this
    // picture over.
    f.format = AV_PIX_FMT_BGR24;
    f.width = width;
    f.height = height;
    return av_frame_get_buffer(&f, 0) >= 0;
}

// Zeroes the padding behind the data; false when the buffer does not hold it.
bool padInput(std::span<uint8_t> input, std::size_t length)
{
    // The first test keeps the subtraction from wrapping when length exceeds the buffer. For
    // example, a 100-byte buffer with length 40 leaves 60 bytes, fewer than 64, so the call fails.
    if (length > input.size() || input.size() - length < kInputPadding)
        return false;
    std::memset(input.data() + length, 0, kInputPadding);
    return true;
}

} // namespace

// One codec instance. Video decoders own output and converted frames, while audio decoders leave
// output null, which is how the video and audio calls tell them apart. Encoders keep their
// reusable input frame in decoded.
struct DecoderPool::Slot {
    CodecContextPtr context;
    const AVCodec* codec = nullptr;
    FramePtr decoded;
    FramePtr output;
    PacketPtr packet;
    // -1 while free; when in use, it equals the slot's position in the table.
    int16_t index = -1;
    int16_t type = 0;
    ScalerPtr scaler;
    std::vector<uint8_t> config; // audio codec configuration; outlives close and reopen
    uint8_t kind = kKindDecoder;
    bool heldPicture = false; // decoded but not yet converted (output was too small)
    // The converter writes whole SIMD blocks past the end of a row; it converts into this
    // padded picture, whose rows are then copied into the caller's exactly sized buffer.
    FramePtr converted;

    // Frees every library object but leaves type, kind and config; the next open overwrites type
    // and kind, and config is kept for reuse by openAudioDecoder.
    void release()
    {
        index = -1;
        scaler.reset();
        decoded.reset();
        output.reset();
        converted.reset();
        packet.reset();
        context.reset();
        codec = nullptr;
        heldPicture = false;
    }
};

DecoderPool::DecoderPool() = default;

// The pool returned by processDecoderPool is a static, so this runs at process exit and releases
// whatever slots are still open.
DecoderPool::~DecoderPool()
{
    std::lock_guard lock(mutex_);
    for (auto& s : slots_)
        if (s)
            s->release();
}

// Only the first reference allocates; slotCount is ignored on later calls. The table is built in a
// local vector, so a failed allocation leaves slots_, count_ and refs_ unchanged.
int16_t DecoderPool::init(uint16_t slotCount)
{
    std::lock_guard lock(mutex_);
    if (refs_ < 0)
        return -1;
    if (refs_ == 0) {
        const uint16_t n = slotCount == 0 ? kDefaultSlotCount : slotCount;
        try {
            std::vector<std::unique_ptr<Slot>> table(n);
            for (auto& s : table)
                s = std::make_unique<Slot>();
            slots_ = std::move(table);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        count_ = n;
        // Turns off the library's logging for the whole process.
        av_log_set_level(AV_LOG_QUIET);
    }
    ++refs_;
    return 0;
}

// A call with no reference left returns 0 and does nothing. Each call above the last only
// decrements the count.
int16_t DecoderPool::deinit()
{
    std::lock_guard lock(mutex_);
    if (refs_ <= 0)
        return 0;
    if (refs_ > 1) {
        --refs_;
        return 0;
    }
    refs_ = -1;
    // After every slot is released and the table is cleared, count_ is 0, so openSlot rejects
    // every number.
    for (auto& s : slots_)
        s->release();
    slots_.clear();
    count_ = 0;
    refs_ = 0;
    return 0;
}

// The caller holds mutex_. This returns the lowest free index, or -1 when the pool is not
// initialised or every slot is in use.
int16_t DecoderPool::takeFreeSlot() const
{
    if (refs_ <= 0)
        return -1;
    for (uint16_t i = 0; i < count_; ++i)
        if (slots_[i]->index < 0)
            return static_cast<int16_t>(i);
    return -1;
}

// All objects are built into local owners first, and the slot takes them only when the context
// opens and every allocation succeeds. Otherwise the locals free themselves and the slot stays
// free.
int16_t DecoderPool::openVideoDecoder(int16_t type)
{
    int16_t result = -1;
    {
        std::lock_guard lock(mutex_);
        const int16_t i = takeFreeSlot();
        const AVCodecID id = videoCodec(type);
        const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
        if (i >= 0 && codec) {
            CodecContextPtr ctx(avcodec_alloc_context3(codec));
            if (ctx && avcodec_open2(ctx.get(), codec, nullptr) >= 0) {
                FramePtr decoded(av_frame_alloc());
                FramePtr output(av_frame_alloc());
                FramePtr converted(av_frame_alloc());
                PacketPtr packet(av_packet_alloc());
                if (decoded && output && converted && packet) {
                    Slot& s = *slots_[i];
                    s.context = std::move(ctx);
                    s.codec = codec;
                    s.decoded = std::move(decoded);
                    s.output = std::move(output);
                    s.converted = std::move(converted);
                    s.packet = std::move(packet);
                    s.type = type;
                    s.kind = kKindDecoder;
                    s.scaler.reset();
                    s.heldPicture = false;
                    // Setting the index is what marks the slot taken for takeFreeSlot and
                    // openSlot.
                    s.index = i;
                    result = i;
                }
            }
        }
    }
    std::this_thread::yield();
    return result;
}

// Copies config into the slot's retained buffer, which only grows, and then into a zero-padded
// library buffer for extradata. A 2-byte config, for example, gets a 66-byte block. With empty
// config no extradata is set.
int16_t DecoderPool::openAudioDecoder(int16_t type, std::span<const uint8_t> config)
{
    int16_t result = -1;
    {
        std::lock_guard lock(mutex_);
        const int16_t i = takeFreeSlot();
        const AVCodecID id = audioCodec(type);
        const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
        if (i >= 0 && codec) {
            Slot& s = *slots_[i];
            CodecContextPtr ctx(avcodec_alloc_context3(codec));
            bool ok = static_cast<bool>(ctx);
            if (ok && !config.empty()) {
                try {
                    if (s.config.size() < config.size())
                        s.config = std::vector<uint8_t>(config.size());
                    std::copy(config.begin(), config.end(), s.config.begin());
                } catch (const std::bad_alloc&) {
                    // After a failed allocation the retained buffer is emptied, so configCapacity
                    // reports 0.
                    s.config.clear();
                    ok = false;
                }
                // The context frees its own copy; the slot's buffer stays for the next open.
                auto* extra = ok ? static_cast<uint8_t*>(av_mallocz(config.size() + kInputPadding)) : nullptr;
                if (extra) {
                    std::memcpy(extra, s.config.data(), config.size());
                    ctx->extradata = extra;
                    ctx->extradata_size = static_cast<int>(config.size());
                } else {
                    ok = false;
                }
            }
            // No output frame is created; the video calls reject a slot whose output is null.
            PacketPtr packet(av_packet_alloc());
            FramePtr decoded(av_frame_alloc());
            if (ok && packet && decoded && avcodec_open2(ctx.get(), codec, nullptr) >= 0) {
                s.context = std::move(ctx);
                s.codec = codec;
                s.packet = std::move(packet);
                s.decoded = std::move(decoded);
                s.type = type;
                s.kind = kKindDecoder;
                s.index = i;
                result = i;
            }
        }
    }
    std::this_thread::yield();
    return result;
}

// Only the GSM type finds an encoder. The context is set to 16-bit packed samples at the given
// rate, with the library's default layout for that channel count.
int16_t DecoderPool::openAudioEncoder(int16_t type, int32_t sampleRate, int32_t channels)
{
    int16_t result = -1;
    {
        std::lock_guard lock(mutex_);
        const int16_t i = takeFreeSlot();
        const AVCodec* codec = (type == kAudioGsm) ? avcodec_find_encoder(AV_CODEC_ID_GSM) : nullptr;
        if (i >= 0 && codec && sampleRate > 0 && channels > 0) {
            CodecContextPtr ctx(avcodec_alloc_context3(codec));
            if (ctx) {
                ctx->bit_rate = kGsmBitRate;
                ctx->sample_rate = sampleRate;
                ctx->sample_fmt = AV_SAMPLE_FMT_S16;
                av_channel_layout_default(&ctx->ch_layout, channels);
            }
            PacketPtr packet(av_packet_alloc());
            FramePtr frame(av_frame_alloc());
            if (ctx && packet && frame && avcodec_open2(ctx.get(), codec, nullptr) >= 0) {
                // The frame holds one codec frame of samples per channel, taken from the encoder
                // when it reports a size.
                frame->nb_samples = ctx->frame_size > 0 ? ctx->frame_size : 160;
                frame->format = ctx->sample_fmt;
                av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
                frame->sample_rate = ctx->sample_rate;
                // The buffer is allocated once here; encodeAudio refills it on every call.
                if (av_frame_get_buffer(frame.get(), 0) >= 0) {
                    Slot& s = *slots_[i];
                    s.context = std::move(ctx);
                    s.codec = codec;
                    s.packet = std::move(packet);
                    s.decoded = std::move(frame);
                    s.type = type;
                    s.kind = kKindEncoder;
                    s.index = i;
                    result = i;
                }
            }
        }
    }
    std::this_thread::yield();
    return result;
}

// Returns -1 only for a negative number. An out-of-range slot, a free slot or a second close
// returns 0 without effect.
int16_t DecoderPool::close(int16_t slot)
{
    if (slot < 0)
        return -1;
    {
        std::lock_guard lock(mutex_);
        if (refs_ > 0 && slot < count_ && slots_[slot]->index >= 0)
            slots_[slot]->release();
    }
    std::this_thread::yield();
    return 0;
}

int16_t DecoderPool::closeDecoder(int16_t slot)
{
    return close(slot);
}
int16_t DecoderPool::closeAudioEncoder(int16_t slot)
{
    return close(slot);
}

// Returns null for an out-of-range number or a free slot.
DecoderPool::Slot* DecoderPool::openSlot(int16_t slot) const
{
    // No lock: the slot's user is its only thread, and the table does not move while the
    // pool runs (the last deinit waits for the users to be gone).
    if (slot < 0 || slot >= count_)
        return nullptr;
    Slot* s = slots_[slot].get();
    return (s && s->index >= 0) ? s : nullptr;
}

// With length 0 nothing is sent and only a waiting picture is fetched, which is how a delayed
// picture is asked for. At most one picture is taken per call.
uint8_t DecoderPool::receiveVideo(Slot& s, std::span<uint8_t> input, std::size_t length, bool& failed)
{
    failed = false;
    AVCodecContext* ctx = s.context.get();
    AVFrame* frame = s.decoded.get();
    bool got = false;
    if (length > 0) {
        if (!padInput(input, length)) {
            failed = true;
            return kNoPicture;
        }
        s.packet->data = input.data();
        s.packet->size = static_cast<int>(length);
        int ret = avcodec_send_packet(ctx, s.packet.get());
        // EAGAIN from send means the decoder's output must be read first. If the retried send
        // still fails, the picture already taken is kept.
        if (ret == AVERROR(EAGAIN)) {
            // A picture is waiting: take it, then the decoder accepts the frame.
            got = avcodec_receive_frame(ctx, frame) == 0;
            ret = avcodec_send_packet(ctx, s.packet.get());
        }
        // Clears the borrowed pointer so the packet no longer refers to the caller's buffer after
        // the call.
        s.packet->data = nullptr;
        s.packet->size = 0;
        // A send error counts as a failure only when no picture came out of it.
        if (ret < 0 && ret != AVERROR(EAGAIN)) {
            failed = !got;
            return got ? kPicture : kNoPicture;
        }
    }
    if (!got) {
        const int ret = avcodec_receive_frame(ctx, frame);
        if (ret == 0)
            got = true;
        else if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
            failed = true;
    }
    return got ? kPicture : kNoPicture;
}

uint8_t DecoderPool::decodeVideo(
    int16_t slot, std::span<uint8_t> input, std::size_t length, int32_t& width, int32_t& height)
{
    Slot* s = openSlot(slot);
    // Rejects free slots, encoders and audio decoders; audio decoders have no output frame.
    if (!s || !s->decoded || s->kind != kKindDecoder || !s->output)
        return kNoPicture;
    // A new decode discards any picture held after kOutputTooSmall.
    s->heldPicture = false;
    bool failed = false;
    // MPEG-4 pictures held back for B-frames come out with the next frame; draining the
    // decoder to get them sooner would end its reference chain and spoil later pictures.
    if (receiveVideo(*s, input, length, failed) == kPicture) {
        width = s->decoded->width;
        height = s->decoded->height;
        return kPicture;
    }
    width = 0;
    height = 0;
    return kNoPicture;
}

uint8_t DecoderPool::decodeVideoToBgr(int16_t slot, std::span<uint8_t> input, std::size_t length,
    std::span<uint8_t> output, std::size_t& capacity, int32_t& width, int32_t& height)
{
    Slot* s = openSlot(slot);
    if (!s || !s->decoded || s->kind != kKindDecoder || !s->output)
        return kNoPicture;
    // With a held picture, the input is not sent again; the held picture is converted instead.
    if (!s->heldPicture && decodeVideo(slot, input, length, width, height) != kPicture) {
        width = 0;
        height = 0;
        return kNoPicture;
    }
    s->heldPicture = false;
    const AVFrame& pic = *s->decoded;
    // For example, 704 x 576 needs 704 * 576 * 3 = 1216512 bytes.
    const std::size_t needed = static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 3;
    if (needed > output.size()) {
        width = pic.width;
        height = pic.height;
        capacity = needed;
        // The picture stays in decoded so the next call converts it without decoding.
        s->heldPicture = true;
        return kOutputTooSmall;
    }
    // Handing over the old context lets the library reuse it while size and format match, or free
    // it and build a new one.
    SwsContext* scaler = sws_getCachedContext(s->scaler.release(), pic.width, pic.height,
        static_cast<AVPixelFormat>(pic.format), pic.width, pic.height, AV_PIX_FMT_BGR24, kScalerAlgorithm,
        nullptr, nullptr, nullptr);
    s->scaler.reset(scaler);
    AVFrame* out = s->output.get();
    AVFrame* conv = s->converted.get();
    // A size change drops the padded picture's buffers so allocPicture sizes them again.
    if (conv && (conv->width != pic.width || conv->height != pic.height))
        av_frame_unref(conv);
    // Alignment 1 makes out's rows exactly width * 3 bytes inside the caller's buffer.
    if (!scaler || !conv
        || av_image_fill_arrays(
               out->data, out->linesize, output.data(), AV_PIX_FMT_BGR24, pic.width, pic.height, 1)
            < 0
        || (!conv->data[0] && !allocPicture(*conv, pic.width, pic.height))) {
        width = 0;
        height = 0;
        return kNoPicture;
    }
    sws_scale(scaler, pic.data, pic.linesize, 0, pic.height, conv->data, conv->linesize);
    // Copies width * 3 bytes per row from the padded picture into the packed output.
    av_image_copy_plane(
        out->data[0], out->linesize[0], conv->data[0], conv->linesize[0], pic.width * 3, pic.height);
    width = pic.width;
    height = pic.height;
    // On success capacity reports the buffer's size, not the bytes used.
    capacity = output.size();
    return kPicture;
}

// A held picture is converted directly; otherwise a null packet starts draining and at most one
// picture is taken.
uint8_t DecoderPool::flushVideoToBgr(
    int16_t slot, std::span<uint8_t> output, std::size_t& capacity, int32_t& width, int32_t& height)
{
    Slot* s = openSlot(slot);
    if (!s || !s->decoded || s->kind != kKindDecoder || !s->output)
        return kNoPicture;
    if (!s->heldPicture) {
        AVCodecContext* ctx = s->context.get();
        const bool got
            = avcodec_send_packet(ctx, nullptr) >= 0 && avcodec_receive_frame(ctx, s->decoded.get()) == 0;
        // Out of draining: the next frame starts a new stream.
        avcodec_flush_buffers(ctx);
        if (!got) {
            width = 0;
            height = 0;
            return kNoPicture;
        }
        // Marked as held so that the call below converts it rather than decoding.
        s->heldPicture = true;
    }
    // The empty input means the held picture is converted. After kOutputTooSmall it stays held, so
    // calling this again converts the same picture.
    return decodeVideoToBgr(slot, {}, 0, output, capacity, width, height);
}
// FramePicture::Share clones the frame reference, so the shared picture refers to the decoder's
// buffers and keeps them alive after the slot decodes further.
std::shared_ptr<const drumvane_nb::DisplayPicture> DecoderPool::sharePicture(int16_t slot) const
{
    const Slot* s = openSlot(slot);
    if (!s || !s->decoded || s->kind != kKindDecoder || !s->output)
        return nullptr;
    return FramePicture::Share(*s->decoded);
}

uint8_t DecoderPool::decodeAudio(int16_t slot, std::span<uint8_t> input, std::size_t length,
    std::span<uint8_t> output, std::size_t& outLength, int32_t& sampleRate, int32_t& channels)
{
    Slot* s = openSlot(slot);
    // Accepts only audio decoders: a non-null output marks a video slot. Rejected slots get 0 with
    // outLength untouched.
    if (!s || s->kind != kKindDecoder || s->output || !s->decoded)
        return kNoPicture;
    outLength = 0;
    // Empty input, or input without room for the padding, gives 0 with outLength 0.
    if (length == 0 || !padInput(input, length))
        return 0;
    AVCodecContext* ctx = s->context.get();
    s->packet->data = input.data();
    s->packet->size = static_cast<int>(length);
    const int sent = avcodec_send_packet(ctx, s->packet.get());
    s->packet->data = nullptr;
    s->packet->size = 0;
    std::size_t produced = 0;
    // Takes every frame the decoder has ready, including ones left from earlier packets, even when
    // this send failed.
    while (avcodec_receive_frame(ctx, s->decoded.get()) == 0)
        appendSamples(*s->decoded, output, produced);
    outLength = produced;
    // On a failed send, samples already copied are still reported through outLength, but the rate
    // and channels are not updated.
    if (sent < 0)
        return 0;
    sampleRate = ctx->sample_rate;
    channels = ctx->ch_layout.nb_channels;
    return 1;
}

uint8_t DecoderPool::encodeAudio(
    int16_t slot, std::span<const int16_t> samples, std::span<uint8_t> output, std::size_t& outLength)
{
    Slot* s = openSlot(slot);
    if (!s || s->kind != kKindEncoder)
        return 0;
    outLength = 0;
    AVFrame* frame = s->decoded.get();
    // Interleaved samples for one frame: for example, 320 samples per channel in stereo needs 640
    // values.
    const std::size_t needed = static_cast<std::size_t>(frame->nb_samples)
        * static_cast<std::size_t>(frame->ch_layout.nb_channels);
    // Too few samples give 0 and nothing is encoded. av_frame_make_writable copies the buffer if
    // the encoder still holds a reference to it.
    if (samples.size() < needed || av_frame_make_writable(frame) < 0)
        return 0;
    // The format is packed 16-bit, so all channels sit interleaved in plane 0.
    std::memcpy(frame->data[0], samples.data(), needed * sizeof(int16_t));
    AVCodecContext* ctx = s->context.get();
    if (avcodec_send_frame(ctx, frame) < 0)
        return 0;
    // Gives 0 when the encoder has no packet ready for this frame.
    if (avcodec_receive_packet(ctx, s->packet.get()) < 0)
        return 0;
    const auto size = static_cast<std::size_t>(s->packet->size);
    uint8_t result = 0;
    // A packet that does not fit in output is dropped, leaving outLength 0.
    if (size > 0 && size <= output.size()) {
        std::memcpy(output.data(), s->packet->data, size);
        outLength = size;
        result = 1;
    }
    // Empties the packet for the next receive.
    av_packet_unref(s->packet.get());
    return result;
}

uint16_t DecoderPool::slotCount() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

int16_t DecoderPool::referenceCount() const
{
    std::lock_guard lock(mutex_);
    return refs_;
}

// This works for free slots too. The size can exceed the last config's length, because the buffer
// only grows.
std::size_t DecoderPool::configCapacity(int16_t slot) const
{
    std::lock_guard lock(mutex_);
    if (slot < 0 || slot >= count_)
        return 0;
    return slots_[slot]->config.size();
}

// The samples per channel that encodeAudio expects. samples must hold this many times the channel
// count.
int32_t DecoderPool::encoderFrameSamples(int16_t slot) const
{
    const Slot* s = openSlot(slot);
    return (s && s->kind == kKindEncoder) ? s->decoded->nb_samples : 0;
}

// A function-local static, built on the first call and destroyed at exit.
DecoderPool& processDecoderPool()
{
    static DecoderPool pool;
    return pool;
}

// The free functions below forward unchanged to the process-wide pool.
int16_t DecoderPool_Init(uint16_t slotCount)
{
    return processDecoderPool().init(slotCount);
}
int16_t DecoderPool_Deinit()
{
    return processDecoderPool().deinit();
}
int16_t DecoderPool_OpenVideoDecoder(int16_t type)
{
    return processDecoderPool().openVideoDecoder(type);
}
int16_t DecoderPool_OpenAudioDecoder(int16_t type, std::span<const uint8_t> config)
{
    return processDecoderPool().openAudioDecoder(type, config);
}
int16_t DecoderPool_OpenAudioEncoder(int16_t type, int32_t sampleRate, int32_t channels)
{
    return processDecoderPool().openAudioEncoder(type, sampleRate, channels);
}
int16_t DecoderPool_CloseDecoder(int16_t slot)
{
    return processDecoderPool().closeDecoder(slot);
}
int16_t DecoderPool_CloseAudioEncoder(int16_t slot)
{
    return processDecoderPool().closeAudioEncoder(slot);
}
uint8_t DecoderPool_DecodeVideo(
    int16_t slot, std::span<uint8_t> input, std::size_t length, int32_t& width, int32_t& height)
{
    return processDecoderPool().decodeVideo(slot, input, length, width, height);
}
uint8_t DecoderPool_DecodeVideoToBGR(int16_t slot, std::span<uint8_t> input, std::size_t length,
    std::span<uint8_t> output, std::size_t& capacity, int32_t& width, int32_t& height)
{
    return processDecoderPool().decodeVideoToBgr(slot, input, length, output, capacity, width, height);
}
uint8_t DecoderPool_FlushVideoToBGR(
    int16_t slot, std::span<uint8_t> output, std::size_t& capacity, int32_t& width, int32_t& height)
{
    return processDecoderPool().flushVideoToBgr(slot, output, capacity, width, height);
}
std::shared_ptr<const drumvane_nb::DisplayPicture> DecoderPool_SharePicture(int16_t slot)
{
    return processDecoderPool().sharePicture(slot);
}
uint8_t DecoderPool_DecodeAudio(int16_t slot, std::span<uint8_t> input, std::size_t length,
    std::span<uint8_t> output, std::size_t& outLength, int32_t& sampleRate, int32_t& channels)
{
    return processDecoderPool().decodeAudio(slot, input, length, output, outLength, sampleRate, channels);
}
uint8_t DecoderPool_EncodeAudio(
    int16_t slot, std::span<const int16_t> samples, std::span<uint8_t> output, std::size_t& outLength)
{
    return processDecoderPool().encodeAudio(slot, samples, output, outLength);
}

} // namespace kernel::decode
