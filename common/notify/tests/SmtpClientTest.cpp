// The mail client against a real SMTP server (aiosmtpd) on loopback.
#include "common/notify/SmtpClient.h"
#include "common/notify/tests/NotifyPeers.h"

#include <QTcpServer>

#include <filesystem>
#include <fstream>

using namespace common::notify;
using namespace notify_test;

namespace {

// Builds a client aimed at the loopback peer on `port`, with a sender that carries a display name,
// a fixed subject, one recipient and two 3000 ms limits. `counts` goes to the constructor and may
// be null. The last field of the server list is left empty here; StartTlsBeforeAnyPassword sets
// `caFile` on it afterwards.
std::unique_ptr<SmtpClient> NewClient(
    int port, std::string user, std::string password, SendingCounts* counts = nullptr)
{
    auto c = std::make_unique<SmtpClient>(counts);
    c->server = { "127.0.0.1", port, std::move(user), std::move(password), {} };
    c->mail.sendFrom = "camera<camera@example.org>";
    c->mail.subject = "Event Mail from Tarvex";
    c->AddSendTo("ops@example.org", "ops");
    c->timeouts = { std::chrono::milliseconds(3000), std::chrono::milliseconds(3000) };
    return c;
}

// Runs read_mail.py on mail<n>.eml in the peer's folder and returns what the script prints. The
// tests search that text for quoted JSON fields. The peer numbers the mails it receives from 1.
std::string ReadMailJson(const Peer& peer, int n)
{
    return dv::test::runProcess({ "/usr/bin/python3", PeerScript("read_mail.py"),
                                    (peer.dir() / ("mail" + std::to_string(n) + ".eml")).string() })
        .output;
}

} // namespace

TEST(SmtpClient, LoginAndAttachmentReachTheServer)
{
    coreApp();
    // The peer accepts only the login mailer / s3cret.
    Peer peer("smtp", { "--user", "mailer", "--password", "s3cret" });
    ASSERT_TRUE(peer.ok()) << peer.log();
    dv::test::TempDir dir;
    std::ofstream(dir / "note.txt") << "message file\n";

    SendingCounts counts;
    auto c = NewClient(peer.port(), "mailer", "s3cret", &counts);
    // The dot right after the tag must come through unchanged; the parsed mail is searched for the
    // exact text further down.
    c->mail.htmlBody = "<p>.starts with a dot</p>\r\n";
    c->AddAttachment((dir / "note.txt").string());
    std::vector<bool> finished;
    // The slot records every finish result. It also checks that the Mail count is still 0 at the
    // moment onSendFinished is emitted.
    QObject::connect(c.get(), &SmtpClient::onSendFinished, [&](SmtpClient*, bool ok) {
        finished.push_back(ok);
        EXPECT_EQ(counts[SendKind::Mail], 0);
    });
    // With `true` the test expects SendMail to return only after the dialogue ends, so `finished`
    // must already hold exactly one `true`.
    EXPECT_TRUE(c->SendMail(true)) << c->ErrorStr() << peer.log();
    EXPECT_EQ(finished, std::vector<bool> { true });
    EXPECT_EQ(c->ErrorStr(), "");
    // State 0 is the idle state; the busy case below waits for it.
    EXPECT_EQ(c->CurrentState(), 0);

    // The peer writes its envelope data to mail1.json. The sender address must arrive without the
    // display name given in NewClient.
    const std::string meta = ReadFile(peer.dir() / "mail1.json");
    EXPECT_NE(meta.find("\"from\": \"camera@example.org\""), std::string::npos) << meta;
    EXPECT_NE(meta.find("\"auth\": true"), std::string::npos) << meta;
    const std::string mail = ReadMailJson(peer, 1);
    EXPECT_NE(mail.find("\"filename\": \"note.txt\""), std::string::npos) << mail;
    EXPECT_NE(mail.find("message file"), std::string::npos) << mail;
    EXPECT_NE(mail.find("<p>.starts with a dot</p>"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"date\": \""), std::string::npos) << mail;
}

