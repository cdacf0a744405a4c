#pragma once
// Opens the playback window for the menus and the default start: built on first use on the
// control host's controls and the kernel, shown again afterwards; the kernel's event-picture
// results reach its engine while it lives.
#include "viewer/playback/PlaybackWindow.h"

#include "common/login/MessageBoxSink.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace viewer::device {
class Form_COM;
}

namespace viewer::playback {

class Form_PlayBack;
class PlaybackKernel;

class PlaybackWindowHost final : public PlaybackWindow {
public:
    // controlHost: the loaded control host, or null; kernel: null without the kernel.
    PlaybackWindowHost(std::function<viewer::device::Form_COM*()> controlHost,
        std::function<PlaybackKernel*()> kernel, std::function<int16_t()> loginGroup);
    ~PlaybackWindowHost() override;

    void OpenPlayBack() override;
    // The open window shows the result; with none open it only reaches the log.
    void OnConvertToAVIResult(int32_t id, int32_t result) override;
    void OnGetSnapshot(int32_t id, int32_t index, const std::string& path) override;
    // Closes the window (before the control host goes).
    void Close();
    Form_PlayBack* window() const;

private:
    std::function<viewer::device::Form_COM*()> controlHost_;
    std::function<PlaybackKernel*()> kernel_;
    std::function<int16_t()> loginGroup_;
    common::login::QtMessageBoxSink boxes_;
    QPointer<Form_PlayBack> window_;
};

} // namespace viewer::playback
