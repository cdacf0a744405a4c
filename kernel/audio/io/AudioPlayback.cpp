/*
 * Plays media-cache audio through SDL. One worker thread serves every slot that has a reader
 * session: it pulls frames from the media pool and decodes them with the kernel codecs or the
 * decoder pool into the slot's ring of device buffers. It marks each filled buffer queued. The SDL
 * callback, on the device's thread, plays queued buffers in ring order, applies the volume and the
 * output tap, clears each finished buffer's flag and posts the module semaphore to wake the
 * worker. AudioPlay_Init must run before Start; Deinit stops every slot and joins the worker
 * before freeing what it used.
 */
#include "kernel/audio/io/AudioPlayback.h"

#include "kernel/audio/AudioStreamFormat.h"
#include "kernel/audio/codecs/AudioCodecs.h"
#include "kernel/audio/io/AudioThreadSupport.h"
#include "kernel/base/Semaphore.h"
#include "kernel/base/Thread.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaPoolManager.h"

#include <SDL.h>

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

using codecs::AudioCodecState;
using media::MediaAudioFrame;

// One device buffer of a slot. The queued flag says who owns it: while true the callback reads it,
// and while false the worker may fill it.
struct PlayBuffer {
    uint8_t* data = nullptr; // kAudioPlayBufferBytes of the module's memory
    // Bytes the callback plays from data; it is set only when the buffer is queued.
    uint32_t length = 0;
    std::atomic<bool> queued { false };
};

// Per-stream state. session is -1 while the slot is free. frame, readPos and remaining track the
// media-pool frame being decoded. channels and rate are the format the device was last opened
// with.
struct PlaySlot {
    int32_t index = 0;
    int32_t session = -1;
    MediaAudioFrame* frame = nullptr;
    const uint8_t* readPos = nullptr;
    uint16_t remaining = 0;
    SDL_AudioDeviceID device = 0;
    uint16_t channels = 1;
    int32_t rate = 8000;
    std::array<PlayBuffer, kAudioPlayBuffers> buffers;
    // Ring index of the buffer being filled, and its byte count so far in fill.
    int fillIndex = 0;
    uint32_t fill = 0;
    // Set when the pool had no frame. Only a frame-ready notice for this slot clears it, so the
    // worker stops asking until then.
    bool dry = false;
    bool paused = false;
    // Decoder-pool handles; -1 means none is open.
    int16_t mp2 = -1;
    int16_t aac = -1;
    int16_t gsm = -1;
    AudioStreamFormat format;
    AudioCodecState codec;
    // Owned by the device's callback while the device is open.
    int playIndex = 0;
    uint32_t playOffset = 0;
    // Read on the device's thread, hence atomic.
    std::atomic<uint16_t> volume { 0xFFFF };
    std::atomic<uint64_t> bytesWritten { 0 };
    std::atomic<uint64_t> bytesPlayed { 0 };
};

struct PlayModule {
    std::mutex refMutex;
    // While refs is -1, Init and Start refuse, but Stop still works so Deinit can stop the slots.
    int32_t refs = 0; // -1 while the last Deinit runs
    int32_t moduleId = -1;
    std::mutex mutex; // the slots
    std::unique_ptr<PlaySlot[]> slots;
    std::vector<uint8_t> memory;
    // Posted by the callback when a buffer frees and by Start. Init registers it as the module's
    // signal, so that messages also wake the worker.
    std::unique_ptr<base::Semaphore> sem;
    base::Thread thread;
    std::atomic<bool> threadRunning { false };
    // The tap and its user change together, and not while a callback is inside the tap.
    std::mutex tapMutex;
    AudioPlayTap tap = nullptr;
    void* tapUser = nullptr;
    bool sdlStarted = false;
};

// A function-local static, so every function here shares one instance.
PlayModule& mod()
{
    static PlayModule m;
    return m;
}

