#pragma once
// The recorder simulator for the grid's tests against real peers:
// the simulator's recorder lines.
#include "tests/support/ChildProcess.h"

#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace viewer::live::test {

struct SimRecorder {
    std::string address;
    int transfer = 0;
    int http = 0;
};

// "recorder N address A transfer-port P http-port P ..." lines of the simulator.
inline bool ParseRecorderLine(const std::string& line, int& number, SimRecorder& out)
{
    std::istringstream in(line);
    std::string w1, w3, w5, w7;
    if (!(in >> w1 >> number >> w3 >> out.address >> w5 >> out.transfer >> w7 >> out.http))
        return false;
    return w1 == "recorder" && w3 == "address" && w5 == "transfer-port" && w7 == "http-port"
        && out.address.rfind("127.", 0) == 0;
}

// Waits (bounded) for the simulator to name `count` recorders in its log.
inline bool WaitForRecorders(const std::filesystem::path& log, dv::test::ChildProcess& child, int count,
    std::vector<SimRecorder>& out, int bound_ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < bound_ms && child.running()) {
        std::ifstream in(log);
        std::vector<SimRecorder> found(static_cast<size_t>(count));
        int seen = 0;
        for (std::string line; std::getline(in, line);) {
            int n = 0;
            SimRecorder r;
            if (ParseRecorderLine(line, n, r) && n >= 1 && n <= count) {
                found[static_cast<size_t>(n - 1)] = r;
                ++seen;
            }
        }
        if (seen == count) {
            out = found;
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace viewer::live::test
