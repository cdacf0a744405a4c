/*
 * Owns one full-screen window per slot, made on first opening, and the pop-up menu they share.
 * CreateFullScreenWindows must run first: it sizes the slot table, builds the menu and points the
 * context's menu and tick callbacks at it, so windows made afterwards receive a context that
 * reaches the menu. ReleaseWindowObjects unloads and drops every window and the menu.
 */
#include "viewer/fullscreen/FullScreenHost.h"

#include "viewer/service/SessionGlobals.h"

#include <QPoint>

namespace viewer::fullscreen {

FullScreenHost::FullScreenHost(FullScreenContext context)
    : context_(std::move(context))
{
}

FullScreenHost::~FullScreenHost() = default;

void FullScreenHost::CreateFullScreenWindows(int16_t count)
{
    // A negative count gives zero slots, so every later lookup fails and OpenFullScreen does
    // nothing.
    windows_.resize(static_cast<size_t>(std::max<int16_t>(count, 0)));
    if (!context_.messages)
        context_.messages = &boxes_;
    FullScreenMenuContext m;
    m.window = [this](int slot) { return Window(slot); };
    m.messages = context_.messages;
    m.openSequenceSetup = context_.openSequenceSetup;
    menu_ = std::make_unique<FullScreenMenu>(std::move(m));
    // Windows made later by OpenFullScreen receive context_ with these two callbacks already set.
    context_.showMenu = [this](Form_FullScreen& w, int pane, const QPoint& at) { menu_->Popup(w, pane, at); };
    context_.tickSequence = [this](int16_t mode) { menu_->UpdateFullscreenSEQPopmenu(mode, true); };
}

// Acts only when the slot's window is visible and runs a pattern sequence.
void FullScreenHost::ReloadPatternSequence(int16_t n)
{
    Form_FullScreen* window = Window(n);
    if (window == nullptr || !window->isVisible() || window->SEQMode() != SeqByPattern)
        return;
    window->LoadFullscreenSEQSettings();
    // A rewrite can leave too few patterns to step through: the sequence ends.
    if (!window->CheckSEQContent(SeqByPattern))
        window->StopSEQ();
}

Form_FullScreen* FullScreenHost::Window(int slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < windows_.size()
        ? windows_[static_cast<size_t>(slot)].get()
        : nullptr;
}

// An existing window is reused; its index is set before StartSEQ because the start reads the slot
// for its settings and its shared mode.
void FullScreenHost::OpenFullScreen(int16_t index, int16_t seqMode)
{
    if (index < 0 || static_cast<size_t>(index) >= windows_.size())
        return;
    auto& w = windows_[static_cast<size_t>(index)];
    if (!w)
        w = std::make_unique<Form_FullScreen>(context_);
    w->SetFullscreenIndex(index);
    w->StartSEQ(seqMode);
    w->show();
}

void FullScreenHost::ShowFullScreen(int n)
{
    // Opening with mode 0 leaves the window with no sequence and with its captions re-applied.
    OpenFullScreen(static_cast<int16_t>(n), 0);
}

// Monitors count from 1, so a missing callback or 0 means no main viewer and gives false; open
// flags past the table's end count as closed.
bool FullScreenHost::FullScreenOnMainMonitor()
{
    const int main = context_.mainMonitor ? context_.mainMonitor() : 0;
    if (main <= 0)
        return false;
    const auto& open = viewer::service::FullScreenOpenFlags();
    for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] && i < open.size() && open[i] && windows_[i]->Monitor() == main)
            return true;
    return false;
}

void FullScreenHost::ReleaseWindowObjects()
{
    // Each window is unloaded before the table releases it.
    for (auto& w : windows_)
        if (w)
            w->Unload();
    windows_.clear();
    menu_.reset();
}

} // namespace viewer::fullscreen
