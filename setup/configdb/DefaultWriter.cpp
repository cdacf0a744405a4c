/*
 * Writes the loaded BasicDefaultInfo() and ScreenLayoutInfo() back into one existing row of their
 * tables, each in one transaction. A missing row is raised as a DbError inside the transaction, so
 * the call fails without inserting anything.
 */
#include "setup/configdb/DefaultWriter.h"

#include "common/db/Globals.h"
#include "common/db/internal/FieldIO.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/DbError.h"
#include "setup/configdb/WriteTransaction.h"

namespace Module_DB_Access {

bool SaveMyDefault()
{
    constexpr const char* label = "Module_DB_Access - SaveMyDefault";
    const auto& d = BasicDefaultInfo();
    return InOneTransaction(label, [&](const platform::db::Connection& db) {
        // COALESCE lets an empty loaded sBrand match a row whose sBrand is NULL; the lowest rowid
        // wins when several rows share the brand.
        const auto row = db.scalar(
            "SELECT rowid FROM BasicDefault WHERE COALESCE(sBrand, '') = ? ORDER BY rowid LIMIT 1",
            { d.sBrand });
        if (row.isNull())
            throw platform::db::DbError("no BasicDefault row of brand '" + d.sBrand + "': nothing stored");
        using detail::toValue;
        // The placeholders and the value list run in the same order, 20 settings then the rowid,
        // so a column added to one must go into the other at the same place.
        db.execute("UPDATE BasicDefault SET iLangCount = ?, iLanguage = ?, sDBVer = ?, iDBCount = ?, "
                   "sSystemIP = ?, sSystemName = ?, iHttpPort = ?, iRTSPPort = ?, iAlertPort = ?, "
                   "iPollingTime = ?, bRecycle = ?, lReserveSpace = ?, bStartup = ?, bStartupToHide = ?, "
                   "iPreAlarmTime = ?, iPostAlarmTime = ?, sCpu = ?, iSyncTime = ?, iSnapCount = ?, "
                   "iVideoWallStyle = ? WHERE rowid = ?",
            { toValue(d.iLangCount), toValue(d.iLanguage), d.sDBVer, toValue(d.iDBCount), d.sSystemIP,
                d.sSystemName, toValue(d.iHttpPort), toValue(d.iRTSPPort), toValue(d.iAlertPort),
                toValue(d.iPollingTime), toValue(d.bRecycle), toValue(d.lReserveSpace), toValue(d.bStartup),
                toValue(d.bStartupToHide), toValue(d.iPreAlarmTime), toValue(d.iPostAlarmTime), d.sCpu,
                toValue(d.iSyncTime), toValue(d.iSnapCount), toValue(d.iVideoWallStyle), row });
    });
}

std::string JoinMonitorList(const std::vector<int16_t>& monitors)
{
    std::string out;
    // {1,2} gives "1,2" and an empty list gives an empty text.
    for (size_t i = 0; i < monitors.size(); ++i)
        out += (i ? "," : "") + std::to_string(monitors[i]);
    return out;
}

bool SaveScreenLayout()
{
    constexpr const char* label = "Module_DB_Access - SaveScreenLayout";
    const auto& s = ScreenLayoutInfo();
    return InOneTransaction(label, [&](const platform::db::Connection& db) {
        // Updating by rowid changes only the first row, even if the table holds several.
        const auto row = db.scalar("SELECT rowid FROM ScreenLayout ORDER BY rowid LIMIT 1");
        if (row.isNull())
            throw platform::db::DbError("table ScreenLayout has no row: nothing stored");
        using detail::toValue;
        db.execute("UPDATE ScreenLayout SET Form_MainViewer = ?, Form_EventMonitor = ?, Form_EMapView = ?, "
                   "Form_PlayBack = ?, Form_Console = ?, Form_KDVConsole = ?, Form_FullScreen = ?, "
                   "Form_VideoWall = ? WHERE rowid = ?",
            { toValue(s.Form_MainViewer), toValue(s.Form_EventMonitor), toValue(s.Form_EMapView),
                toValue(s.Form_PlayBack), toValue(s.Form_Console), toValue(s.Form_KDVConsole),
                JoinMonitorList(s.Form_FullScreen), JoinMonitorList(s.Form_VideoWall), row });
    });
}

} // namespace Module_DB_Access
