/*
 * Turns joystick samples into PTZ requests for one target recorder, and reports pressed buttons
 * and errors to an owner module. The public members, called by the owner, only store settings
 * under mutex_ or post a connect message. The drive thread does the rest: it opens the session,
 * starts polling once driving is requested and a session is open, and each poll period turns one
 * JoystickMove into move and zoom requests on the PtzCgiClient. driveState_ goes from off to
 * requested to driving, and back to off when disabled. An Outstanding counter, replaced for each
 * new target, caps how many move and zoom requests may be unanswered at once.
 */
#include "kernel/joystick/PtzJoystickDriver.h"

#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace kernel::joystick {

namespace mct = kernel::mct;

namespace {
constexpr std::size_t kDriveStack = 64 * 1024;
constexpr auto kPassSleep = std::chrono::milliseconds(10);
constexpr auto kRetrySleep = std::chrono::milliseconds(50);
} // namespace

PtzJoystickController::PtzJoystickController(PtzCgiClient& client, const common::time::Clock& clock)
    : client_(client)
    , clock_(clock)
{
}

// Returns null if the joystick control cannot be created, if registering the control module fails,
// or if the thread cannot start; in the last case the module is unregistered again. The thread
// receives a raw pointer, which stays valid because the destructor joins the thread before
// anything is torn down.
std::unique_ptr<PtzJoystickController> PtzJoystickController::PTZC_Initial(uint16_t ownerModule,
    PtzCgiClient& client, std::unique_ptr<JoystickSource> source, const common::time::Clock& clock)
{
    std::unique_ptr<PtzJoystickController> c(new PtzJoystickController(client, clock));
    c->ownerModule_ = ownerModule;
    c->joystick_ = JoystickControl::JCTL_Create(std::move(source), clock);
    if (!c->joystick_)
        return nullptr;
    const int id = mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0);
    if (id <= 0)
        return nullptr;
    c->ownModule_ = static_cast<uint16_t>(id);
    PtzJoystickController* raw = c.get();
    if (!c->thread_.start("PTZC_MainThread", kDriveStack, [raw] { raw->driveThread(); })) {
        mct::MCT_UnregisterModule(c->ownModule_);
        c->ownModule_ = 0;
        return nullptr;
    }
    return c;
}

PtzJoystickController::~PtzJoystickController()
{
    // The thread is stopped before polling ends and the joystick control is released, so no pass
    // can use them while they go.
    if (thread_.joinable()) {
        while (mct::MCT_SendMessage(ownModule_, mct::MCT_QUIT, 0, ownModule_, 0, 0, nullptr, 0) != 0)
            std::this_thread::sleep_for(kRetrySleep);
        thread_.join();
    }
    if (driveState_.load() != kDriveOff) {
        joystick_->stopPolling();
        driveState_.store(kDriveOff);
    }
    joystick_.reset();
    {
        std::lock_guard lock(mutex_);
        session_.reset();
    }
    if (ownModule_ != 0)
        mct::MCT_UnregisterModule(ownModule_);
}

// Returns -1 unless driving is off. Polling does not start here: the drive thread starts it in
// startDriving once a session is open.
int PtzJoystickController::PTZC_EnableJoystick(int32_t moveType)
{
    if (driveState_.load() != kDriveOff)
        return -1;
    {
        std::lock_guard lock(mutex_);
        moveType_ = static_cast<uint32_t>(moveType);
    }
    driveState_.store(kDriveRequested);
    return 0;
}

int PtzJoystickController::PTZC_DisableJoystick()
{
    if (driveState_.load() == kDriveOff)
        return -1;
    // Polling is stopped before the state is set to off. A startDriving already in progress sees
    // the new state in its compare-exchange and stops polling again.
    joystick_->stopPolling();
    driveState_.store(kDriveOff);
    return 0;
}

int PtzJoystickController::PTZC_ReopenJoystick()
{
    return joystick_ && joystick_->JCTL_OpenDevice() == 0 ? 0 : -1;
}

