/*
 * Converts the codes of each event source into the e-map's event types and picture keys. It also
 * converts a recorder slot and channel into a channel code through ChannelCode, returning none for
 * any value out of range.
 */
#include "viewer/emap/EMapEventTypes.h"

#include "viewer/emap/EMapNodes.h"

namespace viewer::emap {

int32_t TranslateIntelligentType(int32_t mode)
{
    switch (mode) {
    // Modes 1 and 8193 share type 2001. Mode 12290 gives 3002, which EventIconKey has no case for,
    // so it shows as Event_Unknown.
    case 1:
    case 8193:
        return 2001;
    case 2:
        return 2002;
    case 3:
        return 2003;
    case 4:
        return 2004;
    case 5:
        return 2005;
    case 6:
        return 2006;
    case 12290:
        return 3002;
    default:
        return kUnknownEventType;
    }
}

int32_t PlainEventType(int32_t code)
{
    return code >= 0 && code <= 3 ? code : kUnknownEventType;
}

std::string_view EventIconKey(int32_t type)
{
    switch (type) {
    case 0:
        return {};
    case 1:
    case 2:
    case 3:
        return "Event_DI";
    case 2001:
        return "Event_MD";
    case 2002:
        return "Event_Attack";
    case 2003:
        return "Event_OBLoss";
    case 2004:
        return "Event_OverLine";
    case 2005:
        return "Event_ThreatReset";
    case 2006:
        return "Event_ObjectLossReset";
    case 2011:
        return "Event_Face";
    default:
        return "Event_Unknown";
    }
}

std::optional<int16_t> LinkChannelCode(int slot, int channel)
{
    if (slot < 0 || slot >= kMaxRecorders || channel < 1 || channel > kChannelsPerRecorder)
        return std::nullopt;
    // Slots count from 0 but ChannelCode takes the recorder counted from 1.
    return ChannelCode(slot + 1, channel);
}

std::optional<int16_t> NotifyChannelCode(int server, int channel)
{
    // The notify channel counts from 0, so 1 is added; the server number is used directly as the
    // slot.
    return LinkChannelCode(server, channel + 1);
}

} // namespace viewer::emap
