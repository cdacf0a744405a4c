/*
 * Reads the analytics settings rows from Database.mdb in a given folder, through one shared
 * read-only connection. CONFMGR_OpenDatabase and CONFMGR_CloseDatabase reference-count that
 * connection under ConnectionLock, and the getters return 0 when it is not open. Each getter first
 * clears the caller's rows, then queries a fixed table ordered by Channel and fills entry Channel
 * - 1 from each record. Missing or unreadable columns become 0 or empty texts.
 */
#include "kernel/analytics/settings/SettingsStore.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace kernel::analytics::settings {

namespace db = platform::db;

namespace {

// The global records of the store: the connection, its user count and their lock.
std::mutex ConnectionLock;
// The number of opens not yet matched by a close; SharedConnection exists only while this is above
// 0.
int ConnectionUsers = 0;
std::optional<db::Connection> SharedConnection;

// Indexed by ITLSettingsType.
constexpr const char* kSettingsTables[4]
    = { "MotionSettings", "MaliciousAttackSettings", "ObjectLossSettings", "TripwireSettings" };

// Backslashes become slashes and trailing slashes are dropped, keeping a lone "/". For example,
// "C:\data\" becomes "C:/data/Database.mdb".
std::filesystem::path databaseFile(std::string_view folder)
{
    std::string f(folder);
    std::replace(f.begin(), f.end(), '\\', '/');
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    return std::filesystem::path(f) / "Database.mdb";
}

// One query over the shared connection; the table names are fixed texts of this file.
class Query {
public:
    bool open(const char* table)
    {
        std::lock_guard lock(ConnectionLock);
        if (!SharedConnection || !SharedConnection->isOpen())
            return false;
        try {
            rs_.openQuery(*SharedConnection, "Select * FROM " + db::quoteName(table) + " Order by Channel",
                std::span<const db::Value> {});
            booleanEnable_ = false;
            for (const auto& col : SharedConnection->columns(table)) {
                std::string name = col.name, type = col.declaredType;
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                std::transform(type.begin(), type.end(), type.begin(), ::toupper);
                // booleanEnable_ is true only when Enable's declared type contains BOOL or YESNO,
                // or is BIT, compared case-insensitively. Any other type makes getEnable return 0.
                if (name == "enable")
                    booleanEnable_ = type.find("BOOL") != std::string::npos || type == "BIT"
                        || type.find("YESNO") != std::string::npos;
            }
            return true;
        } catch (const db::DbError&) {
            return false;
        }
    }
    bool atEnd() const
    {
        try {
            return rs_.eof();
        } catch (const db::DbError&) {
            return true; // an end test that fails ends the reading
        }
    }
    void next()
    {
        try {
            // Errors are swallowed; the guard in readTable bounds the loop if moving never reaches
            // the end.
            rs_.moveNext();
        } catch (const db::DbError&) {
        }
    }

    // Whole numbers as they are, texts as unsigned decimals up to the first non-digit,
    // anything else (Null, reals, missing columns) 0.
    int32_t getInt(const char* column) const
    {
        const auto v = value(column);
        if (!v)
            return 0;
        // Whole numbers are truncated to 32 bits.
        if (v->isInteger())
            return int32_t(std::get<int64_t>(v->storage()));
        if (v->isText()) {
            // Reading stops at the first non-digit, so "12ab" gives 12 while "-5" and " 7" give 0.
            // Overflow wraps in uint32.
            uint32_t n = 0;
            for (char ch : std::get<std::string>(v->storage())) {
                if (ch < '0' || ch > '9')
                    break;
                n = n * 10 + uint32_t(ch - '0');
            }
            return int32_t(n);
        }
        return 0;
    }
    // 1 only for a yes/no column holding True.
    uint32_t getEnable() const
    {
        const auto v = value("Enable");
        if (!v || !booleanEnable_)
            return 0;
        if (v->isInteger())
            return std::get<int64_t>(v->storage()) != 0 ? 1 : 0;
        if (v->isText())
            return std::get<std::string>(v->storage()) == "True" ? 1 : 0;
        return 0;
    }
    // At most 32 characters; Null and non-texts give "".
    void getText(const char* column, std::array<char, kRowTextChars + 1>& out) const
    {
        // Zero-filling first leaves at least the last of the 33 bytes as NUL.
        out.fill(0);
        const auto v = value(column);
        if (!v || !v->isText())
            return;
        const auto& s = std::get<std::string>(v->storage());
        std::copy_n(s.begin(), std::min<std::size_t>(s.size(), kRowTextChars), out.begin());
    }

private:
    // Empty for an absent column or a failed read; the getters turn that into 0 or "".
    std::optional<db::Value> value(const char* column) const
    {
        try {
            if (!rs_.hasField(column))
                return std::nullopt;
            return rs_.field(column);
        } catch (const db::DbError&) {
            return std::nullopt;
        }
    }