// Scales each 16-bit sample by v/0xFFFF in 32-bit arithmetic. The product cannot overflow: at most
// 32767*65535 < 2^31. Example: v 0x8000 turns sample 1000 into 1000*32768/65535 = 500. An odd
// trailing byte is left untouched.
void applyVolume(const PlaySlot& s, uint8_t* bytes, std::size_t n)
{
    // The one 16-bit value is the volume of both channels; 0xFFFF leaves samples as they are.
    const uint32_t v = s.volume.load(std::memory_order_relaxed);
    if (v == 0xFFFF)
        return;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes + i, 2);
        sample = int16_t(int32_t(sample) * int32_t(v) / 0xFFFF);
        std::memcpy(bytes + i, &sample, 2);
    }
}

// The device pulls the queued buffers in the order they were written; a finished buffer
// goes back to the thread (queued flag cleared) and the thread is woken.
void playCallback(void* user, Uint8* stream, int len)
{
    // Runs on SDL's audio thread with the slot passed as userdata; len is what the device wants
    // this period.
    auto& s = *static_cast<PlaySlot*>(user);
    PlayModule& m = mod();
    std::size_t done = 0;
    const auto total = std::size_t(len);
    while (done < total) {
        PlayBuffer& b = s.buffers[std::size_t(s.playIndex)];
        // Stops at the first buffer the worker has not queued, so buffers are never played out of
        // order.
        if (!b.queued.load(std::memory_order_acquire))
            break;
        // Takes what is left of the buffer or what the device still wants, whichever is less.
        // Example: a 16384-byte buffer and a 1024-byte request (512 mono samples) take 16
        // callbacks to finish.
        const std::size_t n = std::min<std::size_t>(b.length - s.playOffset, total - done);
        std::memcpy(stream + done, b.data + s.playOffset, n);
        applyVolume(s, stream + done, n);
        {
            // The tap runs under tapMutex, so AudioPlay_SetOutputTap cannot swap it mid-call.
            std::lock_guard lock(m.tapMutex);
            if (m.tap)
                m.tap(m.tapUser, s.index, std::span<const uint8_t>(stream + done, n));
        }
        s.bytesPlayed.fetch_add(n, std::memory_order_relaxed);
        done += n;
        s.playOffset += uint32_t(n);
        if (s.playOffset >= b.length) {
            s.playOffset = 0;
            s.playIndex = (s.playIndex + 1) % kAudioPlayBuffers;
            // Released only after the offsets move on, so the worker never refills a buffer still
            // being read.
            b.queued.store(false, std::memory_order_release);
            if (m.sem)
                m.sem->post();
        }
    }
    // When the queue runs dry the rest of the period is silence.
    if (done < total)
        std::memset(stream + done, 0, total - done);
}

void closeDevice(PlaySlot& s)
{
    if (s.device != 0) {
        SDL_CloseAudioDevice(s.device); // waits for the callback to finish
        s.device = 0;
    }
    // Closing hands every queued buffer back, as a reset does.
    for (auto& b : s.buffers)
        b.queued.store(false);
    // Every buffer is free now, so the next one the worker fills is the first the callback will
    // read.
    s.playIndex = s.fillIndex;
    s.playOffset = 0;
}

// Asks SDL for native-endian signed 16-bit PCM with at most 8 channels and a 512-sample period. No
// changes are allowed, so SDL converts to the hardware. channels and rate are recorded even when
// opening fails; serveSlot then retries because it also checks for device 0.
bool openDevice(PlaySlot& s, uint16_t channels, int32_t rate)
{
    s.channels = channels;
    s.rate = rate;
    SDL_AudioSpec want {};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = uint8_t(std::min<uint16_t>(channels, 8));
    want.samples = 512;
    want.callback = playCallback;
    want.userdata = &s;
    SDL_AudioSpec have {};
    // Reset before opening, because the callback may start as soon as the device opens.
    s.playIndex = s.fillIndex;
    s.playOffset = 0;
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.device == 0)
        return false;
    // Keeps the paused state the slot had before the reopen.
    SDL_PauseAudioDevice(s.device, s.paused ? 1 : 0);
    return true;
}

