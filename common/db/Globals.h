#pragma once
// The global records of the database core: filled once at start-up by the loaders of
// Module_DB_Access, then read by every window. One set per program, used on the
// user-interface thread only.
#include "common/db/KDTProInfo.h"
#include "common/db/Records.h"

#include <vector>

namespace Module_DB_Access {

using KDTArray = std::array<KDTInfo, kMaxKDT>;

KDTArray& KDTList();
KDTArray& KDTEditList(); // the set-up program's working copy
std::array<KDTProInfo, kMaxKDT>& KDTProList();
int16_t& MaxKDTNum();
int16_t& MaxKDTChannelCount();
BasicDefaultRecord& BasicDefaultInfo();
std::vector<UserInfo>& UserList();
int32_t& FirstGroupUserCount();
std::array<GroupInfo, kGroupCount>& GroupList();
std::array<ListenServerInfo, kListenServerCount>& ListenServerList();

// Back to the program-start state (empty, zero, false); for tests and re-logins.
void ResetGlobals();

} // namespace Module_DB_Access
