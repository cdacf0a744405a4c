/*
 * Loads the e-map tables from the database, opened read-only with a key. Both queries run inside
 * one ReadTransaction, so they see the same snapshot. readAll reads at most kMaxRowsPerTable rows,
 * turns each into a row type with readGroup or readIcon, and skips and logs any row that throws.
 * Any other failure logs the error and returns empty lists with opened false; skippedRows keeps
 * its count.
 */
#include "viewer/emap/EMapLoad.h"

#include "common/log/Module_Log.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"

#include <string>

namespace viewer::emap {
namespace {

constexpr const char* kLabel = "Form_EMap - LoadDataBase";

// A deferred transaction on a read-only connection: the snapshot both reads share.
class ReadTransaction {
public:
    explicit ReadTransaction(const platform::db::Connection& c)
        : c_(c)
    {
        c_.execute("BEGIN");
    }
    // Commit errors are swallowed because this destructor can run while an exception unwinds, and
    // a second throw would end the program.
    ~ReadTransaction()
    {
        try {
            c_.execute("COMMIT");
        } catch (const std::exception&) {
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    const platform::db::Connection& c_;
};

// Used for the optional text columns; sName instead goes through toText.
std::string text(const platform::db::Recordset& rs, const char* column)
{
    return rs.field(column).textOrEmpty();
}

void logRow(const char* table, int64_t row, const std::exception& e)
{
    // Row numbers in the log count from 1.
    Module_Log::LogError(
        kLabel, std::string(table) + " row " + std::to_string(row + 1) + " skipped: " + e.what());
}

GroupRow readGroup(const platform::db::Recordset& rs)
{
    GroupRow r;
    r.iMap_Type = rs.field("iMap_Type").toInt16();
    // Only map kinds 0-3 are accepted; a row with any other kind is skipped.
    if (r.iMap_Type < 0 || r.iMap_Type > 3)
        throw platform::db::DbError("iMap_Type is not a map kind");
    r.iMap_ID = rs.field("iMap_ID").toInt16();
    r.sName = rs.field("sName").toText();
    r.sParent = text(rs, "sParent");
    r.dMapX = rs.field("dMapX").toDouble();
    r.dMapY = rs.field("dMapY").toDouble();
    r.dSMapX = rs.field("dSMapX").toDouble();
    r.dSMapY = rs.field("dSMapY").toDouble();
    r.sMap_Path = text(rs, "sMap_Path");
    return r;
}

IconRow readIcon(const platform::db::Recordset& rs)
{
    IconRow r;
    r.iKDT = rs.field("iKDT").toInt16();
    r.iChannel = rs.field("iChannel").toInt16();
    // Recorders count from 1 here, unlike the 0-based slots in the event code.
    if (r.iKDT < 1 || r.iKDT > kMaxRecorders || r.iChannel < 1 || r.iChannel > kChannelsPerRecorder)
        throw platform::db::DbError("no such recorder channel");
    r.sParent = text(rs, "sParent");
    r.dMapX = rs.field("dMapX").toDouble();
    r.dMapY = rs.field("dMapY").toDouble();
    const auto infoX = rs.field("dInfoX");
    // The info position is read only when dInfoX is not null; otherwise both info fields keep
    // IconRow's defaults.
    if (!infoX.isNull()) {
        r.dInfoX = infoX.toDouble();
        r.dInfoY = rs.field("dInfoY").toDouble();
    }
    return r;
}

template <class Row, class Read>
void readAll(const platform::db::Connection& c, const char* table, const char* sql, std::vector<Row>& out,
    int& skipped, Read read)
{
    platform::db::Recordset rs;
    rs.openQuery(c, sql);
    int64_t n = rs.recordCount();
    // Rows past the cap are logged once and never read.
    if (n > static_cast<int64_t>(kMaxRowsPerTable)) {
        Module_Log::LogError(kLabel, std::string(table) + " has more rows than the window shows");
        n = static_cast<int64_t>(kMaxRowsPerTable);
    }
    for (int64_t i = 0; i < n; ++i) {
        rs.moveTo(i);
        // moveTo stays outside this try, so a failed move aborts the whole load instead of
        // skipping one row.
        try {
            out.push_back(read(rs));
        } catch (const std::exception& e) {
            ++skipped;
            logRow(table, i, e);
        }
    }
    rs.close();
}

} // namespace

EMapTables ReadEMapTables(const std::filesystem::path& database, std::string_view key)
{
    EMapTables t;
    try {
        platform::db::Connection c;
        c.open(database, key, platform::db::OpenMode::ReadOnly);
        t.opened = true;
        // The snapshot ends at the close of the try block, before the catch clears any partial
        // results.
        ReadTransaction snapshot(c);
        readAll(c, "EMapGroup", "SELECT * FROM EMapGroup ORDER BY iMap_Type, iMap_ID ASC", t.groups,
            t.skippedRows, readGroup);
        readAll(c, "EMapIcon", "SELECT * FROM EMapIcon", t.icons, t.skippedRows, readIcon);
    } catch (const std::exception& e) {
        Module_Log::LogError(kLabel, e.what());
        // Rows read before the failure are discarded.
        t.groups.clear();
        t.icons.clear();
        t.opened = false;
    }
    return t;
}

} // namespace viewer::emap