void reopenDevice(PlaySlot& s, uint16_t channels, int32_t rate)
{
    // The result is not reported: without a device the buffers are refused.
    closeDevice(s);
    openDevice(s, channels, rate);
}

// Closes whichever decoders are open and marks all three handles -1, so a second call does
// nothing.
void closeDecoders(PlaySlot& s)
{
    for (int16_t* h : { &s.mp2, &s.aac, &s.gsm }) {
        if (*h >= 0)
            decode::DecoderPool_CloseDecoder(*h);
        *h = -1;
    }
}

// Types listed here decode through codecs::Audio_DecodeToPcm. 143 and 148 qualify only as stereo.
// The remaining types go to the decoder pool or are dropped.
bool usesKernelCodec(int32_t type, uint16_t channels)
{
    switch (type) {
    case 129:
    case 130:
    case 133:
    case 134:
    case 135:
    case 136:
    case 139:
    case 140:
    case 141:
    case 142:
    case 145:
    case 147:
    case 149:
    case 152:
    case 153:
    case 154:
    case 157:
        return true;
    case 143:
    case 148:
        return channels == 2;
    default:
        return false;
    }
}

// Decodes from the current frame into the buffer being filled. False when the frame
// made no progress at all (nothing consumed, nothing produced).
bool decodeStep(PlaySlot& s, std::vector<uint8_t>& scratch)
{
    // Output goes into the free tail of the buffer being filled.
    PlayBuffer& b = s.buffers[std::size_t(s.fillIndex)];
    std::span<uint8_t> out(b.data + s.fill, kAudioPlayBufferBytes - s.fill);
    const int32_t type = s.format.type;
    if (usesKernelCodec(type, s.format.channels)) {
        std::span<const uint8_t> in(s.readPos, s.remaining);
        const uint16_t produced = codecs::Audio_DecodeToPcm(out, type, in, s.format.channels, s.codec);
        // Audio_DecodeToPcm narrows in to the unread bytes, so consumed is what it took. Example:
        // remaining 320 with 120 left gives consumed 200.
        const auto consumed = uint16_t(s.remaining - in.size());
        s.readPos += consumed;
        s.remaining = uint16_t(in.size());
        s.fill += produced;
        return produced > 0 || consumed > 0;
    }
    // 146 and 156 use the mp2 handle and 150 uses gsm. 138 and 151 use aac, opened on first need
    // with the format's extra data. An extraLength larger than extraData is treated as none.
    int16_t handle = -1;
    if (type == 146 || type == 156)
        handle = s.mp2;
    else if (type == 150)
        handle = s.gsm;
    else if (type == 138 || type == 151) {
        if (s.aac < 0) {
            const std::size_t extra
                = s.format.extraLength <= sizeof s.format.extraData ? s.format.extraLength : 0;
            s.aac = decode::DecoderPool_OpenAudioDecoder(
                138, std::span<const uint8_t>(s.format.extraData, extra));
        }
        handle = s.aac;
    }
    // The pool decodes a whole frame at once. Its output is clamped to the buffer's free space.
    if (handle >= 0 && s.remaining > 0) {
        // The codec library reads past the data: decode from a padded copy.
        scratch.assign(s.readPos, s.readPos + s.remaining);
        scratch.resize(s.remaining + decode::kInputPadding, 0);
        std::size_t outLength = 0;
        int32_t rate = 0;
        int32_t channels = 0;
        const uint8_t r
            = decode::DecoderPool_DecodeAudio(handle, scratch, s.remaining, out, outLength, rate, channels);
        if (r == decode::kPicture) {
            s.fill += uint32_t(std::min<std::size_t>(outLength, out.size()));
            // A change of decoded format reopens the device. Buffers still queued are handed back
            // unplayed.
            if (channels > 0 && rate > 0 && (uint16_t(channels) != s.channels || rate != s.rate))
                reopenDevice(s, uint16_t(channels), rate);
        }
    }
    // Decoder-pool frames are used whole; frames without a decoder are dropped.
    s.readPos += s.remaining;
    s.remaining = 0;
    return true;
}

