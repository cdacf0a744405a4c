#pragma once
// Event types as the e-map window shows them, from the three event sources.
#include <cstdint>
#include <optional>
#include <string_view>

namespace viewer::emap {

inline constexpr int32_t kUnknownEventType = 9999;

// An analytics mode of the kernel (and the event link's motion and custom codes).
int32_t TranslateIntelligentType(int32_t mode);
// Event-link and notify types: the digital-input codes 0-3 pass, any other is 9999.
int32_t PlainEventType(int32_t code);
// The picture key of a type; empty for 0 (no picture).
std::string_view EventIconKey(int32_t type);

// The channel code of a recorder slot (0-15) and a channel counted from 1; none when the
// channel lies outside 1-64, which would name another recorder's channel.
std::optional<int16_t> LinkChannelCode(int slot, int channel);
// The same with the channel counted from 0, as the notify parser gives it.
std::optional<int16_t> NotifyChannelCode(int server, int channel);

} // namespace viewer::emap
