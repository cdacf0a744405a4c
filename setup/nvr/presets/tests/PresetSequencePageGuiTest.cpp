// The preset sequence page driven like an operator against simulated recorders: the
// sequence is read on opening, written by OK, and a refused write keeps the page.
#include "setup/nvr/presets/PresetSequencePage.h"

#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "setup/deviceproto/RecorderCgi.h"
#include "tests/support/RecordedMessages.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace simulator::devicehttp;
using namespace setup::nvr;
using Module_PublicFunction::GetLangText;

// argc and argv are static because QApplication needs them to stay valid for as long as it exists.
// The single static instance is then shared by every test in the process.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "preset-sequence-page-test";
    static char* argv[] = { name, nullptr };
    static QApplication a(argc, argv);
    return a;
}

// Copies the row texts in their displayed order, so whole lists can be compared in one assertion.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class PresetSequencePageGui : public ::testing::Test {
protected:
    // Channel index 1 (camera 5 on a plain-CGI recorder) with presets 1-4, 2 without a name.
    void SetUp() override
    {
        // Creates the application on first use. Widgets cannot be built without one.
        app();
        // Presets 1, 3 and 4 come back with names, and preset 2 is left out. The XML rows for
        // presets 2 and 5 to 8 are therefore unnamed.
        device.state().setXmlHandler(4101, [](const pugi::xml_node&) {
            return std::string(
                "<RESPONSE ID=\"4101\" RET=\"0\"><PresetList><Preset ID=\"1\"><Name>Gate</Name></Preset>"
                "<Preset ID=\"3\"><Name>Dock</Name></Preset><Preset ID=\"4\"><Name>Yard</Name></Preset>"
                "</PresetList></RESPONSE>");
        });
        // CGI command 8 records the camera it was asked about. When refuseQuery is false it
        // answers a four-entry list in which preset 2 has no name.
        device.state().setCommandHandler(8, [this](int camera, const std::map<int, QString>&) {
            cameraAsked = camera;
            return refuseQuery ? kCommandRefused : QByteArray("OK\n\n\n1:Gate,2:,3:Dock,4:Yard\n");
        });
    }
    // Builds the edit by hand with the loopback address, the port, the credentials and the family.
    // Sub_ChannelID[1] = 5 is the camera number the CGI path must ask for. The page itself is
    // created later in show, so each test can seed the store first.
    void open(const QString& deviceType)
    {
        SetupRecorderConfig config;
        config.deviceType = deviceType;
        store = installSetupRecorderHandlers(device.state(), config);
        ASSERT_TRUE(device.start());
        edit = std::make_unique<RecorderEdit>();
        edit->number = 1;
        auto& kdt = edit->current;
        kdt.sKDT_IP = "127.0.0.1";
        kdt.iKDT_HttpPort = device.httpPort();
        kdt.sKDT_UserName = kdt.sKDT_Password = "admin";
        kdt.sKDT_DeviceType = deviceType.toStdString();
        kdt.iSub_ChannelID[1] = 5;
        context = std::make_unique<RecorderPageContext>(RecorderPageContext { *edit,
            [this] {
                ++commits;
                return true;
            },
            [] {}, [this](int n) { shownPage = n; }, &control });
        context->channel = 1;
    }
    // Constructing the page runs the opening queries. The tests check messages and commands right
    // after this call.
    void show()
    {
        page = std::make_unique<presets::PresetSequencePage>(nullptr, *context, &messages);
        page->show();
    }
    // Keeps only requests whose body carries an XML CMD ID. CGI requests have no match and are
    // skipped.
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
    template <class T> T* child(const char* name) { return page->findChild<T*>(QString::fromLatin1(name)); }
    QListWidget* presetList() { return child<QListWidget>("List_Preset"); }
    QListWidget* seqList() { return child<QListWidget>("List_Seq"); }
    QPushButton* ok() { return child<QPushButton>("lbPresetSEQApply0"); }
    // Sets the current row and then emits itemClicked, because the page reacts to the signal, not
    // to the selection alone.
    void clickPreset(int row)
    {
        presetList()->setCurrentRow(row);
        emit presetList()->itemClicked(presetList()->item(row));
    }
    void clickSeq(int row)
    {
        seqList()->setCurrentRow(row);
        emit seqList()->itemClicked(seqList()->item(row));
    }

    SimulatedDevice device;
    std::shared_ptr<SetupRecorderStore> store;
    platform::quillon::Quillon control;
    std::unique_ptr<RecorderEdit> edit;
    std::unique_ptr<RecorderPageContext> context;
    dv::test::RecordedMessages messages;
    std::unique_ptr<presets::PresetSequencePage> page;
    int commits = 0;
    int shownPage = 0;
    int cameraAsked = 0;
    bool refuseQuery = false;
};

