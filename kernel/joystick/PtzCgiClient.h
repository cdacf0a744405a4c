#pragma once
// PTZ over CGI: device sessions and PTZ moves and zooms for a recorder, sent through the
// kernel's CGI engine without waiting. A recorder takes either XML commands on
// "/xmlcmd.cgi" (command form 1) or group-6 template commands of its brand (form 0).
// Replies come back on the client's own message thread, which completes each request
// through its session's completion routine.
#include "kernel/base/Thread.h"
#include "kernel/cgi/CgiRecords.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kernel::joystick {

// Completion tags.
inline constexpr uint32_t kTagMove = 21;
inline constexpr uint32_t kTagZoom = 22;
inline constexpr uint32_t kTagFisheye = 45;

// Results of the request members.
inline constexpr int kPtzcOk = 0;
inline constexpr int kPtzcBadArgument = -1;
inline constexpr int kPtzcNoMemory = -2;
inline constexpr int kPtzcTableFull = -7;
inline constexpr int kPtzcNotStarted = -8;

inline constexpr int kRequestSlots = 128;
inline constexpr uint32_t kSessionTimeoutSeconds = 10;
inline constexpr uint32_t kXmlReplyBytes = 1024;

struct PtzDeviceSession {
    std::string host, user, password;
    uint16_t port = 0;
    uint32_t deviceType = 1;
    std::atomic<uint32_t> commandForm { 0 }; // 1 XML commands, 0 template commands
    uint32_t deviceChannel = 0;
    uint32_t timeoutSeconds = kSessionTimeoutSeconds;
    // Called on the client's message thread when a request of the session completes.
    std::function<void(int result, uint32_t tag)> done;
};
// Requests in flight hold the session too: it lives until the last of them completes.
using PtzSessionRef = std::shared_ptr<PtzDeviceSession>;

class PtzCgiClient {
public:
    PtzCgiClient() = default;
    ~PtzCgiClient();
    PtzCgiClient(const PtzCgiClient&) = delete;
    PtzCgiClient& operator=(const PtzCgiClient&) = delete;

    // Starts the CGI engine (128 records), the reply module and the message thread:
    // 0, or -2. Stop waits (bounded) for requests still in flight.
    int start();
    void stop();
    bool started() const { return module_ != 0; }

    // Null for an empty host, port 0 or a client not started.
    PtzSessionRef PTZC_OpenSession(std::string_view host, uint16_t port, std::string_view user,
        std::string_view password, uint32_t deviceType, uint32_t deviceChannel);

    // Target text empty: none; x, y -1: none.
    int PTZC_MoveStep(
        const PtzSessionRef& s, std::string_view target, int speed, int direction, int x, int y);
    int PTZC_MoveContinuous(
        const PtzSessionRef& s, int speed, int direction, int moving, std::string_view target, int x, int y);
    int PTZC_FisheyeMoveStep(const PtzSessionRef& s, int direction, int speed, int lens);
    int PTZC_FisheyeMoveContinuous(const PtzSessionRef& s, int speed, int direction, int lens, int moving);
    int PTZC_ZoomStep(
        const PtzSessionRef& s, int direction, int speed, std::string_view target, int x, int y);
    int PTZC_ZoomContinuous(
        const PtzSessionRef& s, int speed, int direction, int moving, std::string_view target, int x, int y);
    int PTZC_FisheyeZoomStep(const PtzSessionRef& s, int direction, int speed, int lens);
    int PTZC_FisheyeZoomContinuous(const PtzSessionRef& s, int speed, int direction, int lens, int moving);
    int PTZC_SetFisheyeMode(const PtzSessionRef& s, std::string_view mode);

    // Template requests handed over and not yet answered finally; requests taken.
    int inFlight() const;
    int slotsInUse() const;
    std::size_t xmlInFlight() const;

private:
    struct Request {
        kernel::cgi::CgiDeviceRequest device;
        PtzSessionRef session;
        uint32_t tag = 0;
        uint16_t slot = 0;
    };
    struct XmlJob {
        kernel::cgi::CgiTransmitRequest transmit;
        std::array<uint8_t, kXmlReplyBytes> reply {};
        PtzSessionRef session;
    };
    // Slot values 8.. of one template request, set only where given.
    struct Slots {
        std::optional<int> speed, direction, zoom, lens, x, y;
        std::string_view target, mode;
        std::optional<bool> contMove, contZoom;

        // Speed and direction of a move (kTagMove) or a zoom (kTagZoom).
        Slots& steer(uint32_t tag, int atSpeed, int toward);
        // A target or a point of the picture (-1 none).
        Slots& aim(std::string_view at, int atX, int atY);
    };

    int submit(const PtzSessionRef& s, uint32_t tag, const Slots& slots);
    int sendXml(const PtzSessionRef& s, const std::string& document);
    Request* takeRequest(); // under tableMutex_
    void freeRequest(Request* r); // under tableMutex_
    void messageThread();
    void completeRequest(uint64_t address, int result);
    void completeXml(uint64_t address, int result);
    void lowerInFlight();
    bool useXml(const PtzDeviceSession& s) const;

    uint16_t module_ = 0;
    bool engineStarted_ = false;
    kernel::base::Thread thread_;
    mutable std::mutex tableMutex_;
    std::array<std::unique_ptr<Request>, kRequestSlots> requests_;
    std::array<bool, kRequestSlots> inUse_ {};
    int inFlight_ = 0;
    std::list<std::unique_ptr<XmlJob>> xmlJobs_;
};

// The translated result of an engine answer.
int translateCgiResult(int engineResult);

} // namespace kernel::joystick
