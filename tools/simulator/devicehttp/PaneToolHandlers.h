#pragma once
// The recorder's side of the viewer's pane tools: manual recording started by the XML
// commands 24579/24580 or by /system/manualrecord.cgi, each channel keeping the time of its
// last keep-alive, and one fisheye mode per camera shared by the XML commands 12302/12303
// and command 6's parameter 25.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace simulator::devicehttp {

class PaneToolRecord {
public:
    using Clock = std::chrono::steady_clock;

    bool recording(int channel) const;
    // Start requests and keep-alives received for the channel, and when the last came.
    int keepAlives(int channel) const;
    std::optional<Clock::time_point> lastKeepAlive(int channel) const;
    // The channel's fisheye mode; "quad" until set.
    std::string fisheyeMode(int channel) const;
    // The user id the last CGI keep-alive named.
    QString lastUid() const;

    void keepAlive(int channel);
    void stop(int channel);
    void setFisheyeMode(int channel, std::string mode);
    void setLastUid(QString uid);

private:
    struct Channel {
        bool recording = false;
        int keepAlives = 0;
        Clock::time_point last {};
    };
    mutable std::mutex mutex_; // the HTTP and session servers may answer on their own threads
    std::map<int, Channel> channels_;
    std::map<int, std::string> fisheye_;
    QString lastUid_;
};

// Installs the handlers on `state` (replacing its defaults for those commands) and returns
// the record they keep.
std::shared_ptr<PaneToolRecord> installPaneToolHandlers(DeviceState& state);

} // namespace simulator::devicehttp
