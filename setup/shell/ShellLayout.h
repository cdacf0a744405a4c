#pragma once
// Where the main window's parts stand, in twips: the one place the shell's geometry lives.
namespace setup::shell {

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipsRect&) const = default;
};

inline constexpr int kTwipsPerPixel = 15;
constexpr int ToPixels(int twips)
{
    return twips / kTwipsPerPixel;
}

inline constexpr TwipsRect kWindow { 0, 0, 15285, 11325 };
inline constexpr TwipsRect kMenuBackground { 570, 960, 3885, 9615 };
inline constexpr int kMenuFirstRowTop = 1080;
inline constexpr TwipsRect kMenuRow { 570, kMenuFirstRowTop, 3885, 495 };
inline constexpr TwipsRect kIndicatorInRow { 120, 120, 45, 300 };

// The k-th visible menu row (k from 0): rows stack from the top without gaps.
constexpr TwipsRect MenuRowRect(int k)
{
    return { kMenuRow.left, kMenuFirstRowTop + k * kMenuRow.height, kMenuRow.width, kMenuRow.height };
}

// The frame of page `page` (pages 1-3 are a little wider).
constexpr TwipsRect PageRect(int page)
{
    return { 4560, 960, (page >= 1 && page <= 3) ? 9990 : 9975, 9600 };
}

} // namespace setup::shell
