#pragma once
// The network side of the CGI command control, on libcurl. One worker thread runs every
// transfer, so a caller that waits for a reply blocks only its own thread.
//
// Per device (host and port) requests form one line: a request leaves only when every
// earlier request of that device has finished, so the device sees them in the order they
// were issued, waiting or not. Each request gets a connection of its own that is never
// used again, so libcurl has no reused connection to replay a request on: the bytes of a
// request leave at most once. The time-out runs from the moment a request is issued and
// covers its wait in the line, the connection, the login round and the reply.
#include "common/time/Clock.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::quillon {

// What became of one request: code 1 with the reply body, or a negative failure code.
struct HttpOutcome {
    int code = 0;
    int httpStatus = 0;
    QByteArray body;
};

// A caller blocked on a request waits here; the engine fills it from its own thread.
struct SyncWait {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    HttpOutcome outcome;
};

struct HttpJob {
    std::uint64_t id = 0;
    QByteArray host; // a host name or IP literal, IPv6 in brackets
    int port = 0;
    QByteArray target; // path and query, already a valid request target
    QByteArray body; // posted when not null; a GET otherwise
    QString user;
    QString password; // kept only as long as the request runs; never logged
    int timeoutMs = 60000;
    qint64 maxReplyBytes = 0;
    std::shared_ptr<SyncWait> wait; // set for a blocking request
};

class QuillonEngine {
public:
    // done runs on the engine's thread for requests that nobody waits for.
    using Completion = std::function<void(std::uint64_t id, HttpOutcome outcome)>;
    explicit QuillonEngine(
        Completion done, const common::time::Clock& clock = common::time::TheSystemClock());
    // Ends every request without completions.
    ~QuillonEngine();
    QuillonEngine(const QuillonEngine&) = delete;
    QuillonEngine& operator=(const QuillonEngine&) = delete;

    // Any thread. The time-out starts now.
    void start(HttpJob job);
    // Any thread. Drops the request without a completion; one already on the wire is cut.
    void cancel(std::uint64_t id);
    void cancelAll();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
};

} // namespace platform::quillon