TEST(SmtpClient, WrongPasswordAndRefusedAuth)
{
    coreApp();
    {
        Peer peer("smtp", { "--user", "mailer", "--password", "s3cret" });
        ASSERT_TRUE(peer.ok()) << peer.log();
        auto c = NewClient(peer.port(), "mailer", "wrong");
        // The wrong password must fail with a Login failure, the exact error text, and no stored
        // mail.
        EXPECT_FALSE(c->SendMail(true));
        EXPECT_EQ(c->ErrorStr(), "Error on authencating password");
        EXPECT_EQ(c->LastFailure(), SmtpFailure::Login);
        EXPECT_FALSE(std::filesystem::exists(peer.dir() / "mail1.eml"));
        // Busy clients refuse a second mail without touching the running one.
        auto busy = NewClient(peer.port(), "mailer", "s3cret");
        // With `false` the first call returns at once. The second call, made while the first
        // dialogue still runs, is refused with the busy text. Once the client is back in state 0,
        // its error text is empty again.
        EXPECT_TRUE(busy->SendMail(false));
        EXPECT_FALSE(busy->SendMail(false));
        EXPECT_EQ(busy->ErrorStr(), "Last mail is still sending...");
        EXPECT_TRUE(waitUntil([&] { return busy->CurrentState() == 0; }));
        EXPECT_EQ(busy->ErrorStr(), "");
    }
    {
        // A peer in noauth mode is given credentials by the client anyway, and the mail must still
        // be stored.
        Peer peer("smtp", { "--mode", "noauth" });
        ASSERT_TRUE(peer.ok()) << peer.log();
        auto c = NewClient(peer.port(), "mailer", "s3cret");
        EXPECT_TRUE(c->SendMail(true)) << c->ErrorStr();
        EXPECT_TRUE(std::filesystem::exists(peer.dir() / "mail1.eml"));
    }
}

TEST(SmtpClient, StartTlsBeforeAnyPassword)
{
    coreApp();
    dv::test::TempDir certs;
    ASSERT_TRUE(MakeCertificate(certs.path()));
    Peer peer("smtp",
        { "--user", "mailer", "--password", "s3cret", "--cert", (certs / "cert.pem").string(), "--key",
            (certs / "key.pem").string() });
    ASSERT_TRUE(peer.ok()) << peer.log();
    // Unknown certificate: the dialogue stops before the login.
    auto refused = NewClient(peer.port(), "mailer", "s3cret");
    // Without `caFile` the certificate is unknown to the client, so the test expects a Handshake
    // failure.
    EXPECT_FALSE(refused->SendMail(true));
    EXPECT_EQ(refused->LastFailure(), SmtpFailure::Handshake);

    auto c = NewClient(peer.port(), "mailer", "s3cret");
    // Trusting the generated certificate lets the dialogue succeed. Both the client and the peer's
    // mail1.json must report TLS.
    c->server.caFile = (certs / "cert.pem").string();
    EXPECT_TRUE(c->SendMail(true)) << c->ErrorStr() << peer.log();
    EXPECT_TRUE(c->UsedTls());
    const std::string meta = ReadFile(peer.dir() / "mail1.json");
    EXPECT_NE(meta.find("\"tls\": true"), std::string::npos) << meta;
}

TEST(SmtpClient, SilentAndMissingServersFailWithinTheirLimits)
{
    coreApp();
    // This server accepts connections but never says anything, so only the client's time limits
    // can end the dialogue.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto c = NewClient(silent.serverPort(), "", "");
    // The limits are shortened so that the failure comes within about a second.
    c->timeouts = { std::chrono::milliseconds(1000), std::chrono::milliseconds(500) };
    EXPECT_FALSE(c->SendMail(true));
    EXPECT_EQ(c->ErrorStr(), "Error connect to SMTP server : 127.0.0.1");
    EXPECT_EQ(c->LastFailure(), SmtpFailure::Connect);

    // Nothing listens on a port that was free a moment ago, so the connection is refused. The test
    // expects the same error text as for the silent server.
    const int closedPort = dv::test::freeLoopbackPort();
    auto d = NewClient(closedPort, "", "");
    EXPECT_FALSE(d->SendMail(true));
    EXPECT_EQ(d->ErrorStr(), "Error connect to SMTP server : 127.0.0.1");
}
