/*
 * Captures audio through SDL into a media stream, with slots kept in a module-wide table. Each
 * open slot has a ring of fixed buffers. The device callback fills them in order and marks each
 * full one ready. The slot's thread copies the ready buffers, in the same order, into frames of
 * the slot's stream and hands them back. Opening a format that is already open shares its slot and
 * counts users. The last close stops the device, then the thread, module and stream. AudioIn_Init
 * must precede Open, and Deinit closes whatever is still open.
 */
#include "kernel/audio/io/AudioCapture.h"

#include "kernel/audio/io/AudioThreadSupport.h"
#include "kernel/base/Semaphore.h"
#include "kernel/base/Thread.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MpStream.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kernel::audio::io {

namespace {

// The callback copies only while state is kStateRunning. kStateClosed stops it before the device
// is closed, and 0 marks a slot that is not running.
constexpr uint8_t kStateRunning = 1;
constexpr uint8_t kStateClosed = 3;

struct InSlot {
    SDL_AudioDeviceID device = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::array<std::array<uint8_t, kAudioInBufferBytes>, kAudioInBuffers> buffers {};
    // Hand-over flags: a buffer belongs to the callback while false and to the thread while true.
    // Release/acquire ordering makes the copied bytes visible to the other side.
    std::array<std::atomic<bool>, kAudioInBuffers> ready {};
    std::atomic<uint8_t> state { 0 };
    uint16_t current = 0; // the thread's next buffer
    // Owned by the device's callback: the buffer it fills and how far.
    uint16_t deviceIndex = 0;
    uint32_t deviceFill = 0;
    // Open calls sharing this slot; the slot is torn down when it reaches 0.
    uint16_t users = 0;
    int32_t moduleId = -1;
    int32_t stream = -1; // -1: slot free
    int32_t writer = -1;
    base::Thread thread;
    std::unique_ptr<base::Semaphore> sem;
    // Count of buffers the stream accepted. It is read under the module mutex by
    // AudioIn_BuffersPublished.
    std::atomic<uint64_t> published { 0 };
};

struct InModule {
    std::mutex mutex; // reference count and slot table
    int32_t refs = 0;
    std::unique_ptr<InSlot[]> slots;
    bool sdlStarted = false;
};

InModule& mod()
{
    static InModule m;
    return m;
}

// The device delivers bytes in chunks of its own size; they fill the buffers in order,
// and a full buffer goes to the thread. With every buffer at the thread the bytes are lost.
void captureCallback(void* user, Uint8* stream, int len)
{
    auto& s = *static_cast<InSlot*>(user);
    std::size_t done = 0;
    // A device chunk can span buffers. With 100 bytes free and a 300-byte chunk, 100 bytes finish
    // the current buffer, it is handed over, and 200 go into the next.
    while (done < std::size_t(len) && s.state.load() == kStateRunning) {
        const std::size_t i = s.deviceIndex;
        if (s.ready[i].load(std::memory_order_acquire))
            return;
        const std::size_t n
            = std::min<std::size_t>(kAudioInBufferBytes - s.deviceFill, std::size_t(len) - done);
        std::memcpy(s.buffers[i].data() + s.deviceFill, stream + done, n);
        done += n;
        s.deviceFill += uint32_t(n);
        if (s.deviceFill == kAudioInBufferBytes) {
            s.deviceFill = 0;
            s.deviceIndex = uint16_t((i + 1) % kAudioInBuffers);
            s.ready[i].store(true, std::memory_order_release);
            s.sem->post();
        }
    }
}

void captureThread(InSlot& s, uint16_t moduleId)
{
    mct::MCT_SetModuleThread(moduleId, std::this_thread::get_id());
    bool quit = false;
    while (!quit) {
        AudioDrainSignals(*s.sem);
        bool busy = false;
        const std::size_t i = s.current;
        // Only buffer `current` is checked, which follows the callback's fill order. A buffer
        // filled out of turn is never taken.
        if (s.ready[i].load(std::memory_order_acquire)) {
            uint32_t size = kAudioInBufferBytes;
            void* data = nullptr;
            // If no frame is available, the buffer's data is dropped, but the buffer is still
            // handed back below.
            if (media::MP_GetFrame(s.writer, size, data) == 0 && data) {
                std::memcpy(data, s.buffers[i].data(), kAudioInBufferBytes);
                const int32_t r = media::MP_PutFrame(s.writer, data);
                // A zero result and 8, 16, 32 or 64 count as published. Any other result releases
                // the frame.
                if (r != 0 && r != 8 && r != 16 && r != 32 && r != 64)
                    media::MP_ReleaseFrame(s.writer, data);
                else
                    s.published.fetch_add(1);
            }
            // Back to the device (it stopped filling when it met a ready buffer).
            s.ready[i].store(false, std::memory_order_release);
            if (s.state.load() == kStateRunning)
                s.current = uint16_t((i + 1) % kAudioInBuffers);
            busy = true;
        }
        // Messages are read on every pass, so a quit request ends the loop even while buffers keep
        // arriving.
        const AudioMessages msgs = AudioReadMessages(moduleId, [](uint16_t, uint16_t, bool) {});
        quit = msgs.quit;
        busy = busy || msgs.any;
        // The thread sleeps only after a pass that moved no buffer and had no messages. The
        // callback's post wakes it.
        if (!busy && !quit)
            s.sem->wait();
    }
}

// Stops the thread and frees everything but the device; the slot becomes free.
void tearDown(InSlot& s)
{
    // The quit message and join run only if the thread was started. Each later step checks its own
    // id, so tearDown also undoes a partly finished open.
    if (s.moduleId > 0 && s.thread.joinable()) {
        AudioSendQuit(uint16_t(s.moduleId), 50);
        s.thread.join();
    }
    if (s.moduleId > 0) {
        mct::MCT_SetModuleSignal(uint16_t(s.moduleId), nullptr);
        mct::MCT_UnregisterModule(uint16_t(s.moduleId));
    }
    if (s.writer > 0)
        media::MP_CloseStream(s.writer);
    if (s.stream > 0)
        media::MP_DestroyStream(s.stream);
    s.moduleId = -1;
    s.writer = -1;
    s.stream = -1;
    s.sem.reset();
    s.users = 0;
    s.state.store(0);
}

// Returns the stream id, shared when a slot with the same channels, rate and bits is open, or -1.
int32_t open(InModule& m, uint16_t channels, uint32_t rate, uint16_t bits)
{
    for (int i = 0; i < kAudioInSlots; ++i) {
        InSlot& s = m.slots[std::size_t(i)];
        if (s.stream > 0 && s.channels == channels && s.rate == rate && s.bits == bits) {
            ++s.users;
            return s.stream;
        }
    }
    // Only 8- and 16-bit samples are captured.
    if (channels == 0 || rate == 0 || (bits != 8 && bits != 16))
        return -1;
    InSlot* slot = nullptr;
    for (int i = 0; i < kAudioInSlots && !slot; ++i) {
        if (m.slots[std::size_t(i)].stream < 0)
            slot = &m.slots[std::size_t(i)];
    }
    if (!slot)
        return -1;
    InSlot& s = *slot;
    s.sem = std::make_unique<base::Semaphore>(0, 65535);
    s.moduleId = mct::MCT_RegisterModule(mct::MCT_CLASS_AUDIO, 0);
    if (s.moduleId <= 0) {
        tearDown(s);
        return -1;
    }
    mct::MCT_SetModuleSignal(uint16_t(s.moduleId), s.sem.get());
    // A reused slot starts with every buffer owned by the callback, filling from buffer 0.
    for (auto& r : s.ready)
        r.store(false);
    s.current = 0;
    s.deviceIndex = 0;
    s.deviceFill = 0;
    const auto moduleId = uint16_t(s.moduleId);
    // The stream's frames have the size of a capture buffer, and there are as many frames as
    // buffers.
    s.stream = media::MP_CreateStream(kAudioInBufferBytes, kAudioInBuffers);
    if (s.stream <= 0) {
        s.stream = -1;
        tearDown(s);
        return -1;
    }
    s.writer = media::MP_OpenStreamNotify(s.stream, 1, 1, 2, moduleId, 0);
    // The thread runs before the device is opened, so the first full buffer already has a reader.
    if (s.writer <= 0
        || !s.thread.start("Audio_In_Main_Thread", 8192, [&s, moduleId] { captureThread(s, moduleId); })) {
        tearDown(s);
        return -1;
    }
    SDL_AudioSpec want {};
    want.freq = int(rate);
    want.format = bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
    // SDL is asked for at most 8 channels, while the slot keeps the requested count for matching.
    want.channels = uint8_t(std::min<uint16_t>(channels, 8));
    want.samples = 512;
    want.callback = captureCallback;
    want.userdata = &s;
    SDL_AudioSpec have {};
    s.channels = channels;
    s.rate = rate;
    s.bits = bits;
    // Set before the device opens. The callback copies nothing unless the state is running.
    s.state.store(kStateRunning);
    s.device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (s.device == 0) {
        s.state.store(0);
        tearDown(s);
        return -1;
    }
    // The device opens paused, and no callback runs until this call.
    SDL_PauseAudioDevice(s.device, 0);
    s.users = 1;
    return s.stream;
}

InSlot* byStream(InModule& m, int32_t streamId)
{
    if (!m.slots || streamId <= 0)
        return nullptr;
    for (int i = 0; i < kAudioInSlots; ++i) {
        if (m.slots[std::size_t(i)].stream == streamId)
            return &m.slots[std::size_t(i)];
    }
    return nullptr;
}

void closeSlot(InSlot& s)
{
    // The count stops at 0, and a slot is torn down only when the count reaches 0.
    if (s.users > 0)
        --s.users;
    if (s.users > 0)
        return;
    // Stop the device first: the callback never runs again after the close returns.
    s.state.store(kStateClosed);
    if (s.device != 0)
        SDL_CloseAudioDevice(s.device);
    s.device = 0;
    tearDown(s);
}

} // namespace

