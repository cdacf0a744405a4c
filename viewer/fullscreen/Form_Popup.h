#pragma once
// One event pop-up: a small always-on-top tool window whose display control shows the live
// video of the channel it was handed. It connects 100 ms after StartPopupVideo; event
// reception decides when it closes.
#include "viewer/fullscreen/Popups.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace platform::tessaline {
class Tessaline;
}
namespace viewer::live {
class LiveKernel;
}

namespace viewer::fullscreen {

class Form_Popup : public QWidget {
    Q_OBJECT
public:
    using KernelSource = std::function<viewer::live::LiveKernel*()>;
    explicit Form_Popup(KernelSource kernel, QWidget* parent = nullptr);
    ~Form_Popup() override;
    Form_Popup(const Form_Popup&) = delete;
    Form_Popup& operator=(const Form_Popup&) = delete;

    // Stores the channel and its recorder; the connection is made on the timer's first tick.
    void StartPopupVideo(const PopupStart& start);
    // Disconnects and hides; the window stays for the slot's next channel.
    void ClosePopup();
    // The language switch calls every window; the pop-up has nothing to re-caption.
    void ChangeLanguage() { }

    // The channel code shown, -1 before the first channel.
    int32_t lCurrentChannel() const { return start_ ? start_->channel : -1; }
    bool ConnectPending() const { return connectTimer_.isActive(); }
    platform::tessaline::Tessaline& Video1() { return *video_; }

private:
    void connectVideo();
    void disconnectVideo();

    KernelSource kernel_;
    platform::tessaline::Tessaline* video_ = nullptr;
    QTimer connectTimer_;
    std::optional<PopupStart> start_;
};

} // namespace viewer::fullscreen
