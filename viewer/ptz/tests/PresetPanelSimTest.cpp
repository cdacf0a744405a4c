// The preset page of the PTZ panel on the main viewer's own layout rows, driven like an
// operator against the simulated recorder: presets listed out of order are shown and called
// by their ids, the patrol button starts and stops the patrol, the auto-pan buttons steer
// the page's channel, and a user without the PTZ right sees a list he cannot use.
#include "viewer/ptz/PresetPanel.h"
#include "viewer/ptz/PtzDispatcher.h"
#include "viewer/ptz/PtzPanel.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/util/PtzActionIndex.h"
#include "platform/quillon/Quillon.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/main/FormLayout.h"
#include "viewer/main/MainViewerLayout.h"
#include "viewer/ptz/tests/PtzTestRecorders.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace sim = simulator::devicehttp;
using Module_PublicFunction::GetLangText;

namespace {

struct NoJoystick : viewer::ptz::PtzJoystickKernel {
    void Bind(const viewer::ptz::JoystickBinding&) override { }
    void Release() override { }
};

constexpr int kXml = 0; // server slots
constexpr int kCommand = 2;
constexpr int kChannel = 1; // the PTZ channel on both
constexpr int kCamera = 12; // its camera id on the command recorder

class PresetPanelSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::coreApp();
        viewer::device::ResetDeviceGlobals();
        ASSERT_TRUE(device.start());
        viewer::ptz::test::PointPtzRecorders(kXml, kCommand, device.httpPort(), kChannel, kCamera);
        for (int s : { kXml, kCommand }) {
            auto& k = Module_DB_Access::KDTList()[static_cast<size_t>(s)];
            k.sKDT_Name = s == kXml ? "Hall" : "Yard";
            k.iKDT_Maxchannel = 4;
            k.sSub_CH_IP[0] = k.sSub_CH_IP[kChannel] = "10.0.0.9";
            k.bSub_CH_PTZ[kChannel] = true; // channel 0 has no PTZ: not listed
            k.sSub_CH_Name[kChannel] = "Dome";
        }
        // The recorders list their presets out of order, preset 4 unnamed.
        for (int id : { kChannel + 1, kCamera })
            device.ptz().update(id, [](sim::PtzRecord::Camera& c) {
                c.presets = { { 3, "Gate" }, { 1, "Door" }, { 2, "Yard" }, { 4, "" } };
                c.patrolPresets = { 1, 3 }; // the command recorder's preset sequence
            });

        // The PTZ tab as the main viewer builds it, from its own rows.
        for (const auto& row : viewer::main::MainViewerControls())
            if (row.name == "TabPTZ" || row.parent.starts_with("TabPTZ"))
                rows.push_back(row);
        controls = viewer::main::BuildControls(root, rows, [](const auto&, QWidget*) { return nullptr; });
        tab = controls.get<QStackedWidget>("TabPTZ");
        panel = std::make_unique<viewer::ptz::PtzPanel>(*tab, &dispatcher);
        panel->setInformation([this](int32_t id) { shown.push_back(id); });
        panel->setPrivilege([this](int32_t) { return allowed; });
        panel->FillRecorders(Module_DB_Access::KDTList());
    }
    void TearDown() override
    {
        panel.reset();
        for (int s : { kXml, kCommand })
            Module_DB_Access::KDTList()[static_cast<size_t>(s)] = {};
        viewer::device::ResetDeviceGlobals();
    }
    template <class W> W* control(const char* name) { return controls.get<W>(name); }
    QStringList items(const char* combo)
    {
        QStringList list;
        for (int i = 0; i < control<QComboBox>(combo)->count(); ++i)
            list << control<QComboBox>(combo)->itemText(i);
        return list;
    }
    // An operator's pick in a list.
    void pick(const char* combo, int row)
    {
        auto* box = control<QComboBox>(combo);
        box->setCurrentIndex(row);
        emit box->activated(row);
    }
    sim::PtzRecord::Camera camera(int server)
    {
        return device.ptz().camera(server == kXml ? kChannel + 1 : kCamera);
    }
    QString patrolCaption() { return control<QPushButton>("Cmd_Patrol")->text(); }

    QApplication& app = dv::test::qtApp(); // before any widget
    sim::SimulatedDevice device;
    platform::quillon::Quillon quillon;
    NoJoystick joystick;
    viewer::ptz::PtzDispatcher dispatcher { quillon, joystick, [](int32_t) {} };
    QWidget root;
    std::vector<viewer::main::ControlSpec> rows;
    viewer::main::FormControls controls;
    QStackedWidget* tab = nullptr;
    std::unique_ptr<viewer::ptz::PtzPanel> panel;
    std::vector<int32_t> shown;
    bool allowed = true;
};

