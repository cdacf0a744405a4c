#pragma once
// The recorder's event pages: /event/cmstrigger.cgi takes a client trigger and answers "OK",
// the recorder's time and the echoed user data; /system/manualrecord.cgi takes the
// manual-recording keep-alive; command 11 gives the account id (or, as a fault, an answer
// without a number). A catch-all page answers "OK" to any other path and keeps its request,
// as an alert server does.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <vector>

namespace simulator::devicehttp {

struct EventSite {
    int accountId = 1;
    bool accountIdWithoutNumber = false; // command 11 answers "OK" and no number
    qint64 triggerTime = 1'700'000'100; // the time= of a trigger's answer
    bool catchAll = false; // any unknown path answers "OK" and is logged
};

// Requests of the catch-all page ("GET /path?query"), safe from any thread.
class CatchAllLog {
public:
    void add(QByteArray line);
    std::vector<QByteArray> lines() const;

private:
    mutable std::mutex mutex_;
    std::vector<QByteArray> lines_;
};

// Installs (or replaces) the pages; the returned log holds the catch-all page's requests.
std::shared_ptr<CatchAllLog> installEventHandlers(DeviceState& state, EventSite site = {});

} // namespace simulator::devicehttp
