#include "common/events/EventTypeTable.h"

namespace Module_Log {
namespace {

constexpr std::array<EventTypeCode, 16> kEventTypes = {
    1, // digital input opened
    2, // digital input closed
    3, // digital input changed state
    2001, // motion
    2002, // malicious attack (threat)
    2003, // object loss
    2004, // tripwire
    2005, // threat reset
    2006, // object loss reset
    4001, // manual recording
    2007, // object counting
    2008, // unattended object
    2009, // unattended object reset
    2011, // face counting
    4101, // manual event trigger
    3002, // custom event
};

// The program-wide list the start-up builds.
std::array<EventTypeCode, 16>& List()
{
    static std::array<EventTypeCode, 16> list {};
    return list;
}

} // namespace

const std::array<EventTypeCode, 16>& EventTypeList()
{
    return List();
}

void InitEventTypeTable()
{
    List() = kEventTypes;
}

std::vector<EventTypeCode> EventQueryTypeCodes()
{
    std::vector<EventTypeCode> codes;
    for (EventTypeCode c : EventTypeList())
        if (c != kManualEventTrigger)
            codes.push_back(c);
    return codes;
}

} // namespace Module_Log

namespace Module_PublicFunction {

std::string GetTriggerEventType(int32_t code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
        return "DI";
    case 2001:
        return "MD";
    case 2002:
        return "THREAT";
    case 2003:
        return "OBJECT_LOSS";
    case 2004:
        return "TRIPLE_WIRE";
    case 2005:
        return "THREAT_RESET";
    case 2006:
        return "OBJECT_LOSS_RESET";
    case 2007:
        return "OBJECT_COUNT";
    case 2008:
        return "UNATTENDED_OBJECT";
    case 2009:
        return "UNATTENDED_OBJECT_RESET";
    case 2011:
        return "FACE_COUNT";
    case 4001:
        return "MANUAL";
    default:
        return std::to_string(code);
    }
}

} // namespace Module_PublicFunction
