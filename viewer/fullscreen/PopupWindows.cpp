#include "viewer/fullscreen/PopupWindows.h"

namespace viewer::fullscreen {

PopupWindows::PopupWindows(Form_Popup::KernelSource kernel)
    : kernel_(std::move(kernel))
{
}

PopupWindows::~PopupWindows() = default;

// Windows are made when a slot first gets a channel, so loading has nothing to prepare.
void PopupWindows::LoadHiddenPopups() { }

void PopupWindows::UnloadPopups()
{
    for (auto& w : windows_)
        w.reset();
}

void PopupWindows::StartPopupVideo(const PopupStart& start)
{
    if (!ValidPopupSlot(start.slot))
        return;
    auto& w = windows_[static_cast<size_t>(start.slot)];
    if (!w)
        w = std::make_unique<Form_Popup>(kernel_);
    w->StartPopupVideo(start);
}

void PopupWindows::ClosePopup(int slot)
{
    if (Form_Popup* w = Window(slot))
        w->ClosePopup();
}

Form_Popup* PopupWindows::Window(int slot) const
{
    return ValidPopupSlot(slot) ? windows_[static_cast<size_t>(slot)].get() : nullptr;
}

} // namespace viewer::fullscreen
