#pragma once
// The analytics alarms that wait for the operator's reset, and the event pictures, as the
// event lists of a window read them. The defaults: nothing waits, windows draw their own.
#include <QPixmap>

#include <cstdint>
#include <string>
#include <vector>

namespace viewer::events {

// One alarm that waits for the operator's reset.
struct NonResetEventRec {
    bool bReset = false;
    int16_t iChannelCode = 0;
    int32_t lTime = 0;
    std::string sType;
    int16_t iTriggerID = 0;
};
// The list's "nothing waits" state: one entry with its reset flag set (or none at all).
inline bool NothingWaits(const std::vector<NonResetEventRec>& list)
{
    return list.empty() || (list.size() == 1 && list[0].bReset);
}

class ResetEvents {
public:
    virtual ~ResetEvents() = default;
    virtual const std::vector<NonResetEventRec>& NonResetEventList()
    {
        static const std::vector<NonResetEventRec> none { NonResetEventRec { true, 0, 0, {}, 0 } };
        return none;
    }
    virtual void ResetEvent(int32_t /*index*/, const std::string& /*type*/, int32_t /*channel*/,
        int32_t /*time*/, int32_t /*trigger*/)
    {
    }
    // A null picture lets the window draw its own.
    virtual QPixmap GetEventIcon(int32_t /*typeCode*/) { return {}; }
};

} // namespace viewer::events
