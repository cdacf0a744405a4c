// The event-handling page and the event-server dialog driven like an operator, on the
// working copies, with the save routine and message boxes recorded.
#include "setup/events/EventHandlingPage.h"
#include "setup/events/Form_EventServer.h"
#include "setup/events/Pages.h"

#include "common/db/Globals.h"
#include "common/eventdb/EventHandling.h"
#include "common/lang/LangText.h"
#include "common/notify/AlertQueues.h"
#include "common/time/Clock.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/shell/Form_Initial.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordedMessages.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace setup::events {
namespace {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;

// The box that has (or, once the window is active, gets) the focus.
bool focused(QWidget* box)
{
    // Compares with the window's focus widget, which is set even while the window is not active.
    return box->window()->focusWidget() == box;
}

// Each test starts from reset globals and working copies; the page and the server dialog share one
// recorded message sink and one save counter.
class EventPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        db::ResetGlobals();
        db::EventHandlingInfo() = {};
        db::InitialSetValue();
        ports.messages = &messages;
        // Counts calls of the save routine from the page and the dialog alike.
        ports.saveCheck = [this] { ++saves; };
        ports.queues = [this] { return &queues; };
        ports.clock = &common::time::TheSystemClock();
        ports.server.messages = &messages;
        ports.server.saveCheck = [this] { ++saves; };
    }
    template <class W> W* child(QWidget& parent, const char* name)
    {
        auto* w = parent.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Empty when no message was shown yet.
    QString last() const { return messages.shown.empty() ? QString() : messages.shown.back(); }

    dv::test::RecordedMessages messages;
    common::notify::AlertQueues queues;
    EventPorts ports;
    int saves = 0;
};

TEST_F(EventPages, HandlingOkStoresAndSavesCancelRestores)
{
    db::EventHandlingEdit().strMailAddress = "a@b.cd";
    EventHandlingPage page(ports, nullptr);
    page.show();
    EXPECT_FALSE(page.okEnabled()); // filling leaves the page unchanged
    auto* addresses = child<QLineEdit>(page, "TextAddresses");
    EXPECT_EQ(addresses->text(), QStringLiteral("a@b.cd"));

    QTest::keyClicks(addresses, ", x@y.z"); // the blank after the comma is refused
    EXPECT_TRUE(page.okEnabled());
    page.lbEventHandlingApply_Click(0);
    // Text 821 refuses the address list; nothing is saved and OK stays on.
    EXPECT_EQ(last(), GetLangText(821));
    EXPECT_TRUE(focused(addresses));
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(page.okEnabled());

    // Cancel refills the boxes from the working record and turns OK off.
    page.lbEventHandlingApply_Click(1); // Cancel
    EXPECT_EQ(addresses->text(), QStringLiteral("a@b.cd"));
    EXPECT_FALSE(page.okEnabled());

    // Turns on the FTP action while the upload path is empty, which OK refuses with text 822.
    child<QCheckBox>(page, "ChkTriggerAction1")->click(); // FTP without a path
    page.lbEventHandlingApply_Click(0);
    EXPECT_EQ(last(), GetLangText(822));
    EXPECT_TRUE(focused(child<QLineEdit>(page, "TextUploadPath")));
    QTest::keyClicks(child<QLineEdit>(page, "TextUploadPath"), "/alarms");
    page.lbEventHandlingApply_Click(0);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(db::EventHandlingEdit().bTriActFTP);
    EXPECT_EQ(db::EventHandlingEdit().strFTPUploadPath, "/alarms");
    EXPECT_TRUE(db::EventHandlingEdit().bChanged);
    EXPECT_FALSE(page.okEnabled());
}

// Leaving the handling page while OK is on asks with text 514; No drops the edit and Yes saves it,
// and in both cases the chosen page opens.
TEST_F(EventPages, LeavingTheHandlingPageWithOkEnabledOffersToSave)
{
    shell::PageTable table;
    AddPages(table, ports);
    table.add({ { .entry = 1, .fixedCaption = "Recorders", .family = "test" }, {} });
    shell::Form_Initial window(table, { .setting = true }, false, messages, nullptr, nullptr, 4);
    window.show();
    auto* page = dynamic_cast<EventHandlingPage*>(window.pageWidget(4));
    ASSERT_NE(page, nullptr);
    window.lbMenu_Click(1); // nothing edited: no question
    EXPECT_TRUE(messages.shown.empty());

    window.lbMenu_Click(4);
    QTest::keyClicks(child<QLineEdit>(*page, "TextAddresses"), "a@b.cd");
    ASSERT_TRUE(page->okEnabled());
    // Choosing the page already shown asks nothing.
    window.lbMenu_Click(4); // the page itself: no question
    EXPECT_TRUE(messages.shown.empty());
    messages.answer = common::login::kAnswerNo;
    window.lbMenu_Click(1);
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(514) }));
    EXPECT_EQ(window.currentPage(), 1);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(db::EventHandlingEdit().strMailAddress, "");

    // Coming back refills the boxes from the working record, so the earlier typing is gone.
    window.lbMenu_Click(4); // filled again from the working record
    EXPECT_FALSE(page->okEnabled());
    QTest::keyClicks(child<QLineEdit>(*page, "TextAddresses"), "a@b.cd");
    messages.answer = common::login::kAnswerYes;
    messages.shown.clear();
    window.lbMenu_Click(1);
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(514) }));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(db::EventHandlingEdit().strMailAddress, "a@b.cd");
    EXPECT_EQ(window.currentPage(), 1);
}

