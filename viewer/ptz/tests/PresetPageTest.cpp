// The preset page against the simulated recorder: presets listed by their ids whatever the
// reply's order, go-to on both routes, the patrol started and stopped when PTZ is left.
#include "viewer/ptz/PresetPage.h"
#include "common/db/Globals.h"
#include "platform/quillon/Quillon.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

namespace sim = simulator::devicehttp;
namespace p = viewer::ptz;

namespace {

// Channel index 1 on recorder slot 0: as id() picks, a "KDT" recorder addresses its camera by
// kCamera, the other types by kChannel + 1.
constexpr int kChannel = 1;
constexpr int kCamera = 12;

TEST(PresetListText, ItemIIsThePresetWhoseIdIsIPlusOne)
{
    const std::string reply
        = R"(<RESPONSE Ver="1" ID="4101" RET="0"><PresetList>)"
          R"(<Preset ID="3"><Name>Gate</Name></Preset><Preset ID="1"><Name>Door</Name></Preset>)"
          R"(<Preset ID="2"><Name></Name></Preset></PresetList></RESPONSE>)";
    // The ids 3, 1, 2 are put in id order, so Door is item 0 and Gate item 2; the empty name keeps
    // its "2:" slot and items 4 to 8 are padded empty, giving eight items.
    EXPECT_EQ(p::GetPresetListText(reply), "1:Door,2:,3:Gate,4:,5:,6:,7:,8:");
    // A comma in a name keeps the items on their presets.
    const std::string comma = R"(<RESPONSE Ver="1" ID="4101" RET="0"><PresetList>)"
                              R"(<Preset ID="2"><Name>Door, Hall</Name></Preset></PresetList></RESPONSE>)";
    EXPECT_EQ(p::PresetListItems(comma),
        (std::vector<std::string> { "1:", "2:Door, Hall", "3:", "4:", "5:", "6:", "7:", "8:" }));
    // The command reader keeps the reply's order and drops unnamed items such as "2:" and the
    // empty piece after the trailing comma; the next line caps nine named items at eight.
    EXPECT_EQ(p::CommandPresetItems("1:Door,2:,3:Gate,"), (std::vector<std::string> { "1:Door", "3:Gate" }));
    EXPECT_EQ(p::CommandPresetItems("1:a,2:b,3:c,4:d,5:e,6:f,7:g,8:h,9:i,").size(), 8u);
    EXPECT_EQ(p::PresetSpeedText(4.5), "4.5");
}

class PresetPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::coreApp();
        ASSERT_TRUE(device.start());
        // SetUp rewrites slot 0 of the shared recorder list and TearDown clears it again;
        // bKDT_Reachable is set so that only the offline test sees an unreachable recorder.
        auto& k = Module_DB_Access::KDTList()[0];
        k = {};
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = device.httpPort();
        k.sKDT_UserName = "admin";
        k.sKDT_Password = "admin";
        k.iSub_ChannelID[kChannel] = kCamera;
        k.bKDT_Reachable = true;
    }
    void TearDown() override { Module_DB_Access::KDTList()[0] = {}; }
    void use(const char* type) { Module_DB_Access::KDTList()[0].sKDT_DeviceType = type; }
    // The simulated camera: the XML channel number or the command route's camera id.
    int id() const
    {
        return Module_DB_Access::KDTList()[0].sKDT_DeviceType == "KDT" ? kCamera : kChannel + 1;
    }
    void shuffle()
    {
        // Out of order, with preset 4 unnamed; it goes to whichever camera id() picks, so use()
        // must come before shuffle().
        device.ptz().update(id(), [](sim::PtzRecord::Camera& c) {
            c.presets = { { 3, "Gate" }, { 1, "Door" }, { 2, "Yard" }, { 4, "" } };
        });
    }

    sim::SimulatedDevice device;
    platform::quillon::Quillon control;
    p::PresetPage page { control };
};

