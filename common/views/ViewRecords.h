#pragma once
// The in-memory records of the per-user view tables.
#include "common/viewformats/ChannelCodeList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_DB_Access {

inline constexpr size_t kPaneCount = common::viewformats::kPaneCount;
using PaneShorts = std::array<int16_t, kPaneCount>;
using common::viewformats::PaneChannels;

inline PaneChannels EmptyPaneChannels()
{
    PaneChannels c;
    c.fill(common::viewformats::kNoChannel);
    return c;
}

// Monitor numbers (counted from 1) of each window kind.
struct ScreenLayoutRecord {
    int16_t Form_MainViewer = 0;
    int16_t Form_EventMonitor = 0;
    int16_t Form_EMapView = 0;
    int16_t Form_PlayBack = 0;
    int16_t Form_Console = 0;
    int16_t Form_KDVConsole = 0;
    std::vector<int16_t> Form_FullScreen; // by full-screen index
    std::vector<int16_t> Form_VideoWall; // by wall index; -1 = no monitor
};

// A full-screen window's or a video wall's run-time pane record. Its fields belong to
// those windows; the screen-layout reader only sizes and clears the lists.
struct PaneStateRecord {
    PaneShorts iPaneState {};
    // A full-screen window's connect queue: the channel queued on or shown by each pane
    // (-1 none), whether the pane is done (connected or given up), and its attempts.
    PaneChannels lChannel = EmptyPaneChannels();
    std::array<bool, kPaneCount> bConnected {};
    PaneShorts iConnectTry {};
};

struct PatternInfo {
    std::string sOwner;
    int16_t iID = 0;
    int16_t iSplit = 0;
    std::string sCHSequence; // a ChannelCodeList
    std::string sName; // empty: a deleted or empty slot, never written
    bool bChanged = false;
};

struct DefaultStartRecord {
    bool bFixStart = false;
    bool bSEQStart = false;
    bool bEventNotify = false;
    bool bSearchNotify = false;
    int16_t iStartSplit = 0;
    int16_t iLastSplit = 0;
    std::string MVChannel;
    std::string sStartPatternName;
    int16_t iSEQMode = 0;
    int16_t iSEQTime = 0;
    std::string sSEQKDTList;
    std::string sSEQPatternList;
    int16_t iForm_MainViewer = 0;
    int16_t iForm_EventMonitor = 0;
    int16_t iForm_EMapView = 0;
    int16_t iForm_PlayBack = 0;
    int16_t iForm_Console = 0;
    int16_t iForm_KDVConsole = 0;
    int16_t iFixDisplayMode = 0;
    std::vector<int16_t> iFullScreenStart; // one per monitor
    std::vector<int16_t> iFullScreenStartSEQ;
    bool operator==(const DefaultStartRecord&) const = default;
};

struct FullScreenInfo {
    int16_t iSplit = 0;
    PaneChannels Channel {};
    PaneShorts OSD_Size {}; // 0, 1, 2: sizes 10, 12, 14
    PaneShorts OSD_Color {}; // 0 .. 6
};

struct FullscreenSEQInfo {
    int16_t ID = -1; // -1: no setting
    std::string UserName;
    int16_t FullscreenID = 0;
    int16_t DurationTime = 0;
    int16_t DisplayMode = 0;
    bool DisplayAll = false;
    std::string ChannelList; // "recorder\channel" entries, joined with ","
    std::string NVRList;
    std::string PatternList;
    bool operator==(const FullscreenSEQInfo&) const = default;
};

struct VideoWallInfo {
    float Left = 0, Top = 0, Width = 0, Height = 0; // panel on the console, fractions
    int16_t iVideoWallPosition = 0;
    int16_t iSplit = 0;
    std::string sSEQPatternList;
    int16_t iLastSplit = 0;
    PaneChannels Channel {};
    PaneShorts iPaneState {};
    PaneShorts OSD_Size {};
    PaneShorts OSD_Color {};
    int16_t iDS_DisplayMode = 0;
    int16_t iDS_FixDisplayMode = 0;
    std::string sDS_Pattern;
};

} // namespace Module_DB_Access