// Converts fill to seconds (2 bytes per sample, times channels, times rate) and writes once 60 ms
// are held. Example: mono 8000 Hz needs 960 bytes; stereo 48000 Hz needs 11520; a full 16384-byte
// buffer always qualifies.
bool holdsEnough(const PlaySlot& s)
{
    if (s.fill >= kAudioPlayBufferBytes)
        return true;
    return double(s.fill) * 0.5 / double(std::max<uint16_t>(s.channels, 1)) / double(std::max(s.rate, 1))
        >= 0.06;
}

// Queues the buffer being filled and moves on to the next. Without a device nothing changes, so
// fill keeps its bytes.
void writeBuffer(PlaySlot& s, int& written)
{
    PlayBuffer& b = s.buffers[std::size_t(s.fillIndex)];
    if (s.device == 0)
        return; // refused: stays unqueued
    // The device lock keeps the callback out while length and the flag change together.
    SDL_LockAudioDevice(s.device);
    b.length = s.fill;
    b.queued.store(true, std::memory_order_release);
    SDL_UnlockAudioDevice(s.device);
    s.bytesWritten.fetch_add(s.fill, std::memory_order_relaxed);
    s.fillIndex = (s.fillIndex + 1) % kAudioPlayBuffers;
    s.fill = 0;
    ++written;
}

// Returns the current frame to the pool and forgets it, so the next pass fetches a new one.
void giveFrameBack(PlaySlot& s)
{
    if (s.frame)
        media::MPM_PutAudioFrame(s.session, s.frame);
    s.frame = nullptr;
    s.readPos = nullptr;
    s.remaining = 0;
}

// One slot's share of a pass; true when a frame was handled.
bool serveSlot(PlaySlot& s, std::vector<uint8_t>& scratch)
{
    bool busy = false;
    int written = 0;
    while (!s.buffers[std::size_t(s.fillIndex)].queued.load(std::memory_order_acquire) && !s.dry) {
        if (!s.frame) {
            MediaAudioFrame* f = nullptr;
            if (media::MPM_GetAudioFrame(s.session, f) != 0 || !f) {
                s.dry = true;
                break;
            }
            s.frame = f;
            // A frame whose format cannot be read, or that has no data, is returned and skipped.
            if (Audio_GetStreamFormat(*f, s.format) != 0 || f->m_AF_pData == nullptr) {
                giveFrameBack(s);
                busy = true;
                continue;
            }
            // Decoding starts after the header. remaining is the smaller of payloadLength and the
            // bytes after the header. Example: length 100, header 12, payload 200 gives 88.
            s.readPos = f->m_AF_pData + s.format.headerLength;
            s.remaining = uint16_t(std::min<uint32_t>(s.format.payloadLength,
                f->m_AF_ulLength > s.format.headerLength ? f->m_AF_ulLength - s.format.headerLength : 0));
        }
        busy = true;
        // A format that names no channels or rate cannot be played.
        if (s.format.channels == 0 || s.format.sampleRate <= 0) {
            giveFrameBack(s);
            continue;
        }
        // A new format, or a missing device, reopens the device. For type 138 the aac decoder is
        // also reopened with the new extra data.
        if (s.format.channels != s.channels || s.format.sampleRate != s.rate || s.device == 0) {
            if (s.format.type == 138 && s.aac >= 0) {
                decode::DecoderPool_CloseDecoder(s.aac);
                const std::size_t extra
                    = s.format.extraLength <= sizeof s.format.extraData ? s.format.extraLength : 0;
                s.aac = decode::DecoderPool_OpenAudioDecoder(
                    138, std::span<const uint8_t>(s.format.extraData, extra));
            }
            reopenDevice(s, s.format.channels, s.format.sampleRate);
        }
        const bool progressed = decodeStep(s, scratch);
        if (!progressed) {
            // Nothing fits any more: play what the buffer holds, or drop a frame that
            // cannot be decoded at all.
            if (s.fill > 0)
                writeBuffer(s, written);
            if (!progressed && s.fill == 0)
                s.remaining = 0;
        }
        if (s.remaining == 0)
            giveFrameBack(s);
        if (s.fill > 0 && holdsEnough(s))
            writeBuffer(s, written);
        // Ends the pass when there is no device and nothing was decoded.
        if (s.device == 0 && !progressed) {
            busy = false; // no device: wait for the next notice instead of spinning
            break;
        }
    }
    // Runs when nothing was written this pass, or while paused. The device pauses when no buffer
    // is queued. It resumes only once all four are queued, so after an underrun playback restarts
    // with a full ring.
    if (s.paused || written == 0) {
        int queued = 0;
        for (auto& b : s.buffers)
            queued += b.queued.load() ? 1 : 0;
        if (queued == 0 && !s.paused) {
            if (s.device)
                SDL_PauseAudioDevice(s.device, 1);
            s.paused = true;
        } else if (queued == kAudioPlayBuffers && s.paused) {
            if (s.device)
                SDL_PauseAudioDevice(s.device, 0);
            s.paused = false;
        }
    }
    return busy;
}

