#pragma once
// The decisions of event intake, free of any window: what an analytics mode or a recorder's
// event code means, and a recorder's notify text read into its four values.
#include <cstdint>
#include <optional>
#include <string_view>

namespace viewer::events {

inline constexpr int kChannelsPerServer = 64;
inline constexpr int kServerSlots = 16;

// The type word, analytics code and event-action text of an analytics mode (1-6); any other
// mode gives empty texts and code 0.
struct AnalyticsModeInfo {
    std::string_view word;
    int32_t code = 0;
    std::string_view description;
};
AnalyticsModeInfo AnalyticsMode(int32_t mode);

// Where a recorder event came from: its event-notify link or a protocol-control session.
enum class RecorderSource { EventLink, Notify };

// The type word of a recorder's event code ("DI", "MD", "CUSTOM"), empty for other codes.
std::string_view RecorderEventWord(int32_t code, RecorderSource source);
// The event-action text of a recorder event's word; empty for words that run no action.
std::string_view RecorderEventDescription(std::string_view word);

// Only THREAT and OBJECT_LOSS wait for the operator's reset.
bool WaitsForReset(std::string_view word);
// The analytics type IM_ResetAlarm takes for a waiting alarm's word: 4, 8, else 0.
int32_t ResetAlarmType(std::string_view word);

// The first Event element of a recorder's notify text, its attributes read by name.
struct NotifyEvent {
    int32_t channel = 0; // counted from 1
    int32_t time = 0;
    int32_t type = 0;
    int32_t index = 0;
};
// Empty when the text is no XML document, holds no Event, or its CH is missing or outside
// 1-64. Missing Time, Type or Index read as 0.
std::optional<NotifyEvent> ParseNotifyEvent(std::string_view text);

// A channel code is server * 64 + channel; both must lie in range.
inline bool ValidChannelCode(int32_t code)
{
    return code >= 0 && code < kServerSlots * kChannelsPerServer;
}

} // namespace viewer::events
