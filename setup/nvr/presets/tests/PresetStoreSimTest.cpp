// Storing presets on a simulated XML recorder: what goes out, in which order, and that a
// failed step leaves the slots untouched.
#include "setup/nvr/presets/PresetStore.h"

#include "platform/quillon/Quillon.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QRegularExpression>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace simulator::devicehttp;
using namespace setup::nvr::presets;
using Module_DB_Access::KDTPresetInfo;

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
    std::vector<int> commandIds()
    {
        std::vector<int> ids;
        static const QRegularExpression id(QStringLiteral("<CMD ID=\"(\\d+)\""));
        for (const auto& r : device.state().received()) {
            const auto m = id.match(QString::fromUtf8(r.xmlCommand));
            if (m.hasMatch())
                ids.push_back(m.captured(1).toInt());
        }
        return ids;
    }

    SimulatedDevice device;
    std::shared_ptr<SetupRecorderStore> store;
    platform::quillon::Quillon control;
    ModuleCGI::CgiTarget target;
    KDTPresetInfo before;
};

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

TEST_F(PresetStoreSim, RenameWithoutAbsolutePosition)
{
    const PresetStoreResult r = StoreXmlPreset(control, target, before, 0, 4, "Dock", false, "x.jpg");
    EXPECT_EQ(r.message, 0);
    EXPECT_EQ(commandIds(), (std::vector<int> { 12301, 32814, 40963 }));
    EXPECT_EQ(r.presets.sPresetPan[3], "0");
    EXPECT_FALSE(r.presets.bPresetPTZABS[3]);
}

} // namespace
