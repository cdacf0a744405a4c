/*
 * Pure decision functions behind the service form, taking plain values or records and returning
 * results or writing through reference arguments, so none of them touches a widget or keeps state
 * between calls. ZoneOffsetSeconds converts a recorder's time-zone number through the shared hour
 * table of SessionGlobals, and ApplyRecorderTimeZone builds on it to pick each device family's
 * offset and daylight flag.
 */
#include "viewer/service/ServiceLogic.h"

#include "common/db/Records.h"
#include "viewer/service/SessionGlobals.h"

#include <cmath>

namespace viewer::service {

int32_t AnalyticsType(bool motion, bool maliciousAttack, bool objectLoss, bool tripwire)
{
    // The three non-motion analytics fold into one flag, so motion plus tripwire gives 3 and
    // tripwire alone gives 2.
    const bool others = maliciousAttack || objectLoss || tripwire;
    if (motion)
        return others ? 3 : 1;
    return others ? 2 : 0;
}

std::optional<int32_t> ZoneOffsetSeconds(int32_t zoneNumber)
{
    // Numbers are 1-based and the upper bound is the table's size, so 0, negatives and 52 all give
    // nullopt.
    if (zoneNumber < 1 || zoneNumber > static_cast<int32_t>(TimeZoneHourTable.size()))
        return std::nullopt;
    // Fractional hours are rounded to whole seconds, e.g. zone 34 reads index 33, 5.75 h, giving
    // 20700 s; zone 51 reads 13.75 h, giving 49500 s.
    return static_cast<int32_t>(std::lround(TimeZoneHourTable[static_cast<size_t>(zoneNumber - 1)] * 3600));
}

void ApplyRecorderTimeZone(Module_DB_Access::KDTInfo& kdt, bool online, std::optional<ZoneAnswer> answer,
    int32_t& offset_s, int16_t& summer)
{
    // Writes offset_s only for a number inside the table; an invalid number leaves the caller's
    // offset as it was.
    auto offsetFrom = [&](int32_t n) {
        if (const auto o = ZoneOffsetSeconds(n))
            offset_s = *o;
    };
    const std::string& type = kdt.sKDT_DeviceType;
    // Device types other than the three named here leave offset_s, summer and the record
    // untouched.
    if (type == "KDT") {
        if (online && answer) {
            int32_t n = answer->zoneNumber;
            // The replacement happens before the store, so the record never keeps a number above
            // the table; zero or negative answers are stored as given and then leave the offset
            // unchanged.
            if (n > 51)
                n = 1;
            kdt.iKDT_TimeZoneNum = static_cast<int16_t>(n);
            offsetFrom(n);
            summer = answer->summer;
        } else {
            // Offline, or online with a failed query, falls back to the number and flag already
            // stored in the record.
            offsetFrom(kdt.iKDT_TimeZoneNum);
            summer = kdt.iKDT_SummerTime;
        }
    } else if (type == "KDT856") {
        // A KDT856 with no stored number (0 or below) changes neither output.
        if (kdt.iKDT_TimeZoneNum >= 1) {
            offsetFrom(kdt.iKDT_TimeZoneNum);
            summer = kdt.iKDT_SummerTime;
        }
    } else if (type == "OrlaqPro") {
        // This family stores its offset itself, not a table number.
        offset_s = kdt.iKDT_TimeZoneNum;
        summer = kdt.iKDT_SummerTime;
    }
}

std::vector<std::string> UnconfiguredAddresses(int32_t deviceCount,
    const std::function<std::string(int32_t)>& addressOf, std::span<const Module_DB_Access::KDTInfo> servers)
{
    std::vector<std::string> out;
    // addressOf is called once per index; an unconfigured address that the search reports twice is
    // listed twice.
    for (int32_t d = 0; d < deviceCount; ++d) {
        const std::string address = addressOf(d);
        // Skipped before the comparison, so an empty address cannot match an empty server slot.
        if (address.empty())
            continue;
        bool configured = false;
        for (const auto& s : servers)
            if (s.sKDT_IP == address) {
                configured = true;
                break;
            }
        if (!configured)
            out.push_back(address);
    }
    return out;
}

QString SearchNoticeText(const QString& found, const std::vector<std::string>& addresses)
{
    QString text = found;
    // Each address is preceded by CR LF, so there is no trailing separator and an empty list
    // returns found unchanged.
    for (const auto& a : addresses)
        text += "\r\n" + QString::fromStdString(a);
    return text;
}

int16_t NextCloseStep(int16_t step)
{
    // The order is not numeric: 5 goes to 7, 7 to 9, 9 back to 6 and 6 to 8; 8 and every unlisted
    // value give -1, which ends a loop that follows the chain.
    switch (step) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
        return 7;
    case 7:
        return 9;
    case 9:
        return 6;
    case 6:
        return 8;
    default:
        return -1;
    }
}

TrayMenuState StateAfterLoad()
{
    // The struct's member defaults: everything disabled except lock, with both notify entries
    // ticked.
    return {};
}

TrayMenuState StateInSystemMode(bool eventNotify, bool searchNotify)
{
    TrayMenuState s;
    s.mainViewerEnabled = true;
    s.eventNotifyEnabled = true;
    s.eventNotifyChecked = eventNotify;
    s.searchNotifyEnabled = true;
    s.searchNotifyChecked = searchNotify;
    s.lockEnabled = false;
    s.unlockEnabled = false;
    return s;
}

TrayMenuState StateAfterSystemMode(const TrayMenuState& before)
{
    // Starts from the given state so the two tick marks carry over; only the enabled flags change.
    TrayMenuState s = before;
    s.mainViewerEnabled = false;
    s.eventNotifyEnabled = false;
    s.searchNotifyEnabled = false;
    s.lockEnabled = true;
    s.unlockEnabled = false;
    return s;
}

int16_t LoggedInGroupIndex(int16_t userIndex, int16_t groupIndex)
{
    // Bounded by kGroupCount so a stale or corrupt index cannot select a row past the group table.
    if (userIndex == -1 || groupIndex < 0 || groupIndex >= Module_DB_Access::kGroupCount)
        return 0;
    return groupIndex;
}

} // namespace viewer::service
