#include "kernel/audio/io/AudioThreadSupport.h"

#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MpStream.h"

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace kernel::audio::io {

namespace {

struct NoticeRoute {
    std::mutex mutex;
    int users = 0;
};

NoticeRoute& route()
{
    static NoticeRoute r;
    return r;
}

} // namespace

void AudioNotices_Acquire()
{
    NoticeRoute& r = route();
    std::lock_guard lock(r.mutex);
    if (r.users++ > 0)
        return;
    media::MP_SetNotifySink([](uint16_t moduleId, uint16_t code, uint32_t userValue) -> int32_t {
        // Source and destination are the receiving module itself, as for every stream notice.
        return mct::MCT_SendMessage(moduleId, code, 0, moduleId, 0, 0, &userValue, sizeof userValue) == 0
            ? 0
            : -1;
    });
}

void AudioNotices_Release()
{
    NoticeRoute& r = route();
    std::lock_guard lock(r.mutex);
    if (r.users == 0 || --r.users > 0)
        return;
    media::MP_SetNotifySink({});
}

void AudioSendQuit(uint16_t moduleId, int retryMs)
{
    // A refused quit (full queue) is retried; an unknown module cannot take it at all.
    for (int tries = 0; tries < 1000; ++tries) {
        if (mct::MCT_SendMessage(moduleId, mct::MCT_QUIT, 0, moduleId, 0, 0, nullptr, 0) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
    }
}

void AudioDrainSignals(kernel::base::Semaphore& sem)
{
    while (sem.tryWait()) { }
}

bool AudioTakeMessage(uint16_t moduleId, uint16_t& code, uint16_t& firstWord, bool& hasWord)
{
    std::array<uint8_t, kAudioMessageBuffer> buffer {};
    uint16_t length = kAudioMessageBuffer;
    code = mct::MCT_PeekMessage(moduleId, nullptr, buffer.data(), &length);
    if (code == 0)
        return false;
    if (length > kAudioMessageBuffer) {
        // Too long for the buffer: it was not taken. Take it without its payload so it
        // cannot block the queue.
        mct::MCT_PeekMessage(moduleId, nullptr, nullptr, nullptr);
        hasWord = false;
        return true;
    }
    hasWord = length >= 2;
    firstWord = 0;
    if (hasWord)
        std::memcpy(&firstWord, buffer.data(), 2);
    return true;
}

} // namespace kernel::audio::io
