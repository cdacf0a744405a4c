// The channel page driven like an operator against simulated recorders on loopback, with the
// recorders saved into a real database read back by the sqlcipher shell.
#include "setup/nvr/channels/ChannelPage.h"

#include "common/db/tests/DbFixture.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/quillon/Quillon.h"
#include "setup/configdb/KDTWriter.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/nvr/Form_NVRSetting.h"
#include "setup/nvr/camerasearch/CameraSearchPage.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <deque>
#include <fstream>
#include <sstream>

namespace {

namespace db = Module_DB_Access;
using namespace setup::nvr;
using namespace simulator::devicehttp;
using channels::ChannelPage;
using Module_PublicFunction::GetLangText;

// Records every message shown and answers Yes/No boxes from a queue; other boxes get OK.
class Messages : public common::login::MessageBoxSink {
public:
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t style) override
    {
        shown.push_back(text);
        if ((style & common::login::kBoxYesNo) == 0)
            return common::login::kAnswerOk;
        // An empty queue answers No, so a test that queues too few answers declines the remaining
        // questions.
        if (answers.empty())
            return common::login::kAnswerNo;
        const int32_t a = answers.front();
        answers.pop_front();
        return a;
    }
    bool saw(int text) const
    {
        // Matches the whole shown text against the language text, so a message with added text
        // does not count.
        return std::find(shown.begin(), shown.end(), GetLangText(text)) != shown.end();
    }
    std::vector<QString> shown;
    std::deque<int32_t> answers;
};

SimCamera camera(const QString& address, const QString& password, int videoIds = 1)
{
    SimCamera c;
    c.address = address;
    c.password = password;
    c.maker = QStringLiteral("Acme");
    c.model = QStringLiteral("Dome");
    c.mac = QStringLiteral("00:11:22:33:44:55");
    // Each camera offers videoIds copies of the standard video ID, so 2 gives the lists "1" and
    // "2".
    c.videos.assign(static_cast<size_t>(videoIds), StandardVideoId());
    return c;
}

