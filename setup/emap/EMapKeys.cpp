/*
 * Parses and builds the tree's node keys. KindOfKey first checks for the exact main key and then
 * reads only the first letter; KeyNumber and ChannelOfKey parse the numbers that follow. MapKey
 * and ChannelKey build the same forms back, so MapKey(2, 5) gives "S5" and KeyNumber("S5") gives
 * 5.
 */
#include "setup/emap/EMapKeys.h"

#include <charconv>

namespace setup::emap {
namespace {

std::optional<int> parseInt(std::string_view s)
{
    int v = 0;
    // An empty text is not a number.
    if (s.empty())
        return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be digits (a '-' is allowed): "12a" and out-of-range values give none.
    if (ec != std::errc {} || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

} // namespace

NodeKind KindOfKey(std::string_view key)
{
    // The main key is checked first because its first letter is not one of the kinds below.
    if (key == kMainKey)
        return NodeKind::Main;
    if (key.empty())
        return NodeKind::Other;
    // Only the first letter counts: "Gx" is a group even though KeyNumber gives none for it.
    switch (key.front()) {
    case 'G':
        return NodeKind::Group;
    case 'S':
        return NodeKind::Recorder;
    case 'T':
        return NodeKind::CameraGroup;
    case 'C':
        return NodeKind::Channel;
    default:
        return NodeKind::Other;
    }
}

std::optional<int16_t> MapTypeOfKind(NodeKind kind)
{
    switch (kind) {
    case NodeKind::Main:
        return 0;
    case NodeKind::Group:
        return 1;
    case NodeKind::Recorder:
        return 2;
    case NodeKind::CameraGroup:
        return 3;
    default:
        return std::nullopt;
    }
}

std::optional<int> KeyNumber(std::string_view key)
{
    // A bare letter has no number.
    if (key.size() < 2)
        return std::nullopt;
    return parseInt(key.substr(1));
}

std::optional<ChannelRef> ChannelOfKey(std::string_view key)
{
    // "C_3_12" gives recorder 3, channel 12; "C_3" and "C_3_12_1" give none.
    if (!key.starts_with("C_"))
        return std::nullopt;
    const auto rest = key.substr(2);
    const auto sep = rest.find('_');
    if (sep == std::string_view::npos)
        return std::nullopt;
    const auto r = parseInt(rest.substr(0, sep));
    const auto c = parseInt(rest.substr(sep + 1));
    if (!r || !c)
        return std::nullopt;
    return ChannelRef { *r, *c };
}

std::string MapKey(int16_t type, int16_t id)
{
    // Types other than 0-3 give an empty key.
    switch (type) {
    case 0:
        return std::string(kMainKey);
    case 1:
        return "G" + std::to_string(id);
    case 2:
        return "S" + std::to_string(id);
    case 3:
        return "T" + std::to_string(id);
    default:
        return {};
    }
}

std::string ChannelKey(int16_t recorder, int16_t channel)
{
    return "C_" + std::to_string(recorder) + "_" + std::to_string(channel);
}

} // namespace setup::emap