// The stored sequence "4,1,9,4" opens as Yard then Gate. Preset 9 is not in the list, and the
// second 4 is already taken. Channel index 1 is requested as CH 2. Dwell 10 is shown as "10".
TEST_F(PresetSequencePageGui, XmlRecorderReadsEditsAndWritesTheSequence)
{
    open(QStringLiteral("KDT856"));
    store->setPresetSequence(2, QStringLiteral("4,1,9,4"), 10);
    show();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(commandIds(), (std::vector<int> { 4101, 32858 }));
    EXPECT_NE(device.state().received().back().xmlCommand.indexOf("<CHList><CH>2</CH></CHList>"), -1);
    EXPECT_EQ(texts(seqList()), (QStringList { "4:Yard", "1:Gate" }));
    EXPECT_EQ(texts(presetList()), (QStringList { "2:", "3:Dock", "5:", "6:", "7:", "8:" }));
    EXPECT_EQ(child<QComboBox>("Cmb_Dwell")->currentText(), QStringLiteral("10"));
    EXPECT_TRUE(ok()->isEnabled());

    clickPreset(0); // no name: stays
    child<QPushButton>("Cmd_SEQPro0")->click();
    EXPECT_EQ(seqList()->count(), 2);
    // Adds "3:Dock" at the end. Selecting that last row disables the down button, and one move up
    // gives 4, 3, 1.
    clickPreset(1);
    child<QPushButton>("Cmd_SEQPro0")->click();
    clickSeq(2);
    EXPECT_FALSE(child<QPushButton>("Cmd_SeqSort1")->isEnabled());
    child<QPushButton>("Cmd_SeqSort0")->click();
    EXPECT_EQ(texts(seqList()), (QStringList { "4:Yard", "3:Dock", "1:Gate" }));
    clickSeq(0);
    // Removing Yard puts it back in number order, between 2 and 5.
    child<QPushButton>("Cmd_SEQPro1")->click(); // back between 3 and 5
    EXPECT_EQ(texts(presetList()), (QStringList { "2:", "4:Yard", "5:", "6:", "7:", "8:" }));
    // Combo position 6 is the dwell that the store later reports as 30.
    child<QComboBox>("Cmb_Dwell")->setCurrentIndex(6);

    device.state().clearReceived();
    // A write that is taken sends 32859 and then 40963. It stores "3,1" with dwell 30, empties
    // both lists, marks channel 1 as modified, saves once and goes to page 4.
    ok()->click();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(commandIds(), (std::vector<int> { 32859, 40963 }));
    EXPECT_EQ(store->presetSequences().at(2), QStringLiteral("3,1"));
    EXPECT_EQ(store->presetDwells().at(2), 30);
    EXPECT_EQ(presetList()->count() + seqList()->count(), 0);
    EXPECT_TRUE(edit->current.bSub_CH_Modified[1]);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(shownPage, 4);

    // Calling SetPresetPointSEQ again reads the recorder afresh, so the sequence just written
    // comes back.
    page->SetPresetPointSEQ(); // the next opening reads back what was written
    EXPECT_EQ(texts(seqList()), (QStringList { "3:Dock", "1:Gate" }));
    EXPECT_EQ(child<QComboBox>("Cmb_Dwell")->currentText(), QStringLiteral("30"));
}

