/*
 * Loads, repairs and stores the login user's start-up settings in the shared DefaultStartInfo
 * record, backed by the first DefaultStart row whose sOwner is that user. GetDefaultStart reads
 * that row column by column and parses the full-screen column into two per-monitor lists. It then
 * runs CheckDefaultStartValue, and when bScreenLayoutFixed is set it falls back to the main viewer
 * alone. With no row it installs newUserValues and inserts them. columnValues is the single list
 * of column names and values that both insertRow and SaveDefaultStart's update walk, so each
 * statement and its bound values stay in step. GetScreenLayout sets bScreenLayoutFixed, so it has
 * to run before GetDefaultStart for that check to reflect this start's monitors.
 */
#include "common/views/DefaultStart.h"

#include "common/app/AppGlobals.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/viewformats/ChannelCodeList.h"
#include "common/viewformats/FullScreenStart.h"
#include "common/views/ViewDb.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace Module_DB_Access {
namespace {

using common::viewformats::EmptyPaneList;
using platform::db::Value;

// Builds the row a user without settings gets: a fixed start, notifications on, split 16 now and
// last, the empty pane list, a 5 s sequence time and only the main viewer. A negative monitor
// count is clamped to 0, so both full-screen lists get max(monitors, 0) zero entries; 3 monitors
// give {0,0,0} twice. Fields not set here keep their default-constructed values.
DefaultStartRecord newUserValues(int16_t monitors)
{
    DefaultStartRecord d;
    d.bFixStart = true;
    d.bSEQStart = false;
    d.bEventNotify = true;
    d.bSearchNotify = true;
    d.iStartSplit = kDefaultSplit;
    d.iLastSplit = kDefaultSplit;
    d.MVChannel = EmptyPaneList();
    d.sStartPatternName.clear();
    d.iSEQMode = 0;
    d.iSEQTime = kDefaultSEQTime_s;
    d.iForm_MainViewer = 1;
    d.iFixDisplayMode = 0;
    d.iFullScreenStart.assign(static_cast<size_t>(std::max<int16_t>(monitors, 0)), 0);
    d.iFullScreenStartSEQ = d.iFullScreenStart;
    return d;
}

// The columns in table order, with the record's values; sForm_FullScreen last.
std::vector<std::pair<const char*, Value>> columnValues(const DefaultStartRecord& d)
{
    using detail::toValue;
    // insertRow and SaveDefaultStart both bind values in this order, so a column added here
    // reaches both statements; the two full-screen lists are stored together as the single
    // sForm_FullScreen text.
    return {
        { "bFixStart", toValue(d.bFixStart) },
        { "bSEQStart", toValue(d.bSEQStart) },
        { "bEventNotify", toValue(d.bEventNotify) },
        { "bSearchNotify", toValue(d.bSearchNotify) },
        { "iStartSplit", toValue(d.iStartSplit) },
        { "iLastSplit", toValue(d.iLastSplit) },
        { "MVChannel", d.MVChannel },
        { "sStartPatternName", d.sStartPatternName },
        { "iSEQMode", toValue(d.iSEQMode) },
        { "iSEQTime", toValue(d.iSEQTime) },
        { "sSEQKDTList", d.sSEQKDTList },
        { "sSEQPatternList", d.sSEQPatternList },
        { "iForm_MainViewer", toValue(d.iForm_MainViewer) },
        { "iForm_EventMonitor", toValue(d.iForm_EventMonitor) },
        { "iForm_EMapView", toValue(d.iForm_EMapView) },
        { "iForm_PlayBack", toValue(d.iForm_PlayBack) },
        { "iForm_Console", toValue(d.iForm_Console) },
        { "iForm_KDVConsole", toValue(d.iForm_KDVConsole) },
        { "iFixDisplayMode", toValue(d.iFixDisplayMode) },
        { "sForm_FullScreen",
            common::viewformats::WriteFullScreenStart(d.iFullScreenStart, d.iFullScreenStartSEQ) },
    };
}

// Builds the INSERT from columnValues: sOwner first, then the 20 columns, with one ? per value (21
// in all), so names and placeholders always match the values vector. Column names come only from
// the fixed list; every record value is bound, never spliced into the SQL.
void insertRow(const platform::db::Connection& db, const std::string& owner, const DefaultStartRecord& d)
{
    const auto cols = columnValues(d);
    std::string sql = "INSERT INTO DefaultStart (sOwner";
    std::vector<Value> values { owner };
    for (const auto& [name, v] : cols) {
        sql += std::string(", ") + name;
        values.push_back(v);
    }
    sql += ") VALUES (?";
    for (size_t i = 0; i < cols.size(); ++i)
        sql += ", ?";
    sql += ")";
    db.execute(sql, values);
}

} // namespace