// The worker loop. Each slot is served under the slot mutex, one at a time, with a yield between
// so API callers can take the lock. Frame-ready notices carry the slot index registered in Start
// and clear that slot's dry flag. The thread sleeps on the semaphore only after a pass with no
// work and no message.
void playThread(uint16_t moduleId)
{
    PlayModule& m = mod();
    mct::MCT_SetModuleThread(moduleId, std::this_thread::get_id());
    std::vector<uint8_t> scratch;
    bool quit = false;
    while (!quit) {
        AudioDrainSignals(*m.sem);
        bool busy = false;
        for (int i = 0; i < kAudioPlaySlots; ++i) {
            {
                std::lock_guard lock(m.mutex);
                PlaySlot& s = m.slots[std::size_t(i)];
                if (s.session >= 0)
                    busy = serveSlot(s, scratch) || busy;
            }
            std::this_thread::yield();
        }
        const AudioMessages msgs
            = AudioReadMessages(moduleId, [&](uint16_t code, uint16_t word, bool hasWord) {
                  if (code == media::kNoticeAudioFrameReady && hasWord && word < kAudioPlaySlots) {
                      std::lock_guard lock(m.mutex);
                      m.slots[word].dry = false;
                  }
              });
        busy = busy || msgs.any;
        quit = msgs.quit;
        if (!busy && !quit)
            m.sem->wait();
    }
    // Cleared when the loop ends after a quit message.
    m.threadRunning.store(false);
}

// Frees a slot. Called with the slot mutex held. The session number is kept locally so the frame
// can still go back and the session be unregistered after the slot is marked free.
void stopSlot(PlaySlot& s)
{
    const int32_t session = s.session;
    s.session = -1; // free first
    if (s.frame)
        media::MPM_PutAudioFrame(session, s.frame);
    s.frame = nullptr;
    s.readPos = nullptr;
    s.remaining = 0;
    media::MPM_UnregisterAudioSession(session);
    // Closing the device waits out the callback before the buffers and ring indexes are reset.
    closeDevice(s);
    s.dry = false;
    s.fillIndex = 0;
    s.fill = 0;
    closeDecoders(s);
}

} // namespace

