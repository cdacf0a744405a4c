/*
 * Encodes captured PCM into audio frames written to a media cache, one slot and thread per post. A
 * post whose format matches a running post copies that post's frames instead of encoding again.
 * Start opens a capture stream, registers a message module with its own semaphore and a writer
 * session on the cache. It then picks its input: a reader on a matching post's cache, or a reader
 * on its capture stream. Stopping a post hands its copiers over: each is held, given a new input
 * and restarted. Init comes before Start.
 */
#include "kernel/audio/io/AudioPost.h"

#include "kernel/audio/codecs/AudioCodecs.h"
#include "kernel/audio/io/AudioCapture.h"
#include "kernel/audio/io/AudioThreadSupport.h"
#include "kernel/base/Semaphore.h"
#include "kernel/base/Thread.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaInfo.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/media/MpStream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kernel::audio::io {

namespace {

using media::MediaAudioFrame;

// Slot states: 0 while free. kHoldRequested is set by stop on a copier; the slot's thread answers
// with kHolding and does no input work until kRunning returns.
constexpr uint8_t kRunning = 1;
constexpr uint8_t kHoldRequested = 2;
constexpr uint8_t kHolding = 3;
// Initial size of the PCM accumulator; encodePass grows it as needed.
constexpr std::size_t kAccumulateStart = 8192;

// outputSession -1 marks the slot free. When sourceCache is 0 or more, input is a reader session
// on that cache. Otherwise input is a reader on captureStream. The atomics are read by the slot's
// thread while stop, running for another slot, changes them.
struct PostSlot {
    int32_t type = 0;
    std::atomic<uint8_t> state { 0 };
    uint8_t attribute4 = 0;
    uint8_t attribute5 = 0;
    uint8_t headerFlag = 0;
    uint16_t frameLength = 0;
    uint16_t channels = 0;
    int32_t moduleId = -1;
    uint32_t sampleRate = 0;
    int32_t outputCache = -1;
    int32_t captureStream = -1;
    std::atomic<int32_t> sourceCache { -1 };
    int32_t outputSession = -1; // -1: slot free
    std::atomic<int32_t> input { -1 };
    base::Thread thread;
    std::unique_ptr<base::Semaphore> sem;
    codecs::AudioCodecState codec;
    int16_t gsmEncoder = -1;
    // One-shot: cleared before its first call.
    AudioPostFirstFrame firstFrame = nullptr;
    void* user = nullptr;
    std::atomic<uint64_t> published { 0 };
};

struct PostModule {
    // Every API entry holds this for its whole run.
    std::mutex mutex; // reference count and the slot table (callers' side)
    int32_t refs = 0;
    std::unique_ptr<PostSlot[]> slots;
};

PostModule& mod()
{
    static PostModule m;
    return m;
}

// Types that AudioPost_Start accepts; AudioPost_PcmBytesPerFrame gives each of them a frame size.
bool postable(int32_t type)
{
    return type == 129 || type == 130 || (type >= 133 && type <= 136) || (type >= 139 && type <= 145)
        || type == 150 || type == 155;
}

void stampNow(MediaAudioFrame& f)
{
    // Wall-clock time split into seconds and milliseconds. Example: 1234567 ms gives sec 1234 and
    // ms 567.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    f.m_AF_ulSec = uint32_t(ms / 1000);
    f.m_AF_ulMs = uint32_t(ms % 1000);
}

std::span<uint8_t> frameSpace(MediaAudioFrame& f)
{
    // A capacity of 0 means the full payload; any larger capacity is clamped to it.
    const uint32_t capacity = f.m_AF_ulCapacity ? std::min(f.m_AF_ulCapacity, media::kAudioFramePayload)
                                                : media::kAudioFramePayload;
    return { f.m_AF_Payload, capacity };
}

// Publishes a filled frame; a refused one goes back to the pool. Runs the first-frame
// callback after the first accepted frame.
void publish(PostSlot& s, MediaAudioFrame* f, int32_t callbackType)
{
    // A refused frame is freed, not returned, and the first-frame callback waits for an accepted
    // one.
    if (media::MPM_PutAudioFrame(s.outputSession, f) != 0) {
        media::MPM_FreeAudioFrame(s.outputSession, f);
        return;
    }
    s.published.fetch_add(1);
    if (s.firstFrame) {
        const AudioPostFirstFrame cb = s.firstFrame;
        s.firstFrame = nullptr;
        cb(callbackType, s.user);
    }
}

uint16_t encoderChannels(const PostSlot& s, uint16_t channels)
{
    // Headerless IMA ADPCM is always encoded as one channel, matching the mono capture.
    return s.type == codecs::audio_type::kImaHeaderless ? 1 : channels;
}

// Takes a free output frame and encodes one PCM frame into it. GSM goes through the pool encoder.
// Other types go through codecs::Audio_EncodeFromPcm, with a MediaInfo header first when
// headerFlag is set; such frames are typed 254. The result is time-stamped and published.
void encodeFrame(PostSlot& s, std::span<const uint8_t> pcm)
{
    MediaAudioFrame* f = nullptr;
    if (media::MPM_GetAudioFrame(s.outputSession, f) != 0 || !f)
        return; // the cache is full: these PCM bytes are dropped
    std::span<uint8_t> out = frameSpace(*f);
    uint32_t length = 0;
    uint32_t frameType = uint32_t(s.type);
    if (!s.headerFlag) {
        if (s.type == codecs::audio_type::kGsm) {
            std::array<int16_t, 160> samples {};
            // At most 160 samples (320 bytes) are used; a shorter input is zero-padded.
            std::memcpy(samples.data(), pcm.data(), std::min(pcm.size(), sizeof samples));
            std::size_t outLength = 0;
            if (s.gsmEncoder >= 0
                && decode::DecoderPool_EncodeAudio(s.gsmEncoder, samples, out, outLength) == decode::kPicture)
                length = uint32_t(outLength);
        } else {
            std::span<const uint8_t> in = pcm;
            length = codecs::Audio_EncodeFromPcm(out, s.type, in, encoderChannels(s, s.channels), s.codec);
        }
    } else {
        media::MediaInfo info;
        info.audioType = uint16_t(s.type);
        info.channels = s.channels;
        info.sampleRate = s.sampleRate;
        info.bitsPerSample = 16;
        info.attribute4 = s.attribute4;
        info.attribute5 = s.attribute5;
        if (media::MediaInfo_Write(info, out) == 0) {
            std::span<const uint8_t> in = pcm;
            length = info.headerLength
                + codecs::Audio_EncodeFromPcm(
                    out.subspan(info.headerLength), s.type, in, encoderChannels(s, 2), s.codec);
        }
        frameType = 254;
    }
    f->m_AF_pData = f->m_AF_Payload;
    f->m_AF_ulLength = length;
    f->m_AF_ulStreamType = frameType;
    stampNow(*f);
    publish(s, f, s.type);
}

// Encodes from the capture; true when a capture frame was taken.
bool encodePass(PostSlot& s, std::vector<uint8_t>& acc, std::size_t& used, uint32_t pcmPerFrame)
{
    // Appends one capture buffer to acc and encodes every whole PCM frame it then holds. The
    // leftover bytes move to the front. Example: pcmPerFrame 320 and 4096 new bytes give 12 frames
    // (3840 bytes) and leave 256.
    const int32_t ep = s.input.load();
    uint32_t size = 0;
    void* data = nullptr;
    if (media::MP_GetFrame(ep, size, data) != 0 || !data)
        return false;
    if (used + size > acc.size())
        acc.resize(acc.size() + size);
    std::memcpy(acc.data() + used, data, size);
    used += size;
    std::size_t start = 0;
    // A hold request stops encoding mid-buffer; unencoded bytes stay in acc.
    while (used - start >= pcmPerFrame && s.state.load() == kRunning) {
        encodeFrame(s, std::span<const uint8_t>(acc.data() + start, pcmPerFrame));
        start += pcmPerFrame;
    }
    if (start > 0) {
        std::memmove(acc.data(), acc.data() + start, used - start);
        used -= start;
    }
    // The capture buffer goes back to the stream. Results other than those listed have it released
    // instead.
    const int32_t r = media::MP_PutFrame(ep, data);
    if (r != 0 && r != 8 && r != 16 && r != 32 && r != 64)
        media::MP_ReleaseFrame(ep, data);
    return true;
}

// Copies the source post's frames; true when one was taken.
bool copyPass(PostSlot& s)
{
    // Reads one frame of the source post's cache. When no output frame is free, the source frame
    // is still returned, so it is skipped. Data, stream type and time stamp are copied; the length
    // is clamped to the output frame.
    const int32_t in = s.input.load();
    MediaAudioFrame* src = nullptr;
    if (media::MPM_GetAudioFrame(in, src) != 0 || !src)
        return false;
    MediaAudioFrame* f = nullptr;
    if (media::MPM_GetAudioFrame(s.outputSession, f) == 0 && f) {
        const std::span<uint8_t> out = frameSpace(*f);
        const uint32_t length = std::min<uint32_t>(src->m_AF_ulLength, uint32_t(out.size()));
        if (src->m_AF_pData && length > 0)
            std::memcpy(out.data(), src->m_AF_pData, length);
        f->m_AF_pData = f->m_AF_Payload;
        f->m_AF_ulLength = length;
        f->m_AF_ulStreamType = src->m_AF_ulStreamType;
        f->m_AF_ulSec = src->m_AF_ulSec;
        f->m_AF_ulMs = src->m_AF_ulMs;
        publish(s, f, int32_t(src->m_AF_ulStreamType));
    }
    media::MPM_PutAudioFrame(in, src);
    return true;
}

// pcmPerFrame is fixed for the thread's life from the slot's type. A state other than kRunning is
// acknowledged as kHolding with no input work, so stop can swap the input safely. Messages matter
// only for quitting. The thread sleeps on the semaphore after an idle pass.
void postThread(PostSlot& s, uint16_t moduleId)
{
    mct::MCT_SetModuleThread(moduleId, std::this_thread::get_id());
    std::vector<uint8_t> acc(kAccumulateStart);
    std::size_t used = 0;
    const uint32_t pcmPerFrame = AudioPost_PcmBytesPerFrame(s.type, s.frameLength, s.sampleRate);
    bool quit = false;
    while (!quit) {
        AudioDrainSignals(*s.sem);
        bool busy = false;
        if (s.state.load() != kRunning)
            s.state.store(kHolding);
        else if (s.sourceCache.load() < 0)
            busy = encodePass(s, acc, used, pcmPerFrame);
        else
            busy = copyPass(s);
        const AudioMessages msgs = AudioReadMessages(moduleId, [](uint16_t, uint16_t, bool) {});
        busy = busy || msgs.any;
        quit = msgs.quit;
        if (!busy && !quit)
            s.sem->wait();
    }
}

int32_t openCaptureReader(PostSlot& s)
{
    // A reader on this slot's capture stream that notifies the slot's module.
    return media::MP_OpenStreamNotify(s.captureStream, 1, 1, media::kSessionReader, uint16_t(s.moduleId), 0);
}

int32_t openCopyReader(PostSlot& s, int32_t cache)
{
    // A reader session on another post's output cache, notifying this slot's module.
    return media::MPM_RegisterAudioSession(
        cache, media::kOrientedEveryFrame, 1, media::kSessionReader, 0, uint16_t(s.moduleId));
}

// Polls every 50 ms with no time limit; the slot's thread must be running to answer.
void waitForState(const PostSlot& s, uint8_t state)
{
    while (s.state.load() != state)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Marks the slot free and clears its settings. The thread and codec state are left as they are.
// The semaphore is destroyed, so the thread must already be joined.
void resetSlot(PostSlot& s)
{
    s.type = 0;
    s.state.store(0);
    s.attribute4 = s.attribute5 = s.headerFlag = 0;
    s.frameLength = s.channels = 0;
    s.moduleId = -1;
    s.sampleRate = 0;
    s.outputCache = -1;
    s.captureStream = -1;
    s.sourceCache.store(-1);
    s.outputSession = -1;
    s.input.store(-1);
    s.sem.reset();
    s.gsmEncoder = -1;
    s.firstFrame = nullptr;
    s.user = nullptr;
    s.published.store(0);
}

// The thread is quit and joined first, so it no longer touches the sessions closed next. The input
// is closed according to its kind. Then the posts copying this one are redirected, and the
// encoder, capture and module go last. A free slot returns -1.
int32_t stop(PostModule& m, int32_t slot)
{
    PostSlot& s = m.slots[std::size_t(slot)];
    if (s.outputSession < 0)
        return -1;
    if (s.moduleId > 0 && s.thread.joinable()) {
        AudioSendQuit(uint16_t(s.moduleId), 50);
        s.thread.join();
    }
    media::MPM_UnregisterAudioSession(s.outputSession);
    const int32_t in = s.input.load();
    if (in > 0) {
        if (s.sourceCache.load() >= 0)
            media::MPM_UnregisterAudioSession(in);
        else
            media::MP_CloseStream(in);
    }
    // Posts that copied this one's frames: the first encodes from now on, the others copy it.
    PostSlot* first = nullptr;
    // Copiers of this post: the first switches to encoding from its own capture. The others copy
    // the first, falling back to their capture when its cache refuses a reader. Each is held
    // during the swap.
    for (int i = 0; i < kAudioPostSlots; ++i) {
        PostSlot& o = m.slots[std::size_t(i)];
        if (i == slot || o.outputSession < 0 || o.sourceCache.load() != s.outputCache)
            continue;
        o.state.store(kHoldRequested);
        o.sem->post();
        waitForState(o, kHolding);
        media::MPM_UnregisterAudioSession(o.input.load());
        if (!first) {
            first = &o;
            o.input.store(openCaptureReader(o));
            o.sourceCache.store(-1);
        } else {
            const int32_t reader = openCopyReader(o, first->outputCache);
            o.sourceCache.store(reader > 0 ? first->outputCache : -1);
            o.input.store(reader > 0 ? reader : openCaptureReader(o));
        }
        o.state.store(kRunning);
        o.sem->post();
    }
    if (s.gsmEncoder >= 0)
        decode::DecoderPool_CloseAudioEncoder(s.gsmEncoder);
    AudioIn_Close(s.captureStream);
    if (s.moduleId > 0) {
        mct::MCT_SetModuleSignal(uint16_t(s.moduleId), nullptr);
        mct::MCT_UnregisterModule(uint16_t(s.moduleId));
    }
    resetSlot(s);
    return 0;
}

} // namespace

// PCM bytes of mono 16-bit input per encoded frame. A frameLength of 0 gives 0.2 s of audio:
// 2*8000/5 = 3200 bytes at 8000 Hz. Example: type 133 with L 100 gives 16*100/5 = 320. Results of
// 0 or below give 0, for example type 143 with L 7.
uint32_t AudioPost_PcmBytesPerFrame(int32_t type, uint16_t frameLength, uint32_t sampleRate)
{
    const int64_t L = frameLength;
    if (L == 0)
        return 2 * sampleRate / 5;
    int64_t p = 0;
    switch (type) {
    case 129:
    case 130:
        p = 2 * L;
        break;
    case 133:
    case 139:
        p = 16 * L / 5;
        break;
    case 134:
    case 140:
    case 155:
        p = 4 * L;
        break;
    case 135:
    case 141:
        p = 16 * L / 3;
        break;
    case 136:
    case 142:
        p = 8 * L;
        break;
    case 143:
        p = 2 * L - 14;
        break;
    case 144:
        p = 2 * L - 24;
        break;
    case 145:
        p = L;
        break;
    case 150:
        // This type always takes 320 bytes once the frame length is not 0.
        p = 320;
        break;
    default:
        p = 0;
    }
    return p > 0 ? uint32_t(p) : 0;
}

// Reference-counted. Only the first call sets up the framework, capture, decoder pool and slot
// table. It returns -1 while Deinit runs, and 0 otherwise.
int32_t AudioPost_Init()
{
    PostModule& m = mod();
    std::lock_guard lock(m.mutex);
    if (m.refs < 0)
        return -1;
    if (m.refs++ > 0)
        return 0;
    mct::MCT_InitLibrary();
    mct::MCT_Init();
    AudioIn_Init();
    decode::DecoderPool_Init(0);
    m.slots = std::make_unique<PostSlot[]>(kAudioPostSlots);
    return 0;
}

// Calls stop directly because the mutex is already held and refs is -1, which AudioPost_Stop would
// refuse.
int32_t AudioPost_Deinit()
{
    PostModule& m = mod();
    std::lock_guard lock(m.mutex);
    if (m.refs <= 0)
        return 0;
    if (--m.refs > 0)
        return 0;
    m.refs = -1;
    for (int i = 0; i < kAudioPostSlots; ++i)
        stop(m, i);
    m.slots.reset();
    decode::DecoderPool_Deinit();
    AudioIn_Deinit();
    mct::MCT_Deinit();
    mct::MCT_ShutdownLibrary();
    m.refs = 0;
    return 0;
}

// Validates the type and channels, takes the first free slot and opens a capture. Every failure
// undoes what came before and leaves the slot free. The thread's lambda refers to the slot in the
// table, which stays in place until Deinit.
int32_t AudioPost_Start(int32_t cacheId, int32_t type, uint16_t channels, uint32_t sampleRate,
    uint16_t frameLength, uint8_t attribute4, uint8_t attribute5, uint8_t headerFlag,
    AudioPostFirstFrame firstFrame, void* user)
{
    PostModule& m = mod();
    std::lock_guard lock(m.mutex);
    // Headerless IMA ADPCM is coded from the mono capture whatever the recorder's channel
    // count, so 155 takes one or two channels.
    if (m.refs <= 0 || !postable(type) || (type == 143 && channels != 2)
        || (type == 155 && channels != 1 && channels != 2))
        return -1;
    // A frame length that makes no PCM frame would never be encoded.
    if (AudioPost_PcmBytesPerFrame(type, frameLength, sampleRate) == 0)
        return -1;
    int32_t index = -1;
    for (int i = 0; i < kAudioPostSlots && index < 0; ++i) {
        if (m.slots[std::size_t(i)].outputSession < 0)
            index = i;
    }
    if (index < 0)
        return -1;
    PostSlot& s = m.slots[std::size_t(index)];
    // The capture is always mono 16-bit at the post's rate, whatever the channel count asked for.
    const int32_t capture = AudioIn_Open(1, sampleRate, 16);
    if (capture < 0)
        return -1;
    codecs::Audio_ResetCodecState(s.codec);
    s.captureStream = capture;
    s.sem = std::make_unique<base::Semaphore>(0, 65535);
    s.moduleId = mct::MCT_RegisterModule(mct::MCT_CLASS_AUDIO, 0);
    if (s.moduleId <= 0) {
        AudioIn_Close(capture);
        resetSlot(s);
        return -1;
    }
    const auto moduleId = uint16_t(s.moduleId);
    mct::MCT_SetModuleSignal(moduleId, s.sem.get());
    s.outputSession = media::MPM_RegisterAudioSession(
        cacheId, media::kOrientedEveryFrame, 1, media::kSessionWriter, 0, moduleId);
    if (s.outputSession < 0) {
        mct::MCT_SetModuleSignal(moduleId, nullptr);
        mct::MCT_UnregisterModule(moduleId);
        AudioIn_Close(capture);
        resetSlot(s);
        return -1;
    }
    s.type = type;
    s.frameLength = frameLength;
    s.attribute4 = attribute4;
    s.attribute5 = attribute5;
    s.headerFlag = headerFlag;
    s.channels = channels;
    s.sampleRate = sampleRate;
    s.outputCache = cacheId;
    if (type == codecs::audio_type::kGsm)
        s.gsmEncoder = decode::DecoderPool_OpenAudioEncoder(150, int32_t(sampleRate), channels);
    // Copy a running post of the same format; a cache takes only so many readers, so
    // try each such post and encode from the capture when none has room.
    s.sourceCache.store(-1);
    s.input.store(-1);
    // A matching post must be running with the same type, channel count and rate.
    for (int i = 0; i < kAudioPostSlots && s.input.load() < 0; ++i) {
        const PostSlot& o = m.slots[std::size_t(i)];
        if (i != index && o.outputSession >= 0 && o.state.load() == kRunning && o.type == type
            && o.channels == channels && o.sampleRate == sampleRate) {
            const int32_t reader = openCopyReader(s, o.outputCache);
            if (reader > 0) {
                s.sourceCache.store(o.outputCache);
                s.input.store(reader);
            }
        }
    }
    if (s.input.load() < 0)
        s.input.store(openCaptureReader(s));
    s.firstFrame = firstFrame;
    s.user = user;
    s.state.store(kRunning);
    // stop closes everything this call opened.
    if (!s.thread.start("Audio_Post_Main_Thread", 8192, [&s, moduleId] { postThread(s, moduleId); })) {
        stop(m, index);
        return -1;
    }
    return index;
}

// -1 for an out-of-range or free slot, or when not initialised.
int32_t AudioPost_Stop(int32_t slot)
{
    PostModule& m = mod();
    std::lock_guard lock(m.mutex);
    if (m.refs <= 0 || slot < 0 || slot >= kAudioPostSlots)
        return -1;
    return stop(m, slot);
}

// A snapshot under the module mutex; framesPublished may move on as the thread runs.
bool AudioPost_GetSlotInfo(int32_t slot, AudioPostSlotInfo& info)
{
    PostModule& m = mod();
    std::lock_guard lock(m.mutex);
    if (m.refs <= 0 || slot < 0 || slot >= kAudioPostSlots)
        return false;
    const PostSlot& s = m.slots[std::size_t(slot)];
    info.running = s.outputSession >= 0;
    info.sourceCache = s.sourceCache.load();
    info.copying = info.sourceCache >= 0;
    info.captureStream = s.captureStream;
    info.framesPublished = s.published.load();
    return true;
}

} // namespace kernel::audio::io