    db::Recordset rs_;
    bool booleanEnable_ = false;
};

// Runs one reader: clears the rows, then fills rows[Channel - 1] for every row.
template <typename Row, typename Fill> int readTable(std::span<Row> rows, const char* table, Fill&& fill)
{
    // An empty span returns 0 without touching the database.
    if (rows.empty())
        return 0;
    // Rows are cleared before the query, so a failed open and channels without a record both leave
    // zeros.
    std::fill(rows.begin(), rows.end(), Row {});
    Query q;
    if (!q.open(table))
        return 0;
    // At most 1,000,000 records are read.
    for (int guard = 0; !q.atEnd() && guard < 1000000; ++guard, q.next()) {
        const int32_t channel = q.getInt("Channel");
        // Channels outside 1 to rows.size() are skipped. Of duplicate records, the last one wins,
        // except in slot readers, which fill the next free slot.
        if (channel >= 1 && channel <= int32_t(rows.size()))
            fill(q, rows[std::size_t(channel) - 1]);
    }
    // Returns 1 even when no record matched.
    return 1;
}

// The first slot whose LeftTop X and RightBottom X are both 0, or -1.
template <typename Row> int freeSlot(const Row& r)
{
    // A record stored with both X coordinates at 0 leaves its slot looking free, so the channel's
    // next record takes it. A fourth record finds no free slot.
    for (int i = 0; i < kSlots; ++i)
        if (r.LeftTop[i][0] == 0 && r.RightBottom[i][0] == 0)
            return i;
    return -1;
}

} // namespace

int CONFMGR_OpenDatabase(std::string_view folder)
{
    std::lock_guard lock(ConnectionLock);
    // Later opens ignore `folder` and only add a user.
    if (ConnectionUsers > 0) {
        ++ConnectionUsers;
        return 1;
    }
    if (folder.empty())
        return 0;
    try {
        db::Connection c;
        c.open(databaseFile(folder), db::DatabasePassword(), db::OpenMode::ReadOnly);
        SharedConnection = std::move(c);
    } catch (const db::DbError&) {
        SharedConnection.reset();
        return 0;
    }
    ++ConnectionUsers;
    return 1;
}

void CONFMGR_CloseDatabase()
{
    std::lock_guard lock(ConnectionLock);
    // A close with no users is ignored; the last close drops the connection.
    if (ConnectionUsers <= 0)
        return;
    if (--ConnectionUsers == 0)
        SharedConnection.reset();
}

int CONFMGR_Users()
{
    std::lock_guard lock(ConnectionLock);
    return ConnectionUsers;
}

int CONFMGR_GetSettings(std::span<ITLSettingsRow> rows, uint32_t type)
{
    if (type > kTripwireSettings)
        return 0;
    return readTable(rows, kSettingsTables[type], [type](const Query& q, ITLSettingsRow& r) {
        r.Enable = q.getEnable();
        r.AlarmInterval = q.getInt("AlarmInterval");
        // AlarmLevel is read for every type but tripwire, History only for motion, and Period for
        // malicious attack and object loss. Tripwire rows get only Enable, AlarmInterval and
        // Sensitivity.
        if (type <= kObjectLossSettings)
            r.AlarmLevel = q.getInt("AlarmLevel");
        if (type == kMotionSettings)
            r.History = q.getInt("History");
        else if (type == kMaliciousAttackSettings || type == kObjectLossSettings)
            r.Period = q.getInt("Period");
        // Keeps the low 8 bits; for example, 300 becomes 44.
        r.Sensitivity = uint8_t(q.getInt("Sensitivity") & 0xFF);
    });
}

int CONFMGR_GetTripwireSettings(std::span<ITLSettingsRow> rows)
{
    return CONFMGR_GetSettings(rows, kTripwireSettings);
}

int CONFMGR_GetMotionROI(std::span<ITLMotionROIRow> rows)
{
    return readTable(rows, "MotionROI", [](const Query& q, ITLMotionROIRow& r) {
        r.Width = q.getInt("Width");
        r.Height = q.getInt("Height");
        char name[8];
        for (int i = 0; i < kRowTexts; ++i) {
            // Column names run from ROI_00 to ROI_23; at 6 characters plus NUL they fit in name.
            std::snprintf(name, sizeof name, "ROI_%02d", i);
            q.getText(name, r.Rows[std::size_t(i)]);
        }
    });
}

int CONFMGR_GetObjectLossROI(std::span<ITLObjectLossROIRow> rows)
{
    return readTable(rows, "ObjectLossROI", [](const Query& q, ITLObjectLossROIRow& r) {
        // Each record fills the channel's next free slot in query order, up to kSlots records.
        const int s = freeSlot(r);
        if (s < 0)
            return;
        r.Width[s] = q.getInt("Width");
        r.Height[s] = q.getInt("Height");
        r.LeftTop[s] = { q.getInt("LeftTopX"), q.getInt("LeftTopY") };
        r.RightBottom[s] = { q.getInt("RightBottomX"), q.getInt("RightBottomY") };
        r.ID[s] = q.getInt("ID");
    });
}

int CONFMGR_GetTripwireLine(std::span<ITLTripwireLineRow> rows)
{
    return readTable(rows, "TripwireLine", [](const Query& q, ITLTripwireLineRow& r) {
        const int s = freeSlot(r);
        if (s < 0)
            return;
        r.Width[s] = q.getInt("Width");
        r.Height[s] = q.getInt("Height");
        r.LeftTop[s] = { q.getInt("LeftTopX"), q.getInt("LeftTopY") };
        r.RightBottom[s] = { q.getInt("RightBottomX"), q.getInt("RightBottomY") };
        r.ID[s] = q.getInt("ID");
        // The tripwire reader is the same as the object-loss one, plus the Direction column.
        r.Direction[s] = q.getInt("Direction");
    });
}

} // namespace kernel::analytics::settings
