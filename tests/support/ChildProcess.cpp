/*
 * Runs a program as a forked child whose standard output and error go to a log file and whose
 * standard input is /dev/null, and tracks it by its pid. running() is the only place that polls
 * waitpid: once the child has ended it stores the exit code and sets pid_ to -1, and stop() relies
 * on it both before signalling and inside its grace loop. freeLoopbackPort draws random ports
 * until one binds for both TCP and UDP.
 */
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <mutex>
#include <random>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dv::test {

ChildProcess::~ChildProcess()
{
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::filesystem::path& logFile)
{
    if (argv.empty() || pid_ > 0)
        return false;
    // The argument array is built before fork so the child only redirects and execs; execvp takes
    // non-const pointers but does not modify the strings.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string log = logFile.empty() ? std::string("/dev/null") : logFile.string();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // O_APPEND lets repeated runs share one log; if the open fails the child keeps the
        // inherited output.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            ::dup2(devnull, STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    pid_ = pid;
    // Cleared so an exit code from an earlier run is never reported for this one.
    exitCode_ = -1;
    return true;
}

bool ChildProcess::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return true;
    // A waitpid error leaves exitCode_ at -1; a child ended by a signal also gives -1.
    if (r == pid_)
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

int ChildProcess::stop(std::chrono::milliseconds grace)
{
    // A process that never started or has already been reaped is not signalled; its stored code is
    // returned.
    if (!running())
        return exitCode_;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            // A blocking wait after SIGKILL reaps the child, and the result is forced to -1.
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            exitCode_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

namespace {

// True when `port` on 127.0.0.1 can be bound now with a socket of `type`.
bool bindable(int type, unsigned short port)
{
    const int s = ::socket(AF_INET, type, 0);
    if (s < 0)
        return false;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

} // namespace

unsigned short freeLoopbackPort()
{
    // Below the kernel's ephemeral range (32768 and up): a port the OS gave out would soon be
    // handed to some other test's outgoing connection and be taken before the program binds it.
    constexpr unsigned short kFirst = 20000, kLast = 32000;
    // Static so the generator is seeded once; the mutex serialises draws from threads sharing it.
    static std::mutex lock;
    static std::mt19937 random { std::random_device {}() };
    for (int attempt = 0; attempt < 200; ++attempt) {
        unsigned short port = 0;
        {
            std::lock_guard g(lock);
            port = static_cast<unsigned short>(std::uniform_int_distribution<int>(kFirst, kLast)(random));
        }
        if (bindable(SOCK_STREAM, port) && bindable(SOCK_DGRAM, port))
            return port;
    }
    // 0 means 200 random draws all found the port taken.
    return 0;
}

} // namespace dv::test
