// recorder-sim from the command line: --help, refusals, and a run that listens on the
// asked loopback port and ends cleanly on SIGTERM.
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The binary is looked up under the build's binary directory.
std::string program()
{
    return dv::test::binaryDir() + "/bin/recorder-sim";
}

// Makes one TCP connect attempt and closes the socket at once. The result is true only if
// something accepted on address:port.
bool accepts(const char* address, unsigned short port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool waitAccepts(const char* address, unsigned short port, dv::test::ChildProcess& child)
{
    // Up to 600 tries 50 ms apart, about 30 s in all. The wait gives up early once the child has
    // exited, since the port will then never open.
    for (int i = 0; i < 600; ++i) { // ffmpeg may have to make the clips first
        if (accepts(address, port))
            return true;
        if (!child.running())
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// One HTTP GET with the default account; the whole answer, or empty.
std::string httpGet(unsigned short port, const std::string& target)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return {};
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    std::string answer;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "GET " + target
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\nConnection: "
              "close\r\n\r\n";
        // If the whole request cannot be sent in one call, the answer stays empty.
        if (::send(s, request.data(), request.size(), 0) == ssize_t(request.size())) {
            char buffer[4096];
            // Reads until the server closes, which the Connection: close header asks it to do.
            // Nothing is parsed, so headers and body come back together.
            for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, size_t(n));
        }
    }
    ::close(s);
    return answer;
}

// Small settings keep start-up quick: one channel at 64x48 and 5 fps, with a fixed cache folder
// under the build directory that every test uses.
std::vector<std::string> smallArgs()
{
    return { "--channels", "1", "--size", "64x48", "--fps", "5", "--media-cache",
        dv::test::binaryDir() + "/media-cache/simulator" };
}

TEST(RecorderSimProgram, HelpAndRefusals)
{
    // The help text must mention a few of the options and end with code 0.
    auto r = dv::test::runProcess({ program(), "--help" });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("--port"), std::string::npos);
    EXPECT_NE(r.output.find("--fault"), std::string::npos);
    EXPECT_NE(r.output.find("--audio-codec"), std::string::npos);
    // A non-loopback address is refused before anything starts, with code 2 and a message that
    // mentions loopback.
    r = dv::test::runProcess({ program(), "--address", "192.168.0.10" });
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("loopback"), std::string::npos) << r.output;
    r = dv::test::runProcess({ program(), "--no-such-option" });
    EXPECT_EQ(r.exitCode, 2);
}

TEST(RecorderSimProgram, StartsListensAndStopsOnSigterm)
{
    dv::test::TempDir dir;
    // A known free port is asked for, so the test knows where the transfer channel should listen.
    const auto port = dv::test::freeLoopbackPort();
    auto args = smallArgs();
    args.insert(args.begin(), program());
    args.insert(args.end(), { "--port", std::to_string(port) });
    dv::test::ChildProcess child;
    ASSERT_TRUE(child.start(args, dir / "log.txt"));
    EXPECT_TRUE(waitAccepts("127.0.0.1", port, child));
    // The child must end with code 0 within 20 seconds of being stopped.
    EXPECT_EQ(child.stop(std::chrono::seconds(20)), 0); // a slow, loaded machine still ends cleanly
    std::ifstream log(dir / "log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Checks the start-up line main prints, with the port the test asked for.
    EXPECT_NE(
        text.find("recorder 1 address 127.0.0.1 transfer-port " + std::to_string(port)), std::string::npos)
        << text;
}

TEST(RecorderSimProgram, SeveralRecordersOnConsecutiveAddresses)
{
    dv::test::TempDir dir;
    const auto port = dv::test::freeLoopbackPort();
    auto args = smallArgs();
    args.insert(args.begin(), program());
    args.insert(args.end(), { "--recorders", "2", "--address", "127.0.0.2", "--port", std::to_string(port) });
    dv::test::ChildProcess child;
    ASSERT_TRUE(child.start(args, dir / "log.txt"));
    EXPECT_TRUE(waitAccepts("127.0.0.2", port, child));
    EXPECT_TRUE(waitAccepts("127.0.0.3", port, child));
    EXPECT_EQ(child.stop(std::chrono::seconds(20)), 0); // a slow, loaded machine still ends cleanly
}

TEST(RecorderSimProgram, ServesItsArchiveOrNoneWhenAskedEmpty)
{
    // Each archive mode runs in a child process and a temporary folder of its own.
    for (const char* archive : { "default", "empty" }) {
        dv::test::TempDir dir;
        const auto http = dv::test::freeLoopbackPort();
        auto args = smallArgs();
        args.insert(args.begin(), program());
        args.insert(args.end(), { "--http-port", std::to_string(http), "--archive", archive });
        dv::test::ChildProcess child;
        ASSERT_TRUE(child.start(args, dir / "log.txt"));
        ASSERT_TRUE(waitAccepts("127.0.0.1", http, child));
        const std::string answer
            = httpGet(http, "/system/searchpb.cgi?camera=1&start=0&endtime=0&numbofseg=1&ret=ok");
        EXPECT_NE(answer.find(std::string(archive) == "default" ? ":1:OK" : ":0:OK"), std::string::npos)
            << archive << ": " << answer;
        EXPECT_EQ(child.stop(std::chrono::seconds(20)), 0);
    }
}

} // namespace
