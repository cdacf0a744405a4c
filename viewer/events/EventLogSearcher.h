#pragma once
// Runs the event-log search over the CGI command control: one request per driver tick,
// the replies taken from the control's reply event and merged into the search state.
// The window owns it, draws the grid when a tick asks for it and reports the redraw.
#include "viewer/events/EventLogSearch.h"

#include <QObject>

#include <functional>
#include <set>
#include <span>

namespace platform::quillon {
class Quillon;
}

namespace viewer::events {

class EventLogSearcher : public QObject {
    Q_OBJECT
public:
    using Recorders = std::function<std::span<const Module_DB_Access::KDTInfo>()>;
    EventLogSearcher(platform::quillon::Quillon& control, Recorders kdts, QObject* parent = nullptr);

    EventLogSearch::SearchState& state() { return state_; }
    const EventLogSearch::SearchState& state() const { return state_; }

    // lbSearch_Click: server -1 searches every reachable recorder.
    void Search(int server, int64_t startUtc, int16_t eventType, int gridRows);
    // A search that names no recorder: the list emptied, nothing asked.
    void Reset(int gridRows);
    // lbSearchNext_Click; false when nothing is asked.
    bool Next();
    // The search half of the 100 ms tick: true when the grid is to be redrawn now.
    bool Tick();
    // The grid was redrawn showing `filledRows` data rows of `gridRows`.
    void Redrawn(int filledRows, int gridRows);

    // The control's reply event.
    void OnReply(int handle, int status);

    int requestsSent() const { return sent_; }

private:
    void forgetOutstanding();
    void send(EventLogSearch::SearchNVRRec& entry);

    platform::quillon::Quillon& control_;
    Recorders kdts_;
    EventLogSearch::SearchState state_;
    std::set<int> stale_; // XML requests of an earlier page, released when they end
    int sent_ = 0;
};

} // namespace viewer::events
