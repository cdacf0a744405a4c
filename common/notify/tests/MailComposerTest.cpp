/*
 * Tests mail composition and the SMTP conversation without a network. It covers header and body
 * lines from a MailMessage, multipart MIME with base64 attachments, refusal of missing attachments
 * and of line injection, the encoders and the date format. It then covers the reply reader's
 * joining of chunked multi-line replies, and the dialogue's command order, STARTTLS and login. It
 * also checks the failure kind and the operator text for each refused step.
 */
#include "common/notify/MailComposer.h"
#include "common/notify/SmtpDialogue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace common::notify;

namespace {

// A fixed "DATE" value keeps the expected lines literal. On failure it reports the error and
// returns an empty list.
std::vector<std::string> Compose(const MailMessage& m)
{
    std::string error;
    auto lines = ComposeMessageLines(m, "DATE", error);
    EXPECT_TRUE(lines.has_value()) << error;
    return lines.value_or(std::vector<std::string> {});
}

} // namespace

TEST(MailComposer, PlainMailHasNoMimeLines)
{
    MailMessage m;
    m.sendFrom = "cam<cam@example.org>";
    m.subject = "Hello";
    // The body is split at CR LF. The dot line is not stuffed here; the dialogue does that when it
    // sends, as the 354 step below shows.
    m.body = "line one\r\n.line two";
    m.to = { { "a@example.org", "" }, { "b@example.org", "Bee" } };
    m.cc = { { "c@example.org", "" } };
    m.bcc = { { "hidden@example.org", "Hidden" } };
    // Each recipient gets its own To or CC line, and a named one is quoted. Blind copies never
    // appear in the header.
    const std::vector<std::string> want { "Date: DATE", "From: cam<cam@example.org>", "To: a@example.org",
        "To: \"Bee\" <b@example.org>", "CC: c@example.org", "Subject: Hello", "X-Mailer: SMTP", "",
        "line one", ".line two" };
    EXPECT_EQ(Compose(m), want);
}

TEST(MailComposer, HtmlAndAttachmentMakeMultipart)
{
    dv::test::TempDir dir;
    const auto file = dir / "shot.bin";
    // 46 bytes make one full line from 45 bytes (60 characters), and a second line "eA==" from the
    // last byte.
    std::ofstream(file, std::ios::binary) << std::string(46, 'x');
    MailMessage m;
    m.htmlBody = "<b>hi</b>";
    m.htmlCharset = "UTF-8";
    // An attachment with an empty path is skipped. An empty display name gives the "Attachment "
    // name with its trailing space.
    m.attachments = { { file.string(), "" }, { "", "skipped" } };
    const auto lines = Compose(m);
    const std::string b(kMailBoundary);
    const std::vector<std::string> tail { "--" + b, "Content-Type: text/html; charset=\"UTF-8\"", "",
        "<b>hi</b>", "--" + b, "Content-Type: application/octet-stream;name=\"Attachment \" ",
        "Content-Transfer-Encoding: base64", "Content-Disposition: attachment; filename=shot.bin", "",
        "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4", "eA==", "--" + b + "--" };
    ASSERT_GE(lines.size(), tail.size());
    // Only the tail is compared, since the headers before it come from the plain mail case.
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "MIME-Version: 1.0"), lines.end());
}

TEST(MailComposer, MissingAttachmentIsAnError)
{
    MailMessage m;
    m.attachments = { { "/no/such/file", "" } };
    std::string error;
    EXPECT_FALSE(ComposeMessageLines(m, "DATE", error));
    EXPECT_NE(error.find("/no/such/file"), std::string::npos);
}

TEST(MailComposer, HeaderValuesCannotInjectLines)
{
    MailMessage m;
    // Both the subject and an address carry CR LF, and every composed line must come out without a
    // line break.
    m.subject = "Hi\r\nBcc: victim@example.org";
    m.to = { { "a@example.org\r\nRCPT TO:<x@y>", "" } };
    for (const auto& line : Compose(m))
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // The address inside angle brackets is taken; without brackets the whole value is used.
    EXPECT_EQ(MailboxAddress("Cam <cam@example.org>"), "cam@example.org");
    EXPECT_EQ(MailboxAddress("cam@example.org"), "cam@example.org");
}

