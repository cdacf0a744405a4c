/*
 * Loads the single settings row of EventHandling into a shared static record. Once the table
 * opens, an empty result resets every field except bChanged, and a found row overwrites the fields
 * column by column. bChanged is cleared at the end in every case after the table opens.
 */
#include "common/eventdb/EventHandling.h"

#include "common/views/ViewDb.h"

namespace Module_DB_Access {

EventHandlingRecord& EventHandlingInfo()
{
    static EventHandlingRecord r;
    return r;
}

void GetEventHandling()
{
    const auto label = detail::Label("GetEventHandling");
    if (!detail::TableOpens("EventHandling"))
        return;
    auto& r = EventHandlingInfo();
    platform::db::Recordset rs;
    const bool queried = detail::step(label,
        [&] { rs.openQuery(detail::Database(), "SELECT * FROM EventHandling ORDER BY rowid LIMIT 1"); });
    // On an empty table the record is reset but bChanged is kept; the last line then clears it
    // anyway.
    if (queried && rs.eof()) {
        const bool changed = r.bChanged;
        r = EventHandlingRecord {};
        r.bChanged = changed;
    } else if (queried) {
        // Fields are read over the existing record without a reset, so a Null flag column leaves
        // its field as it was.
        detail::read(label, rs, "bSystemStartup", r.bSystemStartup);
        detail::read(label, rs, "bConfigModify", r.bConfigModify);
        detail::read(label, rs, "bSoftTrigger", r.bSoftTrigger);
        detail::read(label, rs, "bNVRTrigger", r.bNVRTrigger);
        detail::read(label, rs, "bTriActMail", r.bTriActMail);
        detail::read(label, rs, "bTriActFTP", r.bTriActFTP);
        detail::read(label, rs, "bTriActSound", r.bTriActSound);
        detail::read(label, rs, "bTriActHttpMsg", r.bTriActHttpMsg);
        detail::read(label, rs, "strMailAddress", r.strMailAddress);
        detail::read(label, rs, "strFTPUploadPath", r.strFTPUploadPath);
        detail::read(label, rs, "strHttpMsgContent", r.strHttpMsgContent);
        detail::read(label, rs, "strContentMsg", r.strContentMsg);
        detail::read(label, rs, "bAttachSnapshot", r.bAttachSnapshot);
    }
    // This line also runs when the query step failed, so bChanged is cleared while all other
    // fields stay unchanged.
    r.bChanged = false;
}

} // namespace Module_DB_Access
