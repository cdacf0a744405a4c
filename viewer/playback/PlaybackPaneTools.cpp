/*
 * Carries out the tool clicks of the four playback panes and works out their icon pictures. click
 * checks the pane and the session and player, then routes to audio, display or snapshot, which ask
 * the PlaybackPanes functions what to do. The display switches live on each pane's control and are
 * only flipped here. The one piece of state kept here is audioPane_, the pane whose sound is on
 * (-1 for none). audio sets and clears it, and reset clears it.
 */
#include "viewer/playback/PlaybackPaneTools.h"

#include "viewer/live/LiveKernel.h"
#include "viewer/live/SnapshotSession.h"
#include "viewer/playback/PlaybackPlayer.h"
#include "viewer/playback/PlaybackSession.h"

#include "platform/tessaline/Tessaline.h"

namespace viewer::playback {
namespace {

// Gives the recorder entry that the session's iNVRIndex selects, or null when the index is
// negative or past the list; AudioIcon and DecideAudioClick turn a null recorder into no sound.
const Module_DB_Access::KDTInfo* recorderOf(PlaybackSession& session)
{
    const int16_t i = session.state().iNVRIndex;
    const auto& all = session.engine().recorders();
    return i >= 0 && static_cast<size_t>(i) < all.size() ? &all[static_cast<size_t>(i)] : nullptr;
}

} // namespace

platform::tessaline::Tessaline* PlaybackPaneTools::pane(int i) const
{
    // Indexes outside 0..3 give null; audio, display and snapshot dereference the result unchecked
    // because they are reached only through click, which returns on null first.
    return i >= 0 && i < 4 ? d_.panes[static_cast<size_t>(i)] : nullptr;
}

void PlaybackPaneTools::click(int p, PaneTool tool)
{
    auto* video = pane(p);
    // Session, player and pane are required; the kernel, snapshot session and message sink are
    // optional and checked where used.
    if (!video || !d_.session || !d_.player)
        return;
    switch (tool) {
    case PaneTool::Audio:
        audio(p);
        return;
    case PaneTool::Avi:
        // The player checks the same gate and keeps the recording's state.
        if (ToolAllowed(
                d_.session->state().bSearchReady, d_.player->transport().bPlaying, video->lCurrentChannel()))
            d_.player->toggleRecording(p);
        return;
    case PaneTool::Enhance:
        display(p, DisplayTool::Enhance);
        return;
    case PaneTool::KeepRatio:
        display(p, DisplayTool::KeepRatio);
        return;
    case PaneTool::DigitalZoom:
        display(p, DisplayTool::DigitalZoom);
        return;
    case PaneTool::Snapshot:
        snapshot(p);
        return;
    }
}

void PlaybackPaneTools::audio(int p)
{
    const auto& s = d_.session->state();
    const int16_t channel = s.iCH[static_cast<size_t>(p)];
    // An unset mayAudio callback grants the right.
    const bool may = !d_.mayAudio || d_.mayAudio(s.iNVRIndex, channel);
    auto& video = *pane(p);
    // For example, a click on pane 2 while audioPane_ is 2 gives Off, and while audioPane_ is 0
    // gives On.
    switch (DecideAudioClick(s.bSearchReady, may, d_.player->transport().bPlaying, recorderOf(*d_.session),
        channel, video.lCurrentChannel(), p, audioPane_)) {
    case AudioClick::Nothing:
        return;
    case AudioClick::Unauthorised:
        if (d_.messages)
            d_.messages->showText(kTextUnauthorised);
        return;
    case AudioClick::Off:
        if (d_.kernel)
            d_.kernel->SetAudioEnable(video, false);
        audioPane_ = -1;
        return;
    case AudioClick::On:
        // The kernel plays one channel's sound at a time: the previous pane falls silent there.
        audioPane_ = p;
        if (d_.kernel)
            d_.kernel->SetAudioEnable(video, true);
        return;
    }
}

void PlaybackPaneTools::display(int p, DisplayTool tool)
{
    auto& v = *pane(p);
    // Each click flips the control's own flag; displayIcon reads the flag back, so no copy is kept
    // here.
    if (!ToolAllowed(d_.session->state().bSearchReady, d_.player->transport().bPlaying, v.lCurrentChannel()))
        return;
    switch (tool) {
    case DisplayTool::Enhance:
        v.set_bImageEnhance(!v.bImageEnhance());
        break;
    case DisplayTool::KeepRatio:
        v.set_bKeepRatio(!v.bKeepRatio());
        break;
    case DisplayTool::DigitalZoom:
        v.set_bDigitalPTZ(!v.bDigitalPTZ());
        break;
    }
}

void PlaybackPaneTools::snapshot(int p)
{
    auto& v = *pane(p);
    const auto& s = d_.session->state();
    if (!ToolAllowed(s.bSearchReady, d_.player->transport().bPlaying, v.lCurrentChannel()))
        return;
    // The pane must have shown video at least once since the window opened.
    if (!d_.player->paneVideoOn(p)) {
        if (d_.messages)
            d_.messages->showText(kTextSnapshotFail);
        return;
    }
    const auto* r = recorderOf(*d_.session);
    const int16_t channel = s.iCH[static_cast<size_t>(p)];
    // A missing recorder, a free slot or a missing kernel or snapshot session ends here without a
    // message.
    if (!r || channel < 0 || !d_.kernel || !d_.snapshots)
        return;
    // The snapshot viewer names a playback series' channel from this id.
    const int32_t id = viewer::live::kPlaybackSnapshotIdFirst + channel;
    // Without a snapCount callback the series has one picture.
    const int count = d_.snapCount ? d_.snapCount() : 1;
    // The viewer opens only when the request reports Requested.
    if (d_.snapshots->RequestPlayback(
            *d_.kernel, v, id, r->iKDT_Num, r->iSub_Channel[static_cast<size_t>(channel)], count)
            == viewer::live::SnapshotRequestOutcome::Requested
        && d_.openSnapshotViewer)
        d_.openSnapshotViewer();
}

int PlaybackPaneTools::audioIcon(int p) const
{
    const auto* v = pane(p);
    if (!v || !d_.session)
        return kAudioNone;
    // Without a kernel nothing is sounding (-1), so a sound-capable pane shows the off picture.
    const int32_t sounding = d_.kernel ? d_.kernel->GetCurrentAudioChannel() : -1;
    return AudioIcon(recorderOf(*d_.session), d_.session->state().iCH[static_cast<size_t>(p)],
        audioPane_ == p, sounding, v->lCurrentChannel());
}

int PlaybackPaneTools::displayIcon(int p, DisplayTool tool) const
{
    const auto* v = pane(p);
    if (!v)
        return DisplayToolIcon(tool, false);
    switch (tool) {
    case DisplayTool::Enhance:
        return DisplayToolIcon(tool, v->bImageEnhance());
    case DisplayTool::KeepRatio:
        return DisplayToolIcon(tool, v->bKeepRatio());
    case DisplayTool::DigitalZoom:
        return DisplayToolIcon(tool, v->bDigitalPTZ());
    }
    // Reached only for a value outside the three enumerators.
    return 0;
}

int PlaybackPaneTools::snapshotIcon(int p) const
{
    const auto* v = pane(p);
    // A missing pane counts as unconnected (-1), giving the no-channel picture.
    return SnapshotIcon(v ? v->lCurrentChannel() : -1);
}

void PlaybackPaneTools::reset()
{
    // The sound pane is silenced through the kernel first; then every non-null pane has all three
    // display switches turned off.
    if (audioPane_ >= 0) {
        if (auto* v = pane(audioPane_); v && d_.kernel)
            d_.kernel->SetAudioEnable(*v, false);
        audioPane_ = -1;
    }
    for (auto* v : d_.panes) {
        if (!v)
            continue;
        v->set_bDigitalPTZ(false);
        v->set_bKeepRatio(false);
        v->set_bImageEnhance(false);
    }
}

} // namespace viewer::playback