// A mail test queues only when a working entry has a mail server, otherwise text 836; two
// addresses give two queued mails.
TEST_F(EventPages, HandlingTestsQueueOnlyWithAServer)
{
    EventHandlingPage page(ports, nullptr);
    child<QLineEdit>(page, "TextAddresses")->setText(QStringLiteral("a@b.cd,e@f.gh"));
    page.CmdTest_Click(0);
    EXPECT_EQ(last(), GetLangText(836));
    EXPECT_EQ(queues.total(), 0u);
    db::ListenServerEditList()[1].sMailServer = "smtp";
    page.CmdTest_Click(0);
    EXPECT_EQ(last(), GetLangText(835));
    ASSERT_EQ(queues.mail.size(), 2u);
    EXPECT_EQ(queues.mail.front().recipient, "a@b.cd");
    EXPECT_EQ(queues.mail.front().text, "Send Mail Test");
    EXPECT_FALSE(page.okEnabled()); // tests change nothing on the page

    db::ListenServerList()[2].sAlertIP = "10.1.1.1"; // queued from the saved entries
    db::ListenServerEditList()[2].sAlertIP = "10.1.1.1";
    page.CmdTest_Click(2);
    // With the alert server set, the alert test still needs content and is refused with text 822.
    EXPECT_EQ(last(), GetLangText(822));
    child<QLineEdit>(page, "TextContent")->setText(QStringLiteral("door"));
    page.CmdTest_Click(2);
    ASSERT_EQ(queues.alert.size(), 1u);
    EXPECT_EQ(queues.alert.front().path, "door");
}

TEST_F(EventPages, ServerDialogOkOnlyAfterAnEditAndRefusalsKeepItOpen)
{
    db::ListenServerEditList()[1].sFTPserverIP = "ftp.site";
    db::ListenServerEditList()[1].iFTPPort = 21;
    db::ListenServerEditList()[1].sFTPPath = "/stored";
    Form_EventServer dialog(ports.server, nullptr);
    // Page 1 (FTP) of entry 1.
    dialog.ChangePage(1, 1);
    dialog.show();
    auto* ok = child<QPushButton>(dialog, "lbServerApply0");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(child<QLineEdit>(dialog, "txtFTP0")->text(), QStringLiteral("ftp.site"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtFTP4")->text(), QStringLiteral("/stored"));
    // OK is still off, so nothing is stored or saved.
    dialog.lbServerApply_Click(0);
    EXPECT_EQ(saves, 0);

    auto* port = child<QLineEdit>(dialog, "txtFTP1");
    port->clear();
    QTest::keyClicks(port, "9a9");
    // The validator drops the letter, leaving "99".
    EXPECT_EQ(port->text(), QStringLiteral("99"));
    port->selectAll();
    // Replacing all with "0" gives a port below 1, which OK refuses with text 93.
    QTest::keyClicks(port, "0");
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClicks(child<QLineEdit>(dialog, "txtFTP2"), "u");
    QTest::keyClicks(child<QLineEdit>(dialog, "txtFTP3"), "p");
    dialog.lbServerApply_Click(0);
    EXPECT_EQ(last(), GetLangText(93));
    EXPECT_TRUE(focused(port));
    EXPECT_TRUE(dialog.isVisible());
    // A refusal leaves the entry unmodified and the dialog open.
    EXPECT_FALSE(db::ListenServerEditList()[1].bModified);

    port->setText(QStringLiteral("2121"));
    child<QLineEdit>(dialog, "txtFTP4")->setText(QStringLiteral("/typed"));
    dialog.lbServerApply_Click(0);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(dialog.isVisible());
    const auto& e = db::ListenServerEditList()[1];
    EXPECT_EQ(e.iFTPPort, 2121);
    EXPECT_EQ(e.sFTPUser, "u");
    // The path stays "/stored": OK on the FTP page does not store the test-folder box.
    EXPECT_EQ(e.sFTPPath, "/stored");
}

// Checks the 5,000,000-byte limit on both sides: one byte more is refused, the limit itself is
// kept.
TEST_F(EventPages, WaveFilesOverFiveMillionBytesAreRefused)
{
    dv::test::TempDir dir;
    // Makes a file of `size` bytes by seeking to size-1 and writing a single byte.
    const auto make = [&](const char* name, std::streamsize size) {
        std::ofstream out(dir / name, std::ios::binary);
        out.seekp(size - 1);
        out.put('\0');
        return QString::fromStdString((dir / name).string());
    };
    const QString fits = make("fits.wav", 5'000'000), big = make("big.wav", 5'000'001);
    QString next;
    // The chooser returns whatever `next` holds at each click.
    ports.server.chooseWave = [&next](QWidget*, const QString&) { return next; };
    Form_EventServer dialog(ports.server, nullptr);
    dialog.ChangePage(3, 0);
    auto* path = child<QLineEdit>(dialog, "txtWarn1");
    next = big;
    dialog.Img_file_Click(0);
    // The oversized file is reported with text 506 and the box is cleared.
    EXPECT_EQ(last(), GetLangText(506));
    EXPECT_TRUE(path->text().isEmpty());
    next = fits;
    dialog.Img_file_Click(0);
    EXPECT_EQ(path->text(), fits);
    // An accepted choice counts as an edit and turns OK on.
    EXPECT_TRUE(child<QPushButton>(dialog, "lbServerApply0")->isEnabled());
}

} // namespace
} // namespace setup::events