int32_t AudioIn_Init()
{
    InModule& m = mod();
    std::lock_guard lock(m.mutex);
    if (m.refs < 0)
        return -1;
    // Only the first Init starts the libraries and creates the slot table. Later calls just count.
    if (m.refs++ > 0)
        return 0;
    mct::MCT_InitLibrary();
    media::MP_Init();
    mct::MCT_Init();
    AudioNotices_Acquire();
    // SDL's audio subsystem is shut down in Deinit only if this call started it.
    m.sdlStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    m.slots = std::make_unique<InSlot[]>(kAudioInSlots);
    return 0;
}

int32_t AudioIn_Deinit()
{
    InModule& m = mod();
    std::lock_guard lock(m.mutex);
    if (m.refs <= 0)
        return 0;
    if (--m.refs > 0)
        return 0;
    // While the slots close, the count is -1, and AudioIn_Init returns -1 for a negative count.
    m.refs = -1;
    for (int i = 0; i < kAudioInSlots; ++i) {
        InSlot& s = m.slots[std::size_t(i)];
        if (s.stream > 0) {
            // Forcing one user makes closeSlot tear the slot down however many opens share it.
            s.users = 1;
            closeSlot(s);
        }
    }
    m.slots.reset();
    if (m.sdlStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.sdlStarted = false;
    AudioNotices_Release();
    mct::MCT_Deinit();
    media::MP_Deinit();
    mct::MCT_ShutdownLibrary();
    m.refs = 0;
    return 0;
}

int32_t AudioIn_Open(uint16_t channels, uint32_t sampleRate, uint16_t bits)
{
    InModule& m = mod();
    std::lock_guard lock(m.mutex);
    if (m.refs <= 0)
        return -1;
    return open(m, channels, sampleRate, bits);
}

int32_t AudioIn_Close(int32_t streamId)
{
    InModule& m = mod();
    std::lock_guard lock(m.mutex);
    // Any Init still outstanding keeps refs above 0. Without one, or with a negative id, the call
    // fails.
    if (m.refs <= 0 || streamId < 0)
        return -1;
    InSlot* s = byStream(m, streamId);
    if (!s)
        return -1;
    closeSlot(*s);
    return 0;
}

uint16_t AudioIn_Users(int32_t streamId)
{
    InModule& m = mod();
    std::lock_guard lock(m.mutex);
    const InSlot* s = m.refs > 0 ? byStream(m, streamId) : nullptr;
    return s ? s->users : 0;
}

uint64_t AudioIn_BuffersPublished(int32_t streamId)
{
    InModule& m = mod();
    std::lock_guard lock(m.mutex);
    const InSlot* s = m.refs > 0 ? byStream(m, streamId) : nullptr;
    return s ? s->published.load() : 0;
}

} // namespace kernel::audio::io
