#pragma once
// The main viewer's rules that need no widget: its state record and the tab clicks that
// change it, the side-tab rows, the default-start pane lists and the CPU bar.
#include "common/db/Globals.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::main {

// ---- Side tabs (twips inside the header frame) ----
struct TabRowLayout {
    std::array<int, 10> shapeTop {}; // by tab index; 5-8 unused
    std::array<int, 10> labelTop {};
    std::optional<int> markerLeft; // nullopt: the marker stays
};
inline constexpr std::array<int, 6> kSideTabs { 0, 1, 2, 3, 4, 9 };
// ChangeMenuPosition: the chosen tab's row becomes the front (lower) row.
TabRowLayout ChangeMenuPosition(int index);
// The column (0-2) of a side tab.
int SideTabColumn(int index);

// ---- What the window shows, and the tab clicks that change it ----
struct MainViewerState {
    int sidePage = 0; // the side panel's page (TabControl)
    int ptzPage = 0; // the PTZ panel's page (0 pad, 1 preset)
    bool sequenceTab = false; // the SEQ tab is open and holds the grid's kept layout
};
struct TabClick {
    enum class Kind { Ignored, RefusedFullScreen, PtzPage, SidePage };
    Kind kind = Kind::Ignored;
    int page = 0; // the PTZ or side page it shows
    bool asksFirst = false; // a running sequence asks before the page changes
    bool opensSequence = false; // the SEQ tab
};
// Side tabs 0-4 and 9 (SYSTEM, page 5), PTZ tabs 5 and 6; 7, 8 (the title) and others do
// nothing. The SEQ tab is refused while a full-screen window covers the main monitor.
TabClick DecideTabClick(int index, bool fullScreenOnMainMonitor, bool sequenceRunning);
// The state after a click that went through.
MainViewerState AfterTabClick(MainViewerState state, const TabClick& click);

// ---- Default start ----
// The first configured channels for panes 0 .. lastSplit - 1, "-1" for the others; 64
// entries joined by ",".
std::string BuildDefaultStartChannelList(const Module_DB_Access::KDTArray& kdt, int lastSplit);
// The kept layout at unload: pane i's channel below the split, -1 from it on.
std::string BuildKeptLayout(const std::array<int32_t, 64>& paneChannels, int split);
// True when any entry of a channel list differs from "-1".
bool HasAnyChannel(std::string_view list);
// Number of channel slots with an address.
int CountConfiguredChannels(const Module_DB_Access::KDTArray& kdt);

// ---- Status bar ----
// The CPU bar's value from the load text: its leading number, below 0 gives 1, above 100
// gives 100; a text not starting with a number reads 0.
int CpuBarValue(const QString& loadText);

} // namespace viewer::main