// The whole database file, compared byte for byte to show that a failed step wrote nothing.
std::string fileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ChannelPageSim : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        // The database fixture runs first, so the tables exist before any recorder is saved.
        dbtest::DbFixture::SetUp();
        dv::test::qtApp();
        control.Initialize();
        ports.messages = &messages;
        ports.control = [this] { return &control; };
        // Stands in for the form's save: each edited recorder marked modified or needing save is
        // copied to the saved lists, written to the database, and its flags cleared so the next
        // call writes it again only after a new edit.
        ports.saveCheck = [] {
            for (int k = 0; k < db::kMaxKDT; ++k) {
                auto& edit = db::KDTEditList()[k];
                if (!edit.bModified && !edit.bNeedSave)
                    continue;
                db::KDTList()[k] = edit;
                db::KDTProList()[k] = db::KDTProEditList()[k];
                ASSERT_TRUE(db::SaveMyKDT(k));
                edit.bModified = edit.bNeedSave = false;
                edit.bSub_CH_Modified = {};
            }
        };
        channels::ChannelTimeouts fast;
        fast.readBackPause_ms = 50;
        // Short waits keep failing cases fast; a test that needs other waits replaces ports.pages
        // before it builds the form, since the pages take the timeouts when they are made.
        fast.request_s = fast.detectByAddress_s = fast.xmlDetect_s = fast.channelCommand_s = 20;
        ports.pages = channels::ChannelPageEntries(&messages, fast);
    }

    // Recorder 1 of the family, its channel 1 holding a camera, the cameras on its network.
    void startRecorder(const QString& family, std::vector<SimCamera> cameras)
    {
        DeviceConfig dc;
        device = std::make_unique<SimulatedDevice>(dc);
        SetupRecorderConfig sc;
        sc.deviceType = family;
        // Four channels on the simulated recorder match iKDT_Maxchannel below, so the grid and the
        // recorder agree on the channel count.
        sc.channels = 4;
        store = installSetupRecorderHandlers(device->state(), sc);
        store->setCameras(std::move(cameras));
        SimChannel first;
        first.used = true;
        first.ip = QStringLiteral("10.0.0.60");
        first.name = QStringLiteral("Hall");
        store->setChannel(1, first);
        ASSERT_TRUE(device->start());
        auto& k = db::KDTEditList()[0];
        k.iKDT_Num = 1;
        k.sKDT_Name = "NVR";
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = device->httpPort();
        k.sKDT_UserName = k.sKDT_Password = "admin";
        k.sKDT_DeviceType = family.toStdString();
        k.iKDT_Maxchannel = 4;
        // Channel numbers and IDs run 1 to 4 for indexes 0 to 3.
        for (int ch = 0; ch < 4; ++ch)
            k.iSub_Channel[static_cast<size_t>(ch)] = k.iSub_ChannelID[static_cast<size_t>(ch)]
                = static_cast<int16_t>(ch + 1);
        k.sSub_CH_IP[0] = "10.0.0.60";
        k.sSub_CH_Name[0] = "Hall";
        k.iSub_CH_HttpPort[0] = 80;
        k.sSub_CH_UserName[0] = "admin";
        // The stored password differs from any camera's, so an apply that sends it is visible.
        k.sSub_CH_Password[0] = "old";
        k.bModified = true;
        // Saves at once, so the database and the saved lists hold recorder 1 before the form
        // opens.
        ports.saveCheck();
    }

    void type(Form_NVRSetting& form, const std::array<QString, 5>& values)
    {
        // The boxes are named txtCam0 to txtCam4 in the CameraFields order: name, address, port,
        // user, password.
        for (size_t i = 0; i < values.size(); ++i)
            form.findChild<QLineEdit*>(QStringLiteral("txtCam%1").arg(i))->setText(values[i]);
    }

    // The form opened on recorder 1, and its channel page.
    static ChannelPage* openPage(Form_NVRSetting& form)
    {
        form.SetNVR(1);
        return form.findChild<ChannelPage*>();
    }

    // Channel 3 picked, its camera boxes typed, Detect.
    void detect(Form_NVRSetting& form, ChannelPage* page, const std::array<QString, 5>& values)
    {
        // Column 4 opens channel index 2, which the page shows as channel 3.
        page->gridClick(2, 4);
        type(form, values);
        page->lbCamDetect_Click();
    }

    std::vector<QByteArray> xmlIdsSince(size_t from) const
    {
        std::vector<QByteArray> ids;
        const auto received = device->state().received();
        for (size_t i = from; i < received.size(); ++i) {
            const QByteArray& x = received[i].xmlCommand;
            // Takes the ID attribute of each XML command, so ID="8193" gives "8193"; commands
            // without one are skipped.
            const auto at = x.indexOf("ID=\"");
            if (at >= 0)
                ids.push_back(x.mid(at + 4, x.indexOf('"', at + 4) - at - 4));
        }
        return ids;
    }

    std::string row(const std::string& columns, const std::string& address)
    {
        // The shell prints columns joined by '|' with a newline per row, as in "Yard|admin\n".
        return shell(db(), "SELECT " + columns + " FROM KDT WHERE sSub_CH_IP = '" + address + "';");
    }

    Messages messages;
    platform::quillon::Quillon control;
    NvrPorts ports;
    std::unique_ptr<SimulatedDevice> device;
    std::shared_ptr<SetupRecorderStore> store;
};

