// Storing presets on a simulated XML recorder: what goes out, in which order, and that a
// failed step leaves the slots untouched.
#include "setup/nvr/presets/PresetExchange.h"
#include "setup/nvr/presets/PresetSequence.h"
#include "setup/nvr/presets/PresetStore.h"
#include "setup/nvr/presets/PresetSync.h"

#include "platform/quillon/Quillon.h"
#include "setup/nvr/presets/tests/PresetTestSupport.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace simulator::devicehttp;
using namespace setup::nvr::presets;
using Module_DB_Access::KDTPresetInfo;

// Uses the default recorder configuration. Slot 4 (index 3) starts as "Old", and each test checks
// whether a store replaced it.
class PresetStoreSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreApp();
        store = installSetupRecorderHandlers(device.state(), {});
        ASSERT_TRUE(device.start());
        target = { "127.0.0.1", device.httpPort(), "admin", "admin" };
        before.sSub_CH_PresetName[3] = "Old";
        before.iSub_CH_PresetNo[3] = 4;
    }
    std::vector<int> commandIds() { return setup::nvr::presets::test::ReceivedCommandIds(device.state()); }

    SimulatedDevice device;
    std::shared_ptr<SetupRecorderStore> store;
    platform::quillon::Quillon control;
    ModuleCGI::CgiTarget target;
    KDTPresetInfo before;
};

// The pan "1200" comes from the simulated recorder. Channel index 1 is kept under CH 2 in the
// stored list, which holds the name and pan as attributes and the preset number as text.
TEST_F(PresetStoreSim, AbsoluteStoreSendsStoreListAndReload)
{
    const PresetStoreResult r
        = StoreXmlPreset(control, target, before, 1, 4, "Dock", true, "imgPreset_0_1_4_1.jpg");
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(commandIds(), (std::vector<int> { 12297, 32814, 40963 }));
    EXPECT_EQ(r.presets.sSub_CH_PresetName[3], "Dock");
    EXPECT_EQ(r.presets.sPresetPan[3], "1200");
    EXPECT_EQ(r.presets.sSub_CH_PresetImage[3], "imgPreset_0_1_4_1.jpg");
    pugi::xml_document list;
    ASSERT_TRUE(list.load_string(store->presetLists().at(2).toStdString().c_str()));
    const pugi::xml_node preset = list.child("PresetList").child("Preset");
    EXPECT_STREQ(preset.attribute("Name").value(), "Dock");
    EXPECT_STREQ(preset.attribute("Pan").value(), "1200");
    EXPECT_STREQ(preset.text().get(), "4");
}

// Each case faults one command. The sent list shows that sending stops at the failing step. Every
// case returns 722 with index 3 unchanged: name "Old", channel 0, no image.
TEST_F(PresetStoreSim, AnyFailedStepKeepsTheSlotAsItWas)
{
    struct Case {
        int command;
        XmlFault fault;
        bool absolute;
        std::vector<int> sent;
    };
    for (const Case& c : std::vector<Case> { { 12297, XmlFault::Empty, true, { 12297 } },
             { 12297, XmlFault::Refuse, true, { 12297 } }, { 32814, XmlFault::Empty, true, { 12297, 32814 } },
             { 32814, XmlFault::Refuse, false, { 12301, 32814 } },
             { 12301, XmlFault::Refuse, false, { 12301 } } }) {
        // Clears the log at the start of each case and lifts the fault after the call, so each
        // case starts from a recorder that answers normally.
        device.state().clearReceived();
        store->setXmlFault(c.command, c.fault);
        const PresetStoreResult r
            = StoreXmlPreset(control, target, before, 1, 4, "Dock", c.absolute, "x.jpg");
        store->setXmlFault(c.command, XmlFault::None);
        EXPECT_EQ(r.message, 722) << c.command;
        EXPECT_EQ(commandIds(), c.sent) << c.command;
        EXPECT_EQ(r.presets.sSub_CH_PresetName[3], "Old") << c.command;
        EXPECT_EQ(r.presets.iPresetCH[3], 0) << c.command;
        EXPECT_EQ(r.presets.sSub_CH_PresetImage[3], "") << c.command;
    }
}

