/*
 * Rewrites the client-side analytics tables. SetEventInfo runs rewriteSettings for each entry of
 * kSettingsTables in one transaction. Each pass reads the uneditable columns keyed by analytics
 * id, deletes the table and reinserts one row per bEventSet channel. The three region writers
 * share rewriteRegions, which deletes a table and reinserts the live list entries through a
 * per-table binder. Change flags are cleared only after the transaction succeeds, and every row's
 * Channel is the analytics id taken from KDTList().
 */
#include "setup/configdb/AnalyticsWriter.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/internal/FieldIO.h"
#include "common/log/Module_Log.h"
#include "setup/configdb/WriteTransaction.h"

#include <map>
#include <vector>

namespace Module_DB_Access {
namespace {

using platform::db::Value;

// Describes one settings table: its name, the columns carried over, and member pointers to its
// switch and sensitivity arrays in IntelligentSettingInfo.
struct SettingsTable {
    const char* name;
    std::vector<const char*> kept; // columns only the kernel reads: carried over per channel
    PerChannel<bool> IntelligentSettingInfo::*enable;
    PerChannel<int32_t> IntelligentSettingInfo::*sensitivity;
};

const SettingsTable kSettingsTables[] = {
    { "MotionSettings", { "AlarmInterval", "AlarmLevel", "History" }, &IntelligentSettingInfo::bMotionEnable,
        &IntelligentSettingInfo::lMotionSensitivity },
    { "MaliciousAttackSettings", { "AlarmInterval", "AlarmLevel", "Period" },
        &IntelligentSettingInfo::bMaliciousEnable, &IntelligentSettingInfo::lMaliciousSensitivity },
    { "ObjectLossSettings", { "AlarmInterval", "AlarmLevel", "Period" },
        &IntelligentSettingInfo::bObjectLossEnable, &IntelligentSettingInfo::lObjectLossSensitivity },
    { "TripwireSettings", { "AlarmInterval" }, &IntelligentSettingInfo::bTripwireEnable,
        &IntelligentSettingInfo::lTripwireSensitivity },
};

// For example, columnList("Channel", {"A", "B"}) gives "Channel, A, B".
std::string columnList(const char* first, const std::vector<const char*>& rest)
{
    std::string out = first;
    for (const char* c : rest)
        out += std::string(", ") + c;
    return out;
}

void rewriteSettings(
    const platform::db::Connection& db, const SettingsTable& t, const KDTArray& analyticsList)
{
    // The stored values of the columns the page does not edit, by analytics id.
    std::map<int64_t, std::vector<Value>> kept;
    {
        auto rows = db.prepare("SELECT " + columnList("Channel", t.kept) + " FROM \"" + t.name + "\"");
        while (rows.step()) {
            const Value id = rows.column(0);
            // Rows with a null Channel are skipped. When an id repeats, the first row read
            // supplies the kept values.
            if (id.isNull() || kept.contains(id.toInt64()))
                continue;
            std::vector<Value> values;
            for (size_t i = 0; i < t.kept.size(); ++i)
                values.push_back(rows.column(static_cast<int>(i + 1)));
            kept.emplace(id.toInt64(), std::move(values));
        }
    }
    db.execute(std::string("DELETE FROM \"") + t.name + "\"");
    // For TripwireSettings this builds the column list "Channel, Enable, Sensitivity,
    // AlarmInterval" with four placeholders.
    std::string sql = "INSERT INTO \"" + std::string(t.name) + "\" ("
        + columnList("Channel, Enable, Sensitivity", t.kept) + ") VALUES (?, ?, ?";
    for (size_t i = 0; i < t.kept.size(); ++i)
        sql += ", ?";
    auto insert = db.prepare(sql + ")");
    for (int k = 0; k < kMaxKDT; ++k) {
        const auto& settings = IntelligentSettingList()[k];
        for (int c = 0; c < kMaxChannel; ++c) {
            // Channels are chosen by the passed list's bEventSet. The id comes from KDTList() and
            // the values from IntelligentSettingList().
            if (!analyticsList[k].bEventSet[c])
                continue;
            const int32_t id = KDTList()[k].lSub_CH_IntelligentID[c];
            std::vector<Value> row { id, (settings.*t.enable)[c], (settings.*t.sensitivity)[c] };
            if (const auto it = kept.find(id); it != kept.end())
                row.insert(row.end(), it->second.begin(), it->second.end());
            else
                row.resize(row.size() + t.kept.size()); // Null: the kernel's default
            insert.reset();
            insert.bindAll(row);
            insert.step();
        }
    }
}

// The analytics id of a live region's channel; nothing (logged) when it names no channel.
std::optional<int32_t> regionChannel(const char* label, int16_t server, int16_t channel)
{
    // Server and channel are 1-based here, so 0 or anything above the maximum is rejected.
    if (server < 1 || server > kMaxKDT || channel < 1 || channel > kMaxChannel) {
        Module_Log::LogError(label,
            "region of recorder " + std::to_string(server) + " channel " + std::to_string(channel)
                + " is out of range and is not stored");
        return std::nullopt;
    }
    // Converts the 1-based numbers to 0-based indices.
    return KDTList()[server - 1].lSub_CH_IntelligentID[channel - 1];
}

// Info must provide iServerNo, iChannelNo and bChanged. Bind returns the values in the order of
// insertSql's placeholders.
template <class Info, class Bind>
int16_t rewriteRegions(const char* label, const char* table, const std::string& insertSql,
    std::vector<Info>& list, std::vector<Info>& edit, Bind bind)
{
    const bool ok = InOneTransaction(label, [&](const platform::db::Connection& db) {
        db.execute(std::string("DELETE FROM \"") + table + "\"");
        auto insert = db.prepare(insertSql);
        for (const auto& e : list) {
            if (e.iChannelNo <= 0)
                continue; // deleted, the placeholder of an empty list, or a row of no channel
            const auto id = regionChannel(label, e.iServerNo, e.iChannelNo);
            if (!id)
                continue;
            const std::vector<Value> row = bind(*id, e);
            insert.reset();
            insert.bindAll(row);
            insert.step();
        }
    });
    // After a failure every bChanged flag stays set.
    if (!ok)
        return 0;
    for (auto& e : list)
        e.bChanged = false;
    // Edit entries are cleared by index, and only up to the shorter of the two lists.
    for (size_t i = 0; i < edit.size() && i < list.size(); ++i)
        edit[i].bChanged = false;
    return 1;
}

} // namespace

bool SetEventInfo(const KDTArray& analyticsList)
{
    const bool ok
        = InOneTransaction("Module_DB_Access - SetEventInfo", [&](const platform::db::Connection& db) {
              for (const auto& t : kSettingsTables)
                  rewriteSettings(db, t, analyticsList);
          });
    // Assigning {} clears every channel's changed flag, and only after the transaction succeeds.
    if (ok)
        for (auto& s : IntelligentSettingList())
            s.bChanged = {};
    return ok;
}

int16_t SetMDROI()
{
    std::string sql = "INSERT INTO MotionROI (Channel, Height, Width";
    // Grid-row columns below 10 take a leading zero: ROI_00 to ROI_09, then ROI_10 onward.
    for (size_t r = 0; r < common::viewformats::kGridRows; ++r)
        sql += (r < 10 ? ", ROI_0" : ", ROI_") + std::to_string(r);
    sql += ") VALUES (?, ?, ?";
    for (size_t r = 0; r < common::viewformats::kGridRows; ++r)
        sql += ", ?";
    sql += ")";
    // The binder must yield 3 + kGridRows values: id, height, width, then one text per grid row.
    return rewriteRegions("Module_DB_Access - SetMDROI", "MotionROI", sql, MotionROIList(),
        MotionROIEditList(), [](int32_t id, const MotionROIInfo& e) {
            std::vector<Value> row { id, e.lPicHeight, e.lPicWidth };
            for (const auto& text : e.sGridRow)
                row.emplace_back(text);
            return row;
        });
}

namespace {

// Shared by object-loss and tripwire rows; the tripwire binder appends the direction as a ninth
// value.
std::vector<Value> rectangleRow(int32_t id, const ObjectLossROIInfo& e)
{
    return { id, detail::toValue(e.iRegionID), e.lPicHeight, e.lPicWidth, e.lLeftTopX, e.lLeftTopY,
        e.lRightBottomX, e.lRightBottomY };
}

} // namespace

int16_t SetOBLossROI()
{
    return rewriteRegions("Module_DB_Access - SetOBLossROI", "ObjectLossROI",
        "INSERT INTO ObjectLossROI (Channel, ID, Height, Width, LeftTopX, LeftTopY, RightBottomX, "
        "RightBottomY) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        ObjectLossROIList(), ObjectLossROIEditList(), rectangleRow);
}

int16_t SetTripWireROI()
{
    return rewriteRegions("Module_DB_Access - SetTripWireROI", "TripwireLine",
        "INSERT INTO TripwireLine (Channel, ID, Height, Width, LeftTopX, LeftTopY, RightBottomX, "
        "RightBottomY, "
        "Direction) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        TripwireLineList(), TripwireLineEditList(), [](int32_t id, const TripwireLineInfo& e) {
            auto row = rectangleRow(id, e);
            row.emplace_back(e.lDirection);
            return row;
        });
}

} // namespace Module_DB_Access
