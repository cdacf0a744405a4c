#pragma once
// Camera pages for the kernel's CGI engine: brand 1's PTZ command and brand 2's RTSP
// parameters, per-path faults of the HTTP byte stream, and the time each request
// arrived (for pacing checks).
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace simulator::devicehttp {

enum class PathFault {
    Status, // the given status with an empty body (401, 404, 302, 204, ...)
    BadAccount, // 200 with "ERROR: bad account/password"
    CloseDelimited, // no Content-Length: the body ends with the connection
    Chunked, // chunked transfer coding, one chunk per 3 bytes
    OneByteWrites, // the whole reply one byte per write
    HugeHead, // a head of more than 1 KB before the body
    Hold, // answered only when released
    Stall, // never answered
};

class CameraPages {
public:
    // Installs the brand pages into the device: "/axis-cgi/admin/param.cgi" (list and
    // update of Network.RTSP and Brand) and the event-server pages of brand 2.
    explicit CameraPages(DeviceState& state); // the device must outlive the pages

    // Answers `path` with the fault; `body` is the reply's body where one is sent.
    void setFault(const QByteArray& path, PathFault fault, int status = 200, QByteArray body = "OK\n");
    // Answers `path` with 200 and `body`, noting each arrival.
    void servePlain(const QByteArray& path, QByteArray body);
    // Writes the held replies (Hold faults).
    void releaseHeld();
    std::size_t held() const;

    // Arrival times of requests on paths handled here, in order.
    struct Arrival {
        QByteArray path;
        QByteArray target;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Arrival> arrivals() const;

    // Brand 2's event servers, events and actions the device holds now.
    std::vector<QByteArray> eventObjects() const;
    // Makes the next event add answer "Error ... err=-8".
    void failNextEvent(bool fail);

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// A loopback port that refuses connections for as long as the object lives: bound but not
// listening, so no other program can take the port meanwhile.
class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

} // namespace simulator::devicehttp
