#pragma once
// The control host's events for windows that take them themselves: the kernel's analytics
// alarms and event-link events and the protocol control's parsed notify events go to every
// listener added here, besides the host's own handling. User-interface thread only.
#include "viewer/device/DeviceRecords.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace viewer::device {

class ControlEventListener {
public:
    virtual ~ControlEventListener() = default;
    // The kernel's analytics alarm: channel code, analytics mode, the alarm's time.
    virtual void AnalyticsAlarm(int32_t /*channelCode*/, int32_t /*mode*/, int32_t /*timeInSec*/) { }
    // An event a recorder sent over its event link, keyed by the link's connection id;
    // the channel counts from 1.
    virtual void LinkEvent(int32_t /*connectionId*/, int32_t /*time*/, int32_t /*event*/, int32_t /*channel*/)
    {
    }
    // A notify event of a known protocol connection, parsed (server index, channel from 0).
    virtual void NotifyEvent(const CurrentEventRec& /*event*/) { }
};

class ControlEventListeners {
public:
    void add(ControlEventListener& l)
    {
        if (std::find(list_.begin(), list_.end(), &l) == list_.end())
            list_.push_back(&l);
    }
    void remove(ControlEventListener& l) { std::erase(list_, &l); }
    size_t size() const { return list_.size(); }

    // A listener may remove itself while it is told: the list is copied first.
    template <class F> void each(F&& f) const
    {
        const auto copy = list_;
        for (ControlEventListener* l : copy)
            if (std::find(list_.begin(), list_.end(), l) != list_.end())
                f(*l);
    }

private:
    std::vector<ControlEventListener*> list_;
};

} // namespace viewer::device
