#pragma once
// Table EventHandling: which happenings notify and what a notification does; one row,
// loaded at start-up into EventHandlingInfo.
#include <string>

namespace Module_DB_Access {

struct EventHandlingRecord {
    bool bSystemStartup = false;
    bool bConfigModify = false;
    bool bSoftTrigger = false;
    bool bNVRTrigger = false;
    bool bTriActMail = false;
    bool bTriActFTP = false;
    bool bTriActSound = false;
    bool bTriActHttpMsg = false;
    std::string strMailAddress;
    std::string strFTPUploadPath;
    std::string strHttpMsgContent;
    std::string strContentMsg;
    bool bAttachSnapshot = false;
    bool bChanged = false; // not stored: the set-up page's mark of applied changes
    bool operator==(const EventHandlingRecord&) const = default;
};

EventHandlingRecord& EventHandlingInfo();

// Loads the first row (all off and empty for an empty table) and clears bChanged; a table
// that does not open leaves the record as it was.
void GetEventHandling();

} // namespace Module_DB_Access