void AddNewUserDefaultStart(const platform::db::Connection& db, const std::string& owner, int16_t monitors)
{
    insertRow(db, owner, newUserValues(monitors));
}

void GetDefaultStart()
{
    GetDefaultStart(Module_GetMonitorInfo::MonitorCount());
}

// Monitors are clamped to m ≥ 0 for parsing. The query takes only the first row by rowid, so extra
// rows for one owner are ignored on read.
void GetDefaultStart(int16_t monitors)
{
    const auto label = detail::Label("GetDefaultStart");
    const auto& owner = common::app::LoginUserName();
    const size_t m = static_cast<size_t>(std::max<int16_t>(monitors, 0));
    auto& d = DefaultStartInfo();

    platform::db::Recordset rs;
    bool queried = detail::step(label, [&] {
        rs.openQuery(detail::Database(), "SELECT * FROM DefaultStart WHERE sOwner = ? ORDER BY rowid LIMIT 1",
            { owner });
    });
    // A failed query counts as a row whose every column fails to read: the fields keep
    // their values, the repairs run, and no row is added.
    const bool haveRow = queried && !rs.eof();
    // Both a found row and a failed query take the repair path; only a query that succeeds and
    // finds no row reaches the insert below.
    if (haveRow || !queried) {
        // Generic lambda: detail::read is called with each field's own type, so one helper serves
        // the bool, int16_t and string columns.
        const auto read = [&](const char* column, auto& field) {
            if (haveRow)
                detail::read(label, rs, column, field);
        };
        read("bFixStart", d.bFixStart);
        read("bSEQStart", d.bSEQStart);
        read("bEventNotify", d.bEventNotify);
        read("bSearchNotify", d.bSearchNotify);
        read("iStartSplit", d.iStartSplit);
        read("iLastSplit", d.iLastSplit);
        read("MVChannel", d.MVChannel);
        read("sStartPatternName", d.sStartPatternName);
        read("iSEQMode", d.iSEQMode);
        read("iSEQTime", d.iSEQTime);
        read("sSEQKDTList", d.sSEQKDTList);
        read("sSEQPatternList", d.sSEQPatternList);
        read("iForm_MainViewer", d.iForm_MainViewer);
        read("iForm_EventMonitor", d.iForm_EventMonitor);
        read("iForm_EMapView", d.iForm_EMapView);
        read("iForm_PlayBack", d.iForm_PlayBack);
        read("iForm_Console", d.iForm_Console);
        read("iForm_KDVConsole", d.iForm_KDVConsole);
        read("iFixDisplayMode", d.iFixDisplayMode);
        std::string fullScreen;
        read("sForm_FullScreen", fullScreen);
        // Parsed against m monitors. The results replace both lists even when the parse reports a
        // problem, which is only logged; an empty text (no row read) is parsed as well.
        const auto parsed = common::viewformats::ParseFullScreenStart(fullScreen, m);
        if (!parsed.ok())
            Module_Log::LogError(label, parsed.problem());
        d.iFullScreenStart = parsed.start;
        d.iFullScreenStartSEQ = parsed.seq;

        // The layout check reads bScreenLayoutFixed, which GetScreenLayout sets. When the flag is
        // set it overrides the repaired window choices but keeps the start kind, splits and
        // channels.
        CheckDefaultStartValue();
        if (bScreenLayoutFixed()) {
            // The monitors changed since the layout was stored: open only the main viewer.
            d.iForm_MainViewer = 1;
            d.iForm_EventMonitor = d.iForm_EMapView = d.iForm_PlayBack = d.iForm_Console = d.iForm_KDVConsole
                = 0;
            std::fill(d.iFullScreenStart.begin(), d.iFullScreenStart.end(), int16_t(0));
            std::fill(d.iFullScreenStartSEQ.begin(), d.iFullScreenStartSEQ.end(), int16_t(0));
        }
        return;
    }

    // With no row the defaults go into memory first, so the session starts with them even when the
    // table does not open or the insert fails.
    d = newUserValues(monitors);
    if (!detail::TableOpens("DefaultStart"))
        return;
    detail::step(label, [&] {
        auto row = d;
        // The inserted full-screen lists are sized by the clamped count m, giving one zero entry
        // per monitor.
        row.iFullScreenStart.assign(m, 0);
        row.iFullScreenStartSEQ.assign(m, 0);
        insertRow(detail::Database(), owner, row);
    });
}

