/*
 * Runs child programs for tests and collects what they print. runProcess forks, points the child's
 * standard output and error at one pipe, and replaces the child with the program. The parent reads
 * that pipe to its end and then reaps the child. sourceDir and binaryDir read environment
 * variables and fall back to the current folder.
 */
#include "tests/support/ProcessRunner.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace dv::test {

ProcessResult runProcess(const std::vector<std::string>& argv)
{
    ProcessResult result;
    if (argv.empty())
        return result;
    // fds[0] is the read end the parent keeps; fds[1] is the write end the child writes through.
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        // execvp needs a null-terminated array of mutable char pointers, built here over the
        // caller's strings.
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent closed its write end just above, so read returns 0 once every writer in the child
    // has closed its end. The pipe is drained before waitpid so that a child with a full pipe is
    // not left blocked.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        result.output.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that exec could not start reports 127 through _exit; a child ended by a signal gives
    // -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

static std::string envOr(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string(fallback);
}

std::string sourceDir()
{
    return envOr("DV_SOURCE_DIR", ".");
}
std::string binaryDir()
{
    return envOr("DV_BINARY_DIR", ".");
}

} // namespace dv::test
