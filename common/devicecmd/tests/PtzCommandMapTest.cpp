// The PTZ command map: what each action sends on either route, the continuous flags and
// the stops of the raised kinds.
#include "common/devicecmd/PtzCommandMap.h"

#include <gtest/gtest.h>

namespace d = devicecmd;

namespace {

using Params = std::vector<std::pair<int, std::string>>;

// Builds a target on the XML route. The expected bodies show the channel index plus one as CH, so
// the default index 2 is sent as CH 3 and index 0 as CH 1.
d::PtzTarget xmlChannel(int16_t index = 2)
{
    d::PtzTarget t;
    t.xmlRoute = true;
    t.channelIndex = index;
    return t;
}

// With no continuous capabilities an up move is a single step. Cont is 0 and the flags stay all
// false.
TEST(PtzCommandMap, UpOnAnXmlRecorderIsOneStep)
{
    d::PtzContinuousFlags flags {};
    const auto plan = d::PlanPtzAction(d::PtzUp, 5, xmlChannel(), flags);
    ASSERT_TRUE(plan.send);
    EXPECT_EQ(plan.xmlBody,
        "type=action&xml=<CMD ID=\"12289\"><Param><CH>3</CH><Direction>3</Direction><Speed>5</Speed>"
        "<Cont>0</Cont></Param></CMD>");
    EXPECT_EQ(flags, (d::PtzContinuousFlags {}));
}

TEST(PtzCommandMap, EveryActionOnTheXmlRoute)
{
    struct Case {
        int16_t action, command, direction;
    };
    // Each case is an action number, the command id its body must carry and the direction it must
    // carry. Actions 17 and 18 are not in this table.
    const Case cases[] = { { 0, 12289, 3 }, { 1, 12289, 4 }, { 2, 12289, 1 }, { 3, 12289, 2 },
        { 4, 12289, 5 }, { 5, 12289, 6 }, { 6, 12289, 7 }, { 7, 12289, 8 }, { 8, 12289, 0 }, { 9, 12290, 0 },
        { 10, 12290, 1 }, { 11, 12291, 2 }, { 12, 12291, 1 }, { 13, 12291, 0 }, { 14, 12292, 2 },
        { 15, 12292, 1 }, { 16, 12292, 0 }, { 19, 12293, 0 }, { 20, 12293, 1 }, { 21, 12293, 2 } };
    for (const auto& c : cases) {
        d::PtzContinuousFlags flags {};
        // Index 0 and speed 4 fix the CH and Speed texts, so only the id and the direction vary
        // from case to case.
        const auto plan = d::PlanPtzAction(c.action, 4, xmlChannel(0), flags);
        EXPECT_EQ(plan.xmlBody,
            "type=action&xml=<CMD ID=\"" + std::to_string(c.command) + "\"><Param><CH>1</CH><Direction>"
                + std::to_string(c.direction) + "</Direction><Speed>4</Speed><Cont>0</Cont></Param></CMD>")
            << c.action;
    }
    d::PtzContinuousFlags flags {};
    // Speed up and speed down plan nothing, both on the XML route and on a default-constructed
    // target, which the later cases use as the command route.
    EXPECT_FALSE(d::PlanPtzAction(d::PtzSpeedUp, 4, xmlChannel(), flags).send);
    EXPECT_FALSE(d::PlanPtzAction(d::PtzSpeedDown, 4, d::PtzTarget {}, flags).send);
}

TEST(PtzCommandMap, AContinuousStartRaisesItsFlagAndALaterStepStaysAStep)
{
    auto t = xmlChannel();
    // Only the first two capability entries are set, so direction and zoom may run continuously
    // while focus and iris may not.
    t.continuousCaps = { 1, 1, 0, 0 };
    d::PtzContinuousFlags flags {};
    // Zoom in starts a continuous move (Cont 1) and raises only the second flag.
    const auto zoom = d::PlanPtzAction(d::PtzZoomIn, 5, t, flags);
    EXPECT_NE(zoom.xmlBody.find("<Cont>1</Cont>"), std::string::npos);
    EXPECT_EQ(flags, (d::PtzContinuousFlags { false, true, false, false }));
    // Home stays a step with Direction 0 and Cont 0 even though the first capability is set, and
    // it leaves the flags as they were.
    const auto home = d::PlanPtzAction(d::PtzHome, 5, t, flags);
    EXPECT_NE(home.xmlBody.find("<Direction>0</Direction><Speed>5</Speed><Cont>0</Cont>"), std::string::npos);
    const auto focus = d::PlanPtzAction(d::PtzFocusFar, 5, t, flags); // no continuous focus
    EXPECT_NE(focus.xmlBody.find("<Cont>0</Cont>"), std::string::npos);
    EXPECT_EQ(flags, (d::PtzContinuousFlags { false, true, false, false }));
}

TEST(PtzCommandMap, LensTargetsOnTheXmlRoute)
{
    // A dual-lens target with lens 1 selected names the right lens. With a lens target the zoom
    // stays a step and raises no flag, although every capability is set.
    auto dual = xmlChannel();
    dual.dualLens = true;
    dual.continuousCaps = { 1, 1, 1, 1 };
    dual.lensEntries = { "L", "R" };
    dual.lensSelected = 1;
    d::PtzContinuousFlags flags {};
    const auto zoom = d::PlanPtzAction(d::PtzZoomIn, 5, dual, flags);
    EXPECT_NE(
        zoom.xmlBody.find("<Target>right</Target><Direction>0</Direction><Speed>5</Speed><Cont>0</Cont>"),
        std::string::npos);
    EXPECT_EQ(flags, (d::PtzContinuousFlags {}));

    // For a fisheye the target is the selected index itself: index 1 is sent as 1, not as the
    // entry text "2".
    auto fisheye = xmlChannel();
    fisheye.fisheye = true;
    fisheye.lensEntries = { "1", "2" };
    fisheye.lensSelected = 1;
    const auto focus = d::PlanPtzAction(d::PtzFocusFar, 3, fisheye, flags);
    EXPECT_NE(focus.xmlBody.find("<CMD ID=\"12291\"><Param><CH>3</CH><Target>1</Target>"), std::string::npos);
    const auto pan = d::PlanPtzAction(d::PtzAutoPanLeft, 3, dual, flags); // auto pan: never a target
    EXPECT_EQ(pan.xmlBody.find("<Target>"), std::string::npos);
}

TEST(PtzCommandMap, CommandRouteParameters)
{
    // On the command route the plan is a list of key and value pairs, and the speed is under key 8
    // in each case here. The same flags object collects every raised flag across the calls.
    d::PtzTarget t;
    d::PtzContinuousFlags flags {};
    EXPECT_EQ(d::PlanPtzAction(d::PtzHome, 6, t, flags).params, (Params { { 8, "6" }, { 9, "0" } }));
    EXPECT_EQ(d::PlanPtzAction(d::PtzAutoPanRight, 6, t, flags).params, (Params { { 8, "6" }, { 17, "6" } }));
    EXPECT_EQ(d::PlanPtzAction(d::PtzAutoPanStop, 6, t, flags).params, (Params { { 8, "6" }, { 18, "OK" } }));
    EXPECT_EQ(d::PlanPtzAction(d::PtzAutoFocus, 2, t, flags).params, (Params { { 8, "2" }, { 7, "1" } }));
    // With the first and fourth capabilities set, a diagonal move and an iris move each put a
    // start pair (27 or 30 with "1") first and raise the matching flag.
    t.continuousCaps = { 1, 0, 0, 1 };
    EXPECT_EQ(d::PlanPtzAction(d::PtzDownLeft, 3, t, flags).params,
        (Params { { 27, "1" }, { 8, "3" }, { 9, "7" } }));
    EXPECT_EQ(d::PlanPtzAction(d::PtzIrisOpen, 3, t, flags).params,
        (Params { { 30, "1" }, { 8, "3" }, { 12, "0" } }));
    EXPECT_EQ(flags, (d::PtzContinuousFlags { true, false, false, true }));

    d::PtzTarget dual;
    dual.dualLens = true;
    dual.viewText = "both";
    dual.lensEntries = { "L", "R" };
    dual.lensSelected = 0;
    // With the view "both", the selected lens 0 is sent as "left" together with half the picture
    // size: 1281 / 2 = 640.5 and 480 / 2 = 240.
    dual.pictureWidth = 1281;
    dual.pictureHeight = 480;
    EXPECT_EQ(d::PlanPtzAction(d::PtzLeft, 4, dual, flags).params,
        (Params { { 21, "left" }, { 22, "640.5" }, { 23, "240" }, { 8, "4" }, { 9, "1" } }));
    // When only one lens is viewed, no lens or position pairs are sent.
    dual.viewText = "left";
    EXPECT_EQ(d::PlanPtzAction(d::PtzLeft, 4, dual, flags).params, (Params { { 8, "4" }, { 9, "1" } }));

    d::PtzTarget fisheye;
    fisheye.fisheye = true;
    fisheye.lensEntries = { "1", "2", "3" };
    // The fisheye's selected index 2 goes first, under key 26.
    fisheye.lensSelected = 2;
    EXPECT_EQ(d::PlanPtzAction(d::PtzZoomOut, 4, fisheye, flags).params,
        (Params { { 26, "2" }, { 8, "4" }, { 10, "1" } }));
}

TEST(PtzCommandMap, OneStopPerRaisedKind)
{
    // Three flags are raised, so three bodies come back in flag order. The false third flag adds
    // nothing.
    const d::PtzContinuousFlags flags { true, true, false, true };
    const auto bodies = d::PlanXmlStops(flags, 0);
    ASSERT_EQ(bodies.size(), 3u);
    // The direction stop is direction 1 at speed 1 with Cont 2, on CH 1 (index 0 plus one).
    EXPECT_EQ(bodies[0],
        "type=action&xml=<CMD ID=\"12289\"><Param><CH>1</CH><Direction>1</Direction><Speed>1</Speed>"
        "<Cont>2</Cont></Param></CMD>");
    EXPECT_NE(bodies[1].find("ID=\"12290\""), std::string::npos);
    EXPECT_NE(bodies[2].find("ID=\"12292\""), std::string::npos);
    // On the command route the same flags give one stop pair each, with the value "0".
    EXPECT_EQ(d::PlanCommandStops(flags), (Params { { 27, "0" }, { 28, "0" }, { 30, "0" } }));
    EXPECT_TRUE(d::PlanXmlStops({}, 0).empty());
}

TEST(PtzCommandMap, NumbersInTheCLocale)
{
    // Numbers are written with a point and no trailing zeros: 4.5 stays 4.5, and 320 has no
    // decimals.
    EXPECT_EQ(d::PtzNumberText(4.5), "4.5");
    EXPECT_EQ(d::PtzNumberText(320), "320");
    EXPECT_EQ(d::PtzNumberText(0.5), "0.5");
}

} // namespace
