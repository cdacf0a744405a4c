// The looks of the pane marks, the preset page's item numbers, and the pad's refusals and
// hover pictures, without widgets.
#include "viewer/ptz/PtzPaneMarks.h"
#include "viewer/ptz/PtzPadPress.h"

#include <gtest/gtest.h>

namespace p = viewer::ptz;

namespace {

TEST(PtzPaneMarks, EachMarkLooksAsTheTableSays)
{
    using M = p::PaneMark;
    // An empty optional in a Row means the look leaves that pane property as it is.
    struct Row {
        M mark;
        bool hasPtz;
        int picture;
        int32_t tooltip;
        std::optional<bool> ptzMode, digital, frame, tag;
    };
    const std::optional<bool> keep;
    // Unchanged gives picture 0 and keeps every property; Digital and Plain only set ptzMode on a
    // channel with PTZ.
    const Row rows[] = {
        { M::NoChannel, false, 10, 395, keep, keep, false, keep },
        { M::Target, true, 12, 395, true, keep, true, true },
        { M::Digital, true, 18, 766, false, true, false, false },
        { M::Digital, false, 18, 766, keep, true, false, false }, // a channel without PTZ
        { M::Plain, true, 11, 395, false, false, false, false },
        { M::Plain, false, 11, 395, keep, false, false, false },
        { M::Unchanged, true, 0, 395, keep, keep, keep, keep },
    };
    for (const Row& r : rows) {
        const auto look = p::LookOf(r.mark, r.hasPtz);
        // Names the failing row by its mark number and whether the channel has PTZ.
        const auto at = ::testing::Message() << static_cast<int>(r.mark) << (r.hasPtz ? " ptz" : " plain");
        EXPECT_EQ(look.picture, r.picture) << at;
        EXPECT_EQ(look.tooltip, r.tooltip) << at;
        EXPECT_EQ(look.ptzMode, r.ptzMode) << at;
        EXPECT_EQ(look.digitalPtz, r.digital) << at;
        EXPECT_EQ(look.blueFrame, r.frame) << at;
        EXPECT_EQ(look.ptzTag, r.tag) << at;
    }
}

// The number is the digits before the first colon, or the whole text if there is no colon; an
// empty or non-digit prefix gives no number.
TEST(PtzPaneMarks, ItemNumbersAreReadBeforeTheColon)
{
    EXPECT_EQ(p::ItemNumber("3:Gate"), 3);
    EXPECT_EQ(p::ItemNumber("12:"), 12);
    EXPECT_EQ(p::ItemNumber("7"), 7);
    EXPECT_EQ(p::ItemNumber(""), std::nullopt);
    EXPECT_EQ(p::ItemNumber(":Gate"), std::nullopt);
    EXPECT_EQ(p::ItemNumber("a:b"), std::nullopt);
    EXPECT_EQ(p::ItemNumber("3x:b"), std::nullopt);
}

// Refusal 140 means there is no channel to steer and 139 means the right check failed; buttons 19
// to 21 steer the page's channel instead of the target.
TEST(PtzPadPress, NoTargetThenNoRightAreRefused)
{
    const auto allowed = [](int32_t) { return true; };
    const auto refused = [](int32_t c) { return c != 5; };
    struct Row {
        int image;
        int32_t target, page;
        bool may;
        int32_t channel, refusal;
    };
    const Row rows[] = {
        { 3, -1, 70, true, -1, 140 }, // no target
        { 17, -1, 70, true, -1, 140 }, // also the speed steps
        { 3, 5, 70, false, 5, 139 }, // no PTZ right on the target
        { 18, 5, 70, false, 5, 139 },
        { 3, 6, 70, true, 6, 0 },
        { 19, -1, 70, true, 70, 0 }, // auto pan steers the page's channel, target or not
        { 21, 6, 5, false, 5, 139 },
    };
    for (const Row& r : rows) {
        const auto press = p::DecidePadPress(
            r.image, r.target, r.page, r.may ? std::function<bool(int32_t)>(allowed) : refused);
        EXPECT_EQ(press.channel, r.channel) << r.image << " " << r.target;
        EXPECT_EQ(press.refusal, r.refusal) << r.image << " " << r.target;
    }
    // A null right check counts as refused even when a target is set.
    EXPECT_EQ(p::DecidePadPress(3, 6, 70, nullptr).refusal, 139); // no right check: refused
}

TEST(PtzPadPress, TheButtonUnderThePointerIsHighlighted)
{
    // A hovered button below 19 shows 2i + 2 (button 3 shows 8) and the rest show 2i + 1 (button
    // 18 shows 37); buttons 19 to 21 get 0, which leaves their pictures as they are.
    const auto over3 = p::HoverPictures(3);
    EXPECT_EQ(over3[0], 1);
    EXPECT_EQ(over3[3], 8);
    EXPECT_EQ(over3[18], 37);
    for (int i : { 19, 20, 21 })
        EXPECT_EQ(over3[static_cast<size_t>(i)], 0) << i; // auto pan keeps its pictures
    const auto over20 = p::HoverPictures(20);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(over20[static_cast<size_t>(i)], 2 * i + 1) << i;
    EXPECT_EQ(over20[20], 0);
    // At rest every button shows 2i + 1, auto pan included: button 21 shows 43.
    const auto rest = p::RestPictures();
    EXPECT_EQ(rest[3], 7);
    EXPECT_EQ(rest[21], 43);
}

} // namespace
