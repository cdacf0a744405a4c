/*
 * Steps the open video walls through their saved pattern lists on a one-second QTimer. Each tick
 * measures the time since the last step on the monotonic clock and updates the console countdown.
 * Once the dwell has passed and the kernel reports no streams still being removed, each open wall
 * shows the pattern at its stored position, and that position advances and wraps to 0. Positions
 * and the open and halt flags live in session globals, so they outlast Start and Stop.
 */
#include "viewer/videowall/VideoWallSequence.h"

#include "common/lang/LangText.h"
#include "common/time/Clock.h"
#include "common/views/ViewGlobals.h"
#include "viewer/service/SessionGlobals.h"

#include <string_view>
#include <vector>

namespace viewer::videowall {

namespace {

// Splits on commas without trimming: "A,B" gives A and B, an empty list gives none, and "A," ends
// with an empty name.
std::vector<std::string> names(std::string_view list)
{
    std::vector<std::string> out;
    if (list.empty())
        return out;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        out.emplace_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return out;
}

bool halted(size_t wall)
{
    const auto& h = viewer::service::VideoWallSEQHalted();
    // A wall beyond the halt flags counts as not halted.
    return wall < h.size() && h[wall];
}

} // namespace

VideoWallSequence::VideoWallSequence(WallSequenceContext context, bool edition)
    : context_(std::move(context))
    , edition_(edition)
{
    if (!context_.clock)
        context_.clock = &common::time::TheSystemClock();
    timer_.setInterval(kWallSequenceTick_ms);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Timer_VW_SEQ_Timer(); });
}

void VideoWallSequence::Start()
{
    if (!edition_)
        return;
    // Clearing the last step makes the next tick treat the dwell as already passed.
    lastStep_ms_.reset();
    timer_.start();
}

void VideoWallSequence::Stop()
{
    timer_.stop();
}

void VideoWallSequence::showCountdown(int64_t sinceStep_ms)
{
    WallWindows* w = context_.walls;
    if (!w || !w->ConsoleOpen())
        return;
    if (w->DwellText().empty())
        w->SetDwellText(std::to_string(dwell_s_));
    // Elapsed time is truncated to whole seconds: a dwell of 15 and 3500 ms give 12. Once the
    // dwell is reached, remain is 0 or less and the full dwell is shown.
    const int64_t remain = dwell_s_ - sinceStep_ms / 1000;
    // Never 0: at the step the field shows the whole dwell again.
    w->SetDwellText(std::to_string(remain > 0 && remain < dwell_s_ ? remain : int64_t { dwell_s_ }));
}

void VideoWallSequence::Timer_VW_SEQ_Timer()
{
    if (viewer::service::CloseState())
        return;
    // The dwell runs on the monotonic time, so setting the clock does not hold the walls.
    const int64_t now = context_.clock->monotonicMs();
    // Without a previous step, the elapsed time counts as exactly the dwell, so the first tick
    // after Start steps at once.
    const int64_t since = lastStep_ms_ ? now - *lastStep_ms_ : int64_t { dwell_s_ } * 1000;
    showCountdown(since);
    if (since < int64_t { dwell_s_ } * 1000)
        return;
    // Returning before lastStep_ms_ is updated leaves the dwell counted as passed, so each later
    // tick retries the step until the removals reach 0.
    if (context_.removing && context_.removing() != 0)
        return;
    lastStep_ms_ = now;
    auto& walls = Module_DB_Access::VideoWallList();
    auto& open = viewer::service::VideoWallOpenFlags();
    auto& positions = viewer::service::VideoWallSEQPosition();
    for (size_t i = 0; i < walls.size(); ++i) {
        if (i >= open.size() || !open[i])
            continue;
        const auto list = names(walls[i].sSEQPatternList);
        if (list.size() < 2)
            continue; // nothing to cycle on this wall; the walls after it still step
        if (positions.size() <= i)
            positions.resize(i + 1, 0);
        int16_t& k = positions[i];
        if (k >= 0 && static_cast<size_t>(k) < list.size()) {
            if (!halted(i) && context_.walls) {
                const std::string& name = list[static_cast<size_t>(k)];
                context_.walls->PatternVideo_Connect(static_cast<int>(i), name);
                if (context_.walls->ConsoleOpen()) {
                    const std::string word = context_.patternWord
                        ? context_.patternWord()
                        : Module_PublicFunction::GetLangText(106).toStdString();
                    context_.walls->SetPatternLabel(static_cast<int>(i), word + ":" + name);
                    if (context_.walls->SelectedScreen() == static_cast<int>(i))
                        context_.walls->HighLightPattern(static_cast<int>(i), name);
                }
            }
            // The position advances even for a halted wall or when no walls are set, so a halted
            // wall skips ahead without showing anything.
            ++k;
        }
        // This wraps past the end and also resets a negative or out-of-range position, which
        // showed nothing on this step.
        if (k < 0 || static_cast<size_t>(k) >= list.size())
            k = 0;
    }
}

} // namespace viewer::videowall
