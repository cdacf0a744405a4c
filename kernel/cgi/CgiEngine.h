#pragma once
// The CGI engine's template work: device commands (up to 20 HTTP requests side by side,
// folded into one result), brand probes, camera init runs and capability queries. The
// engine module (CgiTransmit.h) hands it every request message other than URL fetches;
// its HTTP exchanges and final answers run on the "CGI_PollEvent" thread.
#include "common/time/Clock.h"
#include "kernel/cgi/BrandTable.h"
#include "kernel/cgi/CgiRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::cgi {

struct CgiEngineSettings {
    int capacity = 8; // sessions, init jobs and query jobs each
    // The placeholder account and address of the trial composition.
    std::string trialUser = "wexa";
    std::string trialPassword = "wexa";
    std::string trialHost = "192.168.0.254";
    // Debug output (accounts are never written to it).
    std::function<void(std::string_view)> debug;
    // Monotonic time for pacing; the system's clock when none is given.
    std::shared_ptr<const common::time::Clock> clock;
};

// Folds the per-request results of one command: any 401 gives -6; any 302 or 404 gives -7
// unless a request succeeded; then the first time-out (-5), buffer overflow (-11) or
// failed start (-12) in order, or -8 for any other failure; else 0.
int foldResults(std::span<const int> results);

// Minimum gap between command starts of a paced brand, in milliseconds (0: none).
int pacingGapMs(int brandId);

// When each paced brand may start its next command. Sets of PTZ (6) and presets (8) are
// not paced; a brand's next start moves on by its gap for every command that has to wait.
class PacingTable {
public:
    // The start delay of a command begun at `nowMs` (monotonic milliseconds).
    int delayMs(int brandId, bool set, int group, int64_t nowMs);

private:
    std::map<int, int64_t> lastStart_;
};

class CgiCore {
public:
    CgiCore(CgiEngineSettings settings, BrandTable table, uint16_t moduleId);
    ~CgiCore(); // stops every exchange without further answers
    CgiCore(const CgiCore&) = delete;
    CgiCore& operator=(const CgiCore&) = delete;

    bool start();
    // A request message of the engine's module (message thread).
    void onMessage(uint16_t code, uint16_t source, std::span<const uint8_t> payload);
    void stop();

    const BrandTable& brands() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kernel::cgi