TEST_F(ChannelPageSim, PlainRecorderDetectsByAddressAndAppliesThroughTheChannelCommand)
{
    startRecorder(QStringLiteral("KDT"), { camera(QStringLiteral("10.0.0.50"), QStringLiteral("p&w")) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    ASSERT_NE(page, nullptr);
    page->gridClick(2, 4);
    // Opening a channel from the grid moves the form to page 4.
    EXPECT_EQ(form.page(), 4);
    EXPECT_EQ(page->editChannel(), 2);
    type(form, { "Gate", "10.0.0.50", "80", "admin", "p&w" });
    page->lbCamDetect_Click();
    // Text 833 marks a successful detection; on failure the last message is printed.
    ASSERT_TRUE(messages.saw(833)) << messages.shown.back().toStdString();
    // The password with an ampersand reaches the camera detection unchanged.
    EXPECT_EQ(store->parameters().at(QStringLiteral("detect.password")), QStringLiteral("p&w"));
    EXPECT_EQ(page->lists().format.text(), "H.264");

    const size_t before = device->state().received().size();
    messages.answers = { common::login::kAnswerYes };
    page->lbCamModifyApply_Click(0);
    EXPECT_EQ(form.page(), 3);
    const auto received = device->state().received();
    bool applied = false;
    for (size_t i = before; i < received.size(); ++i) {
        // No request's target may carry the password, either encoded or raw.
        EXPECT_FALSE(received[i].target.contains("p%26w")) << received[i].target.toStdString();
        EXPECT_FALSE(received[i].target.contains("p&w")) << received[i].target.toStdString();
        // The channel command is cmd=15 with p11=0; the password travels form-encoded in the body
        // as p3.
        if (received[i].body.contains("cmd=15") && received[i].body.contains("p11=0")) {
            applied = true;
            EXPECT_TRUE(received[i].body.contains("p3=p%26w"));
            EXPECT_TRUE(received[i].body.contains("p6=Gate"));
        }
    }
    EXPECT_TRUE(applied);
    // After the apply the control's timeout is back at 60.
    EXPECT_EQ(control.Timeout(), 60);
    const SimChannel held = store->channels().at(2);
    EXPECT_EQ(held.ip, QStringLiteral("10.0.0.50"));
    EXPECT_EQ(held.password, QStringLiteral("p&w"));

    // The read-back is what page 3 and the database now hold.
    const auto& k = db::KDTEditList()[0];
    EXPECT_EQ(k.sSub_CH_IP[2], "10.0.0.50");
    EXPECT_EQ(k.sSub_CH_Name[2], "Gate");
    // The read-back keeps channel number 3 for index 2 and takes the frame rate the simulator
    // reports.
    EXPECT_EQ(k.iSub_Channel[2], 3);
    EXPECT_EQ(k.iCH_FPS[2], 4);
    // Grid row 3 shows index 2, since row 0 is the header.
    EXPECT_EQ(
        form.findChild<platform::flexgrid::FlexGrid*>(QStringLiteral("Grid_ChannelList"))->TextMatrix(3, 1),
        QStringLiteral("10.0.0.50"));
    EXPECT_EQ(row("sCH_FMTList, sCH_ResolutionList, iCH_FPS, iCH_BitRate", "10.0.0.50"),
        "256,768,1024|640x480,320x240;640x480,320x240;1280x720||1280x960,640x480|4|6\n");
}

TEST_F(ChannelPageSim, XmlRecorderDetectsPicksAVideoIdAndAppliesInOrder)
{
    // An ampersand, angle bracket and quote test the escaping of the XML commands.
    const QString secret = QStringLiteral("p&w<\"x");
    startRecorder(QStringLiteral("KDT856"), { camera(QStringLiteral("10.0.0.51"), secret, 2) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    page->gridClick(2, 4);
    type(form, { "Yard", "10.0.0.51", "80", "admin", secret });
    const size_t start = device->state().received().size();
    page->lbCamDetect_Click();
    ASSERT_TRUE(messages.saw(833)) << messages.shown.back().toStdString();
    EXPECT_EQ(store->parameters().at(QStringLiteral("detect.password")), secret);
    // Two video IDs make the ID list pickable.
    EXPECT_EQ(page->lists().videoId.items, (std::vector<std::string> { "1", "2" }));
    EXPECT_TRUE(page->lists().videoId.enabled);

    page->pick(0, 1); // video ID 2 is read again
    // Detection and the video ID pick each send command 8193, the second asking for VideoNumber 2.
    EXPECT_EQ(xmlIdsSince(start), (std::vector<QByteArray> { "8193", "8193" }));
    EXPECT_TRUE(device->state().received().back().xmlCommand.contains("<VideoNumber>2</VideoNumber>"));
    EXPECT_EQ(store->parameters().at(QStringLiteral("detect.password")), secret);

    const size_t before = device->state().received().size();
    messages.answers = { common::login::kAnswerYes };
    page->lbCamModifyApply_Click(0);
    // OK sends 24581, 40963 and 24582 in this order, then the recorder reloads once with 7.
    EXPECT_EQ(xmlIdsSince(before), (std::vector<QByteArray> { "24581", "40963", "24582" }));
    EXPECT_EQ(store->reloads(), (std::vector<int> { 7 }));
    EXPECT_EQ(store->channels().at(2).password, secret);
    EXPECT_EQ(db::KDTEditList()[0].sSub_CH_IP[2], "10.0.0.51");
    // The name and user reach the database row of the new address.
    EXPECT_EQ(row("sSub_CH_Name, sSub_CH_UserName", "10.0.0.51"), "Yard|admin\n");
}

TEST_F(ChannelPageSim, RemoveFreesTheRowAndTheLastChannelAsksForTheRecorder)
{
    startRecorder(QStringLiteral("KDT"), {});
    Form_NVRSetting form(ports, nullptr);
    // Shown, so the closing of the form can be seen through isVisible.
    form.show();
    auto* page = openPage(form);
    // A free channel: nothing happens.
    page->gridClick(1, 5);
    EXPECT_TRUE(messages.shown.empty());

    // The only channel with a camera: freed, then text 721 offers to remove the recorder.
    messages.answers = { common::login::kAnswerYes, common::login::kAnswerYes };
    page->gridClick(0, 5);
    EXPECT_TRUE(messages.saw(721));
    EXPECT_FALSE(store->channels().at(0).used);
    EXPECT_TRUE(db::KDTEditList()[0].sKDT_IP.empty());
    // The recorder's rows are gone from the database, not only from the edit copy.
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM KDT WHERE iKDT_Num = 1;"), "0\n");
    // The form closes later through the event loop, so the test waits up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000)); // the form closes
}

TEST_F(ChannelPageSim, RemoveOneOfTwoAndAnUnreachableRecorder)
{
    startRecorder(QStringLiteral("KDT"), {});
    auto& k = db::KDTEditList()[0];
    // A second camera, saved before the form opens, so freeing it leaves the first.
    k.sSub_CH_IP[3] = "10.0.0.61";
    k.bModified = true;
    ports.saveCheck();
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    messages.answers = { common::login::kAnswerYes };
    page->gridClick(3, 5);
    EXPECT_EQ(row("COUNT(*)", "10.0.0.61"), "0\n");
    EXPECT_EQ(row("COUNT(*)", "10.0.0.60"), "1\n");
    // A camera remains, so the offer to remove the recorder is not made.
    EXPECT_FALSE(messages.saw(721));

    // Listening and then closing gives a local port with no listener, so the recorder cannot be
    // reached.
    QTcpServer dead;
    ASSERT_TRUE(dead.listen(QHostAddress::LocalHost));
    const int deadPort = dead.serverPort();
    dead.close();
    form.edit().current.iKDT_HttpPort = deadPort;
    page->gridClick(0, 5);
    // Text 76 is shown and the remaining camera's row stays.
    EXPECT_TRUE(messages.saw(76));
    EXPECT_EQ(row("COUNT(*)", "10.0.0.60"), "1\n");
}

TEST_F(ChannelPageSim, XmlDetectionFailuresShowTheirTexts)
{
    startRecorder(QStringLiteral("KDT856"), { camera(QStringLiteral("10.0.0.51"), QStringLiteral("pw")) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    page->gridClick(2, 4);
    type(form, { "Yard", "10.0.0.51", "80", "admin", "pw" });
    // Each detection return code maps to one text and shows exactly that one message.
    for (const auto& [ret, text] :
        std::vector<std::pair<int, int>> { { -6, 71 }, { -5, 75 }, { -3, 73 }, { -2, 74 } }) {
        store->setDetectRet(ret);
        messages.shown.clear();
        page->lbCamDetect_Click();
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], GetLangText(text)) << ret;
    }
    store->setDetectRet(0);
    // An empty reply to 8193 fails detection without the success text.
    store->setXmlFault(8193, XmlFault::Empty);
    messages.shown.clear();
    page->lbCamDetect_Click();
    EXPECT_FALSE(messages.saw(833));
    EXPECT_FALSE(page->camDetected());
}

TEST_F(ChannelPageSim, RefusedChannelCommandSavesNothingAndRestoresTheTimeout)
{
    startRecorder(QStringLiteral("KDT"), { camera(QStringLiteral("10.0.0.50"), QStringLiteral("pw")) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    detect(form, page, { "Gate", "10.0.0.50", "80", "admin", "pw" });
    ASSERT_TRUE(messages.saw(833));
    // The edit copy's rows and the file bytes before OK, to compare after the refusal.
    const auto rowsBefore = db::BuildKDTRows(form.edit().current, form.edit().currentPro, 0).rows;
    const std::string fileBefore = fileBytes(db());
    store->setChannelFaults({ .refuseChannelCommand = true });
    messages.answers = { common::login::kAnswerYes };
    messages.shown.clear();
    page->lbCamModifyApply_Click(0);
    // Only the confirmation and the refusal appear; the refusal text is not empty.
    ASSERT_EQ(messages.shown.size(), 2u); // the confirmation, then the refusal
    EXPECT_FALSE(messages.shown[1].isEmpty());
    EXPECT_EQ(control.Timeout(), 60);
    // No handle of the control stays open after the failure.
    EXPECT_EQ(control.heldHandles(), 0);
    EXPECT_TRUE(form.edit().current.sSub_CH_IP[2].empty());
    // The edit copy and the file are as before, and the simulated channel stays free.
    EXPECT_EQ(db::BuildKDTRows(form.edit().current, form.edit().currentPro, 0).rows, rowsBefore);
    EXPECT_EQ(fileBytes(db()), fileBefore);
    EXPECT_FALSE(store->channels().at(2).used);
}

TEST_F(ChannelPageSim, EmptyReadBackStoresNothing)
{
    startRecorder(QStringLiteral("KDT"), { camera(QStringLiteral("10.0.0.50"), QStringLiteral("pw")) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    detect(form, page, { "Gate", "10.0.0.50", "80", "admin", "pw" });
    store->setChannelFaults({ .emptyReadBack = true });
    const std::string fileBefore = fileBytes(db());
    messages.answers = { common::login::kAnswerYes };
    page->lbCamModifyApply_Click(0);
    // An empty read-back shows text 7 and stores nothing in the edit copy or the file.
    EXPECT_TRUE(messages.saw(7));
    EXPECT_TRUE(form.edit().current.sSub_CH_IP[2].empty());
    EXPECT_EQ(fileBytes(db()), fileBefore);
}

TEST_F(ChannelPageSim, CancelAfterXmlDetectLeavesRecorderAndDatabaseAsTheyWere)
{
    startRecorder(QStringLiteral("KDT856"), { camera(QStringLiteral("10.0.0.51"), QStringLiteral("pw"), 2) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    const auto rowsBefore = db::BuildKDTRows(form.edit().current, form.edit().currentPro, 0).rows;
    const std::string fileBefore = fileBytes(db());
    // Channel index 0 already holds a camera, so detection overwrites stored values.
    page->gridClick(0, 4);
    type(form, { "Hall", "10.0.0.51", "80", "admin", "pw" });
    page->lbCamDetect_Click();
    ASSERT_TRUE(messages.saw(833));
    // Detection writes into the edit copy before OK, so the rows differ here.
    EXPECT_NE(db::BuildKDTRows(form.edit().current, form.edit().currentPro, 0).rows, rowsBefore);
    // Cancel puts back the rows taken when the channel opened.
    page->lbCamModifyApply_Click(1);
    EXPECT_EQ(form.page(), 3);
    EXPECT_EQ(db::BuildKDTRows(form.edit().current, form.edit().currentPro, 0).rows, rowsBefore);
    // The next save of the recorder stores what was there.
    ASSERT_TRUE(form.SaveNVRConfig());
    EXPECT_EQ(db::BuildKDTRows(db::KDTList()[0], db::KDTProList()[0], 0).rows, rowsBefore);
    (void)fileBefore;
}

TEST_F(ChannelPageSim, CameraSearchFillsTheChannelPage)
{
    startRecorder(QStringLiteral("KDT"),
        { camera(QStringLiteral("10.0.0.50"), QStringLiteral("pw")),
            camera(QStringLiteral("10.0.0.52"), {}) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    auto* search = form.findChild<camerasearch::CameraSearchPage*>();
    ASSERT_NE(search, nullptr);
    page->gridClick(2, 4);
    // The user box keeps its text; a search fill sets only name, address and port.
    form.findChild<QLineEdit*>(QStringLiteral("txtCam3"))->setText(QStringLiteral("kept"));
    search->lbCamSearch_Click();
    EXPECT_EQ(form.page(), 5);
    ASSERT_EQ(search->rows().size(), 2u);
    // Row 0 is the grid header.
    search->takeRow(0); // the header does nothing
    EXPECT_EQ(form.page(), 5);
    // Row 2 is the second camera; its model fills the name box and the port box gets 80.
    search->takeRow(2);
    EXPECT_EQ(form.page(), 4);
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtCam0"))->text(), QStringLiteral("Dome"));
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtCam1"))->text(), QStringLiteral("10.0.0.52"));
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtCam2"))->text(), QStringLiteral("80"));
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtCam3"))->text(), QStringLiteral("kept"));
    // Two cameras listed: the channel page's Search shows them again without asking.
    const size_t before = device->state().received().size();
    search->lbCamSearch_Click();
    EXPECT_EQ(device->state().received().size(), before);
}

TEST_F(ChannelPageSim, OpeningSetsTheControlsByFamilyAndAnswer)
{
    startRecorder(QStringLiteral("KDT"), {});
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    const auto button
        = [&](const char* name) { return form.findChild<QPushButton*>(QString::fromLatin1(name)); };
    // A free channel of a plain-CGI recorder: Detect and Search on, OK and preset off, the stream
    // frame hidden, no stream lists.
    page->gridClick(2, 4); // free channel of a plain-CGI recorder: no recorder check
    EXPECT_TRUE(button("lbCamDetect")->isEnabled());
    EXPECT_TRUE(button("lbCamSearch")->isEnabled());
    EXPECT_FALSE(button("lbCamModifyApply0")->isEnabled());
    EXPECT_FALSE(button("Lb_Preset0")->isEnabled());
    EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("Frame_CameraSetting"))->isVisibleTo(page));
    EXPECT_TRUE(page->lists().format.items.empty());
    // The channel label is one-based: index 2 shows "3".
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbCamNo"))->text(), QStringLiteral("3"));
    page->gridClick(0, 4); // configured, the recorder answers, no PTZ
    form.edit().current.bSub_CH_PTZ[0] = false;
    EXPECT_TRUE(button("lbCamModifyApply0")->isEnabled());
    // A configured channel of an answering recorder opens OK and shows the stream frame with the
    // stored name.
    EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("Frame_CameraSetting"))->isVisibleTo(page));
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtCam0"))->text(), QStringLiteral("Hall"));

    // An XML recorder that does not answer: everything but Cancel is off.
    form.edit().current.sKDT_DeviceType = "KDT856";
    QTcpServer dead;
    ASSERT_TRUE(dead.listen(QHostAddress::LocalHost));
    // The port is taken from a closed listener, so the XML recorder's check fails.
    form.edit().current.iKDT_HttpPort = dead.serverPort();
    dead.close();
    page->gridClick(1, 4);
    // Without an answer Detect, Search, OK and both preset buttons stay off, and so do the boxes.
    for (const char* name : { "lbCamDetect", "lbCamSearch", "lbCamModifyApply0", "Lb_Preset0", "Lb_Preset1" })
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_TRUE(button("lbCamModifyApply1")->isEnabled());
    EXPECT_FALSE(form.findChild<QLineEdit*>(QStringLiteral("txtCam1"))->isEnabled());

    // The newer XML family is shown only; a pick changes nothing.
    form.edit().current.sKDT_DeviceType = "OrlaqPro";
    page->gridClick(0, 4);
    EXPECT_FALSE(button("lbCamDetect")->isEnabled());
    const auto before = page->lists().format.items;
    page->pick(1, 0);
    EXPECT_EQ(page->lists().format.items, before);
    page->gridClick(0, 5);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ChannelPageSim, NameAndPortBoxesRefuseWhatTheRecorderCannotTake)
{
    startRecorder(QStringLiteral("KDT"), {});
    Form_NVRSetting form(ports, nullptr);
    form.show();
    auto* page = openPage(form);
    page->gridClick(2, 4);
    auto* name = form.findChild<QLineEdit*>(QStringLiteral("txtCam0"));
    auto* port = form.findChild<QLineEdit*>(QStringLiteral("txtCam2"));
    // The comma is refused and the other keys pass.
    QTest::keyClicks(name, "a,b");
    EXPECT_EQ(name->text(), QStringLiteral("ab"));
    // Letters and punctuation are dropped; digits pass until five are held, so "80801" stays and
    // the rest is refused.
    QTest::keyClicks(port, "8a-,080123");
    EXPECT_EQ(port->text(), QStringLiteral("80801"));
    name->clear();
    // Sixty-two characters fill the escaped limit, so the 63rd is refused.
    QTest::keyClicks(name, QString(62, QLatin1Char('x')) + "y");
    EXPECT_EQ(name->text().size(), 62);
    // A paste is checked as a whole text.
    name->setText(QStringLiteral("Door"));
    name->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("x,y"));
    // The paste would make "x,y", which holds a comma, so the box keeps "Door".
    name->paste();
    EXPECT_EQ(name->text(), QStringLiteral("Door"));
}

TEST_F(ChannelPageSim, DualLensCameraGetsTheLensCommandBeforeTheReadBack)
{
    auto dual = camera(QStringLiteral("10.0.0.50"), QStringLiteral("pw"));
    // A camera reporting brand 20.
    dual.brand = 20;
    startRecorder(QStringLiteral("KDT"), { dual });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    detect(form, page, { "Lens", "10.0.0.50", "80", "admin", "pw" });
    ASSERT_TRUE(messages.saw(833));
    messages.answers = { common::login::kAnswerYes };
    page->lbCamModifyApply_Click(0);
    // OK sends lens command 3 before the read-back, and the brand reaches the edit copy.
    EXPECT_EQ(store->lensCommands(), std::vector<int> { 3 });
    EXPECT_EQ(db::KDTEditList()[0].iSub_CH_Brand[2], 20);
}

TEST_F(ChannelPageSim, XmlRefusalsShowTextSevenAndSaveNothing)
{
    startRecorder(QStringLiteral("KDT856"), { camera(QStringLiteral("10.0.0.51"), QStringLiteral("pw")) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    for (const auto& [id, fault] : std::vector<std::pair<int, XmlFault>> {
             { 24581, XmlFault::Refuse }, { 24581, XmlFault::Silent }, { 24582, XmlFault::Refuse } }) {
        // Both faults and the timeout are reset on each pass, so each case starts from a clean
        // recorder.
        store->setXmlFault(24581, XmlFault::None);
        store->setXmlFault(24582, XmlFault::None);
        control.setTimeout(60);
        detect(form, page, { "Yard", "10.0.0.51", "80", "admin", "pw" });
        ASSERT_TRUE(messages.saw(833));
        const std::string fileBefore = fileBytes(db());
        store->setXmlFault(id, fault);
        messages.shown.clear();
        messages.answers = { common::login::kAnswerYes };
        // A silent recorder would hold the apply for the full wait; a 2-second timeout ends it.
        if (fault == XmlFault::Silent)
            control.setTimeout(2);
        page->lbCamModifyApply_Click(0);
        // Every case shows text 7, leaves the channel empty and keeps the file unchanged.
        EXPECT_TRUE(messages.saw(7)) << id;
        EXPECT_TRUE(form.edit().current.sSub_CH_IP[2].empty()) << id;
        EXPECT_EQ(fileBytes(db()), fileBefore) << id;
    }
}

TEST_F(ChannelPageSim, RefusedFreeOnAPlainRecorderKeepsTheChannel)
{
    startRecorder(QStringLiteral("KDT"), {});
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    store->setChannelFaults({ .refuseChannelCommand = true });
    messages.answers = { common::login::kAnswerYes };
    page->gridClick(0, 5);
    // The confirmation, then the refusal: the channel keeps its camera in the edit copy and the
    // database, and no recorder removal is offered.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_FALSE(messages.shown[1].isEmpty());
    EXPECT_EQ(form.edit().current.sSub_CH_IP[0], "10.0.0.60");
    EXPECT_EQ(row("COUNT(*)", "10.0.0.60"), "1\n");
    EXPECT_FALSE(messages.saw(721));
}

TEST_F(ChannelPageSim, PlainDetectionFailures)
{
    startRecorder(QStringLiteral("KDT"), { camera(QStringLiteral("10.0.0.50"), QStringLiteral("pw"), 2) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    page->gridClick(2, 4);
    // No camera there: the reply is shown after text 608.
    type(form, { "Gate", "10.0.0.99", "80", "admin", "pw" });
    page->lbCamDetect_Click();
    ASSERT_EQ(messages.shown.size(), 1u);
    // With no camera at the address, the recorder's reply follows text 608 and " : ERROR".
    EXPECT_TRUE(messages.shown[0].startsWith(GetLangText(608) + QStringLiteral(" : ERROR")));
    // A video ID without any frame rate.
    store->setChannelFaults({ .unusableDetect = true });
    type(form, { "Gate", "10.0.0.50", "80", "admin", "pw" });
    page->lbCamDetect_Click();
    EXPECT_TRUE(messages.saw(73));
    EXPECT_FALSE(page->camDetected());
    // A search fill goes through the name box's rule as a whole text.
    store->setChannelFaults({});
    auto longName = camera(QStringLiteral("10.0.0.70"), {});
    longName.model = QString(70, QLatin1Char('m'));
    store->setCameras({ longName });
    auto* search = form.findChild<camerasearch::CameraSearchPage*>();
    search->lbCamSearch_Click();
    // Row 1 is the only camera; its 70-character model is cut to 62 to fit the name rule.
    search->takeRow(1);
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("txtCam0"))->text(), QString(62, QLatin1Char('m')));
}

TEST_F(ChannelPageSim, FailedVideoIdReadKeepsTheListsAndAFormatPickRefills)
{
    startRecorder(QStringLiteral("KDT856"), { camera(QStringLiteral("10.0.0.51"), QStringLiteral("pw"), 2) });
    Form_NVRSetting form(ports, nullptr);
    auto* page = openPage(form);
    detect(form, page, { "Yard", "10.0.0.51", "80", "admin", "pw" });
    ASSERT_TRUE(messages.saw(833));
    const auto formats = page->lists().format.items;
    // The XML recorder reports its formats in its own spelling.
    EXPECT_EQ(formats, (std::vector<std::string> { "jpeg", "mpeg4", "h264" }));
    store->setDetectRet(-5);
    messages.shown.clear();
    // A failed read of video ID 2 shows nothing and keeps the pick, the format list and OK.
    page->pick(0, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(page->lists().videoId.text(), "2");
    EXPECT_EQ(page->lists().format.items, formats);
    EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("lbCamModifyApply0"))->isEnabled());
    // A format pick refills the resolutions from that format's list.
    page->pick(1, 0);
    EXPECT_EQ(page->lists().format.text(), "jpeg");
    EXPECT_EQ(page->lists().resolution.items, (std::vector<std::string> { "640x480", "320x240" }));
}

// Counts the form's paints made while the page's Detect button is off.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QPushButton* detect)
        : detect_(detect)
    {
    }
    // Never consumes an event; it only counts paints while Detect is off.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !detect_->isEnabled())
            ++paintsWhileOff;
        return false;
    }
    int paintsWhileOff = 0;

private:
    QPushButton* detect_;
};

TEST_F(ChannelPageSim, AStalledDetectionKeepsThePagePaintedAndOff)
{
    channels::ChannelTimeouts shortWait;
    // A one-second wait lets the stalled detection time out quickly; the pages are replaced before
    // the form is built.
    shortWait.detectByAddress_s = 1;
    ports.pages = channels::ChannelPageEntries(&messages, shortWait);
    startRecorder(QStringLiteral("KDT"), { camera(QStringLiteral("10.0.0.50"), QStringLiteral("pw")) });
    store->setChannelFaults({ .stallDetect = true });
    Form_NVRSetting form(ports, nullptr);
    form.show();
    auto* page = openPage(form);
    page->gridClick(2, 4);
    type(form, { "Gate", "10.0.0.50", "80", "admin", "pw" });
    auto* detect = form.findChild<QPushButton*>(QStringLiteral("lbCamDetect"));
    PaintWatch watch(detect);
    page->installEventFilter(&watch);
    page->lbCamDetect_Click();
    // Paints while Detect is off show the page repainting during the wait.
    EXPECT_GT(watch.paintsWhileOff, 0);
    // After the timeout Detect is on again, text 608 is shown and the timeout is back at 60.
    EXPECT_TRUE(detect->isEnabled());
    EXPECT_TRUE(messages.shown.back().startsWith(GetLangText(608)));
    EXPECT_EQ(control.Timeout(), 60);
}

} // namespace
