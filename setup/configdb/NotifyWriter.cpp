/*
 * Copies the loaded notification-server and event-handling records into their tables, each writer
 * running as one InOneTransaction unit. The server table is kept row by row through aID. The
 * event-handling table is emptied and refilled with a single record. Both tables end up holding
 * what the loaded records hold.
 */
#include "setup/configdb/NotifyWriter.h"

#include "common/db/Globals.h"
#include "common/eventdb/EventHandling.h"
#include "setup/configdb/WriteTransaction.h"

namespace Module_DB_Access {

bool SaveMyListenServer()
{
    return InOneTransaction("Module_DB_Access - SaveMyListenServer", [](const platform::db::Connection& db) {
        for (int id = 1; id <= kListenServerCount; ++id) {
            // aID runs from 1 to kListenServerCount while the list index starts at 0, so id 1
            // writes ListenServerList()[0]. The id is bound twice in the insert below because the
            // statement names it twice.
            const auto& s = ListenServerList()[static_cast<size_t>(id - 1)];
            // An old database may lack a row: it is made, so the entry is not lost.
            db.execute("INSERT INTO ListenServer (aID) SELECT ? WHERE NOT EXISTS "
                       "(SELECT 1 FROM ListenServer WHERE aID = ?)",
                { id, id });
            // The update runs whether or not the row was just made, so a fresh row is filled from
            // the list the same way as an old one.
            db.execute(
                "UPDATE ListenServer SET sMailFrom = ?, sMailServer = ?, lMailPort = ?, sMailUser = ?, "
                "sMailPassword = ?, sMailName = ?, sMailReceipt = ?, sFTPserverIP = ?, iFTPPort = ?, "
                "sFTPUser = ?, sFTPPassword = ?, sFTPPath = ?, sAlertIP = ?, iAlertPort = ?, sAlertUser = ?, "
                "sAlertPassword = ?, sAlertText = ?, sWaringName = ?, sWarningPath = ? WHERE aID = ?",
                { s.sMailFrom, s.sMailServer, s.lMailPort, s.sMailUser, s.sMailPassword, s.sMailName,
                    s.sMailReceipt, s.sFTPserverIP, s.iFTPPort, s.sFTPUser, s.sFTPPassword, s.sFTPPath,
                    s.sAlertIP, s.iAlertPort, s.sAlertUser, s.sAlertPassword, s.sAlertText, s.sWaringName,
                    s.sWarningPath, id });
        }
    });
}

bool SaveEventHandling()
{
    return InOneTransaction("Module_DB_Access - SaveEventHandling", [](const platform::db::Connection& db) {
        const auto& e = EventHandlingInfo();
        // Deleting first leaves exactly one row after the insert, however many rows the table held
        // before.
        db.execute("DELETE FROM EventHandling");
        // Markers such as bChanged have no column, so only the settings reach the table.
        db.execute(
            "INSERT INTO EventHandling (bSystemStartup, bConfigModify, bSoftTrigger, bNVRTrigger, "
            "bTriActMail, "
            "bTriActFTP, bTriActSound, bTriActHttpMsg, strMailAddress, strFTPUploadPath, strHttpMsgContent, "
            "strContentMsg, bAttachSnapshot) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
            { e.bSystemStartup, e.bConfigModify, e.bSoftTrigger, e.bNVRTrigger, e.bTriActMail, e.bTriActFTP,
                e.bTriActSound, e.bTriActHttpMsg, e.strMailAddress, e.strFTPUploadPath, e.strHttpMsgContent,
                e.strContentMsg, e.bAttachSnapshot });
    });
}

} // namespace Module_DB_Access