// Reference-counted; the count stops at 0xFFFF. Only the first call sets up the message framework,
// SDL audio and the buffer memory: 48 slots times 4 buffers times 16384 bytes = 3145728 bytes. It
// also sets up the semaphore, module and worker. Later calls return the same module id.
int32_t AudioPlay_Init()
{
    PlayModule& m = mod();
    std::lock_guard lock(m.refMutex);
    if (m.refs < 0)
        return -1;
    if (m.refs > 0) {
        if (m.refs < 0xFFFF)
            ++m.refs;
        return m.moduleId;
    }
    mct::MCT_InitLibrary();
    mct::MCT_Init();
    AudioNotices_Acquire();
    // Remembered so Deinit quits SDL audio only if this call started it.
    m.sdlStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    m.slots = std::make_unique<PlaySlot[]>(kAudioPlaySlots);
    m.memory.assign(std::size_t(kAudioPlaySlots) * kAudioPlayBuffers * kAudioPlayBufferBytes, 0);
    for (int i = 0; i < kAudioPlaySlots; ++i) {
        PlaySlot& s = m.slots[std::size_t(i)];
        s.index = i;
        // Example: slot 2, buffer 3 starts at (2*4+3)*16384 = 180224 bytes into memory.
        for (int b = 0; b < kAudioPlayBuffers; ++b)
            s.buffers[std::size_t(b)].data = m.memory.data()
                + (std::size_t(i) * kAudioPlayBuffers + std::size_t(b)) * kAudioPlayBufferBytes;
    }
    m.sem = std::make_unique<base::Semaphore>(0, 65535);
    m.moduleId = mct::MCT_RegisterModule(mct::MCT_CLASS_AUDIO, 0);
    // With no module there is no worker, and Start refuses every stream.
    if (m.moduleId > 0) {
        mct::MCT_SetModuleSignal(uint16_t(m.moduleId), m.sem.get());
        m.threadRunning.store(true);
        const auto id = uint16_t(m.moduleId);
        if (!m.thread.start("Audio_Play_Main_Thread", 8192, [id] { playThread(id); }))
            m.threadRunning.store(false);
    }
    decode::DecoderPool_Init(0);
    m.refs = 1;
    return m.moduleId;
}

