#pragma once
// The service form's decisions, without widgets.
#include "common/db/KDTInfo.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace viewer::service {

// The analytics a channel starts with: 3 motion and others, 1 motion only, 2 others
// only, 0 no start.
int32_t AnalyticsType(bool motion, bool maliciousAttack, bool objectLoss, bool tripwire);

// The time-zone answer of an online "KDT" recorder.
struct ZoneAnswer {
    int32_t zoneNumber = 0;
    int16_t summer = 0;
};

// A recorder's offset from UTC and daylight flag, from its device type, its online test
// and (online "KDT" only) its answer; fields not given keep their values. A "KDT" answer
// above 51 becomes 1 and is stored in iKDT_TimeZoneNum.
void ApplyRecorderTimeZone(Module_DB_Access::KDTInfo& kdt, bool online, std::optional<ZoneAnswer> answer,
    int32_t& offset_s, int16_t& summer);

// Offset in seconds of a time-zone number 1-51; nullopt outside.
std::optional<int32_t> ZoneOffsetSeconds(int32_t zoneNumber);

// The addresses of a search result that belong to no server slot (exact comparison), in
// the search's order; an address that cannot be read (empty) counts as configured.
std::vector<std::string> UnconfiguredAddresses(int32_t deviceCount,
    const std::function<std::string(int32_t)>& addressOf, std::span<const Module_DB_Access::KDTInfo> servers);

// The notice text: text 66, CR LF, the addresses separated by CR LF.
QString SearchNoticeText(const QString& found, const std::vector<std::string>& addresses);

// The shutdown's steps run 0, 1, 2, 3, 4, 5, 7, 9, 6, 8; the step after `step` on a
// step that does not wait (-1 after 8 and for values outside 0-9).
int16_t NextCloseStep(int16_t step);

// The tray menu's enabled and tick states.
struct TrayMenuState {
    bool mainViewerEnabled = false;
    bool eventNotifyEnabled = false, eventNotifyChecked = true;
    bool searchNotifyEnabled = false, searchNotifyChecked = true;
    bool lockEnabled = true, unlockEnabled = false;
};
TrayMenuState StateAfterLoad();
TrayMenuState StateInSystemMode(bool eventNotify, bool searchNotify);
TrayMenuState StateAfterSystemMode(const TrayMenuState& before);

// The logged-in user's group index for rights checks: 0 for the anonymous user (-1) and
// for an index outside the group table, so a bad value never reads past it.
int16_t LoggedInGroupIndex(int16_t userIndex, int16_t groupIndex);

} // namespace viewer::service