// Without the absolute flag the store opens with 12301 instead of 12297, and the slot gets pan "0"
// and no absolute flag.
TEST_F(PresetStoreSim, RenameWithoutAbsolutePosition)
{
    const PresetStoreResult r = StoreXmlPreset(control, target, before, 0, 4, "Dock", false, "x.jpg");
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(commandIds(), (std::vector<int> { 12301, 32814, 40963 }));
    EXPECT_EQ(r.presets.sPresetPan[3], "0");
    EXPECT_FALSE(r.presets.bPresetPTZABS[3]);
}

TEST_F(PresetStoreSim, SyncTakesAllEightSlotsFromTheRecorder)
{
    // Echoes the requested CH. It answers a name with XML entities, a second preset 2 and a preset
    // 9.
    device.state().setXmlHandler(4101, [](const pugi::xml_node& cmd) {
        return std::string("<RESPONSE ID=\"4101\" RET=\"0\"><CH>")
            + cmd.child("Param").child("CH").text().get()
            + "</CH><PresetList><Preset ID=\"2\"><Name>Gate, &quot;A&quot; &amp; B</Name><PTZABS>1</PTZABS>"
              "<Pan>7</Pan></Preset><Preset ID=\"2\"><Name>Twin</Name></Preset><Preset "
              "ID=\"9\"><Name>Far</Name>"
              "</Preset></PresetList></RESPONSE>";
    });
    before.sSub_CH_PresetName[1] = "Gate";
    const auto presets = ReadXmlPresets(control, target, 3);
    ASSERT_TRUE(presets);
    const auto items = SyncXmlAnswer(before, *presets, 3);
    // The entities come back decoded, and the first preset 2 wins. The row is marked because the
    // slot held a different name. Preset 9 lies outside the eight slots and is dropped.
    EXPECT_EQ(items[1], "2:Gate, \"A\" & B(*)");
    EXPECT_EQ(items[3], "4");
    EXPECT_EQ(before.sSub_CH_PresetName[3], ""); // "Old" is gone at the recorder
    EXPECT_EQ(before.sPresetPan[1], "7");
    EXPECT_EQ(commandIds(), (std::vector<int> { 4101 }));
    EXPECT_NE(device.state().received().front().xmlCommand.indexOf("<CH>3</CH>"), -1);

    device.state().setXmlHandler(
        4101, [](const pugi::xml_node&) { return std::string("<RESPONSE ID=\"4101\" RET=\"-1\"/>"); });
    // A RET -1 answer makes ReadXmlPresets return no value.
    EXPECT_FALSE(ReadXmlPresets(control, target, 3));
}

TEST_F(PresetStoreSim, RefusedSequenceWriteKeepsThePage)
{
    // A successful write sends 32859 followed by 40963. A refused one sends only 32859, and the
    // stored "3,1" is left as it was.
    EXPECT_TRUE(WriteXmlSequence(control, target, 2, "3,1", 10));
    EXPECT_EQ(store->presetSequences().at(2), QStringLiteral("3,1"));
    EXPECT_EQ(commandIds(), (std::vector<int> { 32859, 40963 }));

    device.state().clearReceived();
    store->setXmlFault(32859, XmlFault::Refuse);
    const bool written = WriteXmlSequence(control, target, 2, "1", 10);
    EXPECT_FALSE(written);
    EXPECT_EQ(commandIds(), (std::vector<int> { 32859 }));
    EXPECT_EQ(AfterSequenceWrite(written).message, 722);
    EXPECT_EQ(store->presetSequences().at(2), QStringLiteral("3,1"));
}

} // namespace