// Drops the current session and target, cutting host, user and password to 255, 127 and 31
// characters. It also clears the click target and the fisheye settings. The session is opened on
// the drive thread when it receives the connect message posted below.
int PtzJoystickController::PTZC_SetTargetDevice(
    std::string_view host, uint16_t port, std::string_view user, std::string_view password, uint16_t channel)
{
    {
        std::lock_guard lock(mutex_);
        session_.reset();
        connected_ = false;
        host_ = host.substr(0, 255);
        port_ = port;
        user_ = user.substr(0, 127);
        password_ = password.substr(0, 31);
        channel_ = channel;
        lensTarget_.clear();
        fisheyeMode_.clear();
        fisheyeLens_ = -1;
        // Requests of the previous target no longer count against this one.
        outstanding_ = std::make_shared<Outstanding>();
    }
    // The connect message is retried every 50 ms until the own queue accepts it, so the new target
    // is never lost.
    while (
        mct::MCT_SendMessage(ownModule_, mct::PTZC_MSG_CONNECT_DEVICE, 0, ownModule_, 0, 0, nullptr, 0) != 0)
        std::this_thread::sleep_for(kRetrySleep);
    return 0;
}

int PtzJoystickController::PTZC_SetMobotixTarget(std::string_view lens, int32_t x, int32_t y)
{
    std::lock_guard lock(mutex_);
    // A non-empty lens makes later moves and zooms carry this lens text and click point; see
    // issueMove and issueZoom.
    lensTarget_ = lens.substr(0, 31);
    clickX_ = x;
    clickY_ = y;
    return 0;
}

// The stored values take effect on the next startDriving. There the pan and tilt values choose the
// direction mode, and the mode is sent to the device.
int PtzJoystickController::PTZC_SetFishEyeParam(
    std::string_view mode, int16_t lens, uint32_t pan, uint32_t tilt, uint32_t zoom)
{
    std::lock_guard lock(mutex_);
    fisheyeMode_ = mode.substr(0, 31);
    fisheyeLens_ = lens;
    panCap_ = pan;
    tiltCap_ = tilt;
    zoomCap_ = zoom;
    fisheyePending_ = true;
    return 0;
}

void PtzJoystickController::setDirectionMode(int mode)
{
    std::lock_guard lock(mutex_);
    directionMode_ = mode;
}

void PtzJoystickController::setCommandForm(int16_t form)
{
    std::lock_guard lock(mutex_);
    commandForm_ = form;
}

void PtzJoystickController::setReports(uint16_t buttonCode, uint16_t errorCode, uint32_t channelTag)
{
    std::lock_guard lock(mutex_);
    buttonCode_ = buttonCode;
    errorCode_ = errorCode;
    channelTag_ = channelTag;
}

int PtzJoystickController::outstandingMoves() const
{
    std::lock_guard lock(mutex_);
    return outstanding_->count.load();
}

void PtzJoystickController::report(uint16_t code, const uint8_t (&payload)[8])
{
    // A refused report is lost: the owner's queue is full.
    mct::MCT_SendMessage(ownModule_, code, 0, ownerModule_, 0, 0, payload, sizeof payload);
}

// Bytes 0-3 of the payload hold the error and bytes 4-7 the channel tag, both in host byte order.
// The owner receives it under the configured error code.
void PtzJoystickController::reportError(uint32_t error)
{
    uint8_t payload[8] = {};
    uint16_t code = 0;
    {
        std::lock_guard lock(mutex_);
        std::memcpy(payload + 4, &channelTag_, 4);
        code = errorCode_;
    }
    std::memcpy(payload, &error, 4);
    report(code, payload);
}

