/*
 * Installs a sink with MP_SetNotifySink on construction and removes it on destruction, recording
 * each notice as module, code and user value. The mutex guards both the list and the refuse flag.
 * Tests drain the list with take or clear, or look for a code and user value with has, which
 * leaves the list as it is. refuse(true) makes the sink answer -1 and keep nothing.
 */
#pragma once
// Collects the notifications the media pools send, in place of the message framework.
#include "kernel/media/MpStream.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace kernel::media::test {

struct Notice {
    uint16_t moduleId;
    uint16_t code;
    uint32_t userValue;
    // The defaulted comparison lets tests compare whole notices.
    bool operator==(const Notice&) const = default;
};

class NoticeLog {
public:
    NoticeLog()
    {
        // The lambda captures this; the destructor clears the sink so no call reaches a destroyed
        // log.
        MP_SetNotifySink([this](uint16_t module, uint16_t code, uint32_t user) {
            std::lock_guard lock(mutex_);
            if (refuse_)
                return -1;
            notices_.push_back({ module, code, user });
            return 0;
        });
    }
    ~NoticeLog() { MP_SetNotifySink({}); }
    void refuse(bool on)
    {
        std::lock_guard lock(mutex_);
        refuse_ = on;
    }
    std::vector<Notice> take()
    {
        std::lock_guard lock(mutex_);
        // Swaps in an empty list and returns the old one, so each notice is taken only once.
        return std::exchange(notices_, {});
    }
    bool has(uint16_t code, uint32_t user)
    {
        std::lock_guard lock(mutex_);
        return std::any_of(notices_.begin(), notices_.end(),
            [&](const Notice& n) { return n.code == code && n.userValue == user; });
    }
    void clear() { take(); }

private:
    std::mutex mutex_;
    std::vector<Notice> notices_;
    bool refuse_ = false;
};

} // namespace kernel::media::test
