#pragma once
// The event types the viewer asks recorders of the XML families about, and the keyword of
// an event type code in the viewer's event texts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_Log {

using EventTypeCode = int16_t;

// The manual event trigger: listed, but never asked for in an event query.
inline constexpr EventTypeCode kManualEventTrigger = 4101;

// The 16 codes in their fixed order (not sorted). Empty (all 0) until InitEventTypeTable.
const std::array<EventTypeCode, 16>& EventTypeList();

// (Re)creates EventTypeList; the viewer's start-up calls it once.
void InitEventTypeTable();

// The codes an event query carries, in list order: every entry of EventTypeList but 4101.
std::vector<EventTypeCode> EventQueryTypeCodes();

} // namespace Module_Log

namespace Module_PublicFunction {

// "DI" for 1-3, the keyword of a known code, else the code in decimal ("3002", "-5").
std::string GetTriggerEventType(int32_t code);

} // namespace Module_PublicFunction
