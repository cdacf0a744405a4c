#pragma once
// The link machine's timing as pure functions of millisecond time stamps, so that every
// schedule can be checked without waiting. A zero stamp counts as long ago.
#include <algorithm>
#include <cstdint>

namespace kernel::rctl {

inline constexpr int64_t kWaitLongMs = 20000; // an answer that never comes
inline constexpr int64_t kWaitShortMs = 625; // the same while a rebuild is asked for
inline constexpr int64_t kReselectMs = 300; // multi-stream re-selection settle time
inline constexpr int64_t kSifTimeoutMs = 20000; // single I-frame request without progress
inline constexpr uint16_t kMaxBackoffStep = 6;

// Reconnect back-off after `errCnt` failures: 1024 ms doubling up to 65536 ms.
constexpr int64_t rctl_BackoffMs(uint16_t errCnt)
{
    return int64_t(1) << (std::min<uint16_t>(errCnt, kMaxBackoffStep) + 10);
}

// How long a waiting state waits for its answer.
constexpr int64_t rctl_WaitMs(bool restart)
{
    return restart ? kWaitShortMs : kWaitLongMs;
}

constexpr int64_t rctl_Elapsed(int64_t start, int64_t now)
{
    return start == 0 ? INT64_MAX : now - start;
}

constexpr bool rctl_TimedOut(int64_t start, int64_t now, int64_t limitMs)
{
    return rctl_Elapsed(start, now) >= limitMs;
}

// Whether a disconnected link that asks to be rebuilt may connect now.
constexpr bool rctl_ReconnectDue(int64_t start, int64_t now, uint16_t errCnt)
{
    return rctl_TimedOut(start, now, rctl_BackoffMs(errCnt));
}

// Whether a link that a recorder refused may ask again (0: nothing refused).
constexpr bool rctl_RetryDue(int64_t retryAt, int64_t now)
{
    return retryAt == 0 || now >= retryAt;
}

} // namespace kernel::rctl