// The last call sets refs to -1 so Init and Start refuse during teardown. It stops the slots
// first, then quits and joins the worker, and only then frees the slots and semaphore the worker
// uses.
int32_t AudioPlay_Deinit()
{
    PlayModule& m = mod();
    {
        std::lock_guard lock(m.refMutex);
        if (m.refs <= 0)
            return 0;
        if (--m.refs > 0)
            return 0;
        m.refs = -1;
    }
    for (int i = 0; i < kAudioPlaySlots; ++i)
        AudioPlay_Stop(i);
    if (m.moduleId > 0 && m.thread.joinable()) {
        AudioSendQuit(uint16_t(m.moduleId), 100);
        m.thread.join();
    }
    decode::DecoderPool_Deinit();
    if (m.moduleId > 0) {
        mct::MCT_SetModuleSignal(uint16_t(m.moduleId), nullptr);
        mct::MCT_UnregisterModule(uint16_t(m.moduleId));
    }
    m.moduleId = -1;
    m.slots.reset();
    m.memory = {};
    m.sem.reset();
    if (m.sdlStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.sdlStarted = false;
    AudioNotices_Release();
    mct::MCT_Deinit();
    mct::MCT_ShutdownLibrary();
    std::lock_guard lock(m.refMutex);
    // Back to 0 under the lock, so a later Init may set everything up again.
    m.refs = 0;
    return 0;
}

// Holds refMutex throughout, so Deinit cannot start meanwhile. Only type 129 is accepted, and the
// first free slot is taken. The device opens as mono 8000 Hz until frames say otherwise. mp2 and
// gsm decoders open now; aac opens when first needed.
int32_t AudioPlay_Start(int32_t cacheId, int32_t type)
{
    PlayModule& m = mod();
    std::lock_guard ref(m.refMutex);
    if (m.refs <= 0 || m.moduleId <= 0 || cacheId < 0 || type != 129)
        return -1;
    int32_t index = -1;
    {
        std::lock_guard lock(m.mutex);
        for (int i = 0; i < kAudioPlaySlots; ++i) {
            if (m.slots[std::size_t(i)].session < 0) {
                index = i;
                break;
            }
        }
        if (index < 0)
            return -1;
        PlaySlot& s = m.slots[std::size_t(index)];
        codecs::Audio_ResetCodecState(s.codec);
        s.fillIndex = 0;
        s.fill = 0;
        s.paused = false;
        s.dry = false;
        s.volume.store(0xFFFF);
        s.bytesWritten.store(0);
        s.bytesPlayed.store(0);
        if (!openDevice(s, 1, 8000))
            return -1;
        s.mp2 = decode::DecoderPool_OpenAudioDecoder(146, {});
        s.gsm = decode::DecoderPool_OpenAudioDecoder(150, {});
        // The slot index is the session's notice word, which lets the worker know which slot's
        // frames are ready.
        s.session = media::MPM_RegisterAudioSession(cacheId, media::kOrientedEveryFrame, 2,
            media::kSessionReader, uint32_t(index), uint16_t(m.moduleId));
        // Registration failure undoes the device and decoders, leaving the slot free.
        if (s.session < 0) {
            s.session = -1;
            closeDevice(s);
            closeDecoders(s);
            return -1;
        }
        // Wakes the worker to serve the new slot at once.
        m.sem->post();
    }
    std::this_thread::yield();
    return index;
}

// Tests refs == 0 rather than <= 0, so Deinit's own calls still get through while refs is -1.
// Stopping a free slot also returns 0.
uint8_t AudioPlay_Stop(int32_t slot)
{
    PlayModule& m = mod();
    {
        std::lock_guard ref(m.refMutex);
        if (m.refs == 0 || !m.slots || slot < 0 || slot >= kAudioPlaySlots)
            return 0xFF;
    }
    {
        std::lock_guard lock(m.mutex);
        PlaySlot& s = m.slots[std::size_t(slot)];
        if (s.session >= 0)
            stopSlot(s);
    }
    std::this_thread::yield();
    return 0;
}

// A free slot ignores the volume but still returns 0. Start resets it to full volume.
uint8_t AudioPlay_SetVolume(int32_t slot, uint16_t volume)
{
    PlayModule& m = mod();
    std::lock_guard ref(m.refMutex);
    if (m.refs <= 0 || slot < 0 || slot >= kAudioPlaySlots)
        return 0xFF;
    std::lock_guard lock(m.mutex);
    PlaySlot& s = m.slots[std::size_t(slot)];
    if (s.session >= 0)
        s.volume.store(volume);
    return 0;
}

// A snapshot taken under the slot mutex, so the worker is not mid-pass. Queued counts and byte
// totals can still move with the callback.
bool AudioPlay_GetSlotInfo(int32_t slot, AudioPlaySlotInfo& info)
{
    PlayModule& m = mod();
    std::lock_guard ref(m.refMutex);
    if (m.refs <= 0 || slot < 0 || slot >= kAudioPlaySlots)
        return false;
    std::lock_guard lock(m.mutex);
    const PlaySlot& s = m.slots[std::size_t(slot)];
    info.playing = s.session >= 0;
    info.dry = s.dry;
    info.paused = s.paused;
    info.channels = s.channels;
    info.sampleRate = s.rate;
    info.fill = s.fill;
    info.queuedBuffers = 0;
    for (const auto& b : s.buffers)
        info.queuedBuffers += b.queued.load() ? 1 : 0;
    info.bytesWritten = s.bytesWritten.load();
    info.bytesPlayed = s.bytesPlayed.load();
    return true;
}

// Takes tapMutex, so it returns only once no callback is inside the old tap.
void AudioPlay_SetOutputTap(AudioPlayTap tap, void* user)
{
    PlayModule& m = mod();
    std::lock_guard lock(m.tapMutex);
    m.tap = tap;
    m.tapUser = user;
}

} // namespace kernel::audio::io
