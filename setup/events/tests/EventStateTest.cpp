// The decisions of the event-handling page and the event-server dialog, without widgets.
#include "setup/events/EventHandlingState.h"
#include "setup/events/EventServerState.h"

#include <gtest/gtest.h>

namespace setup::events {
namespace {

namespace db = Module_DB_Access;

// Builds a form whose action flag 0 comes from `mail` and whose address list is the given text;
// every other field keeps its default.
EventHandlingForm Mailing(std::string addresses, bool mail = true)
{
    EventHandlingForm f;
    f.actions[0] = mail;
    f.addresses = std::move(addresses);
    return f;
}

// Each case pairs a form with the refusal CheckEventHandling must return, or nullopt. The
// addresses are checked whenever the list is non-empty, even with mail off ("nobody"). An empty
// list passes only with mail off. A blank after a comma or a trailing comma is refused. Action 1
// needs an upload path and action 3 needs content, each refused with 822 on its box. Action 2 and
// a default form pass.
TEST(EventHandlingChecks, AddressListsAndRequiredTexts)
{
    struct Case {
        EventHandlingForm form;
        std::optional<Refusal> expected;
    };
    EventHandlingForm ftp;
    ftp.actions[1] = true;
    EventHandlingForm message;
    message.actions[3] = true;
    EventHandlingForm sound;
    sound.actions[2] = true;
    const Case cases[] = {
        { Mailing("a@b.cd,e@f.gh"), std::nullopt },
        { Mailing("a@b.cd, e@f.gh"), Refusal { 821, EventBox::Addresses } }, // the blank
        { Mailing("a@b.cd,"), Refusal { 821, EventBox::Addresses } }, // the empty last piece
        { Mailing(""), Refusal { 821, EventBox::Addresses } },
        { Mailing("", false), std::nullopt },
        { Mailing("nobody", false), Refusal { 821, EventBox::Addresses } },
        { ftp, Refusal { 822, EventBox::UploadPath } },
        { message, Refusal { 822, EventBox::Content } },
        { sound, std::nullopt },
        { EventHandlingForm {}, std::nullopt },
    };
    // The address text is printed with a failure so the failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(CheckEventHandling(c.form), c.expected) << c.form.addresses;
}

// StoreEventHandling must set bChanged and copy contentMsg into strContentMsg. FormFrom must
// rebuild exactly the form that was stored, so every field survives the round trip.
TEST(EventHandlingChecks, StoringMarksTheRecordAndKeepsHiddenFields)
{
    EventHandlingForm f;
    f.triggerBy = { true, false, true, false };
    f.actions = { false, true, false, true, true };
    f.uploadPath = "/up";
    f.content = "alarm";
    f.contentMsg = "kept";
    db::EventHandlingRecord r;
    StoreEventHandling(f, r);
    EXPECT_TRUE(r.bChanged);
    // Two trigger flags and three action flags are true in the form, and exactly these five record
    // flags must be set; the four checked on the next line must stay clear.
    EXPECT_TRUE(r.bSystemStartup && r.bSoftTrigger && r.bTriActFTP && r.bTriActHttpMsg && r.bAttachSnapshot);
    EXPECT_FALSE(r.bConfigModify || r.bNVRTrigger || r.bTriActMail || r.bTriActSound);
    EXPECT_EQ(r.strContentMsg, "kept");
    EXPECT_EQ(FormFrom(r), f);
}

// The mail test button works even with the mail action off. It yields an EventTest titled "Send
// Mail Test" with server kind 1. Button 1 refuses without an upload path. Button 2 with content
// gives an empty title and kind 2.
TEST(EventHandlingChecks, TestButtonsAndServerKinds)
{
    EventHandlingForm f = Mailing("a@b.cd", false);
    const auto mail = CheckEventTest(0, f);
    ASSERT_TRUE(std::holds_alternative<EventTest>(mail));
    EXPECT_EQ(std::get<EventTest>(mail).title, "Send Mail Test");
    EXPECT_EQ(std::get<EventTest>(mail).serverKind, 1);
    EXPECT_EQ(std::get<Refusal>(CheckEventTest(1, f)), (Refusal { 822, EventBox::UploadPath }));
    f.content = "door";
    const auto alert = std::get<EventTest>(CheckEventTest(2, f));
    EXPECT_EQ(alert.title, "");
    EXPECT_EQ(alert.kind, 2);

    // Three default server entries satisfy no kind from 0 to 4. Filling entry index 2 satisfies
    // kinds 2 and 3. Kind 1 is satisfied only once entry index 1 gets a mail server.
    std::array<db::ListenServerInfo, 3> s {};
    for (int kind = 0; kind <= 4; ++kind)
        EXPECT_FALSE(CheckListenSetup(kind, s));
    s[2].sMailServer = "mail"; // entry 3 has no mail slot
    s[2].sFTPserverIP = "ftp";
    s[2].sAlertIP = "alert";
    EXPECT_FALSE(CheckListenSetup(1, s));
    EXPECT_TRUE(CheckListenSetup(2, s));
    EXPECT_TRUE(CheckListenSetup(3, s));
    s[1].sMailServer = "mail";
    EXPECT_TRUE(CheckListenSetup(1, s));
}

// The five boxes are indexed 0 to 4, and a refusal names a code and a box. On the mail page the
// server box (1) is checked before the sender (0). A port is refused with 93 unless it is digits
// within 1 to 65535: 0, 65536 and "2x" fail, 65535 passes. On the FTP page both credential boxes
// are required. The alert page needs a host and a port, and the sound page needs box 1.
TEST(EventServerChecks, SavingEachPage)
{
    struct Case {
        ServerPage page;
        ServerBoxes boxes;
        std::optional<ServerRefusal> expected;
    };
    const Case cases[] = {
        { ServerPage::Mail, { "", "", "", "", "25" }, ServerRefusal { 822, 1 } }, // server before sender
        { ServerPage::Mail, { "", "smtp", "", "", "" }, ServerRefusal { 822, 4 } },
        { ServerPage::Mail, { "", "smtp", "", "", "25" }, ServerRefusal { 821, 0 } },
        { ServerPage::Mail, { "a@b", "smtp", "", "", "25" }, ServerRefusal { 821, 0 } },
        { ServerPage::Mail, { "a@b.cd", "smtp", "", "", "0" }, ServerRefusal { 93, 4 } },
        { ServerPage::Mail, { "a@b.cd", "smtp", "", "", "65536" }, ServerRefusal { 93, 4 } },
        { ServerPage::Mail, { "a@b.cd", "smtp", "", "", "2x" }, ServerRefusal { 93, 4 } },
        { ServerPage::Mail, { "a@b.cd", "smtp", "", "", "65535" }, std::nullopt },
        { ServerPage::Ftp, { "ftp", "21", "u", "", "/" }, ServerRefusal { 822, 3 } },
        { ServerPage::Ftp, { "ftp", "21", "", "p", "/" }, ServerRefusal { 822, 2 } },
        { ServerPage::Ftp, { "ftp", "0", "u", "p", "/" }, ServerRefusal { 93, 1 } },
        { ServerPage::Ftp, { "ftp", "65535", "u", "p", "" }, std::nullopt },
        { ServerPage::Alert, { "", "80", "", "", "" }, ServerRefusal { 822, 0 } },
        { ServerPage::Alert, { "host", "", "", "", "" }, ServerRefusal { 822, 1 } },
        { ServerPage::Alert, { "host", "80", "", "", "" }, std::nullopt },
        { ServerPage::Sound, { "Bell", "", "", "", "" }, ServerRefusal { 822, 0 } },
        { ServerPage::Sound, { "Bell", "/w.wav", "", "", "" }, std::nullopt },
    };
    // A fresh entry for each case, with sFTPPath preset, shows that no page's save overwrites it.
    // bModified must be set exactly when the save succeeds.
    for (const auto& c : cases) {
        db::ListenServerInfo entry;
        entry.sFTPPath = "/stored";
        EXPECT_EQ(EventSave(c.page, c.boxes, entry), c.expected) << c.boxes[0] << "|" << c.boxes[4];
        EXPECT_EQ(entry.bModified, !c.expected.has_value());
        EXPECT_EQ(entry.sFTPPath, "/stored"); // the test folder is never stored
    }
    db::ListenServerInfo entry;
    // EventSave returns nullopt on success. The port text "587" becomes lMailPort 587, and
    // BoxesFrom gives back the same five texts.
    ASSERT_FALSE(EventSave(ServerPage::Mail, { "a@b.cd", "smtp", "u", "p", "587" }, entry));
    EXPECT_EQ(entry.lMailPort, 587);
    EXPECT_EQ(BoxesFrom(ServerPage::Mail, entry), (ServerBoxes { "a@b.cd", "smtp", "u", "p", "587" }));
}

// The client address, the third argument, is checked first: an empty one or "x@y" is refused with
// 821. After it come the server box (485) and an empty port (492). Unlike saving, the FTP test
// needs a folder in box 4. A host of spaces counts as empty, and port 0 is refused with 93.
TEST(EventServerChecks, BeforeATest)
{
    const ServerBoxes mail { "a@b.cd", "smtp", "", "", "25" };
    EXPECT_EQ(CheckServerTest(ServerPage::Mail, { "", "", "", "", "" }, ""),
        (ServerRefusal { 821, kMailClientBox }));
    EXPECT_EQ(CheckServerTest(ServerPage::Mail, mail, "x@y"), (ServerRefusal { 821, kMailClientBox }));
    EXPECT_EQ(CheckServerTest(ServerPage::Mail, { "a@b.cd", "", "", "", "25" }, "x@y.z"),
        (ServerRefusal { 485, 1 }));
    EXPECT_EQ(CheckServerTest(ServerPage::Mail, { "a@b.cd", "s", "", "", "" }, "x@y.z"),
        (ServerRefusal { 492, 4 }));
    EXPECT_EQ(CheckServerTest(ServerPage::Mail, mail, "x@y.z"), std::nullopt);
    EXPECT_EQ(
        CheckServerTest(ServerPage::Ftp, { "f", "65535", "u", "p", "" }, ""), (ServerRefusal { 822, 4 }));
    EXPECT_EQ(CheckServerTest(ServerPage::Ftp, { "f", "65535", "u", "p", "/" }, ""), std::nullopt);
    EXPECT_EQ(
        CheckServerTest(ServerPage::Alert, { "   ", "80", "", "", "hi" }, ""), (ServerRefusal { 822, 0 }));
    EXPECT_EQ(CheckServerTest(ServerPage::Alert, { "h", "0", "", "", "hi" }, ""), (ServerRefusal { 93, 1 }));
    EXPECT_EQ(CheckServerTest(ServerPage::Alert, { "h", "65535", "", "", "hi" }, ""), std::nullopt);
}

// The sender and the recipient display names are the part before "@", and the sender is written as
// name<address>. The subject keeps the raw app name, while the HTML lines escape it as &lt; and
// &gt;. AlertPath adds a leading "/" only when one is missing, keeps any query, and turns empty
// into "/".
TEST(EventServerChecks, TestMailAndAlertPath)
{
    const auto m = TestMail({ "ops@site.example", "smtp", "", "", "25" }, "boss@site.example", "Lobby<1>");
    EXPECT_EQ(m.sendFrom, "ops<ops@site.example>");
    EXPECT_EQ(m.subject, "This is test Mail from application of Lobby<1>");
    ASSERT_EQ(m.to.size(), 1u);
    EXPECT_EQ(m.to[0].displayName, "boss");
    EXPECT_EQ(m.htmlCharset, "UTF-8");
    // The lines are checked by position, so adding or removing a line of the HTML shifts every
    // index checked below.
    const auto lines = TestMailHtml("Lobby<1>");
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[9], "    panose-1:2 2 3 0 0 0 0 0 0 0;}");
    EXPECT_EQ(lines[4], "<title>This is test HTML mail</title>");
    EXPECT_EQ(lines[8], "{font-family:Verdana;");
    EXPECT_EQ(lines[11], "    {font-family:\"\\@\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94\";");
    EXPECT_EQ(lines[22], "div.Section1 ");
    EXPECT_EQ(lines[29],
        "<p class=MsoNormal><b><span lang=EN-US>This is a test Mail from application of "
        "Lobby&lt;1&gt;</span></b></p>");
    EXPECT_EQ(lines[31], "<p class=MsoNormal><span lang=EN-US>Lobby&lt;1&gt;[Tarvex]</span></b></p>");
    EXPECT_EQ(AlertPath("door"), "/door");
    EXPECT_EQ(AlertPath("/door?x=1"), "/door?x=1");
    EXPECT_EQ(AlertPath(""), "/");
}

} // namespace
} // namespace setup::events