// Copies the target under the lock and opens the session without it. The session is opened with
// device type 1.
void PtzJoystickController::openTarget()
{
    std::string host, user, password;
    uint16_t port = 0, channel = 0;
    std::shared_ptr<Outstanding> outstanding;
    {
        std::lock_guard lock(mutex_);
        host = host_;
        user = user_;
        password = password_;
        port = port_;
        channel = channel_;
        outstanding = outstanding_;
    }
    PtzSessionRef s = client_.PTZC_OpenSession(host, port, user, password, 1, channel);
    if (!s) {
        {
            std::lock_guard lock(mutex_);
            connected_ = false;
        }
        reportError(kErrorNoSession);
        return;
    }
    // The routine captures the Outstanding that was current when the session opened. Late answers
    // for an older target therefore lower that target's counter, not the new one. Completions
    // tagged as fisheye-mode changes are ignored, because issue() never counts them.
    s->done = [outstanding](int, uint32_t tag) {
        if (tag != kTagMove && tag != kTagZoom)
            return;
        int n = outstanding->count.load();
        // The compare-exchange loop lowers the count by one but never below 0, even when several
        // completions race.
        while (n > 0 && !outstanding->count.compare_exchange_weak(n, n - 1)) { }
    };
    std::lock_guard lock(mutex_);
    session_ = std::move(s);
    connected_ = true;
}

// Does nothing until a session is open. The state then stays requested, and the drive thread calls
// this member again on every pass.
void PtzJoystickController::startDriving()
{
    std::unique_lock lock(mutex_);
    if (!connected_)
        return;
    PtzSessionRef s = session_;
    std::string mode = fisheyeMode_;
    const bool pending = fisheyePending_;
    if (pending) {
        // Pan capability set: 4 directions with tilt, otherwise 2. With no pan capability the
        // direction mode is kept.
        if (panCap_)
            directionMode_ = tiltCap_ ? 4 : 2;
        fisheyePending_ = false;
    }
    // Move type 2 is driven as type 0, which reports every deflected sample.
    if (moveType_ == 2)
        moveType_ = 0;
    // Only command forms 0 and 1 are copied to the session; any other value leaves the session's
    // form as it was.
    if (s && (commandForm_ == 0 || commandForm_ == 1))
        s->commandForm.store(static_cast<uint32_t>(commandForm_));
    const int mode8 = directionMode_;
    const uint32_t type = moveType_;
    // The lock is released before calling the client and the joystick, so those calls never run
    // while mutex_ is held.
    lock.unlock();
    if (pending && !mode.empty())
        client_.PTZC_SetFisheyeMode(s, mode);
    if (!joystick_->polling())
        joystick_->startPolling(mode8, type);
    // Disabled meanwhile: leave the poll thread stopped.
    int expected = kDriveRequested;
    if (!driveState_.compare_exchange_strong(expected, kDriving))
        joystick_->stopPolling();
}

// A request is sent for any sample with a direction. A sample without one is sent only as a stop
// in continuous mode (move type 1). For example, with type 0 a stop sample with direction -1 sends
// nothing, while with type 1 it sends moving 0. The settings are captured together under one lock,
// so a single request never mixes two targets.
PtzJoystickController::Issue PtzJoystickController::issue(int direction, bool stop)
{
    std::lock_guard lock(mutex_);
    Issue i;
    i.continuous = moveType_ == 1;
    i.send = direction != -1 || (i.continuous && stop);
    if (!i.send)
        return i;
    i.moving = stop ? 0 : 1;
    i.session = session_;
    i.lens = lensTarget_;
    i.fisheye = fisheyeMode_;
    i.fisheyeLens = fisheyeLens_;
    i.x = clickX_;
    i.y = clickY_;
    // Counted whatever the request's result: its completion lowers the count again.
    outstanding_->count.fetch_add(1);
    return i;
}

// A lens target takes precedence over fisheye settings, and fisheye settings take precedence over
// a plain move. The requests' results are not checked, and the count added in issue() is lowered
// when the session's done routine runs.
void PtzJoystickController::issueMove(const JoystickMove& move)
{
    const int d = move.moveDirection;
    const int s = move.moveSpeed;
    const Issue i = issue(d, move.moveStop != 0);
    if (!i.send)
        return;
    if (!i.lens.empty()) {
        if (i.continuous)
            client_.PTZC_MoveContinuous(i.session, s, d, i.moving, i.lens, i.x, i.y);
        else
            client_.PTZC_MoveStep(i.session, i.lens, s, d, i.x, i.y);
    } else if (!i.fisheye.empty()) {
        if (i.continuous)
            client_.PTZC_FisheyeMoveContinuous(i.session, s, d, i.fisheyeLens, i.moving);
        else
            client_.PTZC_FisheyeMoveStep(i.session, d, s, i.fisheyeLens);
    } else if (i.continuous) {
        client_.PTZC_MoveContinuous(i.session, s, d, i.moving, {}, -1, -1);
    } else {
        client_.PTZC_MoveStep(i.session, {}, s, d, -1, -1);
    }
}