// For both a refusal and an empty reply, only 32859 goes out and text 722 is shown. Both lists,
// the OK button and the stored "3" are untouched, and nothing is saved or left.
TEST_F(PresetSequencePageGui, RefusedWriteShowsSettingFailAndKeepsTheLists)
{
    open(QStringLiteral("KDT856"));
    store->setPresetSequence(2, QStringLiteral("3"), 5);
    show();
    clickPreset(0);
    child<QPushButton>("Cmd_SEQPro0")->click();
    const QStringList sequence = texts(seqList()), presets = texts(presetList());
    // Each pass resets the received log and the messages, so one fault's results cannot leak into
    // the next.
    for (const XmlFault fault : { XmlFault::Refuse, XmlFault::Empty }) {
        store->setXmlFault(32859, fault);
        device.state().clearReceived();
        messages.shown.clear();
        ok()->click();
        EXPECT_EQ(commandIds(), (std::vector<int> { 32859 }));
        EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(722) }));
        EXPECT_EQ(texts(seqList()), sequence);
        EXPECT_EQ(texts(presetList()), presets);
        EXPECT_TRUE(ok()->isEnabled());
        EXPECT_EQ(commits, 0);
        EXPECT_EQ(shownPage, 0);
        EXPECT_EQ(store->presetSequences().at(2), QStringLiteral("3"));
    }
    store->setXmlFault(32859, XmlFault::None);
    ok()->click(); // the kept lists go out once the recorder takes them
    EXPECT_EQ(store->presetSequences().at(2), QStringLiteral("3,1"));
    EXPECT_EQ(shownPage, 4);
}

// An empty 32858 reply shows text 7 and lists all eight presets with no sequence and the default
// dwell "5". Cancel is the only way out.
TEST_F(PresetSequencePageGui, UnansweredSequenceQueryLeavesOnlyCancel)
{
    open(QStringLiteral("KDT856"));
    store->setXmlFault(32858, XmlFault::Empty);
    show();
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(7) }));
    EXPECT_EQ(presetList()->count(), 8);
    EXPECT_EQ(seqList()->count(), 0);
    EXPECT_EQ(child<QComboBox>("Cmb_Dwell")->currentText(), QStringLiteral("5"));
    EXPECT_FALSE(ok()->isEnabled()); // an empty sequence must not replace one never read
    EXPECT_TRUE(child<QPushButton>("lbPresetSEQApply1")->isEnabled());
    child<QPushButton>("lbPresetSEQApply1")->click();
    EXPECT_EQ(shownPage, 4);
}

// On a plain-CGI recorder, the dwell parameter holds a combo position: stored 7 is shown as "45".
// Preset 4 is the only one left besides 2, because the CGI answer lists just four presets. After
// one removal, OK writes "3" and leaves the dwell at "7".
TEST_F(PresetSequencePageGui, PlainCgiRecorderReadsAndWritesParameters)
{
    open(QStringLiteral("KDT"));
    const ModuleCGI::CgiTarget target { "127.0.0.1", device.httpPort(), "admin", "admin" };
    ASSERT_TRUE(ModuleCGI::SetKDTPresetSeqList(control, target, 5, "3, 1"));
    ASSERT_TRUE(ModuleCGI::SetKDTPresetSeqDwell(control, target, 5, 7));
    show();
    EXPECT_EQ(cameraAsked, 5);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(texts(seqList()), (QStringList { "3:Dock", "1:Gate" }));
    EXPECT_EQ(texts(presetList()), (QStringList { "2:", "4:Yard" }));
    EXPECT_EQ(child<QComboBox>("Cmb_Dwell")->currentText(), QStringLiteral("45"));

    clickSeq(1);
    child<QPushButton>("Cmd_SEQPro1")->click();
    ok()->click();
    const auto params = store->parameters();
    EXPECT_EQ(params.at(QStringLiteral("camera_c5.ptz.presetseqlist")), QStringLiteral("3"));
    EXPECT_EQ(params.at(QStringLiteral("camera_c5.ptz.presetseqdwell")), QStringLiteral("7"));
    EXPECT_EQ(shownPage, 4);
    EXPECT_EQ(commits, 1);
}

// A refused preset query gives one message, two empty lists and a disabled OK. After switching to
// the "OrlaqPro" family and reopening, four presets are shown, but editing and OK are disabled
// while cancel stays enabled.
TEST_F(PresetSequencePageGui, RefusedPresetQueryAndTheShowingFamily)
{
    open(QStringLiteral("KDT"));
    refuseQuery = true;
    show();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(presetList()->count() + seqList()->count(), 0);
    EXPECT_FALSE(ok()->isEnabled());

    edit->current.sKDT_DeviceType = "OrlaqPro";
    refuseQuery = false;
    messages.shown.clear();
    page->SetPresetPointSEQ();
    EXPECT_EQ(presetList()->count(), 4);
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_FALSE(presetList()->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Cmd_SEQPro0")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("lbPresetSEQApply1")->isEnabled());
}

} // namespace
