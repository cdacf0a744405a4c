#pragma once
// A program run in the background for the length of a test (a server on loopback),
// stopped with SIGTERM (then SIGKILL) when the object goes away.
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dv::test {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (no shell) with standard output and error going to `logFile`
    // (or nowhere when empty). False when it could not be started.
    bool start(const std::vector<std::string>& argv, const std::filesystem::path& logFile = {});
    // True while the program has not ended.
    bool running();
    // Stops it and waits (bounded): SIGTERM, then SIGKILL after `grace`. Its exit code,
    // or -1 when it was killed by a signal or never ran.
    int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// A TCP and UDP port on 127.0.0.1 that was free a moment ago, chosen at random outside the
// ephemeral range so that no outgoing connection takes it in the meantime.
unsigned short freeLoopbackPort();

} // namespace dv::test
