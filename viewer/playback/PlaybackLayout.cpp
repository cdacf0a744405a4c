/*
 * A data table of the playback window's controls that the window builds its widgets from. Each row
 * gives a control's name, kind, parent (empty for the window itself) and rectangle in twips, and
 * some rows add a number and a fixed caption. Every parent row comes before its children, so a
 * child's parent already exists when it is reached. Children's rectangles appear to be measured
 * inside their parent: Grid_EventPic sits at 0,0 in Frame_EventPICshow.
 */
#include "viewer/playback/PlaybackLayout.h"

namespace viewer::playback {
namespace {

using viewer::main::ControlKind;
using viewer::main::ControlSpec;

// The panes' area (the player fills it), the event strip under it, the side panel with the
// recorder and channel choice, Search, the calendar and the two bars.
constexpr ControlSpec kRows[] = {
    { "Frame_Video", ControlKind::Frame, {}, { 0, 0, 9600, 6900 } },
    { "lbEventLIst", ControlKind::Label, {}, { 60, 6960, 3000, 270 }, 211 },
    { "SearchProgress", ControlKind::Progress, {}, { 6600, 6990, 3000, 210 } },
    { "Frame_EventPICshow", ControlKind::Frame, {}, { 0, 7260, 9600, 2085 } },
    { "Grid_EventPic", ControlKind::Custom, "Frame_EventPICshow", { 0, 0, 9600, 2055 } },
    { "Frame_Panel", ControlKind::Frame, {}, { 9750, 0, 5400, 9600 } },
    { "Combo_KDT", ControlKind::Combo, "Frame_Panel", { 150, 150, 3645, 330 } },
    { "lbPlayback_Info_res0", ControlKind::Label, "Frame_Panel", { 150, 540, 5100, 270 } },
    { "Grid_KDT_SubCH", ControlKind::Custom, "Frame_Panel", { 150, 870, 3700, 675 } },
    { "cmd_PBSearch", ControlKind::Button, "Frame_Panel", { 150, 1620, 1800, 375 }, 170 },
    { "ImageMonthCtl0", ControlKind::Button, "Frame_Panel", { 150, 2100, 450, 330 }, 0, {}, "<" },
    { "Label_YearBar", ControlKind::Label, "Frame_Panel", { 1200, 2100, 1500, 330 } },
    { "ImageMonthCtl1", ControlKind::Button, "Frame_Panel", { 3300, 2100, 450, 330 }, 0, {}, ">" },
    { "Grid_DayTitle", ControlKind::Custom, "Frame_Panel", { 150, 2490, 3700, 300 } },
    { "Grid_DateShow", ControlKind::Custom, "Frame_Panel", { 150, 2790, 3700, 2400 } },
    { "Label_DayBar", ControlKind::Label, "Frame_Panel", { 150, 5280, 3700, 300 } },
    { "Img_Hour", ControlKind::Custom, "Frame_Panel", { 150, 5610, 4320, 300 } },
    { "Img_PaintBar", ControlKind::Custom, "Frame_Panel", { 150, 6060, 5400, 465 } },
    { "lb_PlayTime_KDT", ControlKind::Label, "Frame_Panel", { 150, 6600, 3700, 300 } },
    // Transport buttons left to right: RF, STOP, PLAY, PAUSE, NEXT, FF; then the speed.
    { "Img_PlayControl0", ControlKind::Button, "Frame_Panel", { 150, 7000, 585, 525 }, 213 },
    { "Img_PlayControl1", ControlKind::Button, "Frame_Panel", { 750, 7000, 585, 525 }, 214 },
    { "Img_PlayControl2", ControlKind::Button, "Frame_Panel", { 1350, 7000, 585, 525 }, 215 },
    { "Img_PlayControl3", ControlKind::Button, "Frame_Panel", { 1950, 7000, 585, 525 }, 216 },
    { "Img_PlayControl5", ControlKind::Button, "Frame_Panel", { 2550, 7000, 585, 525 }, 218 },
    { "Img_PlayControl4", ControlKind::Button, "Frame_Panel", { 3150, 7000, 585, 525 }, 217 },
    { "lbPlayback_Info_res2", ControlKind::Label, "Frame_Panel", { 150, 7600, 1200, 270 }, 203 },
    { "lbPlayback_Info_res3", ControlKind::Label, "Frame_Panel", { 1400, 7600, 2300, 270 } },
    // The back-up of recorded video: its channel labels and START/STOP, then the start panel
    // laid over it while a start is being chosen.
    { "Frame_AviConverter", ControlKind::Group, "Frame_Panel", { 150, 7950, 3645, 1215 }, 0, {},
        "AVI Conversion" },
    { "lbAviCH0", ControlKind::Button, "Frame_AviConverter", { 90, 270, 450, 300 }, 0, {}, "-" },
    { "lbAviCH1", ControlKind::Button, "Frame_AviConverter", { 570, 270, 450, 300 }, 0, {}, "-" },
    { "lbAviCH2", ControlKind::Button, "Frame_AviConverter", { 1050, 270, 450, 300 }, 0, {}, "-" },
    { "lbAviCH3", ControlKind::Button, "Frame_AviConverter", { 1530, 270, 450, 300 }, 0, {}, "-" },
    { "cmdAVI", ControlKind::Button, "Frame_AviConverter", { 2100, 255, 900, 330 }, 117 },
    { "Cmd_OpenAVI", ControlKind::Button, "Frame_AviConverter", { 3060, 255, 480, 330 }, 0, {}, "..." },
    { "progressSviState", ControlKind::Progress, "Frame_AviConverter", { 90, 660, 3450, 150 } },
    { "lbAviState0", ControlKind::Label, "Frame_AviConverter", { 90, 870, 1800, 270 }, 0, {},
        "Finished Duration" },
    { "lbAviState1", ControlKind::Label, "Frame_AviConverter", { 1950, 870, 600, 270 }, 0, {}, "0" },
    { "FrameGetStartTime", ControlKind::Group, "Frame_Panel", { 150, 7950, 3645, 1215 }, 0, {},
        "Start Time" },
    { "lbTimeStamp", ControlKind::Label, "FrameGetStartTime", { 90, 270, 3000, 270 } },
    { "imgRetBtn1", ControlKind::Button, "FrameGetStartTime", { 3150, 240, 390, 300 }, 0, {}, "x" },
    { "lbAVI_Convert", ControlKind::Label, "FrameGetStartTime", { 90, 690, 1000, 270 }, 0, {}, "Duration :" },
    { "cmbAviConvert", ControlKind::Combo, "FrameGetStartTime", { 1100, 660, 1000, 315 } },
    { "cmdConvert", ControlKind::Button, "FrameGetStartTime", { 2200, 645, 1000, 330 }, 0, {}, "Convert" },
};

} // namespace

// The span views a static table, so it stays valid for the whole run and every call sees the same
// rows. At 15 twips a pixel, the side panel's right edge is 9750 + 5400 = 15150 twips, or 1010
// pixels. Its height of 9600 twips is 640 pixels. These match kWindowWidth and kWindowHeight.
std::span<const ControlSpec> PlaybackLayout()
{
    // Frame_AviConverter and FrameGetStartTime share one rectangle, so the start panel covers the
    // back-up panel when both are shown. The transport names are not in left-to-right order:
    // Img_PlayControl5 (218) sits left of Img_PlayControl4 (217). The 117 on cmdAVI equals
    // kTextAviStart.
    return kRows;
}

} // namespace viewer::playback
