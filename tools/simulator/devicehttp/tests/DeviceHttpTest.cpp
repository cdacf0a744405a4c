/*
 * Checks the simulated device's HTTP front end with Qt's network client. Each test's fixture
 * starts a SimulatedDevice on loopback and builds the base URL from its port. fetch() sends a GET
 * or a form POST, answers authentication challenges with the given account, and blocks until the
 * reply finishes. The tests cover Basic and Digest logins with right and wrong passwords, XML
 * commands answered from the device state's handler table, and the status codes for bad documents
 * and unknown pages.
 */
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace simulator::devicehttp {
namespace {

// Status and body of one finished reply; the status stays 0 when the reply carries no HTTP status
// attribute.
struct Fetched {
    int status = 0;
    QByteArray body;
};

// Qt's own HTTP client, an implementation independent of the control's, checks the device.
Fetched fetch(const QUrl& url, const QByteArray& post, const QString& user, const QString& password)
{
    QNetworkAccessManager nam;
    // Without a proxy, loopback requests go straight to the device whatever proxy the environment
    // names.
    nam.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(
        &nam, &QNetworkAccessManager::authenticationRequired, [&](QNetworkReply*, QAuthenticator* a) {
            // Credentials are filled in only while the authenticator has no user yet, so the slot
            // does not set the same account a second time.
            if (a->user().isEmpty()) {
                a->setUser(user);
                a->setPassword(password);
            }
        });
    QNetworkRequest request(url);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A null `post` (a default-constructed QByteArray, as passed by `{}`) selects GET; any other
    // body is POSTed with the form content type set above.
    QNetworkReply* reply = post.isNull() ? nam.get(request) : nam.post(request, post);
    waitUntil([&] { return reply->isFinished(); });
    Fetched out { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
    // The reply is deleted here, while its manager still exists, after its status and body have
    // been copied out.
    delete reply;
    return out;
}

class DeviceHttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreApp();
        // A fatal failure in SetUp keeps the test body from running when the device cannot start.
        ASSERT_TRUE(device.start());
        // The port is known only after start(), so the base URL must be built after it.
        base = QStringLiteral("http://127.0.0.1:%1").arg(device.httpPort());
    }
    SimulatedDevice device;
    QString base;
};

TEST_F(DeviceHttpTest, DigestAndBasicLoginsAsAnIndependentClientMakesThem)
{
    device.state().setAccount(QStringLiteral("admin"), QStringLiteral("pass"));
    // One account checked under both modes; the mode is switched on the running device between
    // requests.
    for (AuthMode mode : { AuthMode::Basic, AuthMode::Digest }) {
        device.state().setAuthMode(mode);
        EXPECT_EQ(fetch(QUrl(base + QStringLiteral("/getgid.cgi")), {}, QStringLiteral("admin"),
                      QStringLiteral("pass"))
                      .body,
            "OK\n1\n");
        EXPECT_EQ(fetch(QUrl(base + QStringLiteral("/getgid.cgi")), {}, QStringLiteral("admin"),
                      QStringLiteral("bad"))
                      .status,
            401);
    }
}

// The default handler table answers a known ID with RET="0" and its payload, and an unknown ID
// with a RESPONSE that echoes the ID and RET="1".
TEST_F(DeviceHttpTest, XmlCommandsAreAnsweredFromTheHandlerTable)
{
    device.state().setAuthMode(AuthMode::None);
    const QUrl url(base + QStringLiteral("/xmlcmd.cgi"));
    const auto answer = fetch(url,
        "type=action&xml=%3CCMD%20ID%3D%2220481%22%3E%3CParam%3E%3CKeepAlive%3E0%3C%2FKeepAlive%3E%3C%"
        "2FParam%3E%3C%2FCMD%3E",
        {}, {});
    EXPECT_EQ(answer.body, "<RESPONSE Ver=\"1.0\" ID=\"20481\" RET=\"0\"><GroupID>7</GroupID></RESPONSE>");
    EXPECT_TRUE(fetch(url, "type=action&xml=%3CCMD%20ID%3D%2299%22%2F%3E", {}, {})
                    .body.startsWith("<RESPONSE Ver=\"1.0\" ID=\"99\" RET=\"1\""));
    // Not a document, or one with a DTD: refused.
    EXPECT_EQ(fetch(url, "type=action&xml=%3CCMD", {}, {}).status, 400);
    // A well-formed document that carries a DOCTYPE is still refused with 400.
    EXPECT_EQ(
        fetch(url, "type=action&xml=%3C!DOCTYPE%20CMD%3E%3CCMD%20ID%3D%221%22%2F%3E", {}, {}).status, 400);
    // A page with no handler at all gets 404.
    EXPECT_EQ(fetch(QUrl(base + QStringLiteral("/nothing.cgi")), {}, {}, {}).status, 404);

    // A handler set on the running device's state is used on the next request; it gets the parsed
    // CMD node, and its string goes back unchanged, as the appended node name "CMD" shows.
    device.state().setXmlHandler(4101, [](const pugi::xml_node& cmd) {
        return std::string("<RESPONSE Ver=\"1\" ID=\"4101\" RET=\"7\"/>") + cmd.name();
    });
    EXPECT_EQ(fetch(url, "type=action&xml=%3CCMD%20ID%3D%224101%22%2F%3E", {}, {}).body,
        "<RESPONSE Ver=\"1\" ID=\"4101\" RET=\"7\"/>CMD");
}

} // namespace
} // namespace simulator::devicehttp
