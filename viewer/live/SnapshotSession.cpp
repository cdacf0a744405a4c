/*
 * Starts a snapshot series on the kernel and matches its results. Request checks the pane first,
 * RequestPlayback skips the checks, and both end in Send. OnResult hands the stored pending id to
 * DecideSnapshotResult.
 */
#include "viewer/live/SnapshotSession.h"

#include "common/text/FolderHelpers.h"
#include "common/time/Clock.h"
#include "common/time/Module_Time.h"
#include "viewer/live/LiveKernel.h"

namespace viewer::live {

SnapshotSession::SnapshotSession(const common::time::Clock& clock, std::filesystem::path appFolder)
    : clock_(clock)
    , appFolder_(std::move(appFolder))
{
}

SnapshotRequestOutcome SnapshotSession::Request(
    LiveKernel& kernel, platform::tessaline::Tessaline& video, const SnapshotPane& pane, int snapCount)
{
    // A pane without a channel is turned away before its state colour is looked at.
    if (pane.channelCode < 0)
        return SnapshotRequestOutcome::NoChannel;
    if (!SnapshotColourAccepted(pane.stateColour[0], pane.stateColour[1], pane.stateColour[2]))
        return SnapshotRequestOutcome::Refused;
    return Send(kernel, video, pane.channelCode, pane.kdtNum, pane.subChannel, snapCount);
}

SnapshotRequestOutcome SnapshotSession::RequestPlayback(LiveKernel& kernel,
    platform::tessaline::Tessaline& video, int32_t id, int kdtNum, int subChannel, int snapCount)
{
    return Send(kernel, video, id, kdtNum, subChannel, snapCount);
}

SnapshotRequestOutcome SnapshotSession::Send(LiveKernel& kernel, platform::tessaline::Tessaline& video,
    int32_t id, int kdtNum, int subChannel, int snapCount)
{
    // The clock's wall seconds are taken as UTC and turned into local time for the series name.
    const common::time::DateTime utc { std::chrono::seconds(clock_.wallSeconds()) };
    requestedName_ = SnapshotSeriesName(kdtNum, subChannel, Module_Time::UTCToLocal(utc));
    // The folder routine is not re-entered; on this thread it cannot be busy here.
    Module_PublicFunction::CheckDir(folder().string());
    // Set before the kernel is asked. A new request replaces the old id, so results of an earlier
    // series are ignored from now on.
    pending_ = { true, id };
    kernel.SnapshotToFile(id, video, folder().string(), requestedName_, 1, snapCount, kPictureInterval_100ms);
    return SnapshotRequestOutcome::Requested;
}

SnapshotResult SnapshotSession::OnResult(
    bool closing, int32_t id, int32_t index, std::string_view path, int snapCount) const
{
    return DecideSnapshotResult(pending_, closing, id, index, path, snapCount);
}

} // namespace viewer::live
