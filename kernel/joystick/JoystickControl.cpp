/*
 * Holds one joystick source, its last controller list and the latest sample under mutex_, shared
 * by the host's calls and the poll thread. JCTL_Create reads the first list and JCTL_OpenDevice
 * opens a known controller. startPolling runs a thread that samples the source, latches button
 * presses and rescans controllers. JCTL_GetMove drains what that thread left and has the tracker
 * build the move.
 */
#include "kernel/joystick/JoystickControl.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kernel::joystick {

namespace {
// Passes sleep this long, so a sample (taken once more than kSampleGapMs has passed) lands about
// every 40 ms.
constexpr auto kPassSleep = std::chrono::milliseconds(10);
constexpr std::size_t kPollStack = 64 * 1024;
} // namespace

JoystickControl::JoystickControl(std::unique_ptr<JoystickSource> source, const common::time::Clock& clock)
    : clock_(clock)
    , source_(std::move(source))
{
}

std::unique_ptr<JoystickControl> JoystickControl::JCTL_Create(
    std::unique_ptr<JoystickSource> source, const common::time::Clock& clock)
{
    if (!source)
        return nullptr;
    std::unique_ptr<JoystickControl> control(new JoystickControl(std::move(source), clock));
    bool changed = false;
    // Declared after control, so on failure the lock is released before control's destructor takes
    // the same mutex.
    std::lock_guard lock(control->mutex_);
    if (!control->refreshDevices(changed))
        return nullptr;
    return control;
}

JoystickControl::~JoystickControl()
{
    // Joined first, so no sample or rescan touches the source after it is closed.
    stopPolling();
    std::lock_guard lock(mutex_);
    source_->close();
}

bool JoystickControl::refreshDevices(bool& changed)
{
    std::vector<JoystickDeviceInfo> now;
    if (!source_->devices(now))
        return false;
    changed = now != devices_;
    // Only a controller that came or went is a change; the list's order is the system's.
    if (changed) {
        // Same size and every new entry found in the old list: {A, B} after {B, A} is no change.
        const bool sameSet = now.size() == devices_.size()
            && std::all_of(now.begin(), now.end(), [this](const JoystickDeviceInfo& d) {
                   return std::find(devices_.begin(), devices_.end(), d) != devices_.end();
               });
        changed = !sameSet;
    }
    devices_ = std::move(now);
    return true;
}

int JoystickControl::JCTL_OpenDevice()
{
    std::lock_guard lock(mutex_);
    // Goes through the attached list in its own order, so the first known name attached wins. A
    // failed open of it gives -1 without trying later matches.
    for (const auto& device : devices_) {
        if (std::find(kKnownJoysticks.begin(), kKnownJoysticks.end(), device.productName)
            == kKnownJoysticks.end())
            continue;
        return source_->open(device) ? 0 : -1;
    }
    return -1;
}

int JoystickControl::JCTL_GetMove(JoystickMove& out)
{
    out = JoystickMove {};
    std::lock_guard lock(mutex_);
    // The change is reported once. Presses are copied for the reported buttons, then every latch
    // is cleared for the next call.
    if (deviceChanged_) {
        deviceChanged_ = false;
        out.deviceChanged = 1;
    }
    std::copy_n(latches_.begin(), kReportedButtons, out.buttonPressed.begin());
    latches_.fill(0);
    tracker_.track(state_, out);
    return 0;
}

bool JoystickControl::startPolling(int directionMode, uint32_t moveType)
{
    std::lock_guard poll(pollMutex_);
    // A second start while running keeps the earlier direction mode and move type.
    if (running_.load())
        return true;
    {
        std::lock_guard lock(mutex_);
        tracker_.setDirectionMode(directionMode);
        tracker_.setMoveType(moveType);
    }
    // Set before the thread starts so its loop does not end at once.
    running_.store(true);
    if (!thread_.start("JCTL_MainThread", kPollStack, [this] { pollThread(); })) {
        running_.store(false);
        return false;
    }
    return true;
}

void JoystickControl::stopPolling()
{
    std::lock_guard poll(pollMutex_);
    running_.store(false);
    if (thread_.joinable())
        thread_.join();
}

void JoystickControl::pollThread()
{
    int64_t lastSample = clock_.monotonicMs();
    int64_t lastEnumeration = lastSample;
    std::array<uint8_t, kButtons> previous {};
    while (running_.load()) {
        const int64_t now = clock_.monotonicMs();
        if (now - lastSample > kSampleGapMs) {
            std::lock_guard lock(mutex_);
            state_ = JoystickState {};
            if (source_->sample(state_)) {
                for (int i = 0; i < kReportedButtons; ++i) {
                    const auto b = static_cast<size_t>(i);
                    // Only a button that was up in the previous sample latches, so a held button
                    // is reported once.
                    if (state_.buttons[b] && !previous[b])
                        latches_[b] = 1;
                }
            } else {
                // A failed sample reads as all axes and buttons at zero, which the tracker takes
                // as a stop.
                state_ = JoystickState {};
            }
            previous = state_.buttons;
            lastSample = now;
        }
        if (now - lastEnumeration > kEnumerateGapMs) {
            std::lock_guard lock(mutex_);
            bool changed = false;
            if (refreshDevices(changed) && changed)
                deviceChanged_ = true;
            lastEnumeration = now;
        }
        std::this_thread::sleep_for(kPassSleep);
    }
}

} // namespace kernel::joystick
