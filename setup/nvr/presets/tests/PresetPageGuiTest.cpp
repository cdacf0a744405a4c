// The preset page driven like an operator against a simulated "KDT856" recorder.
#include "setup/nvr/presets/PresetPage.h"

#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "setup/nvr/presets/tests/PresetTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordedMessages.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace simulator::devicehttp;
using namespace setup::nvr;
using Module_PublicFunction::GetLangText;

// Fixture that runs one recorder page against a simulated device. It counts each call of the
// context's save callback in commits and keeps the last page number the context asked to show in
// shownPage.
class PresetPageGui : public ::testing::Test {
protected:
    // Every test must call open before it touches the page. Handlers are installed and the device
    // is started before the edit and page are built, because building the page already talks to
    // the device. Two slots are seeded: "Old" in slot 4, and the absolute flag on channel 1.
    void open(const QString& deviceType)
    {
        dv::test::qtApp();
        SetupRecorderConfig config;
        config.deviceType = deviceType;
        store = installSetupRecorderHandlers(device.state(), config);
        // Overrides the 4101 preset-list answer so that it reports only preset 2, named Gate. The
        // sync when the page opens then marks row 2 and clears every other slot's name.
        device.state().setXmlHandler(4101, [](const pugi::xml_node&) {
            return std::string(
                "<RESPONSE ID=\"4101\" RET=\"0\"><PresetList><Preset ID=\"2\"><Name>Gate</Name>"
                "</Preset></PresetList></RESPONSE>");
        });
        ASSERT_TRUE(device.start());
        edit = setup::nvr::presets::test::SimulatedRecorderEdit(device.httpPort(), deviceType);
        auto& kdt = edit->current;
        // Index 3 is preset 4. The recorder does not report it, so the sync when the page opens
        // must wipe "Old". The first test checks that.
        kdt.Sub_CH_Presets[1].sSub_CH_PresetName[3] = "Old";
        // With this flag set, OK's first command is 12297. The store simulation test shows
        // StoreXmlPreset sends 12297 when its absolute argument is true and 12301 when it is
        // false.
        edit->currentPro.bCH_Pro_ABS[1] = true;
        // The first callback counts saves and reports success. The third records which page the
        // page asks to show. The rest of the context is unused here.
        context = std::make_unique<RecorderPageContext>(RecorderPageContext { *edit,
            [this] {
                ++commits;
                return true;
            },
            [] {}, [this](int n) { shownPage = n; }, &control });
        // Channel index 1 selects Sub_CH_Presets[1], the slot set that every test reads back.
        context->channel = 1;
        page = std::make_unique<presets::PresetPage>(
            nullptr, *context, &messages, presets::PresetPagePorts {});
        page->show();
    }
    // Command IDs the simulated recorder has received since it started or since its last
    // clearReceived.
    std::vector<int> commandIds() { return setup::nvr::presets::test::ReceivedCommandIds(device.state()); }
    // Looks widgets up by object name, so a renamed widget gives a null pointer and the test
    // crashes instead of failing.
    template <class T> T* child(const char* name) { return page->findChild<T*>(QString::fromLatin1(name)); }

    SimulatedDevice device;
    std::shared_ptr<SetupRecorderStore> store;
    platform::quillon::Quillon control;
    std::unique_ptr<RecorderEdit> edit;
    std::unique_ptr<RecorderPageContext> context;
    dv::test::RecordedMessages messages;
    std::unique_ptr<presets::PresetPage> page;
    int commits = 0;
    int shownPage = 0;
};

