#pragma once
// The e-map tree's node keys: "MainMap", "G"/"S"/"T" followed by a map number, and
// "C_<recorder>_<channel>". The first letter decides the kind everywhere on the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup::emap {

inline constexpr std::string_view kMainKey = "MainMap";

enum class NodeKind : uint8_t { Main, Group, Recorder, CameraGroup, Channel, Other };

NodeKind KindOfKey(std::string_view key);
// The map type of a map node (0-3); none for channels and unknown keys.
std::optional<int16_t> MapTypeOfKind(NodeKind kind);
// The number after the first letter of a map key; none when it is not a number.
std::optional<int> KeyNumber(std::string_view key);

struct ChannelRef {
    int recorder = 0; // 1-16 when valid
    int channel = 0; // iSub_Channel
    bool operator==(const ChannelRef&) const = default;
};
std::optional<ChannelRef> ChannelOfKey(std::string_view key);

// "G4", "S2", "T7" by map type (1, 2, 3); "MainMap" for type 0.
std::string MapKey(int16_t type, int16_t id);
std::string ChannelKey(int16_t recorder, int16_t channel);

} // namespace setup::emap
