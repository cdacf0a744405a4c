// The FTP client against a real FTP server (pyftpdlib) on loopback.
#include "common/notify/FtpClient.h"
#include "common/notify/tests/NotifyPeers.h"

#include <QTcpServer>

#include <filesystem>
#include <fstream>

using namespace common::notify;
using namespace notify_test;

namespace {

// Builds an upload and leaves saveAs and the time limit at their defaults.
FtpUpload Upload(std::string server, int port, std::string user, std::string password, std::string file,
    std::string folder)
{
    FtpUpload u;
    u.serverName = std::move(server);
    u.port = port;
    u.user = std::move(user);
    u.password = std::move(password);
    u.filePath = std::move(file);
    u.remotePath = std::move(folder);
    return u;
}

} // namespace

TEST(FtpClient, RemoteNamesAndPorts)
{
    // Spaces are trimmed and a slash is added, but a trailing backslash already counts as a folder
    // end. An empty folder becomes the root.
    EXPECT_EQ(NormalizeRemoteFolder(" alarms "), "alarms/");
    EXPECT_EQ(NormalizeRemoteFolder("alarms\\"), "alarms\\");
    EXPECT_EQ(NormalizeRemoteFolder(""), "/");
    FtpUpload u;
    u.serverName = "127.0.0.1";
    u.filePath = "C:\\a\\b c.txt";
    u.remotePath = "alarms/";
    // The remote name is the part after the last backslash, with its space percent-encoded. The
    // unset port gives 21.
    EXPECT_EQ(FtpUploadUrl(u), "ftp://127.0.0.1:21/alarms/b%20c.txt");
    u.port = 40000;
    u.saveAs = "x#y";
    // saveAs replaces the local file's name, and its '#' is percent-encoded.
    EXPECT_EQ(FtpUploadUrl(u), "ftp://127.0.0.1:40000/alarms/x%23y");
    u.port = 70000;
    // A port above 65535, or a host holding a slash, gives no URL at all.
    EXPECT_EQ(FtpUploadUrl(u), "");
    u.port = 21;
    u.serverName = "host/../evil";
    EXPECT_EQ(FtpUploadUrl(u), "");
}

TEST(FtpClient, UploadsAndRefusals)
{
    coreApp();
    Peer peer("ftp");
    ASSERT_TRUE(peer.ok()) << peer.log();
    dv::test::TempDir dir;
    const auto make = [&](const std::string& name) {
        std::ofstream(dir / name) << "alert text " << name;
        return (dir / name).string();
    };
    SendingCounts counts;

    // Waiting upload: the file arrives and stays here.
    FtpClient wait(&counts);
    wait.upload = Upload("127.0.0.1", peer.port(), "writer", "w,pass", make("a.txt"), "alarms/");
    // A waiting upload returns the transfer's result directly and keeps the local file.
    EXPECT_TRUE(wait.SendFile(true)) << wait.ErrorStr();
    EXPECT_EQ(ReadFile(peer.dir() / "alarms" / "a.txt"), "alert text a.txt");
    EXPECT_TRUE(std::filesystem::exists(dir / "a.txt"));

    // Background upload: done only on the transfer's own result, then the file goes.
    FtpClient bg(&counts);
    bg.upload = Upload("127.0.0.1", peer.port(), "writer", "w,pass", make("b.txt"), "alarms/");
    std::vector<bool> results;
    QObject::connect(&bg, &FtpClient::onSendFinished, [&](FtpClient*, bool ok) { results.push_back(ok); });
    EXPECT_TRUE(bg.SendFile(false));
    // The count rises as soon as the background upload starts. With every transfer over, it is
    // back to zero by the end of the test.
    EXPECT_EQ(counts[SendKind::Ftp], 1);
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool> { true });
    EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));
    EXPECT_TRUE(std::filesystem::exists(peer.dir() / "alarms" / "b.txt"));

    // A refused STOR (read-only account) is a failure and the file stays for later.
    FtpClient ro(&counts);
    ro.upload = Upload("127.0.0.1", peer.port(), "reader", "rpass", make("c.txt"), "alarms/");
    bool done = false, ok = true;
    QObject::connect(&ro, &FtpClient::onSendFinished, [&](FtpClient*, bool r) {
        done = true;
        ok = r;
    });
    EXPECT_TRUE(ro.SendFile(false));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::filesystem::exists(dir / "c.txt"));
    EXPECT_FALSE(std::filesystem::exists(peer.dir() / "alarms" / "c.txt"));
    // The error text never carries the password.
    EXPECT_EQ(ro.ErrorStr().find("rpass"), std::string::npos);

    // A wrong password is refused too.
    FtpClient wrong(&counts);
    wrong.upload = Upload("127.0.0.1", peer.port(), "writer", "nope", make("d.txt"), "alarms/");
    // A waiting upload with the wrong password returns false.
    EXPECT_FALSE(wrong.SendFile(true));
    EXPECT_EQ(counts[SendKind::Ftp], 0);
}

TEST(FtpClient, DeadServerFailsAtItsLimit)
{
    coreApp();
    QTcpServer dead; // accepts and never greets
    ASSERT_TRUE(dead.listen(QHostAddress::LocalHost));
    dv::test::TempDir dir;
    std::ofstream(dir / "e.txt") << "x";
    FtpClient c;
    c.upload = Upload("127.0.0.1", dead.serverPort(), "writer", "w", (dir / "e.txt").string(), "/");
    // A 2 s limit ends the wait on a silent server. The failure then carries only the generic
    // text, and the default limit is 30 s.
    c.upload.limit = std::chrono::seconds(2);
    EXPECT_FALSE(c.SendFile(true));
    EXPECT_EQ(c.ErrorStr(), "Error on sending file");
    EXPECT_EQ(FtpUpload {}.limit, std::chrono::seconds(30));
}
