/*
 * The rows sit at indexes 0 to 6 in the listed order, and tests address them by index: 4 is Lobby,
 * 5 is Yard, 6 is Door. Recorder 4 has 8 channels, 4 of them with addresses; slots 0 and 1 hang on
 * Lobby and slot 2 on Door. Recorder 5 has 2 channels, and slot 0 hangs on Yard. working() hands
 * out references, so edits made through it change the seed itself.
 */
#pragma once
// A seeded set of working copies: three groups, two recorder maps, one camera group and
// the channels of recorders 4 and 5.
#include "setup/emap/EMapEditorState.h"

namespace setup::emap::test {

inline EMapGroupInfo Row(int16_t type, int16_t id, std::string name, std::string parent)
{
    EMapGroupInfo g;
    g.iMap_Type = type;
    g.iMap_ID = id;
    g.sName = std::move(name);
    g.sParent = std::move(parent);
    // Every row starts at iInfo_Position 4, the same value a tree drop resets to.
    g.iInfo_Position = 4;
    return g;
}

struct Seed {
    GroupRows groups {
        Row(0, 0, "MainMap", ""),
        Row(1, 1, "North", "MainMap"),
        Row(1, 2, "South", "MainMap"),
        Row(1, 3, "East", "MainMap"),
        Row(2, 4, "Lobby", "South"),
        Row(2, 5, "Yard", "MainMap"),
        Row(3, 6, "Door", "S4"),
    };
    IconRecords icons {};
    Recorders kdt {};

    Seed()
    {
        addRecorder(4, "Lobby", 8, 4);
        addRecorder(5, "Yard", 2, 2);
        icons[3].iconSlots[0].sParent = "Lobby";
        icons[3].iconSlots[1].sParent = "Lobby";
        icons[3].iconSlots[2].sParent = "Door";
        icons[4].iconSlots[0].sParent = "Yard";
        // Only Lobby's row gets stored map and info positions here.
        groups[4].dMapX = 0.3;
        groups[4].dMapY = 0.4;
        groups[4].dInfoX = 0.6;
        groups[4].dInfoY = 0.7;
    }
    void addRecorder(int16_t num, std::string name, int16_t maxChannel, int withAddress)
    {
        // Recorder numbers count from 1 and array slots from 0, so recorder 4 sits in kdt[3].
        // Channel j gets sub-channel j + 1 and the name Cam<num>-<j+1>. Only the first withAddress
        // channels get an address.
        auto& r = kdt[num - 1];
        r.iKDT_Num = num;
        r.sKDT_Name = std::move(name);
        r.sKDT_IP = "10.0.0." + std::to_string(num);
        r.iKDT_Maxchannel = maxChannel;
        for (int j = 0; j < maxChannel; ++j) {
            r.iSub_Channel[j] = static_cast<int16_t>(j + 1);
            r.sSub_CH_Name[j] = "Cam" + std::to_string(num) + "-" + std::to_string(j + 1);
            if (j < withAddress)
                r.sSub_CH_IP[j] = "10.1." + std::to_string(num) + "." + std::to_string(j + 1);
        }
    }
    // The returned Working refers into this Seed, which must outlive it.
    Working working() { return { groups, icons, kdt }; }
};

} // namespace setup::emap::test
