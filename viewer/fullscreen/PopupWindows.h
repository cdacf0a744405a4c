#pragma once
// The pop-up port as the viewer uses it: 16 pop-up windows, one per slot, each created on
// its slot's first channel and kept until the pop-ups are unloaded.
#include "viewer/fullscreen/Form_Popup.h"
#include "viewer/fullscreen/PopupConnect.h"
#include "viewer/fullscreen/Popups.h"

#include <array>
#include <memory>

namespace viewer::fullscreen {

class PopupWindows : public Popups {
public:
    explicit PopupWindows(Form_Popup::KernelSource kernel);
    ~PopupWindows() override;
    PopupWindows(const PopupWindows&) = delete;
    PopupWindows& operator=(const PopupWindows&) = delete;

    void LoadHiddenPopups() override;
    void UnloadPopups() override;
    void StartPopupVideo(const PopupStart& start) override;
    void ClosePopup(int slot) override;

    // The slot's window, null while it was never used (or after unload).
    Form_Popup* Window(int slot) const;

private:
    Form_Popup::KernelSource kernel_;
    std::array<std::unique_ptr<Form_Popup>, kPopupCount> windows_;
};

} // namespace viewer::fullscreen
