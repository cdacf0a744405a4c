#pragma once
// The set-up program's run: the start, the main window with its pages, the one save routine
// with every family's steps, the announcements of saved areas and the close sequence's
// ports. The one place where all of it is wired together.
#include "common/notify/AlertQueues.h"
#include "common/notify/AlertSender.h"
#include "common/notify/EventActions.h"
#include "setup/analytics/AnalyticsPorts.h"
#include "setup/analytics/LiveSessionPort.h"
#include "setup/events/EventPorts.h"
#include "setup/nvr/RecorderPages.h"
#include "setup/nvr/presets/PresetVideo.h"
#include "setup/shell/ExitMachine.h"
#include "setup/shell/PageTable.h"
#include "setup/shell/SaveRoutine.h"
#include "setup/startup/SetupStartup.h"

#include <memory>

namespace setup::shell {
class Form_Initial;
}
namespace platform::quillon {
class Quillon;
}
namespace common::notify {
class QuillonAlertRequester;
class WarningSound;
} // namespace common::notify
namespace platform::scoutwell {
class Scoutwell;
}

namespace setup::startup {

class SetupProgram : public setup::shell::ExitPorts {
public:
    SetupProgram(common::login::MessageBoxSink& messages, const common::time::Clock& clock,
        std::function<std::optional<LoginAnswer>()> login, int16_t monitors = 1);
    ~SetupProgram() override;

    // The start; false when the program ends at once (endReason() says why).
    bool start();
    StartupEnd endReason() const { return end_; }
    const SetupSession& session() const { return session_; }
    setup::shell::Form_Initial* window() const { return window_.get(); }
    setup::shell::SaveRoutine& saveRoutine() { return save_; }
    // The control host's CGI command and device-search controls, once they are up.
    void setDeviceControls(platform::quillon::Quillon* control, platform::scoutwell::Scoutwell* search)
    {
        control_ = control;
        search_ = search;
    }
    // The analytics settings page's sessions over the control host's protocol control.
    void setLiveSessions(std::function<std::unique_ptr<setup::analytics::LiveSessionPort>()> make)
    {
        liveSessions_ = std::move(make);
    }
    // The kernel's live picture and snapshots for the preset page; none: without them.
    void setPresetVideo(std::unique_ptr<setup::nvr::presets::PresetVideo> video)
    {
        presetVideo_ = std::move(video);
    }

    // SaveCheck: the pending areas written in the fixed order, then each written area
    // announced once (system-log row, configuration-change notification).
    std::vector<setup::shell::SettingsArea> SaveCheck();
    // The alert sender's queues: event notifications and the event pages' tests.
    const common::notify::AlertQueues& queues() const { return sender_->queues(); }

private:
    // The close sequence.
    void stopTimer() override;
    void startTimer() override;
    bool hasUnsavedChanges() override;
    bool askSave() override;
    void save() override;
    bool viewerRunning() override;
    void tellReopenViewer() override;
    bool askStartViewer() override;
    int queuedNotifications() override;
    void freeze(int queued) override;
    void logClose() override;
    void releaseDatabases() override;
    void hide() override;
    void unload(bool configSaved, bool startViewer) override;

    int32_t ask(int text, bool question);
    // What the recorder pages use of the program.
    setup::nvr::NvrPorts recorderPorts();
    // What the event pages use of the program.
    setup::events::EventPorts eventPorts();
    setup::analytics::AnalyticsPorts analyticsPorts();

    common::login::MessageBoxSink& messages_;
    const common::time::Clock& clock_;
    int16_t monitors_;
    SetupStartup startup_;
    StartupEnd end_ = StartupEnd::Run;
    SetupSession session_;
    // The alert sender, with its own CGI command control for alert-server requests.
    std::unique_ptr<platform::quillon::Quillon> alertControl_;
    std::unique_ptr<common::notify::QuillonAlertRequester> requester_;
    std::unique_ptr<common::notify::WarningSound> sound_;
    std::unique_ptr<common::notify::AlertSender> sender_;
    // The recorders' trigger states; a saved recorder makes the analytics overview poll again.
    std::shared_ptr<setup::analytics::AnalyticsStatus> analyticsStatus_;
    std::unique_ptr<setup::nvr::presets::PresetVideo> presetVideo_;
    setup::shell::PageTable pages_;
    setup::shell::SaveRoutine save_;
    common::notify::EventActions actions_;
    std::unique_ptr<setup::shell::Form_Initial> window_;
    platform::quillon::Quillon* control_ = nullptr;
    std::function<std::unique_ptr<setup::analytics::LiveSessionPort>()> liveSessions_;
    platform::scoutwell::Scoutwell* search_ = nullptr;
};

} // namespace setup::startup
