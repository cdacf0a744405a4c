#pragma once
// What the three audio modules (playback, capture, post) share: the media-pool notices
// routed to their message queues, the quit handshake and the message drain of one pass.
#include "kernel/base/Semaphore.h"

#include <cstdint>

namespace kernel::audio::io {

inline constexpr uint16_t kAudioMessageBuffer = 1024;

// The media pools and streams deliver their data-available notices to the audio
// threads' MCT modules (payload: the session's 4-byte user value). The first acquire
// installs that route, the last release removes it.
void AudioNotices_Acquire();
void AudioNotices_Release();

// Sends MCT_QUIT to the module itself, retrying every retryMs while its queue refuses it.
void AudioSendQuit(uint16_t moduleId, int retryMs);

// Takes every pending signal off the semaphore without waiting.
void AudioDrainSignals(kernel::base::Semaphore& sem);

// Result of reading a module's queue until it is empty.
struct AudioMessages {
    bool any = false; // a notice or quit arrived
    bool quit = false;
};
// `onNotice` gets the code and the payload's first 16-bit word for every other message.
template <typename OnNotice> AudioMessages AudioReadMessages(uint16_t moduleId, OnNotice&& onNotice);

// Internal: one message; false when the queue is empty.
bool AudioTakeMessage(uint16_t moduleId, uint16_t& code, uint16_t& firstWord, bool& hasWord);

template <typename OnNotice> AudioMessages AudioReadMessages(uint16_t moduleId, OnNotice&& onNotice)
{
    AudioMessages m;
    uint16_t code = 0;
    uint16_t word = 0;
    bool hasWord = false;
    while (AudioTakeMessage(moduleId, code, word, hasWord)) {
        m.any = true;
        if (code == 0x9999)
            m.quit = true;
        else
            onNotice(code, word, hasWord);
    }
    return m;
}

} // namespace kernel::audio::io
