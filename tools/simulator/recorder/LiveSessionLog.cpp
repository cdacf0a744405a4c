// The log of live starts and stops (Recorder::liveSessions, Options::onLiveSession).
#include "tools/simulator/recorder/RecorderImpl.h"

namespace simulator::recorder {

using namespace kernel::mct;
using namespace kernel::vtc;
using namespace kernel::rctl;
using namespace detail;

void Recorder::Impl::liveStarted(Stream& s)
{
    // Only live-start and multi-stream-start commands count. A stream that is already live,
    // posted, gone or not yet replied to logs nothing, so each start is logged once.
    const bool liveKind = s.cmdType == RCTL_CMD_LiveStart || s.cmdType == RCTL_CMD_MultiStreamStart;
    if (s.live || s.post || s.gone || !s.replied || !liveKind)
        return;
    logLive(s, true);
}

void Recorder::Impl::liveStopped(Stream& s)
{
    // A stop is logged only after a logged start.
    if (!s.live)
        return;
    logLive(s, false);
}

void Recorder::Impl::logLive(Stream& s, bool start)
{
    // live is set first so the guards above see the new state. The callback receives the entry
    // already stored in liveLog.
    s.live = start;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    liveLog.push_back({ s.camera, start, ms.count(), s.handle });
    if (options.onLiveSession)
        options.onLiveSession(liveLog.back());
}

} // namespace simulator::recorder
