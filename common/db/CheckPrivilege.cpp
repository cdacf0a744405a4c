/*
 * Answers whether a user group has a right on one channel of a recorder slot, using GroupList.
 * Live_all grants everything. Otherwise the slot's CHPrivilege text is read: a leading all-flag of
 * 1 grants everything, else the channel's value is tested against the bit for the right. Any part
 * that cannot be read is taken as no right.
 */
#include "common/db/CheckPrivilege.h"

#include "common/db/Globals.h"
#include "common/db/internal/TextSplit.h"
#include "platform/db/Value.h"

namespace Module_PublicFunction {
namespace {

// A text read as a number the lenient way: anything unreadable is 0.
int64_t numberOr0(const std::string& text)
{
    // Text that Value cannot convert throws, and is read here as 0.
    try {
        return platform::db::Value(text).toInt64();
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

bool PrivilegeAllFlag(std::string_view text)
{
    // The flag is the text before the first colon, or the whole text if there is no colon. So
    // "1:..." and "1" are true, and "x:..." is false.
    return numberOr0(std::string(text.substr(0, text.find(':')))) == 1;
}

int16_t PrivilegeValue(std::string_view text, int channel)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || channel < 0)
        return 0;
    // The channel values lie between the first colon and the next one (or the end). For example,
    // "0:15,8,0" with channel 1 gives "8", which grants live only.
    const auto end = text.find(':', colon + 1);
    const auto values = Module_DB_Access::detail::split(
        text.substr(colon + 1, end == std::string_view::npos ? std::string_view::npos : end - colon - 1),
        ',');
    if (static_cast<size_t>(channel) >= values.size())
        return 0;
    const int64_t v = numberOr0(values[channel]);
    // A value outside the int16 range gives 0 instead of wrapping around.
    return (v < -32768 || v > 32767) ? int16_t { 0 } : static_cast<int16_t>(v);
}

bool CheckPrivilege(int16_t group, int16_t recorder, int16_t channel, int16_t right)
{
    using namespace Module_DB_Access;
    if (group < 0 || group >= kGroupCount)
        return false;
    const GroupInfo& g = GroupList()[group];
    if (g.Live_all == 1)
        return true;
    // Any recorder slot outside the array, or a slot with an empty text, has no rights. The
    // channel is not bounded here: a channel beyond the listed values gets 0.
    if (recorder < 0 || recorder >= kMaxKDT || g.CHPrivilege[recorder].empty())
        return false;
    const std::string& text = g.CHPrivilege[recorder];
    if (PrivilegeAllFlag(text))
        return true;
    const int16_t v = PrivilegeValue(text, channel);
    switch (right) {
    case RightLive:
        return (v & 8) != 0;
    case RightPTZ:
        return (v & 4) != 0;
    case RightPlayback:
        return (v & 2) != 0;
    case RightAudio:
        return (v & 1) != 0;
    default:
        return false;
    }
}

} // namespace Module_PublicFunction
