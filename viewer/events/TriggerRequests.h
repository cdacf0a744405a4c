#pragma once
// The requests event reception sends to recorders: client motion triggers (a CGI path, or the
// custom-event command of the XML families) and the manual-recording keep-alive, with the
// tags their replies come back under.
#include <cstdint>
#include <string>
#include <string_view>

namespace viewer::events {

// One client motion trigger waiting to be sent back to its recorder.
struct MDTriggerItem {
    int32_t channelCode = 0;
    int32_t typeCode = 0; // 2001-2006, 0 for an unknown mode
    int32_t triggerId = 0;
    int32_t time = 0; // seconds since 1970 UTC
    bool operator==(const MDTriggerItem&) const = default;
};

// "/event/cmstrigger.cgi?action=custom..." with custom support, else the motion form.
std::string CmsTriggerPath(const MDTriggerItem& item, int32_t cameraId, bool customSupport);
// "cmstrigger,<server>-<channel>".
std::string CmsTriggerTag(const MDTriggerItem& item);
// The custom-event command (16395) posted to the XML families, with its body prefix.
std::string CustomEventBody(const MDTriggerItem& item, int32_t cameraId);

// "/system/manualrecord.cgi?uid=<uid>&camera=<list>&action=1".
std::string ManualRecordPath(int32_t uid, std::string_view channelList);
// "manualrecord,<server>-<list>".
std::string ManualRecordTag(int server, std::string_view channelList);

// The account id in a command-11 answer; 0 when it holds no number.
int32_t ParseAccountId(std::string_view result);

} // namespace viewer::events
