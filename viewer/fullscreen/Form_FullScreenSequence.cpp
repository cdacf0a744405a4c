// A full-screen window's sequences: start and stop, the step of the 200 ms tick, the
// re-layout of a step and the queuing of its page.
#include "viewer/fullscreen/Form_FullScreen.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "common/views/FullscreenSEQ.h"
#include "common/views/ViewGlobals.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/live/LiveKernel.h"
#include "viewer/live/PaneAssignment.h"
#include "viewer/service/SessionGlobals.h"

#include <exception>

namespace viewer::fullscreen {

namespace {

// Indexed with mode - 1 in StartSEQ, so only modes 1 to 3 may read it; each entry is a language
// text number for the refusal message.
constexpr int32_t kRefusedText[] = { 85, 86, 87 }; // by channel, recorder, pattern

// Points into the session-wide table of per-slot sequence modes, or gives null when the slot is
// negative or past the table's end; writes through it are what SEQMode, the host and the menu
// later read back.
int16_t* modeOf(int slot)
{
    auto& modes = viewer::service::FullScreenSEQMode();
    return slot >= 0 && static_cast<size_t>(slot) < modes.size() ? &modes[static_cast<size_t>(slot)]
                                                                 : nullptr;
}

} // namespace

// A slot with no entry in the table reads as mode 0, the same as no sequence running.
int16_t Form_FullScreen::SEQMode() const
{
    const int16_t* m = modeOf(slot_);
    return m ? *m : int16_t { 0 };
}

// Modes outside SeqByChannel..SeqByPattern are refused before seq_ is indexed; seq_ holds one
// settings record per mode at mode - 1, so mode 2 is checked against seq_[1].
bool Form_FullScreen::CheckSEQContent(int16_t mode) const
{
    if (mode < SeqByChannel || mode > SeqByPattern)
        return false;
    return viewer::fullscreen::CheckSEQContent(seq_[static_cast<size_t>(mode - 1)], mode);
}

// Rereads all three settings records for the logged-in user and this window's slot, in the mode -
// 1 order used elsewhere: seq_[0] channels, seq_[1] recorders, seq_[2] patterns.
void Form_FullScreen::LoadFullscreenSEQSettings()
{
    const std::string& user = common::app::LoginUserName();
    const auto index = static_cast<int16_t>(slot_);
    Module_DB_Access::GetMyFullscreenSEQByCH(0, user, index, seq_[0]);
    Module_DB_Access::GetMyFullscreenSEQByNVR(0, user, index, seq_[1]);
    Module_DB_Access::GetMyFullscreenSEQByPattern(0, user, index, seq_[2]);
}

void Form_FullScreen::StartSEQ(int16_t mode)
{
    try {
        LoadFullscreenSEQSettings();
        // Resetting the page and both cursors makes the next step begin afresh instead of
        // continuing an earlier run.
        seqPage_ = { kEmptyEntry };
        recorderPos_ = -1;
        patternPos_ = -1;
        // Every sequence entry is unticked first; one is ticked again only once a new sequence
        // passes its content check.
        if (context_.tickSequence)
            context_.tickSequence(0);
        if (mode >= SeqByChannel && mode <= SeqByPattern) {
            // A sequence shows its captions red at size 12; without one the window keeps
            // the styles it was opened with.
            saved().OSD_Color.fill(0);
            saved().OSD_Size.fill(1);
        }
        int16_t* current = modeOf(slot_);
        // Mode 0 clears the shared mode and re-applies each pane's captions; a mode outside 0..3
        // only gets the reload and resets above.
        if (mode == SeqNone) {
            if (current)
                *current = 0;
            for (int i = 0; i < kFullScreenPanes; ++i)
                CheckOSD(i);
        } else if (mode >= SeqByChannel && mode <= SeqByPattern) {
            // On refusal the shared mode is left untouched and the message box shows the mode's
            // refusal text.
            if (CheckSEQContent(mode)) {
                if (current)
                    *current = mode;
                if (context_.tickSequence)
                    context_.tickSequence(mode);
            } else if (context_.messages) {
                // In this branch mode is 1..3, so kRefusedText[mode - 1] stays within its three
                // entries.
                context_.messages->Show(this, Module_PublicFunction::GetLangText(kRefusedText[mode - 1]),
                    Module_PublicFunction::GetLangText(570), viewer::service::InfoBoxStyle());
            }
        }
    } catch (const std::exception& e) {
        // A standard exception is logged under this procedure name and not rethrown, so the window
        // keeps whatever state the start reached.
        Module_Log::LogError("Form_FullScreen -StartSEQ", e.what());
    }
}

// Clears the shared mode and unticks the menu without reloading settings or touching the panes, so
// the last page stays on screen.
void Form_FullScreen::StopSEQ()
{
    if (int16_t* current = modeOf(slot_))
        *current = 0;
    if (context_.tickSequence)
        context_.tickSequence(0);
}

// Each step computes the next page from the mode's settings, lays the panes out again (which
// disconnects all of them), clears connectDone_ and assigns the page's channels; any mode other
// than 1 or 2 takes the pattern branch, and seq_[mode - 1] needs mode in 1..3.
void Form_FullScreen::stepSequence(int16_t mode)
{
    const auto& kdt = Module_DB_Access::KDTList();
    const auto& settings = seq_[static_cast<size_t>(mode - 1)];
    if (mode == SeqByChannel) {
        seqPage_ = NextChannelPage(kdt, settings, seqPage_, validChannelCount_);
        resizeVideoLocation(SplitOfDisplayMode(settings.DisplayMode));
        connectDone_ = false;
        seqVideoConnect(seqPage_);
    } else if (mode == SeqByRecorder) {
        seqPage_ = NextRecorderPage(kdt, settings, recorderPos_);
        resizeVideoLocation(SplitForCount(seqPage_.size()));
        connectDone_ = false;
        seqVideoConnect(seqPage_);
        UpdateOSDonVideo();
    } else {
        const auto& patterns = Module_DB_Access::PatternList();
        seqPage_ = NextPatternPage(patterns, settings, patternPos_);
        // A pattern cursor outside the list, such as -1, falls back to a one-pane layout.
        const bool found = patternPos_ >= 0 && static_cast<size_t>(patternPos_) < patterns.size();
        resizeVideoLocation(found ? patterns[static_cast<size_t>(patternPos_)].iSplit : 1);
        connectDone_ = false;
        seqVideoConnect(seqPage_);
        UpdateOSDonVideo();
    }
}

// Every pane is wiped, disconnected when a kernel is available, hidden and has its border reset;
// then only as many panes as PaneRects gives rectangles are placed and shown again, the rest
// staying hidden.
void Form_FullScreen::resizeVideoLocation(int split)
{
    auto* k = context_.kernel ? context_.kernel() : nullptr;
    for (auto* v : video_) {
        v->set_sOsdString({});
        if (k)
            k->Disconnect(*v);
        v->CleanVideo();
        v->hide();
        v->SetBorderColor(-1, -1, -1);
    }
    const auto rects = PaneRects(split, width(), height());
    for (size_t i = 0; i < rects.size() && i < video_.size(); ++i) {
        video_[i]->setGeometry(rects[i].left, rects[i].top, rects[i].width, rects[i].height);
        video_[i]->show();
    }
}

// Makes no connection itself: it resets every pane's connection state and saved channel, then
// records in lChannel which channel each pane should carry; page entries beyond the pane count are
// dropped.
void Form_FullScreen::seqVideoConnect(const SeqPage& page)
{
    auto& state = paneState();
    for (size_t i = 0; i < static_cast<size_t>(kFullScreenPanes); ++i) {
        state.bConnected[i] = false;
        state.lChannel[i] = -1;
        state.iConnectTry[i] = 0;
        video_[i]->set_sOsdString({});
        saved().Channel[i] = -1;
    }
    for (size_t k = 0; k < page.size() && k < static_cast<size_t>(kFullScreenPanes); ++k) {
        const int32_t code = EntryCode(page[k]);
        // A channel without a camera address or without the live right leaves its pane free.
        if (mayConnect(code))
            state.lChannel[k] = code;
    }
}

// Negative codes are refused; a code must be configured in the recorder list, and when no
// permission callback is set every configured channel passes.
bool Form_FullScreen::mayConnect(int32_t code) const
{
    return code >= 0 && viewer::live::ChannelConfigured(Module_DB_Access::KDTList(), code)
        && (!context_.permitted || context_.permitted(code));
}

} // namespace viewer::fullscreen