TEST(MailComposer, Encoders)
{
    EXPECT_EQ(EncodeBase64(""), "");
    // Nine bytes make three whole groups, so there is no padding.
    EXPECT_EQ(EncodeBase64("Username:"), "VXNlcm5hbWU6");
    EXPECT_EQ(EncodeBase64("Password:"), "UGFzc3dvcmQ6");
    const std::string f45(45, 'x');
    // 45 input bytes fill exactly one line, and no bytes give no lines.
    EXPECT_EQ(Base64Lines({ reinterpret_cast<const unsigned char*>(f45.data()), f45.size() }).size(), 1u);
    EXPECT_TRUE(Base64Lines({}).empty());
    // Only a leading dot is doubled.
    EXPECT_EQ(DotStuff(".hidden"), "..hidden");
    EXPECT_EQ(DotStuff("plain."), "plain.");
    EXPECT_EQ(HtmlEscape("<a & \"b\">"), "&lt;a &amp; &quot;b&quot;&gt;");
    EXPECT_EQ(FileNamePart("C:\\a\\b.txt"), "b.txt");
    // A path ending in a backslash has no name part, so the whole path comes back.
    EXPECT_EQ(FileNamePart("C:\\a\\"), "C:\\a\\");
}

TEST(MailComposer, DateIsRfc5322WithTheZoneComment)
{
    using namespace std::chrono;
    // The offset is in seconds east of UTC. 19800 s is 5 h 30 min, so 07:05:09 becomes 12:35:09
    // +0530, shown as "UTC+5.5". Zero prints "-.0", and 1800 prints "+.5" with no leading digit.
    const sys_seconds t = sys_days { 2009y / March / 5 } + 7h + 5min + 9s;
    struct Case {
        int32_t offset;
        const char* want;
    };
    for (const Case& c : { Case { 19800, "Thu, 05 Mar 2009 12:35:09 +0530 (UTC+5.5)" },
             Case { 0, "Thu, 05 Mar 2009 07:05:09 +0000 (UTC-.0)" },
             Case { -18000, "Thu, 05 Mar 2009 02:05:09 -0500 (UTC-5.0)" },
             Case { 1800, "Thu, 05 Mar 2009 07:35:09 +0030 (UTC+.5)" } })
        EXPECT_EQ(MailDateValue(t, c.offset), c.want);
}

TEST(SmtpReplyReader, JoinsChunksAndMultilineReplies)
{
    SmtpReplyReader r;
    // The chunk stops between CR and LF, so no line is whole yet. The next chunk ends the final
    // line "250 AUTH LOGIN" and leaves "22" pending until "1 bye" completes a 221.
    r.append("250-peer hello\r\n250-STARTTLS\r");
    EXPECT_FALSE(r.next());
    r.append("\n250 AUTH LOGIN\r\n22");
    const auto reply = r.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, 250);
    // Keywords match regardless of case.
    EXPECT_TRUE(reply->advertises("starttls"));
    EXPECT_TRUE(reply->advertises("AUTH"));
    EXPECT_FALSE(r.next());
    r.append("1 bye\r\n");
    EXPECT_EQ(r.next()->code, 221);
}

namespace {

// Builds continuation lines as code-dash-text, then the final "code ok" line, which is the shape
// the reader produces.
SmtpReply Reply(int code, std::vector<std::string> extra = {})
{
    SmtpReply r;
    r.code = code;
    for (auto& e : extra)
        r.lines.push_back(std::to_string(code) + "-" + e);
    r.lines.push_back(std::to_string(code) + " ok");
    return r;
}

// No user or password is set, so by default the dialogue skips login. The leading dot in the
// message tests dot-stuffing.
SmtpDialogueInput Input()
{
    SmtpDialogueInput in;
    in.serverName = "mail.example.org";
    in.mailFrom = "cam@example.org";
    in.to = { "a@example.org", "b@example.org" };
    in.message = { "Subject: x", "", ".dot" };
    return in;
}

} // namespace

TEST(SmtpDialogue, LoginOnlyWithUserAndPassword)
{
    for (bool withLogin : { false, true }) {
        auto in = Input();
        if (withLogin) {
            in.user = "u";
            in.password = "p";
        }
        SmtpDialogue d(in);
        EXPECT_EQ(d.onReply(Reply(220)).lines, std::vector<std::string> { "EHLO drumvane.localdomain" });
        const auto next = d.onReply(Reply(250));
        // The 250 reply advertises neither STARTTLS nor AUTH, yet login is asked whenever both
        // user and password are set.
        EXPECT_EQ(next.lines.front(), withLogin ? "AUTH LOGIN" : "MAIL FROM:<cam@example.org>");
    }
}