// Works on DefaultStartInfo in place. Example: with every iForm_ field 0 and iFullScreenStart
// {0,0}, anyWindow is false, so iForm_MainViewer becomes 1; a single nonzero full-screen entry is
// enough to leave the forms alone.
void CheckDefaultStartValue()
{
    auto& d = DefaultStartInfo();
    // If neither start kind is set, the start falls back to fixed; if both are set, they are left
    // as they are.
    if (!d.bFixStart && !d.bSEQStart) {
        d.bFixStart = true;
        d.bSEQStart = false;
    }
    if (d.iLastSplit == 0)
        d.iLastSplit = kDefaultSplit;
    if (d.MVChannel.empty())
        d.MVChannel = common::viewformats::EmptyPaneList();
    if (d.sStartPatternName == "N/A")
        d.sStartPatternName.clear();
    const bool anyWindow = d.iForm_MainViewer || d.iForm_EventMonitor || d.iForm_EMapView || d.iForm_PlayBack
        || d.iForm_Console || d.iForm_KDVConsole
        || std::any_of(
            d.iFullScreenStart.begin(), d.iFullScreenStart.end(), [](int16_t v) { return v != 0; });
    if (!anyWindow)
        d.iForm_MainViewer = 1;
}

// Finds the first row by rowid (the same one GetDefaultStart reads) and updates it, or inserts
// one, inside a transaction that is committed only after the statement runs. The UPDATE repeats
// sOwner = ? so its values start with the owner, as the insert's do; with the 20 columns and the
// rowid last, that makes 22 bound values.
bool SaveDefaultStart()
{
    return detail::step(detail::Label("SaveDefaultStart"), [&] {
        const auto& db = detail::Database();
        const auto& owner = common::app::LoginUserName();
        const auto& d = DefaultStartInfo();
        platform::db::Transaction t(db);
        const auto rowid
            = db.scalar("SELECT rowid FROM DefaultStart WHERE sOwner = ? ORDER BY rowid LIMIT 1", { owner });
        if (rowid.isNull()) {
            insertRow(db, owner, d);
        } else {
            const auto cols = columnValues(d);
            std::string sql = "UPDATE DefaultStart SET sOwner = ?";
            std::vector<Value> values { owner };
            for (const auto& [name, v] : cols) {
                sql += std::string(", ") + name + " = ?";
                values.push_back(v);
            }
            sql += " WHERE rowid = ?";
            values.push_back(rowid);
            db.execute(sql, values);
        }
        t.commit();
    });
}

} // namespace Module_DB_Access
