/*
 * A compile-time table of every control of the main viewer window, for a caller to walk. Each row
 * gives the control's name, its kind, its parent by name (empty for top level) and its design
 * rectangle in twips. Some rows add a number, a text use and a literal text. MainViewerControls
 * hands the table out read-only. The rows fall into the video area, the side panel with its six
 * pages, the side-tab header, the PTZ pages, the system log, the split selector and the status
 * area.
 */
#include "viewer/main/MainViewerLayout.h"

#include <array>

namespace viewer::main {
namespace {

using K = ControlKind;
// These are short names for the two text uses, so each row stays on one line. Tip marks the PTZ
// buttons and the lens-mode combo. Cap marks the rows whose text is given literally, and those
// rows put 0 in the number slot before it.
constexpr TextUse Tip = TextUse::ToolTip;
constexpr TextUse Cap = TextUse::Caption;
// An empty QRect marks a row with no design position or size. Stacks, pages, the top-level frames,
// the event grids and the status labels all use it, so their geometry is not in this table.
constexpr QRect Anchored {};

// Side-tab columns inside the header (twips): shapes and their captions.
constexpr int kShape0 = 50, kShape1 = 1120, kShape2 = 2200;
// Each caption starts a little right of its shape: 105 - 50 = 55, 1185 - 1120 = 65 and 2250 - 2200
// = 50 twips. Captions are 990 x 255 inside 1050 x 300 shapes. The second header row reuses these
// same columns at the same top of 0.
constexpr int kTab0 = 105, kTab1 = 1185, kTab2 = 2250;

// PTZ buttons: 28 x 28 pixels on a 32-pixel pitch.
constexpr int kBtn = 420;
// These columns form the direction pad, a 3 x 3 block with home at its centre (kCol1, kRow1).
// Neighbouring columns are 480 twips apart. Since 420 twips is 28 pixels, that is 15 twips a
// pixel, so the step is 32 pixels and leaves a 4-pixel gap between buttons.
constexpr int kCol0 = 150, kCol1 = 630, kCol2 = 1110; // direction pad
// The second block starts 690 twips after the pad's last column, which sets it apart. Its buttons
// ImgPTZ_9 to ImgPTZ_17 fill three columns on the first three rows.
constexpr int kCol3 = 1800, kCol4 = 2280, kCol5 = 2760; // zoom, focus, iris
// The rows use the same 480-twip step as the columns. kRow3 is used only by ImgPTZ_18, which sits
// alone under the iris column.
constexpr int kRow0 = 630, kRow1 = 1110, kRow2 = 1590, kRow3 = 2070;

// Every row's parent appears above it. Some rows share a place. Grid_Pattern and TxtPatternName
// both start at (90, 1170), so the edit lies over the grid's top. ListKdtSEQ and ListPatternSEQ
// have one rectangle, and all nine ImageSplit rows sit at (0, 0) with 600 x 600. Picture rows give
// a position with zero size. Tab captions 0 to 6, 8 and 9 appear, and 7 has no row. On the preset
// page, the labels step down 450 twips, and each combo sits 30 twips above its label.
constexpr auto kControls = std::to_array<ControlSpec>({
    // ---- Video area ----
    { "FrameVideoMain", K::Custom, "", Anchored },

    // ---- Side panel: MENU, TREE, PATTERN, Event, SEQ, SYSTEM ----
    { "TabControl", K::Stack, "", Anchored },
    { "TabControl_page0", K::Page, "TabControl", Anchored },
    { "TabControl_page1", K::Page, "TabControl", Anchored },
    { "TabControl_page2", K::Page, "TabControl", Anchored },
    { "TabControl_page3", K::Page, "TabControl", Anchored },
    { "TabControl_page4", K::Page, "TabControl", Anchored },
    { "TabControl_page5", K::Page, "TabControl", Anchored },
    { "TreeDeviceList", K::Custom, "TabControl_page1", { 90, 840, 3120, 4500 } },
    { "lbPattern", K::Label, "TabControl_page2", { 120, 840, 3000, 270 }, 104 },
    { "Grid_Pattern", K::Grid, "TabControl_page2", { 90, 1170, 3120, 3900 } },
    { "TxtPatternName", K::Edit, "TabControl_page2", { 90, 1170, 3120, 375 } },
    { "Img_Pattern_0", K::Picture, "TabControl_page2", { 450, 5190, 0, 0 } },
    { "Img_Pattern_1", K::Picture, "TabControl_page2", { 1800, 5190, 0, 0 } },
    { "lbEventList_0", K::Label, "TabControl_page3", { 120, 780, 3060, 240 }, 196 },
    { "lbEventList_1", K::Label, "TabControl_page3", { 120, 2640, 3060, 240 }, 168 },
    { "Grid_EventInfo_1", K::Grid, "TabControl_page3", Anchored },
    { "Grid_EventInfo_0", K::Grid, "TabControl_page3", Anchored },
    { "frameSEQ_0", K::Group, "TabControl_page4", { 90, 840, 3120, 2055 }, 115 },
    { "frameSEQ_1", K::Group, "TabControl_page4", { 90, 2985, 3120, 3300 }, 119 },
    { "optSEQViewCH_0", K::Radio, "frameSEQ_0", { 150, 300, 1215, 375 }, 0, Cap, "1 Video" },
    { "optSEQViewCH_1", K::Radio, "frameSEQ_0", { 150, 660, 1215, 375 }, 0, Cap, "4 Videos" },
    { "optSEQViewCH_2", K::Radio, "frameSEQ_0", { 150, 1020, 1215, 375 }, 0, Cap, "6 Videos" },
    { "optSEQViewCH_3", K::Radio, "frameSEQ_0", { 1560, 300, 1215, 375 }, 0, Cap, "9 Videos" },
    { "optSEQViewCH_4", K::Radio, "frameSEQ_0", { 1560, 660, 1215, 375 }, 0, Cap, "13 Videos" },
    { "optSEQViewCH_5", K::Radio, "frameSEQ_0", { 1560, 1020, 1215, 375 }, 0, Cap, "16 Videos" },
    { "txtSEQ", K::Edit, "frameSEQ_0", { 150, 1560, 750, 330 }, 0, Cap, "10" },
    { "lbSecond", K::Label, "frameSEQ_0", { 990, 1590, 1200, 270 }, 116 },
    { "optSEQMode_0", K::Radio, "frameSEQ_1", { 150, 300, 2700, 300 }, 120 },
    { "optSEQMode_1", K::Radio, "frameSEQ_1", { 150, 630, 2700, 300 } }, // "NVR " + text 121
    { "optSEQMode_2", K::Radio, "frameSEQ_1", { 150, 960, 2700, 300 }, 122 },
    { "ListKdtSEQ", K::List, "frameSEQ_1", { 150, 1350, 2820, 1800 } },
    { "ListPatternSEQ", K::List, "frameSEQ_1", { 150, 1350, 2820, 1800 } },
    { "cmdSEQ", K::Button, "TabControl_page4", { 900, 6375, 1500, 390 }, 117 },

    // ---- Side-tab header: two rows of three tabs and the marker ----
    { "Frame_TabSelect_0", K::Frame, "", Anchored },
    { "Shape_Menu_0", K::Label, "Frame_TabSelect_0", { kShape0, 0, 1050, 300 } },
    { "Shape_Menu_1", K::Label, "Frame_TabSelect_0", { kShape1, 0, 1050, 300 } },
    { "Shape_Menu_2", K::Label, "Frame_TabSelect_0", { kShape2, 0, 1050, 300 } },
    { "Shape_Menu_3", K::Label, "Frame_TabSelect_0", { kShape0, 0, 1050, 300 } },
    { "Shape_Menu_4", K::Label, "Frame_TabSelect_0", { kShape1, 0, 1050, 300 } },
    { "Shape_Menu_9", K::Label, "Frame_TabSelect_0", { kShape2, 0, 1050, 300 } },
    { "Image2", K::Picture, "Frame_TabSelect_0", { 0, 330, 0, 0 } },
    { "lbTabSelect_0", K::Caption, "Frame_TabSelect_0", { kTab0, 0, 990, 255 }, 142 },
    { "lbTabSelect_1", K::Caption, "Frame_TabSelect_0", { kTab1, 0, 990, 255 }, 143 },
    { "lbTabSelect_2", K::Caption, "Frame_TabSelect_0", { kTab2, 0, 990, 255 }, 144 },
    { "lbTabSelect_3", K::Caption, "Frame_TabSelect_0", { kTab0, 0, 990, 255 }, 127 },
    { "lbTabSelect_4", K::Caption, "Frame_TabSelect_0", { kTab1, 0, 990, 255 }, 146 },
    { "lbTabSelect_9", K::Caption, "Frame_TabSelect_0", { kTab2, 0, 990, 255 }, 147 },

    // ---- PTZ panel: the pad page and the preset page ----
    { "TabPTZ", K::Stack, "", Anchored },
    { "TabPTZ_page0", K::Page, "TabPTZ", Anchored },
    { "TabPTZ_page1", K::Page, "TabPTZ", Anchored },
    { "ImgPTZ_0", K::Label, "TabPTZ_page0", { kCol1, kRow0, kBtn, kBtn }, 246, Tip }, // up
    { "ImgPTZ_1", K::Label, "TabPTZ_page0", { kCol1, kRow2, kBtn, kBtn }, 247, Tip }, // down
    { "ImgPTZ_2", K::Label, "TabPTZ_page0", { kCol0, kRow1, kBtn, kBtn }, 248, Tip }, // left
    { "ImgPTZ_3", K::Label, "TabPTZ_page0", { kCol2, kRow1, kBtn, kBtn }, 249, Tip }, // right
    { "ImgPTZ_4", K::Label, "TabPTZ_page0", { kCol0, kRow0, kBtn, kBtn }, 250, Tip }, // upper left
    { "ImgPTZ_5", K::Label, "TabPTZ_page0", { kCol2, kRow0, kBtn, kBtn }, 251, Tip }, // upper right
    { "ImgPTZ_6", K::Label, "TabPTZ_page0", { kCol0, kRow2, kBtn, kBtn }, 252, Tip }, // lower left
    { "ImgPTZ_7", K::Label, "TabPTZ_page0", { kCol2, kRow2, kBtn, kBtn }, 253, Tip }, // lower right
    { "ImgPTZ_8", K::Label, "TabPTZ_page0", { kCol1, kRow1, kBtn, kBtn }, 254, Tip }, // home
    { "ImgPTZ_9", K::Label, "TabPTZ_page0", { kCol3, kRow0, kBtn, kBtn }, 255, Tip },
    { "ImgPTZ_10", K::Label, "TabPTZ_page0", { kCol4, kRow0, kBtn, kBtn }, 256, Tip },
    { "ImgPTZ_11", K::Label, "TabPTZ_page0", { kCol5, kRow0, kBtn, kBtn }, 259, Tip },
    { "ImgPTZ_12", K::Label, "TabPTZ_page0", { kCol3, kRow1, kBtn, kBtn }, 257, Tip },
    { "ImgPTZ_13", K::Label, "TabPTZ_page0", { kCol4, kRow1, kBtn, kBtn }, 258, Tip },
    { "ImgPTZ_14", K::Label, "TabPTZ_page0", { kCol5, kRow1, kBtn, kBtn }, 260, Tip },
    { "ImgPTZ_15", K::Label, "TabPTZ_page0", { kCol3, kRow2, kBtn, kBtn }, 261, Tip },
    { "ImgPTZ_16", K::Label, "TabPTZ_page0", { kCol4, kRow2, kBtn, kBtn }, 262, Tip },
    { "ImgPTZ_17", K::Label, "TabPTZ_page0", { kCol5, kRow2, kBtn, kBtn }, 266, Tip },
    { "ImgPTZ_18", K::Label, "TabPTZ_page0", { kCol5, kRow3, kBtn, kBtn }, 267, Tip },
    { "ImgPTZ_19", K::Label, "TabPTZ_page1", { 1350, 1890, kBtn, kBtn }, 263, Tip },
    { "ImgPTZ_20", K::Label, "TabPTZ_page1", { 1830, 1890, kBtn, kBtn }, 264, Tip },
    { "ImgPTZ_21", K::Label, "TabPTZ_page1", { 2310, 1890, kBtn, kBtn }, 265, Tip },
    { "ProgressBar_PTZ", K::Progress, "TabPTZ_page0", { 150, 2190, 1440, 150 } },
    { "Cmb_LensMode", K::Combo, "TabPTZ_page0", { 150, 2430, 1440, 330 }, 767, Tip },
    { "LbPreset_0", K::Label, "TabPTZ_page1", { 120, 600, 1200, 300 }, 0, Cap, "NVR :" },
    { "LbPreset_1", K::Label, "TabPTZ_page1", { 120, 1050, 1200, 300 }, 148 },
    { "LbPreset_2", K::Label, "TabPTZ_page1", { 120, 1500, 1200, 300 }, 136 },
    { "LbPreset_3", K::Label, "TabPTZ_page1", { 120, 1950, 1200, 300 }, 231 },
    { "LbPreset_4", K::Label, "TabPTZ_page1", { 120, 2400, 1200, 300 }, 156 },
    { "CmbPtz_KDT", K::Combo, "TabPTZ_page1", { 1350, 570, 1875, 330 } },
    { "CmbPtz_CH", K::Combo, "TabPTZ_page1", { 1350, 1020, 1875, 330 } },
    { "cmbPreset", K::Combo, "TabPTZ_page1", { 1350, 1470, 1875, 330 } },
    { "Cmd_Patrol", K::Button, "TabPTZ_page1", { 1350, 2400, 1500, 360 }, 117 },
    { "Frame_TabSelect_1", K::Frame, "", Anchored },
    { "Image4", K::Picture, "Frame_TabSelect_1", { 0, 90, 0, 0 } },
    { "lbTabSelect_5", K::Caption, "Frame_TabSelect_1", { 0, 120, 1635, 300 }, 0, Cap, "PTZ" },
    { "lbTabSelect_6", K::Caption, "Frame_TabSelect_1", { 1680, 120, 1605, 300 }, 135 },

    // ---- System information: the system log ----
    { "TabInfo", K::Frame, "", Anchored },
    { "Frame_TabSelect_2", K::Frame, "TabInfo", Anchored },
    { "lbTabSelect_8", K::Caption, "Frame_TabSelect_2", Anchored, 130 },
    { "Grid_EventInfo_2", K::Grid, "TabInfo", Anchored },

    // ---- Split selector: nine split buttons or the monitor grid ----
    { "Tab_Split", K::Frame, "", Anchored },
    { "ImageSplit_0", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "ImageSplit_1", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "ImageSplit_2", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "ImageSplit_3", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "ImageSplit_4", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "ImageSplit_5", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "ImageSplit_6", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "ImageSplit_7", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "ImageSplit_8", K::Label, "Tab_Split", { 0, 0, 600, 600 } },
    { "GridFullscreen", K::Custom, "Tab_Split", Anchored },
    { "Frame_Split", K::Frame, "Tab_Split", Anchored },
    { "Img_Split_0", K::Picture, "Frame_Split", { 30, 0, 0, 0 } },
    { "Img_Split_1", K::Picture, "Frame_Split", { 30, 720, 0, 0 } },

    // ---- Status area: time, user, CPU ----
    { "lbInfo_0", K::Label, "", Anchored, 132 },
    { "lbInfo_Res_0", K::Label, "", Anchored },
    { "lbInfo_1", K::Label, "", Anchored, 133 },
    { "lbInfo_Res_1", K::Label, "", Anchored },
    { "lbInfo_2", K::Label, "", Anchored, 134 },
    { "lbInfo_Res_2", K::Label, "", Anchored },
    { "Progress_CPU", K::Progress, "", Anchored },
});

} // namespace

// The span views a constexpr array of static storage, so it stays valid for the whole program. Its
// length is fixed by std::to_array at compile time, and its order is the table's order.
std::span<const ControlSpec> MainViewerControls()
{
    // The std::array converts to a span of const elements, so callers cannot change the table.
    return kControls;
}

} // namespace viewer::main