TEST(SmtpDialogue, WholeConversation)
{
    auto in = Input();
    in.user = "user";
    in.password = "pass";
    SmtpDialogue d(in);
    d.onReply(Reply(220));
    EXPECT_EQ(d.onReply(Reply(250, { "STARTTLS" })).lines.front(), "STARTTLS");
    // A 220 to STARTTLS hands the socket to the client for TLS. Once it is ready, the dialogue
    // greets again with EHLO.
    EXPECT_EQ(d.onReply(Reply(220)).kind, SmtpAction::StartTls);
    EXPECT_EQ(d.onTlsReady().lines.front(), "EHLO drumvane.localdomain");
    // Once secured, STARTTLS is not asked again.
    EXPECT_EQ(d.onReply(Reply(250, { "STARTTLS" })).lines.front(), "AUTH LOGIN");
    SmtpReply challenge;
    challenge.code = 334;
    challenge.lines = { "334 something-else" };
    // The challenge text is not read; each 334 is answered with the next credential.
    EXPECT_EQ(d.onReply(challenge).lines.front(), EncodeBase64("user"));
    EXPECT_EQ(d.onReply(challenge).lines.front(), EncodeBase64("pass"));
    EXPECT_EQ(d.onReply(Reply(235)).lines.front(), "MAIL FROM:<cam@example.org>");
    EXPECT_EQ(d.onReply(Reply(250)).lines.front(), "RCPT TO:<a@example.org>");
    EXPECT_EQ(d.onReply(Reply(250)).lines.front(), "RCPT TO:<b@example.org>");
    EXPECT_EQ(d.onReply(Reply(250)).lines.front(), "DATA");
    // The leading dot is doubled and a lone dot ends the data.
    EXPECT_EQ(d.onReply(Reply(354)).lines, (std::vector<std::string> { "Subject: x", "", "..dot", "." }));
    EXPECT_EQ(d.onReply(Reply(250)).lines.front(), "QUIT");
    const auto end = d.onReply(Reply(221));
    EXPECT_EQ(end.kind, SmtpAction::Finish);
    EXPECT_TRUE(end.success);
}

TEST(SmtpDialogue, FailuresAndTheirTexts)
{
    struct Case {
        std::vector<int> codes;
        const char* error;
        SmtpFailure failure;
    };
    // A 502 to EHLO falls back to HELO, and a 502 to AUTH LOGIN skips login and goes on to MAIL
    // FROM. Other refusals end the dialogue. For example, 220, 250, 502, 250, 250, 550 fails at
    // the second RCPT.
    const std::vector<Case> cases {
        { { 554 }, "Error connect to SMTP server : mail.example.org", SmtpFailure::Connect },
        { { 220, 502, 550 }, "Error hand shaking with SMTP server : mail.example.org",
            SmtpFailure::Handshake },
        { { 220, 250, 504 }, "Error unknown error when perform authencation", SmtpFailure::Login },
        { { 220, 250, 334, 500 }, "Error on authencating user", SmtpFailure::Login },
        { { 220, 250, 334, 334, 535 }, "Error on authencating password", SmtpFailure::Login },
        { { 220, 250, 502, 501 }, "Error on setting set send from", SmtpFailure::Sender },
        { { 220, 250, 502, 250, 250, 550 }, "Error set To recipients", SmtpFailure::Recipient },
        { { 220, 250, 502, 250, 250, 250, 451 }, "Error starting send body", SmtpFailure::Data },
        { { 220, 250, 502, 250, 250, 250, 354, 554 }, "Error on finishing sending mail",
            SmtpFailure::Finish },
        { { 220, 250, 502, 250, 250, 250, 354, 250, 500 }, "Error on quit connection", SmtpFailure::Quit },
    };
    for (const auto& c : cases) {
        auto in = Input();
        in.user = "u";
        in.password = "p";
        SmtpDialogue d(in);
        SmtpAction a;
        for (int code : c.codes)
            a = d.onReply(Reply(code));
        EXPECT_EQ(a.kind, SmtpAction::Finish) << c.error;
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(a.failure, c.failure) << c.error;
    }
    // EHLO refused: the old greeting, and no STARTTLS question.
    SmtpDialogue d(Input());
    d.onReply(Reply(220));
    EXPECT_EQ(d.onReply(Reply(502)).lines.front(), "HELO drumvane.localdomain");
    EXPECT_EQ(d.onReply(Reply(250)).lines.front(), "MAIL FROM:<cam@example.org>");
    // A timeout reports the step it was waiting on, here the answer to MAIL FROM.
    EXPECT_EQ(d.onTimeout().error, "Error on setting set send from");
}
