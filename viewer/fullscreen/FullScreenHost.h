#pragma once
// The full-screen port as the viewer uses it: one window per slot, made on first use and
// kept until the viewer releases its windows.
#include "common/login/MessageBoxSink.h"
#include "viewer/fullscreen/Form_FullScreen.h"
#include "viewer/fullscreen/FullScreenMenu.h"
#include "viewer/fullscreen/FullScreenWindows.h"

#include <memory>
#include <vector>

namespace viewer::fullscreen {

class FullScreenHost : public FullScreenWindows {
public:
    explicit FullScreenHost(FullScreenContext context);
    ~FullScreenHost() override;
    FullScreenHost(const FullScreenHost&) = delete;
    FullScreenHost& operator=(const FullScreenHost&) = delete;

    void setContext(FullScreenContext context) { context_ = std::move(context); }
    FullScreenContext& context() { return context_; }

    void CreateFullScreenWindows(int16_t count) override;
    void OpenFullScreen(int16_t index, int16_t seqMode) override;
    void ShowFullScreen(int n) override;
    bool FullScreenOnMainMonitor() override;
    void ReloadPatternSequence(int16_t n) override;
    void ReleaseWindowObjects() override;

    // The slot's window, null before its first opening.
    Form_FullScreen* Window(int slot) const;
    // The pop-up menu of every window, made with the windows.
    FullScreenMenu* Menu() const { return menu_.get(); }

private:
    FullScreenContext context_;
    std::unique_ptr<FullScreenMenu> menu_;
    common::login::QtMessageBoxSink boxes_; // when the context names none
    std::vector<std::unique_ptr<Form_FullScreen>> windows_;
};

} // namespace viewer::fullscreen
