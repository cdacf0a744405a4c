// The pad: what a press sends, and that the release stops exactly what the press started.
#include "setup/nvr/presets/PresetPad.h"

#include <gtest/gtest.h>

namespace {

using namespace setup::nvr::presets;

// One flags object is shared by press and release, so the release knows what the press started.
TEST(PresetPad, XmlContinuousMoveAndItsStop)
{
    PtzContinuousFlags flags;
    PadChannel ch;
    ch.xmlFamily = true;
    ch.channelNo = 2;
    ch.moveCont = true;
    const PadRequest press = PadPress(flags, 0, ch, 5);
    EXPECT_NE(press.xml.find("12289"), std::string::npos);
    EXPECT_NE(press.xml.find("<Direction>3</Direction>"), std::string::npos);
    EXPECT_NE(press.xml.find("<Cont>1</Cont>"), std::string::npos);
    // A continuous move sets `flags.move`. The release clears it, so a second release sends no
    // stop.
    EXPECT_TRUE(flags.move);
    const auto stops = PadRelease(flags, ch);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NE(stops[0].xml.find("<Cont>2</Cont>"), std::string::npos);
    EXPECT_FALSE(flags.move);
    EXPECT_TRUE(PadRelease(flags, ch).empty());
}

// Presses with a target, whether a lens side or a fisheye view, leave `flags.move` unset, so their
// release sends nothing.
TEST(PresetPad, XmlTargetsNeedNoStop)
{
    PtzContinuousFlags flags;
    PadChannel lens;
    lens.xmlFamily = lens.mobotix = lens.moveCont = true;
    // With `lensLeft` false, the target is the right lens.
    lens.lensLeft = false;
    EXPECT_NE(PadPress(flags, 3, lens, 5).xml.find("<Target>right</Target>"), std::string::npos);
    PadChannel fish;
    fish.xmlFamily = fish.fisheye = fish.moveCont = true;
    fish.viewIndex = 2;
    EXPECT_NE(PadPress(flags, 3, fish, 5).xml.find("<Target>2</Target>"), std::string::npos);
    EXPECT_FALSE(flags.move);
    EXPECT_TRUE(PadRelease(flags, fish).empty());
}

// Picture 2i + 2 under the pointer, 2i + 1 for every other image and over the background.
TEST(PresetPad, HoverPictures)
{
    const auto over3 = PadPicturesOver(3);
    // For image 3 under the pointer: 2 x 3 + 2 = 8. The others keep 2i + 1, so image 0 shows 1 and
    // image 10 shows 21.
    EXPECT_EQ(over3[3], 8);
    EXPECT_EQ(over3[0], 1);
    EXPECT_EQ(over3[10], 21);
    // -1 means the pointer is over no image, only the background.
    const auto background = PadPicturesOver(-1);
    for (int i = 0; i < kPadImages; ++i)
        EXPECT_EQ(background[static_cast<size_t>(i)], 2 * i + 1) << i;
}

TEST(PresetPad, CgiParameters)
{
    PtzContinuousFlags flags;
    PadChannel ch;
    ch.zoomCont = true;
    const PadRequest press = PadPress(flags, 9, ch, 2.5);
    // Params are ordered pairs of a parameter number and its text. The press's last argument, 2.5,
    // appears as "2.5".
    EXPECT_EQ(press.params, (CgiParams { { 28, "1" }, { 8, "2.5" }, { 10, "0" }, { 26, "-1" } }));
    const auto stops = PadRelease(flags, ch);
    ASSERT_EQ(stops.size(), 1u);
    // The stop resets only parameter 28, the one the zoom press set to "1".
    EXPECT_EQ(stops[0].params, (CgiParams { { 28, "0" } }));

    PadChannel both;
    both.mobotix = true;
    both.lensAnswer = "both";
    both.videoHeight = 481;
    // A video height of 481 gives "240.5", half the height with no rounding.
    EXPECT_EQ(PadPress(flags, 8, both, 5).params,
        (CgiParams {
            { 21, "left" }, { 22, "-0.5" }, { 23, "240.5" }, { 8, "5" }, { 9, "0" }, { 26, "-1" } }));
    EXPECT_EQ(PadPress(flags, 11, ch, 5).params, (CgiParams { { 8, "5" }, { 26, "-1" } }));
}

} // namespace
