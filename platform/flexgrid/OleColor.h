#pragma once
// Colours in the grid's own encoding: &HBBGGRR for plain colours, &H800000nn for the
// system colour with index nn (5 = window background, 8 = window text, ...).
#include <QColor>
#include <QPalette>
#include <cstdint>

namespace platform::flexgrid {

using OleColor = uint32_t;

inline constexpr OleColor kSysColorFlag = 0x80000000u;
inline constexpr OleColor kSysWindowBackground = 0x80000005u;
inline constexpr OleColor kSysWindowText = 0x80000008u;
inline constexpr OleColor kSysActiveCaption = 0x80000002u;
inline constexpr OleColor kSysButtonFace = 0x8000000Fu;

inline constexpr OleColor oleRgb(int r, int g, int b)
{
    return static_cast<OleColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// A system colour follows the widget's palette, so a theme change reaches it.
inline QColor toQColor(OleColor c, const QPalette& pal)
{
    if (c & kSysColorFlag) {
        switch (c & 0xFFu) {
        case 2:
            return pal.color(QPalette::Highlight); // active caption
        case 5:
            return pal.color(QPalette::Base); // window background
        case 8:
            return pal.color(QPalette::Text); // window text
        case 13:
            return pal.color(QPalette::Highlight);
        case 14:
            return pal.color(QPalette::HighlightedText);
        case 15:
            return pal.color(QPalette::Button); // button face
        case 18:
            return pal.color(QPalette::ButtonText);
        default:
            return pal.color(QPalette::Window);
        }
    }
    return QColor(
        static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

} // namespace platform::flexgrid
