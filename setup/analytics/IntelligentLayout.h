#pragma once
// Where the analytics settings form's controls sit, in pixels of the form (twips / 15), and
// the grid shares. One place for the form's geometry.
#include <QRect>

#include <array>

namespace setup::analytics::layout {

inline constexpr QSize kForm { 840, 550 }; // 12600 x 8250 twips
inline constexpr QRect kPage { 16, 32, 809, 489 }; // 12135 x 7335 at 240, 480
inline constexpr QRect kTitle { 16, 8, 600, 24 }; // in the page
// Page 0.
inline constexpr QRect kNvrLabel { 16, 44, 70, 24 };
inline constexpr QRect kNvrCombo { 88, 44, 97, 24 }; // 1455 wide at 1320, 660
inline constexpr QRect kChoiceGrid { 16, 80, 777, 352 }; // 11655 x 5280 at 240, 1200
inline constexpr std::array<double, 8> kChoiceShares { 0.10, 0.10, 0.55, 0.05, 0.05, 0.05, 0.05, 0.05 };
inline constexpr int kChoiceScrollBarFrom = 11; // channels with an address
inline constexpr int kScrollBarTwips = 285;
// Page 1.
inline constexpr QRect kSettingsGrid { 16, 44, 777, 66 };
inline constexpr std::array<double, 7> kSettingsShares { 0.10, 0.10, 0.15, 0.15, 0.15, 0.15, 0.20 };
inline constexpr QRect kRoiFrame { 16, 120, 777, 320 }; // "ROI Setting"
inline constexpr QRect kModeLabel { 16, 28, 200, 22 }; // in the frame
inline constexpr QRect kModeCombo { 16, 52, 200, 24 };
inline constexpr QRect kSenLabel { 16, 92, 200, 22 };
inline constexpr QRect kSenCombo { 16, 116, 200, 24 };
inline constexpr QRect kClearAll { 16, 160, 200, 26 };
inline constexpr QRect kDrawing { 300, 18, 450, 300 }; // whole control units per 1/50 of it
// Both pages.
inline constexpr QRect kOk { 609, 449, 90, 30 };
inline constexpr QRect kCancel { 709, 449, 90, 30 };

inline constexpr int kWaitTickMs = 100; // Timer_CheckConnection
inline constexpr int kVideoStateWaitMs = 5000; // the motion mode's wait for the picture

} // namespace setup::analytics::layout
