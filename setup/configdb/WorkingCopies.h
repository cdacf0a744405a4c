#pragma once
// The working copies the set-up pages edit, each with its changed marker; the save steps
// copy a marked copy back into the loaded record and write it. The recorder copy is
// KDTEditList() (common/db), the analytics region copies are <Name>EditList()
// (common/analyticsdb). One set per program, used on the user-interface thread only.
#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"
#include "common/emapdb/EMap.h"
#include "common/eventdb/EventHandling.h"
#include "common/views/ViewRecords.h"

#include <array>
#include <vector>

namespace Module_DB_Access {

std::array<KDTProInfo, kMaxKDT>& KDTProEditList();
BasicDefaultRecord& BasicDefaultEdit(); // marker: bModified
std::vector<UserInfo>& UserEditList(); // marker: bModified of each entry
ScreenLayoutRecord& ScreenLayoutEdit();
bool& bScreenLayoutChanged(); // the screen layout's one marker
// E-map maps: EMapGroupEditList() (common/emapdb), bChanged of each entry.
std::array<EMapIconInfo, kMaxKDT>& EMapIconEditList(); // bChanged of each channel

std::array<GroupInfo, kGroupCount>& GroupEditList(); // bModified of each group
std::array<ListenServerInfo, kListenServerCount>& ListenServerEditList(); // bModified of each row
EventHandlingRecord& EventHandlingEdit(); // its bChanged
// Analytics regions: <Name>EditList() (common/analyticsdb), bChanged of each entry.
std::array<IntelligentSettingInfo, kMaxKDT>& IntelligentSettingEditList(); // bChanged per channel

DefaultStartRecord& DefaultStartEdit(); // the logged-in user's start-up settings
bool& bDefaultStartChanged(); // their one marker
std::vector<PatternInfo>& PatternEditList(); // the logged-in user's patterns, bChanged of each
// Made after the login, from the user's records.
void InitialSetUserValue();

// Makes every working copy from its loaded record, markers clear.
void InitialSetValue();

} // namespace Module_DB_Access
