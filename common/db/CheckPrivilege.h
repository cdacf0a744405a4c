#pragma once
#include <cstdint>
#include <string_view>

namespace Module_PublicFunction {

enum PrivilegeRight : int16_t {
    RightLive = 0, // value bit 8
    RightPTZ = 1, // value bit 4
    RightPlayback = 2, // value bit 2
    RightAudio = 3, // value bit 1
};

// Whether group (0-6) has the right on channel (0-63) of recorder slot (0-15), from
// GroupList: Live_all, else the group's CHPrivilege text "<all>:<v0>,<v1>,...".
// Anything it cannot read answers false.
bool CheckPrivilege(int16_t group, int16_t recorder, int16_t channel, int16_t right);

// The parts of one CHPrivilege text as the check reads them: an unreadable all-flag is not
// 1; a missing, unreadable or out-of-range channel value is 0 (no right).
bool PrivilegeAllFlag(std::string_view text);
int16_t PrivilegeValue(std::string_view text, int channel);

} // namespace Module_PublicFunction