TEST_F(PresetPageTest, PresetsOutOfOrderAreListedAndCalledRight)
{
    use("OrlaqPro");
    shuffle();
    // The last argument grants the PTZ right; the command test passes false and gets
    // presetsEnabled false.
    const auto state = page.ChooseChannel(0, kChannel, true);
    ASSERT_EQ(state.presets.size(), 8u);
    EXPECT_EQ(state.presets[0], "1:Door");
    EXPECT_EQ(state.presets[2], "3:Gate");
    EXPECT_EQ(state.patrolEnabled, true);
    EXPECT_EQ(state.patrolCaption, p::kTextStart);
    // The preset id comes from the item's "3:" prefix, not from its position 2 in the list; 0
    // means no information text was shown.
    EXPECT_EQ(page.GoToPreset(0, kChannel, state.presets[2], 4.5), 0);
    ASSERT_TRUE(sim::waitUntil([&] { return device.ptz().camera(id()).wentTo == 3; }, 10000));
    EXPECT_EQ(device.ptz().camera(id()).goSpeed, "4.5");
}

TEST_F(PresetPageTest, ACommandRecorderListsNamedPresetsAndGoesToThem)
{
    use("KDT");
    shuffle();
    const auto state = page.ChooseChannel(0, kChannel, false);
    // The command route keeps the device's order and leaves out the unnamed preset 4.
    EXPECT_EQ(state.presets, (std::vector<std::string> { "3:Gate", "1:Door", "2:Yard" }));
    EXPECT_FALSE(state.presetsEnabled);
    EXPECT_EQ(state.patrolEnabled, false); // no sequence, and no right
    page.GoToPreset(0, kChannel, "1:Door", 3);
    ASSERT_TRUE(sim::waitUntil([&] { return device.ptz().camera(id()).wentTo == 1; }, 10000));
    EXPECT_EQ(device.ptz().camera(id()).goSpeed, "3");
    // After the go-to, the control holds at most one open handle.
    EXPECT_LT(control.heldHandles(), 2);
}

TEST_F(PresetPageTest, APatrolStartsAndLeavingPtzStopsIt)
{
    // Each type runs on the same slot: "KDT" drives camera 12, the other two drive channel 2.
    for (const char* type : { "OrlaqPro", "KDT856", "KDT" }) {
        use(type);
        const auto items = page.ChooseChannel(0, kChannel, true).presets;
        const auto started = page.PressPatrol(0, kChannel, items);
        EXPECT_EQ(started.patrolCaption, p::kTextStop) << type;
        ASSERT_TRUE(sim::waitUntil([&] { return device.ptz().camera(id()).patrol; }, 10000)) << type;
        // Leaving PTZ shows no text (0) and resets the caption to Start.
        const auto left = page.StopPatrolOnLeave(0, kChannel);
        EXPECT_EQ(left.shownText, 0) << type;
        EXPECT_EQ(left.patrolCaption, p::kTextStart) << type;
        ASSERT_TRUE(sim::waitUntil([&] { return !device.ptz().camera(id()).patrol; }, 10000)) << type;
    }
    // Channel 2 is the camera both non-"KDT" types use: 5 s per preset, all eight listed items in
    // order.
    EXPECT_EQ(device.ptz().camera(kChannel + 1).patrolDwell, 5);
    EXPECT_EQ(device.ptz().camera(kChannel + 1).patrolPresets, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST_F(PresetPageTest, AnOfflineXmlRecorderKeepsPtz)
{
    use("KDT856");
    // Unreachable: stopping, choosing and go-to each return the not-connected text instead of
    // reaching the device.
    Module_DB_Access::KDTList()[0].bKDT_Reachable = false;
    EXPECT_EQ(page.StopPatrolOnLeave(0, kChannel).shownText, p::kTextNotConnected);
    EXPECT_EQ(page.ChooseChannel(0, kChannel, true).shownText, p::kTextNotConnected);
    EXPECT_EQ(page.GoToPreset(0, kChannel, "1:Door", 3), p::kTextNotConnected);
}

} // namespace
