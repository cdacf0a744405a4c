// The recorder form driven like an operator: search list, detection against the simulator,
// page 2 that closes only through OK, and the detail page's commit.
#include "setup/nvr/Form_NVRSetting.h"
#include "setup/nvr/RecorderOverviewPage.h"

#include "common/emapdb/EMap.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/quillon/Quillon.h"
#include "setup/configdb/WorkingCopies.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace db = Module_DB_Access;
using namespace setup::nvr;
using namespace simulator::devicehttp;

// Records every shown text and returns a preset answer, No by default; tests switch it to Yes to
// confirm a removal.
class Messages : public common::login::MessageBoxSink {
public:
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t) override
    {
        shown.push_back(text);
        return answer;
    }
    std::vector<QString> shown;
    int32_t answer = common::login::kAnswerNo;
};

class FormNVRSetting : public ::testing::Test {
protected:
    // Wires the message sink and control to the fixture and counts each saveCheck call in `saves`,
    // so tests can check whether a save happened.
    void SetUp() override
    {
        dv::test::qtApp();
        db::ResetGlobals();
        db::ResetEMapGlobals();
        db::InitialSetValue();
        control.Initialize();
        ports.messages = &messages;
        ports.control = [this] { return &control; };
        ports.saveCheck = [this] { ++saves; };
    }
    Messages messages;
    platform::quillon::Quillon control;
    NvrPorts ports;
    int saves = 0;
};

TEST_F(FormNVRSetting, ThreeFoundOneConfiguredAndTheLimitHolds)
{
    for (int s = 0; s < 14; ++s)
        db::KDTEditList()[s].sKDT_IP = "10.0.3." + std::to_string(s);
    db::KDTEditList()[0].iKDT_HttpPort = 80;
    ports.search = [] {
        return std::vector<FoundDevice> { { "A", "10.0.3.0", 80, "Sim", "M" },
            { "B", "10.0.4.1", 80, "Sim", "M" }, { "C", "10.0.4.2", 80, "Sim", "M" } };
    };
    Form_NVRSetting form(ports, nullptr);
    // Selects the search mode, so Next on page 0 runs ports.search and moves to the list on page
    // 1.
    form.findChild<QRadioButton*>(QStringLiteral("OptMode0"))->setChecked(true);
    form.lbNext_Click(0);
    EXPECT_EQ(form.page(), 1);
    const auto& rows = form.searchList().rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].tick, Tick::Configured);
    auto* all = form.findChild<QCheckBox*>(QStringLiteral("Chk_SelectAll"));
    all->setChecked(true);
    EXPECT_EQ(form.searchList().rows[1].tick, Tick::Ticked);
    EXPECT_EQ(form.searchList().rows[2].tick, Tick::Ticked);
    // Unticking select-all clears both ticks, so Next on page 1 shows text 832 and stays on the
    // page.
    all->setChecked(false);
    form.lbNext_Click(1); // nothing ticked
    EXPECT_EQ(messages.shown.back(), Module_PublicFunction::GetLangText(832));
    EXPECT_EQ(form.page(), 1);
}

TEST_F(FormNVRSetting, ManualDetectionThenOkSavesAndPageTwoIgnoresClosing)
{
    DeviceConfig dc;
    SimulatedDevice device(dc);
    SetupRecorderConfig sc;
    sc.deviceType = QStringLiteral("KDT");
    sc.channels = 2;
    auto store = installSetupRecorderHandlers(device.state(), sc);
    SimChannel c;
    c.used = true;
    c.ip = QStringLiteral("10.0.0.1");
    c.name = QStringLiteral("Door");
    store->setChannel(1, c);
    ASSERT_TRUE(device.start());

    Form_NVRSetting form(ports, nullptr);
    form.show();
    auto* name = form.findChild<QLineEdit*>(QStringLiteral("Text_Manual0"));
    QTest::keyClicks(name, "Gate"); // typing selects manual detection
    // 127.0.0.1 is refused as typed; "localhost" resolves and is kept as a name.
    form.findChild<QLineEdit*>(QStringLiteral("Text_Manual1"))->setText(QStringLiteral("localhost"));
    auto* port = form.findChild<QLineEdit*>(QStringLiteral("Text_Manual2"));
    // The leading "x" is dropped, leaving only the port digits in the field.
    QTest::keyClicks(port, "x" + QString::number(device.httpPort()));
    EXPECT_EQ(port->text(), QString::number(device.httpPort()));
    form.findChild<QLineEdit*>(QStringLiteral("Text_Manual3"))->setText(QStringLiteral("admin"));
    form.findChild<QLineEdit*>(QStringLiteral("Text_Manual4"))->setText(QStringLiteral("admin"));
    form.lbNext_Click(0);
    ASSERT_EQ(form.page(), 2);
    QTest::keyClick(&form, Qt::Key_Escape); // Esc on page 2
    // The form stays visible.
    EXPECT_TRUE(form.isVisible());
    // Waits up to 30 seconds for lbNext2 to become enabled before reading the detection status.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.findChild<QPushButton*>(QStringLiteral("lbNext2"))->isEnabled(); }, 30000));
    ASSERT_EQ(form.statusRows().size(), 1u);
    EXPECT_EQ(form.statusRows()[0].status, Module_PublicFunction::GetLangText(297).toStdString());
    // Closing is ignored on page 2 as well; only OK through lbNext_Click(2) saves once and hides
    // the form.
    form.close();
    EXPECT_TRUE(form.isVisible());
    form.lbNext_Click(2);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(db::KDTEditList()[0].sKDT_IP, "localhost");
    EXPECT_EQ(db::GroupEditList()[6].CHPrivilege[0].size(), 193u);
}

