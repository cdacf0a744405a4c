#pragma once
// Live video on the protocol sessions: each channel shows a picture in its colour
// (media::channelColour) and size, about five times a second for every attach, with the
// faults and counters tests read. Shared by the device's thread and the tests: every member
// locks.
#include <QByteArray>
#include <QSize>

#include <map>
#include <mutex>
#include <set>

namespace simulator::devicehttp {

struct SessionFaults {
    std::set<int> refusedChannels; // VideoStart of these channels answers RET="-1"
    bool noFrames = false; // attaches are accepted, but no picture ever follows
    bool refuseLogin = false; // every login is answered RET="-2", whatever the account
    bool noReadyStatus = false; // logins go through without ServiceStatus 9
};

struct SessionCounters {
    int opened = 0; // connections that reached the session side (upgraded ones too)
    int closed = 0;
    std::map<int, int> attached; // channel -> videos running now
    std::map<int, int> attaches; // channel -> attaches accepted since the start
    int open() const { return opened - closed; }
    int attachedNow() const;
};

class SessionVideo {
public:
    static constexpr QSize kDefaultSize { 704, 480 };
    static constexpr int kDefaultFrameIntervalMs = 200;

    void setFaults(SessionFaults faults);
    SessionFaults faults() const;
    void setChannelSize(int channel, QSize size);
    QSize channelSize(int channel) const;
    void setFrameIntervalMs(int ms);
    int frameIntervalMs() const;
    SessionCounters counters() const;

    // The device's side.
    void sessionOpened();
    void sessionClosed();
    void videoStarted(int channel);
    void videoStopped(int channel);
    // The channel's picture as a JPEG, made once per size.
    QByteArray picture(int channel);

private:
    mutable std::mutex mutex_;
    SessionFaults faults_;
    std::map<int, QSize> sizes_;
    int frameIntervalMs_ = kDefaultFrameIntervalMs;
    SessionCounters counters_;
    std::map<int, std::pair<QSize, QByteArray>> pictures_;
};

} // namespace simulator::devicehttp