// Opening the page gives eight rows. Row 2 is marked (*) because its name came from the recorder,
// and row 4 shows no name once the sync cleared "Old". Storing the name Dock in slot 4 sends
// 12297, 32814 and 40963 in that order. The image name is built from channel 1, preset 4 and the
// "_1.jpg" ending.
TEST_F(PresetPageGui, OpeningSyncsAndOkStoresTheSlot)
{
    open(QStringLiteral("KDT856"));
    auto* list = child<QListWidget>("lstPreset");
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("2:Gate(*)"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("4"));
    EXPECT_EQ(edit->current.Sub_CH_Presets[1].sSub_CH_PresetName[3], "");

    auto* name = child<QLineEdit>("txtPresetName");
    page->lstPreset_ItemClick(3);
    name->setText(QStringLiteral("Dock"));
    name->setText(QStringLiteral("Do ck,\"&")); // a paste that breaks the rule is undone
    EXPECT_EQ(name->text(), QStringLiteral("Dock"));
    // Forgets the 4101 sent while opening, so that only the commands from OK are compared.
    device.state().clearReceived();
    child<QPushButton>("lbPresetApply0")->click();
    // The answer is left at its default, so text 621 is not accepted. The page then hands over to
    // page 4 instead of rebuilding itself.
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(621) })); // not Yes: the channel page
    EXPECT_EQ(shownPage, 4);
    EXPECT_EQ(commandIds(), (std::vector<int> { 12297, 32814, 40963 }));
    const auto& slot = edit->current.Sub_CH_Presets[1];
    EXPECT_EQ(slot.sSub_CH_PresetName[3], "Dock");
    EXPECT_EQ(slot.sSub_CH_PresetImage[3], "imgPreset_0_1_4_1.jpg");
    EXPECT_TRUE(edit->current.bSub_CH_Modified[1]);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("4:Dock"));
}

// A refused 32814 shows text 722 before text 621. Slot 3 keeps the empty name and the channel
// value 2 that the opening sync wrote. The save callback still runs once.
TEST_F(PresetPageGui, RefusedListShowsSettingFailAndKeepsTheSlot)
{
    open(QStringLiteral("KDT856"));
    store->setXmlFault(32814, XmlFault::Refuse);
    page->lstPreset_ItemClick(2);
    child<QLineEdit>("txtPresetName")->setText(QStringLiteral("Dock"));
    child<QPushButton>("lbPresetApply0")->click();
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(722), GetLangText(621) }));
    EXPECT_EQ(edit->current.Sub_CH_Presets[1].sSub_CH_PresetName[2], "");
    EXPECT_EQ(edit->current.Sub_CH_Presets[1].iPresetCH[2], 2); // as the sync left it
    EXPECT_EQ(commits, 1); // saves what the slots hold, the failed store put back
}

// Answering Yes to text 621 sends 4101 again after the store. It leaves shownPage at 0, empties
// the name field and refills all eight rows.
TEST_F(PresetPageGui, YesToGoingOnRebuildsThePage)
{
    messages.answer = common::login::kAnswerYes;
    open(QStringLiteral("KDT856"));
    page->lstPreset_ItemClick(3);
    child<QLineEdit>("txtPresetName")->setText(QStringLiteral("Dock"));
    device.state().clearReceived();
    child<QPushButton>("lbPresetApply0")->click();
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(621) }));
    EXPECT_EQ(commandIds(), (std::vector<int> { 12297, 32814, 40963, 4101 }));
    EXPECT_EQ(shownPage, 0);
    EXPECT_TRUE(child<QLineEdit>("txtPresetName")->text().isEmpty());
    EXPECT_EQ(child<QListWidget>("lstPreset")->count(), 8);
}

// For the "OrlaqPro" family the list is filled, but the OK button and the edit frame stay
// disabled, even after a row is selected. Calling lbPresetApply_Click(0) directly sends nothing.
// Calling lbPresetApply_Click(1) still leads to page 4.
TEST_F(PresetPageGui, TheNewerXmlFamilyOnlyShows)
{
    open(QStringLiteral("OrlaqPro"));
    EXPECT_EQ(child<QListWidget>("lstPreset")->count(), 8);
    EXPECT_FALSE(child<QPushButton>("lbPresetApply0")->isEnabled());
    EXPECT_FALSE(child<QWidget>("fra_PresetEdit")->isEnabled());
    page->lstPreset_ItemClick(1);
    EXPECT_FALSE(child<QPushButton>("lbPresetApply0")->isEnabled());
    device.state().clearReceived();
    page->lbPresetApply_Click(0);
    EXPECT_TRUE(commandIds().empty());
    page->lbPresetApply_Click(1);
    EXPECT_EQ(shownPage, 4);
}

} // namespace