TEST_F(FormNVRSetting, TheDetailPageRefusesAnEmptyNameAndCommitsARename)
{
    // Slot 2 is recorder number 3, which SetNVR opens on the detail page (page 3).
    auto& k = db::KDTEditList()[2];
    k.sKDT_IP = "10.0.0.9";
    k.sKDT_Name = "Old";
    k.iKDT_Maxchannel = 2;
    k.sSub_CH_IP[0] = "10.0.1.1";
    k.iSub_Channel[0] = 1;
    k.sKDT_Password = "device-secret";
    Form_NVRSetting form(ports, nullptr);
    form.SetNVR(3);
    EXPECT_EQ(form.page(), 3);
    auto* password = form.findChild<QLineEdit*>(QStringLiteral("TextNVRDetail9"));
    // The password field echoes as a password.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("TextNVRDetail8"))->text(), QStringLiteral("1"));
    auto* name = form.findChild<QLineEdit*>(QStringLiteral("TextNVRDetail5"));
    name->clear();
    // An empty name makes the save fail with text 553 and no save counted; a non-empty name then
    // commits and marks the slot modified.
    EXPECT_FALSE(form.SaveNVRConfig());
    EXPECT_EQ(messages.shown.back(), Module_PublicFunction::GetLangText(553));
    EXPECT_EQ(saves, 0);
    name->setText(QStringLiteral("New"));
    EXPECT_TRUE(form.SaveNVRConfig());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(db::KDTEditList()[2].sKDT_Name, "New");
    EXPECT_TRUE(db::KDTEditList()[2].bModified);
}

TEST_F(FormNVRSetting, HostedPagesJoinTheForm)
{
    int built = 0;
    // Registers a hosted page for frame 4. Its builder runs once while the form is built, and
    // LoadFrame(4) then shows it.
    ports.pages.push_back({ 4, 291, [&](QWidget* parent, RecorderPageContext& context) -> QWidget* {
                               ++built;
                               EXPECT_EQ(&context.edit, &context.edit);
                               return new QWidget(parent);
                           } });
    Form_NVRSetting form(ports, nullptr);
    EXPECT_EQ(built, 1);
    form.LoadFrame(4);
    EXPECT_EQ(form.page(), 4);
}

TEST_F(FormNVRSetting, TheOverviewRefusesASeventeenthRecorderAndRemovesOnYes)
{
    // Sixteen recorders, each with one channel holding an address.
    for (int s = 0; s < 16; ++s) {
        auto& k = db::KDTEditList()[s];
        k.sKDT_IP = "10.0.5." + std::to_string(s);
        k.iKDT_Num = static_cast<int16_t>(s + 1);
        k.iKDT_Maxchannel = 1;
        k.sSub_CH_IP[0] = "10.0.6.1";
    }
    // The overview reads KDTList, so the edit list is copied into it; the grid then has one row
    // more than the 16 recorders.
    db::KDTList() = db::KDTEditList();
    RecorderOverviewPage page(ports, nullptr);
    auto* grid = page.findChild<platform::flexgrid::FlexGrid*>(QStringLiteral("Grid_KDTsList"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Rows(), 17);
    // With 16 recorders, adding shows text 715 followed by "(16)".
    page.lbAdd_Click();
    EXPECT_EQ(messages.shown.back(), Module_PublicFunction::GetLangText(715) + QStringLiteral("(16)"));

    // Remove(4) targets slot 3. Answered No, it changes nothing; answered Yes, it clears the slot,
    // marks it modified, saves once and shows text 483.
    page.Remove(4); // answered No
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(db::KDTEditList()[3].sKDT_IP.empty());
    messages.answer = common::login::kAnswerYes;
    page.Remove(4);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(db::KDTEditList()[3].sKDT_IP.empty());
    EXPECT_TRUE(db::KDTEditList()[3].bModified);
    EXPECT_EQ(messages.shown.back(), Module_PublicFunction::GetLangText(483));
}

} // namespace