TEST_F(PresetPanelSim, PresetsOutOfOrderAreListedAndCalledRight)
{
    EXPECT_FALSE(control<QPushButton>("Cmd_Patrol")->isEnabled()); // until a channel is read
    ASSERT_TRUE(panel->ShowPage(1)); // no PTZ target: the first recorder and channel
    EXPECT_EQ(tab->currentIndex(), 1);
    EXPECT_EQ(items("CmbPtz_KDT"), (QStringList { "1:Hall", "3:Yard" }));
    EXPECT_EQ(items("CmbPtz_CH"), (QStringList { "2:Dome" }));
    EXPECT_EQ(
        items("cmbPreset"), (QStringList { "1:Door", "2:Yard", "3:Gate", "4:", "5:", "6:", "7:", "8:" }));
    EXPECT_EQ(control<QComboBox>("cmbPreset")->currentIndex(), 0);
    EXPECT_EQ(camera(kXml).wentTo, -1); // listing does not move the camera
    EXPECT_TRUE(control<QComboBox>("cmbPreset")->isEnabled());

    pick("cmbPreset", 2);
    ASSERT_TRUE(sim::waitUntil([&] { return camera(kXml).wentTo == 3; }, 10000));
    EXPECT_EQ(camera(kXml).goSpeed, "3"); // the bar's start value

    // The command recorder lists its named presets as it sends them.
    pick("CmbPtz_KDT", 1);
    EXPECT_EQ(items("cmbPreset"), (QStringList { "3:Gate", "1:Door", "2:Yard" }));
    pick("cmbPreset", 1);
    ASSERT_TRUE(sim::waitUntil([&] { return camera(kCommand).wentTo == 1; }, 10000));
    EXPECT_TRUE(shown.empty());
}

TEST_F(PresetPanelSim, OpeningThePageShowsThePtzTargetsRecorderAndChannel)
{
    panel->Bind(kCommand * 64 + kChannel, 0);
    ASSERT_TRUE(panel->ShowPage(1));
    EXPECT_EQ(control<QComboBox>("CmbPtz_KDT")->currentText(), "3:Yard");
    EXPECT_EQ(control<QComboBox>("CmbPtz_CH")->currentText(), "2:Dome");
    EXPECT_EQ(items("cmbPreset"), (QStringList { "3:Gate", "1:Door", "2:Yard" }));
    EXPECT_EQ(panel->presets().SteeredChannel(), kCommand * 64 + kChannel);
}

TEST_F(PresetPanelSim, APatrolStartsAndStopsFromItsButton)
{
    for (int server : { kXml, kCommand }) {
        const int row = server == kXml ? 0 : 1;
        panel->ShowPage(1);
        pick("CmbPtz_KDT", row);
        auto* patrol = control<QPushButton>("Cmd_Patrol");
        ASSERT_TRUE(patrol->isEnabled()) << server;
        EXPECT_EQ(patrolCaption(), GetLangText(117));
        QTest::mouseClick(patrol, Qt::LeftButton);
        ASSERT_TRUE(sim::waitUntil([&] { return camera(server).patrol; }, 10000)) << server;
        EXPECT_EQ(patrolCaption(), GetLangText(118));
        EXPECT_EQ(patrol->toolTip(), GetLangText(118));
        QTest::mouseClick(patrol, Qt::LeftButton);
        ASSERT_TRUE(sim::waitUntil([&] { return !camera(server).patrol; }, 10000)) << server;
        EXPECT_EQ(patrolCaption(), GetLangText(117));
    }
    // The XML recorder patrols the named presets in list order, 5 s each.
    EXPECT_EQ(camera(kXml).patrolPresets, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(camera(kXml).patrolDwell, 5);

    // Started again, a patrol stops when PTZ is left, and the page reads "Start".
    panel->ShowPage(1);
    QTest::mouseClick(control<QPushButton>("Cmd_Patrol"), Qt::LeftButton);
    ASSERT_TRUE(sim::waitUntil([&] { return camera(kXml).patrol; }, 10000));
    EXPECT_TRUE(panel->presets().StopPatrolOnLeave());
    ASSERT_TRUE(sim::waitUntil([&] { return !camera(kXml).patrol; }, 10000));
    EXPECT_EQ(patrolCaption(), GetLangText(117));
}

TEST_F(PresetPanelSim, TheAutoPanButtonsSteerThePagesChannel)
{
    panel->ShowPage(1);
    QTest::mousePress(control<QLabel>("ImgPTZ_19"), Qt::LeftButton); // no PTZ target needed
    QTest::mouseRelease(control<QLabel>("ImgPTZ_19"), Qt::LeftButton);
    ASSERT_TRUE(sim::waitUntil([&] { return !camera(kXml).actions.empty(); }, 10000));
    EXPECT_EQ(camera(kXml).actions.back().command, 12293);
    EXPECT_EQ(camera(kXml).actions.back().direction, 0);
    EXPECT_TRUE(shown.empty());

    allowed = false;
    QTest::mousePress(control<QLabel>("ImgPTZ_21"), Qt::LeftButton);
    EXPECT_EQ(shown, (std::vector<int32_t> { 139 }));
}

TEST_F(PresetPanelSim, WithoutThePtzRightThePresetsAreShownButCannotBeUsed)
{
    allowed = false;
    panel->ShowPage(1);
    EXPECT_EQ(items("cmbPreset").size(), 8);
    EXPECT_FALSE(control<QComboBox>("cmbPreset")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("Cmd_Patrol")->isEnabled());
}

TEST_F(PresetPanelSim, AnOfflineXmlRecorderIsToldAndItsListStaysEmpty)
{
    Module_DB_Access::KDTList()[kXml].bKDT_Reachable = false;
    panel->ShowPage(1);
    EXPECT_EQ(shown, (std::vector<int32_t> { 77 }));
    EXPECT_TRUE(items("cmbPreset").isEmpty());
    EXPECT_FALSE(panel->presets().StopPatrolOnLeave()); // PTZ is not left
    EXPECT_EQ(shown.size(), 2u);
}

} // namespace