void PtzJoystickController::issueZoom(const JoystickMove& move)
{
    const int d = move.zoomDirection;
    const int s = move.zoomSpeed;
    const Issue i = issue(d, move.zoomStop != 0);
    if (!i.send)
        return;
    // The click point is sent only with a lens target; otherwise x and y are -1, which means no
    // point.
    const int x = i.lens.empty() ? -1 : i.x;
    const int y = i.lens.empty() ? -1 : i.y;
    // Fisheye zoom is used only without a lens target. With a lens target, the plain zoom members
    // carry the lens text.
    if (!i.fisheye.empty() && i.lens.empty()) {
        if (i.continuous)
            client_.PTZC_FisheyeZoomContinuous(i.session, s, d, i.fisheyeLens, i.moving);
        else
            client_.PTZC_FisheyeZoomStep(i.session, d, s, i.fisheyeLens);
    } else if (i.continuous) {
        client_.PTZC_ZoomContinuous(i.session, s, d, i.moving, i.lens, x, y);
    } else {
        client_.PTZC_ZoomStep(i.session, d, s, i.lens, x, y);
    }
}

void PtzJoystickController::sample()
{
    JoystickMove move;
    // A result of 0 means the joystick gave a move.
    if (joystick_->JCTL_GetMove(move) == 0) {
        if (move.deviceChanged)
            reportError(kErrorDevicesChanged);
        bool open = false;
        int outstanding = 0;
        {
            std::lock_guard lock(mutex_);
            open = session_ != nullptr;
            outstanding = outstanding_->count.load();
        }
        // While kMaxOutstandingMoves requests are still unanswered, the sample's move and zoom are
        // dropped rather than queued.
        if (open && outstanding < kMaxOutstandingMoves) {
            issueMove(move);
            issueZoom(move);
        }
        // Each pressed button from 0 to 119 is reported in its own message. Bytes 2-3 hold the
        // index and bytes 4-7 the channel tag, both in host byte order.
        for (int i = 0; i < kReportedButtons; ++i) {
            if (!move.buttonPressed[static_cast<size_t>(i)])
                continue;
            uint8_t payload[8] = {};
            uint16_t code = 0;
            {
                std::lock_guard lock(mutex_);
                std::memcpy(payload + 4, &channelTag_, 4);
                code = buttonCode_;
            }
            const auto index = static_cast<uint16_t>(i);
            std::memcpy(payload + 2, &index, 2);
            report(code, payload);
        }
    }
    // The time is recorded even when no move was given, so sampling stays at one per poll period.
    lastSample_ = clock_.monotonicMs();
}

// Each pass, about every 10 ms, handles at most one message, then samples if driving and due, then
// tries to start if driving was requested. After MCT_QUIT, the rest of that pass still runs once
// before the loop ends.
void PtzJoystickController::driveThread()
{
    bool last = false;
    while (!last) {
        const uint16_t code = mct::MCT_PeekMessage(ownModule_, nullptr, nullptr, nullptr);
        if (code == mct::PTZC_MSG_CONNECT_DEVICE)
            openTarget();
        else if (code == mct::MCT_QUIT)
            last = true;
        // A sample is due once more than kPollPeriodMs have passed since the last one.
        if (driveState_.load() == kDriving && clock_.monotonicMs() - lastSample_ > kPollPeriodMs)
            sample();
        if (driveState_.load() == kDriveRequested)
            startDriving();
        std::this_thread::sleep_for(kPassSleep);
    }
}

} // namespace kernel::joystick
