/*
 * Loads video-analytics settings and regions from database tables into process-wide lists that
 * live in one function-local static. Every row names an analytics channel id, which is resolved
 * against the current KDTList, so the servers must be set up before any reader runs. GetEventInfo
 * first puts every slot's enables and sensitivities back to their defaults, then applies four
 * settings tables over them. The three region readers share one walk that fills a list and an edit
 * list of equal length. ResetAnalyticsGlobals swaps the whole set for a fresh default one.
 */
#include "common/analyticsdb/AnalyticsRecords.h"

#include "common/db/Globals.h"
#include "common/views/ViewDb.h"

#include <cstdio>

namespace Module_DB_Access {
namespace {

// One instance holds all of the state. Each accessor below returns a reference into it, so callers
// edit the shared lists in place.
struct AnalyticsGlobals {
    std::array<IntelligentSettingInfo, kMaxKDT> settings;
    std::vector<MotionROIInfo> motion, motionEdit;
    std::vector<ObjectLossROIInfo> objectLoss, objectLossEdit;
    std::vector<TripwireLineInfo> tripwire, tripwireEdit;
};

AnalyticsGlobals& globals()
{
    static AnalyticsGlobals g;
    return g;
}

// Calls f(slot, channel) for the first channel of each slot in use that carries the id.
template <class F> void forChannelsWithId(int32_t id, F&& f)
{
    // Zero and negative ids never match, so rows without an analytics channel resolve to nothing.
    if (id <= 0)
        return;
    for (size_t slot = 0; slot < kMaxKDT; ++slot) {
        const auto& kdt = KDTList()[slot];
        // A slot with no address counts as unused and is never searched.
        if (kdt.sKDT_IP.empty())
            continue;
        for (size_t ch = 0; ch < kMaxChannel; ++ch) {
            if (kdt.lSub_CH_IntelligentID[ch] > 0 && kdt.lSub_CH_IntelligentID[ch] == id) {
                // Only the first matching channel in a slot is reported. Other slots are still
                // searched, so one id can be reported once per server.
                f(slot, ch);
                break;
            }
        }
    }
}

// Pairs a table name with pointers to the members it fills, so one loop can read all four settings
// tables.
struct SettingsTable {
    const char* table;
    PerChannel<bool> IntelligentSettingInfo::*enable;
    PerChannel<int32_t> IntelligentSettingInfo::*sensitivity;
};

// The region readers' shared walk: one entry per row, the analytics id translated.
template <class Info, class ReadRow>
void readRegions(const char* procedure, const char* table, std::vector<Info>& list, std::vector<Info>& edit,
    ReadRow&& readRow)
{
    const auto label = detail::Label(procedure);
    if (!detail::TableOpens(table))
        return;
    platform::db::Recordset rs;
    if (!detail::step(label, [&] {
            rs.openQuery(detail::Database(), std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        }))
        return;
    const auto n = rs.recordCount();
    // An empty table still leaves one entry, marked by server and channel -1, in place of an empty
    // list.
    if (n == 0) {
        list.assign(1, Info {});
        edit.assign(1, Info {});
        list[0].iServerNo = -1;
        list[0].iChannelNo = -1;
        return;
    }
    list.assign(static_cast<size_t>(n), Info {});
    // The edit list gets n default entries, not copies of the rows read.
    edit.assign(static_cast<size_t>(n), Info {});
    for (int64_t i = 0; i < n; ++i) {
        rs.moveTo(i);
        auto& e = list[static_cast<size_t>(i)];
        int32_t id = 0;
        detail::read(label, rs, "Channel", id);
        // A row whose id matches no channel keeps Info's default server and channel numbers. If
        // the id matches in several servers, the last slot searched wins, because each call
        // overwrites the fields.
        forChannelsWithId(id, [&](size_t slot, size_t ch) {
            e.iServerNo = static_cast<int16_t>(slot + 1);
            e.iChannelNo = static_cast<int16_t>(ch + 1);
        });
        const auto number = [&](const char* column, int32_t& field) {
            // A Null number reads as 0.
            if (!rs.field(column).isNull())
                detail::read(label, rs, column, field);
        };
        readRow(label, rs, e, number);
        e.bChanged = false;
    }
}

// Reads the region id and the picture size and corners shared by object-loss and tripwire rows.
template <class Info, class Number>
void readRectangle(std::string_view label, const platform::db::Recordset& rs, Info& e, Number&& number)
{
    detail::read(label, rs, "ID", e.iRegionID);
    number("Width", e.lPicWidth);
    number("Height", e.lPicHeight);
    number("LeftTopX", e.lLeftTopX);
    number("LeftTopY", e.lLeftTopY);
    number("RightBottomX", e.lRightBottomX);
    number("RightBottomY", e.lRightBottomY);
}

} // namespace

std::array<IntelligentSettingInfo, kMaxKDT>& IntelligentSettingList()
{
    return globals().settings;
}
std::vector<MotionROIInfo>& MotionROIList()
{
    return globals().motion;
}
std::vector<MotionROIInfo>& MotionROIEditList()
{
    return globals().motionEdit;
}
std::vector<ObjectLossROIInfo>& ObjectLossROIList()
{
    return globals().objectLoss;
}
std::vector<ObjectLossROIInfo>& ObjectLossROIEditList()
{
    return globals().objectLossEdit;
}
std::vector<TripwireLineInfo>& TripwireLineList()
{
    return globals().tripwire;
}
std::vector<TripwireLineInfo>& TripwireLineEditList()
{
    return globals().tripwireEdit;
}
void ResetAnalyticsGlobals()
{
    globals() = AnalyticsGlobals {};
}

void GetEventInfo()
{
    const auto label = detail::Label("GetEventInfo");
    // Defaults go in first, so a channel with no row in a table ends up disabled with the default
    // sensitivity.
    for (auto& s : IntelligentSettingList()) {
        s.bMotionEnable.fill(false);
        s.lMotionSensitivity.fill(kDefaultSensitivity);
        s.bMaliciousEnable.fill(false);
        s.lMaliciousSensitivity.fill(kDefaultSensitivity);
        s.bTripwireEnable.fill(false);
        s.lTripwireSensitivity.fill(kDefaultTripwireSensitivity);
        s.bObjectLossEnable.fill(false);
        s.lObjectLossSensitivity.fill(kDefaultSensitivity);
    }
    static constexpr SettingsTable tables[] = {
        { "MotionSettings", &IntelligentSettingInfo::bMotionEnable,
            &IntelligentSettingInfo::lMotionSensitivity },
        { "MaliciousAttackSettings", &IntelligentSettingInfo::bMaliciousEnable,
            &IntelligentSettingInfo::lMaliciousSensitivity },
        { "ObjectLossSettings", &IntelligentSettingInfo::bObjectLossEnable,
            &IntelligentSettingInfo::lObjectLossSensitivity },
        { "TripwireSettings", &IntelligentSettingInfo::bTripwireEnable,
            &IntelligentSettingInfo::lTripwireSensitivity },
    };
    for (const auto& t : tables) {
        if (!detail::TableOpens(t.table))
            continue;
        platform::db::Recordset rs;
        if (!detail::step(label, [&] {
                rs.openQuery(detail::Database(),
                    std::string("SELECT * FROM ") + t.table + " ORDER BY Channel ASC, rowid");
            }))
            continue;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            int32_t id = 0;
            // Rows with a Null or unreadable channel are skipped.
            if (rs.field("Channel").isNull() || !detail::read(label, rs, "Channel", id))
                continue;
            forChannelsWithId(id, [&](size_t slot, size_t ch) {
                auto& s = IntelligentSettingList()[slot];
                detail::read(label, rs, "Enable", (s.*t.enable)[ch]);
                detail::read(label, rs, "Sensitivity", (s.*t.sensitivity)[ch]);
            });
        }
    }
}

void GetMDROI()
{
    readRegions<MotionROIInfo>("GetMDROI", "MotionROI", MotionROIList(), MotionROIEditList(),
        [](std::string_view label, const platform::db::Recordset& rs, MotionROIInfo& e, auto&& number) {
            number("Width", e.lPicWidth);
            number("Height", e.lPicHeight);
            for (size_t r = 0; r < e.sGridRow.size(); ++r) {
                char column[8];
                // Builds column names ROI_00, ROI_01 and so on, one per grid row. The 8-byte
                // buffer holds up to ROI_99 plus its terminator.
                std::snprintf(column, sizeof column, "ROI_%02zu", r);
                detail::read(label, rs, column, e.sGridRow[r]); // a Null row reads as ""
            }
        });
}

void GetOBLossROI()
{
    readRegions<ObjectLossROIInfo>("GetOBLossROI", "ObjectLossROI", ObjectLossROIList(),
        ObjectLossROIEditList(),
        [](std::string_view label, const platform::db::Recordset& rs, ObjectLossROIInfo& e, auto&& number) {
            readRectangle(label, rs, e, number);
        });
}

void GetTripWireROI()
{
    readRegions<TripwireLineInfo>("GetTripWireROI", "TripwireLine", TripwireLineList(),
        TripwireLineEditList(),
        [](std::string_view label, const platform::db::Recordset& rs, TripwireLineInfo& e, auto&& number) {
            readRectangle(label, rs, e, number);
            number("Direction", e.lDirection);
        });
}

} // namespace Module_DB_Access
