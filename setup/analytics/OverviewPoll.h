#pragma once
// The analytics overview's status poll and the removal of one channel's analytics, as data:
// which recorders are asked, when the poll ends, what a removal sends and changes.
#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"
#include "setup/deviceproto/EventActions.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace setup::analytics {

// Which requests a recorder gets: none (no address), the XML family ("KDT856"), the plain CGI
// family ("KDT"), or none of ours (any other type: never polled, never counted).
enum class RecorderFamily : uint8_t { None, Xml, Cgi, Other };
RecorderFamily FamilyOf(const Module_DB_Access::KDTInfo& recorder);

// What the program keeps of the recorders' trigger states between visits of the page.
struct AnalyticsStatus {
    bool overviewPolled = false; // cleared whenever a recorder record is saved
    std::array<Module_XML::KDTMDData, Module_DB_Access::kMaxKDT> records {};
};

inline constexpr std::chrono::seconds kPollCap { 20 };

class OverviewPoll {
public:
    using Clock = std::chrono::steady_clock;
    // Resets every status record and counts the recorders of our two families.
    void Start(const Module_DB_Access::KDTArray& recorders, AnalyticsStatus& status, Clock::time_point now);
    // One tick: every recorder still to poll is read through `read` (which fills its status
    // record); true when the poll ended (all polled, or the cap passed).
    template <class Read>
    bool Tick(const Module_DB_Access::KDTArray& recorders, Clock::time_point now, Read&& read)
    {
        if (!running_)
            return true;
        for (int k = 0; k < Module_DB_Access::kMaxKDT && toPoll_ > 0; ++k) {
            const RecorderFamily family = FamilyOf(recorders[static_cast<size_t>(k)]);
            if (polled_[static_cast<size_t>(k)]
                || (family != RecorderFamily::Xml && family != RecorderFamily::Cgi))
                continue;
            read(k, family);
            polled_[static_cast<size_t>(k)] = true;
            ++done_;
        }
        if (done_ >= toPoll_ || now - start_ > kPollCap)
            running_ = false;
        return !running_;
    }
    bool running() const { return running_; }
    int toPoll() const { return toPoll_; }
    int done() const { return done_; }

private:
    bool running_ = false;
    int toPoll_ = 0;
    int done_ = 0;
    std::array<bool, Module_DB_Access::kMaxKDT> polled_ {};
    Clock::time_point start_ {};
};

// Any of the four analytics kinds enabled on channel c.
bool AnalyticsEnabled(const Module_DB_Access::IntelligentSettingInfo& settings, int c);

// What removing channel c's analytics changes on the recorder.
struct RemovalPlan {
    bool clearCustom = false; // the custom events are pushed
    bool clearCamera = false; // the camera triggers are pushed
};

// Plans the removal and changes `record` (a copy of the recorder's status) to the states to
// push. A plain CGI recorder gets every channel's custom event from its enables, so the push
// keeps the other channels' events on.
RemovalPlan PlanRemoval(const Module_DB_Access::KDTInfo& recorder,
    const Module_DB_Access::IntelligentSettingInfo& settings, int r, int c, Module_XML::KDTMDData& record);

// The removal in the working copies: channel c loses its analytics id, enables, camera
// motion binding and event mark; both records are marked.
void RemoveLocally(
    Module_DB_Access::KDTInfo& recorder, Module_DB_Access::IntelligentSettingInfo& settings, int c);

} // namespace setup::analytics
