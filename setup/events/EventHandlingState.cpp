/*
 * Converts between the stored event-handling record and the page's form, and holds the rules for
 * OK and the Test buttons. FormFrom and StoreEventHandling copy the same fields by the same index
 * order in opposite directions, so a new field must be added to both. The check functions return a
 * refusal naming a text and the box to focus, or nothing.
 */
#include "setup/events/EventHandlingState.h"

#include "common/devicecmd/XmlReply.h"
#include "setup/grids/SmallChecks.h"

#include <algorithm>

namespace setup::events {

namespace db = Module_DB_Access;

EventHandlingForm FormFrom(const db::EventHandlingRecord& r)
{
    EventHandlingForm f;
    // triggerBy 0..3 and actions 0..4 here must match the indices StoreEventHandling writes back.
    f.triggerBy = { r.bSystemStartup, r.bConfigModify, r.bSoftTrigger, r.bNVRTrigger };
    f.actions = { r.bTriActMail, r.bTriActFTP, r.bTriActSound, r.bTriActHttpMsg, r.bAttachSnapshot };
    f.addresses = r.strMailAddress;
    f.uploadPath = r.strFTPUploadPath;
    f.content = r.strHttpMsgContent;
    f.contentMsg = r.strContentMsg;
    return f;
}

bool AddressListValid(const std::string& addresses)
{
    if (addresses.empty())
        return true;
    // Pieces are not trimmed: ", b@c.de" fails on its blank, a trailing "," on its empty piece.
    const auto pieces = Module_XML::SplitFields(addresses, ',');
    return std::ranges::all_of(pieces, [](const std::string& p) { return grids::CheckEmailAddress(p); });
}

std::optional<Refusal> CheckEventHandling(const EventHandlingForm& f)
{
    if (f.actions[0] && f.addresses.empty())
        return Refusal { 821, EventBox::Addresses };
    // A non-empty address list must be valid even when mail is not ticked.
    if (!AddressListValid(f.addresses))
        return Refusal { 821, EventBox::Addresses };
    if (f.actions[1] && f.uploadPath.empty())
        return Refusal { 822, EventBox::UploadPath };
    // Sound and the snapshot tick need no text.
    if (f.actions[3] && f.content.empty())
        return Refusal { 822, EventBox::Content };
    return std::nullopt;
}

void StoreEventHandling(const EventHandlingForm& f, db::EventHandlingRecord& r)
{
    r.bSystemStartup = f.triggerBy[0];
    r.bConfigModify = f.triggerBy[1];
    r.bSoftTrigger = f.triggerBy[2];
    r.bNVRTrigger = f.triggerBy[3];
    r.bTriActMail = f.actions[0];
    r.bTriActFTP = f.actions[1];
    r.bTriActSound = f.actions[2];
    r.bTriActHttpMsg = f.actions[3];
    r.bAttachSnapshot = f.actions[4];
    r.strMailAddress = f.addresses;
    r.strFTPUploadPath = f.uploadPath;
    r.strHttpMsgContent = f.content;
    r.strContentMsg = f.contentMsg;
    // Marks the record for the save routine.
    r.bChanged = true;
}

std::variant<Refusal, EventTest> CheckEventTest(int button, const EventHandlingForm& f)
{
    switch (button) {
    case 0:
        if (f.addresses.empty() || !AddressListValid(f.addresses))
            return Refusal { 821, EventBox::Addresses };
        return EventTest { 0, f.addresses, "Send Mail Test", 1 };
    case 1:
        if (f.uploadPath.empty())
            return Refusal { 822, EventBox::UploadPath };
        return EventTest { 1, f.uploadPath, "Send FTP Test", 2 };
    // Any button other than 0 and 1 is treated as the message test, whose title is empty.
    default:
        if (f.content.empty())
            return Refusal { 822, EventBox::Content };
        return EventTest { 2, f.content, "", 3 };
    }
}

bool CheckListenSetup(int kind, const std::array<db::ListenServerInfo, 3>& s)
{
    switch (kind) {
    case 1:
        // Only the first two entries count for mail; the third entry's mail server is not looked
        // at.
        return !s[0].sMailServer.empty() || !s[1].sMailServer.empty();
    case 2:
        return std::ranges::any_of(s, [](const db::ListenServerInfo& e) { return !e.sFTPserverIP.empty(); });
    case 3:
        return std::ranges::any_of(s, [](const db::ListenServerInfo& e) { return !e.sAlertIP.empty(); });
    default:
        return false;
    }
}

} // namespace setup::events
