#pragma once
// The e-map tables: EMapGroup (one row per map node) and EMapIcon (one row per channel
// placed on a map), read once at start-up into the global lists.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_DB_Access {

// Positions are the centre of an element as a fraction of the map picture's width and height.
struct EMapGroupInfo {
    int16_t iMap_Type = 0; // 0 home map, 1 group, 2 recorder, 3 camera group
    int16_t iMap_ID = 0;
    std::string sName;
    std::string sParent;
    double dMapX = 0, dMapY = 0;
    double dSMapX = 0, dSMapY = 0;
    double dInfoX = 0, dInfoY = 0;
    int16_t iInfo_Position = 0;
    std::string sMap_Path;
    bool bChanged = false; // not stored: the set-up editor's marker on its working copy
    bool operator==(const EMapGroupInfo&) const = default;
};

struct EMapIconSlot {
    std::string sParent; // empty: the channel lies on no map
    double dMapX = 0, dMapY = 0;
    double dInfoX = 0, dInfoY = 0;
    int16_t iInfo_Position = 0;
    bool operator==(const EMapIconSlot&) const = default;
};

struct EMapIconInfo {
    std::array<EMapIconSlot, kMaxChannel> iconSlots;
    PerChannel<bool> bChanged {}; // not stored: the set-up editor's marker per channel
};

inline constexpr const char* kHomeMapName = "MainMap";

std::vector<EMapGroupInfo>& EMapGroupList();
std::vector<EMapGroupInfo>& EMapGroupEditList(); // the set-up program's editing copy
std::array<EMapIconInfo, kMaxKDT>& EMapIconList();
void ResetEMapGlobals();

// Fills EMapGroupList ordered by kind, then number (the home map alone for an empty
// table) and sizes EMapGroupEditList. False when the table does not open (lists kept).
bool GetEMapGroup();
// Reads every EMapIcon row into EMapIconList entry iKDT - 1, slot iChannel - 1; rows
// outside 1..16 / 1..64 are skipped. False when the table does not open.
bool GetEMapIconEx();

} // namespace Module_DB_Access
