/*
 * Wires the set-up program together. Construction builds the alert sender chain, the page table
 * with each family's ports, the save routine with its steps, and the event actions. start runs
 * SetupStartup and opens the main window only when the start ends in Run. SaveCheck is the single
 * save path handed to every page. The private overrides answer the exit machine's close sequence,
 * and each window call does nothing when start never created a window.
 */
#include "setup/startup/SetupProgram.h"

#include "common/app/AppGlobals.h"
#include "common/db/Module_DB_Access.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "common/notify/QuillonAlertRequester.h"
#include "common/notify/WarningSound.h"
#include "common/syslog/SystemLog.h"
#include "common/time/Clock.h"
#include "common/views/Edition.h"
#include "platform/quillon/Quillon.h"
#include "setup/analytics/Form_IntelligentSetting.h"
#include "setup/configdb/DatabaseBackup.h"
#include "setup/configdb/SaveSteps.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/nvr/NetworkSearch.h"
#include "setup/nvr/channels/ChannelPage.h"
#include "setup/nvr/presets/PresetPage.h"
#include "setup/nvr/presets/PresetSequencePage.h"
#include "setup/nvr/presets/PresetThumbnail.h"
#include "setup/shell/Form_Initial.h"
#include "setup/startup/SetupPages.h"
#include "setup/users/Form_AccountEdit.h"

#include <QProcess>

#include <filesystem>

namespace setup::startup {
namespace {

// The viewer program is the app folder plus its file name. It is used both as a save step's viewer
// and when unload starts the viewer.
std::filesystem::path viewerProgram()
{
    return common::app::AppFolder() / "tarvex";
}

// A message file of a notification, naming the saved system and the logged-in user.
std::filesystem::path writeMessageFile(std::string_view text, std::string_view suffix)
{
    // The message names come from the saved record (BasicDefaultInfo), not from the working copy
    // being edited.
    const auto& basic = Module_DB_Access::BasicDefaultInfo();
    return Module_Log::ListenTxtFile(
        text, basic.sSystemName, basic.sSystemIP, common::app::LoginUserName(), suffix);
}

} // namespace

// Members are initialised in their declaration order, and that order matters. requester_ needs
// *alertControl_, sender_ needs *requester_, pages_ needs analyticsStatus_ and sender_, and
// actions_ needs sender_'s queues and sound_. The port lambdas capture this and read control_,
// search_, window_ and liveSessions_ only when called, so those may be set after construction.
SetupProgram::SetupProgram(common::login::MessageBoxSink& messages, const common::time::Clock& clock,
    std::function<std::optional<LoginAnswer>()> login, int16_t monitors)
    : messages_(messages)
    , clock_(clock)
    , monitors_(monitors)
    , startup_({ .messages = messages,
          .clock = clock,
          .login = std::move(login),
          .monitors = monitors,
          .videoWallEdition = Module_DB_Access::kVideoWallEdition })
    , alertControl_(std::make_unique<platform::quillon::Quillon>())
    , requester_(std::make_unique<common::notify::QuillonAlertRequester>(*alertControl_))
    , sound_(std::make_unique<common::notify::SdlWarningSound>())
    , sender_(std::make_unique<common::notify::AlertSender>(clock, *requester_))
    , analyticsStatus_(std::make_shared<setup::analytics::AnalyticsStatus>())
    , pages_(BuildPageTable({ .edit = []() -> Module_DB_Access::BasicDefaultRecord& {
                                 // The system page edits the working copy of the basic record.
                                 return Module_DB_Access::BasicDefaultEdit();
                             },
                                .applied =
                                    [this] {
                                        // The language is copied to the saved record at once so
                                        // the current language follows the edit. bModified is set
                                        // before SaveCheck runs, and the window is relabelled
                                        // between the two.
                                        Module_DB_Access::BasicDefaultInfo().iLanguage
                                            = Module_DB_Access::BasicDefaultEdit().iLanguage;
                                        Module_DB_Access::BasicDefaultEdit().bModified = true;
                                        if (window_)
                                            window_->ChangeLanguage();
                                        SaveCheck();
                                    },
                                .clock = &clock },
          setup::emap::ProgramPorts([this] { SaveCheck(); },
              [this](int text, bool question) { return ask(text, question) == common::login::kAnswerYes; }),
          recorderPorts(),
          { .messages = &messages_, .saveCheck = [this] { SaveCheck(); }, .choosePhoto = {} }, eventPorts(),
          analyticsPorts()))
    , actions_(sender_->queues(), clock,
          { .saveSystemLog = [](int32_t t, std::string_view user,
                                 std::string_view text) { Module_DB_Access::SaveSystemLog(t, user, text); },
              .writeMessageFile = &writeMessageFile,
              .sound = sound_.get() })
{
    // The monitor count is captured by value. The recorder step gets its own copy of the analytics
    // status pointer and clears overviewPolled after recorders are written.
    setup::configdb::AddSaveSteps(save_,
        { .viewer = viewerProgram(),
            .monitorCount = [monitors] { return monitors; },
            .recordersWritten = [status = analyticsStatus_] { status->overviewPolled = false; } });
}

SetupProgram::~SetupProgram() = default;

// control and search are read each time they are called, so devices set later through
// setDeviceControls are seen. Without a search control, the search returns an empty list.
setup::nvr::NvrPorts SetupProgram::recorderPorts()
{
    setup::nvr::NvrPorts ports;
    ports.messages = &messages_;
    ports.control = [this] { return control_; };
    ports.search = [this] {
        return search_ ? setup::nvr::SearchRecorders(*search_) : std::vector<setup::nvr::FoundDevice> {};
    };
    ports.saveCheck = [this] { SaveCheck(); };
    ports.editAccountBook = [this](QWidget* parent) {
        // The account book runs as a modal dialog local to this call, editing the NVR account book
        // and saving with SaveMyAccount.
        setup::users::Form_AccountEdit book({ .messages = &messages_,
                                                .book = &Module_DB_Access::NVRAccountBook(),
                                                .save = Module_DB_Access::SaveMyAccount },
            parent);
        book.exec();
    };
    // Recorder pages are appended in a fixed order: channel pages, then preset pages, then preset
    // sequence pages.
    for (auto& page : setup::nvr::channels::ChannelPageEntries(&messages_))
        ports.pages.push_back(std::move(page));
    // The preset video is fetched on demand, so it stays null until setPresetVideo is called.
    for (auto& page : setup::nvr::presets::PresetPageEntries(&messages_,
             { .video = [this] { return presetVideo_.get(); },
               .pictureFolder = setup::nvr::presets::PresetPictureFolder(common::app::AppFolder()) }))
        ports.pages.push_back(std::move(page));
    for (auto& page : setup::nvr::presets::PresetSequencePageEntries(&messages_))
        ports.pages.push_back(std::move(page));
    return ports;
}

setup::analytics::AnalyticsPorts SetupProgram::analyticsPorts()
{
    setup::analytics::AnalyticsPorts ports;
    ports.messages = &messages_;
    ports.control = [this] { return control_; };
    ports.saveCheck = [this] { SaveCheck(); };
    ports.status = analyticsStatus_;
    ports.openSettings = [this](QWidget* owner, int recorder, int channel) {
        // Without a live-session factory the settings run with a null session.
        const auto live = liveSessions_ ? liveSessions_() : nullptr;
        setup::analytics::RunIntelligentSettings({ .messages = &messages_,
                                                     .control = control_,
                                                     .session = live.get(),
                                                     .clock = &clock_,
                                                     .saveCheck = [this] { SaveCheck(); },
                                                     .eventData = &analyticsStatus_->records },
            owner, recorder, channel);
    };
    return ports;
}

setup::events::EventPorts SetupProgram::eventPorts()
{
    setup::events::EventPorts ports;
    ports.messages = &messages_;
    ports.saveCheck = [this] { SaveCheck(); };
    ports.queues = [this] { return &sender_->queues(); };
    ports.clock = &clock_;
    ports.writeMessageFile = &writeMessageFile;
    ports.server.messages = &messages_;
    ports.server.saveCheck = [this] { SaveCheck(); };
    ports.server.tests.control = [this] { return alertControl_.get(); };
    // The alert server test writes a message file with the suffix _TEST. Its app name is taken
    // from the working copy rather than the saved record.
    ports.server.tests.writeTestFile = [] { return writeMessageFile("Test of FTP send", "_TEST"); };
    ports.server.tests.appName = [] { return Module_DB_Access::BasicDefaultEdit().sSystemName; };
    ports.server.sound = sound_.get();
    ports.server.waveFolder = common::app::AppFolder() / "wav";
    return ports;
}

// startup_ sets end_ and session_. Any end other than Run returns false before the window, the
// alert control or the sender timer exist.
bool SetupProgram::start()
{
    const auto result = startup_.start();
    end_ = result.end;
    session_ = result.session;
    if (end_ != StartupEnd::Run)
        return false;
    // The window opens on the session's start page with the session's rights.
    window_ = std::make_unique<setup::shell::Form_Initial>(pages_, session_.rights,
        Module_DB_Access::kVideoWallEdition, messages_, nullptr, this, session_.startPage);
    // The window is labelled in the current language before the alert control is initialised and
    // the sender timer started.
    window_->ChangeLanguage();
    alertControl_->Initialize();
    sender_->startTimer();
    return true;
}

// FallBackToAnonymous runs before the routine writes. Each written area is then reported to the
// exit machine and triggers one event action. The returned list is empty when nothing was pending.
std::vector<setup::shell::SettingsArea> SetupProgram::SaveCheck()
{
    setup::configdb::FallBackToAnonymous();
    const auto areas = save_.SaveCheck();
    for (const auto area : areas) {
        if (window_)
            window_->exitMachine().configSaved();
        actions_.RunEventAction(static_cast<int16_t>(area), -1, "");
    }
    return areas;
}

// Shows the language text for the given number under title text 570, styled as a question or as
// information for the current language. It returns the sink's answer code.
int32_t SetupProgram::ask(int text, bool question)
{
    const int16_t language = Module_PublicFunction::CurrentLanguage();
    return messages_.Show(window_.get(), Module_PublicFunction::GetLangText(text),
        Module_PublicFunction::GetLangText(570),
        question ? common::login::QuestionBoxStyleFor(language) : common::login::InfoBoxStyleFor(language));
}

void SetupProgram::stopTimer()
{
    if (window_)
        window_->setCloseTimerRunning(false);
}
void SetupProgram::startTimer()
{
    if (window_)
        window_->setCloseTimerRunning(true);
}
bool SetupProgram::hasUnsavedChanges()
{
    return save_.HasUnsavedChanges();
}
bool SetupProgram::askSave()
{
    return ask(514, true) == common::login::kAnswerYes;
}
void SetupProgram::save()
{
    SaveCheck();
}
bool SetupProgram::viewerRunning()
{
    // The viewer counts as running while a Running.txt file exists in the app folder.
    return std::filesystem::exists(common::app::AppFolder() / "Running.txt");
}
void SetupProgram::tellReopenViewer()
{
    ask(772, false);
}
bool SetupProgram::askStartViewer()
{
    return ask(508, true) == common::login::kAnswerYes;
}
int SetupProgram::queuedNotifications()
{
    return sender_->queuedCount();
}
// The queued count is ignored here; freezing only disables the window.
void SetupProgram::freeze(int)
{
    if (window_)
        window_->setEnabled(false);
}
void SetupProgram::logClose()
{
    Module_DB_Access::SaveSystemLog(
        static_cast<int32_t>(clock_.wallSeconds()), common::app::LoginUserName(), "Close Prelune");
}
void SetupProgram::releaseDatabases()
{
    Module_DB_Access::ReleaseDB();
}
void SetupProgram::hide()
{
    if (window_)
        window_->hide();
}
// Backups rotate only when the configuration was saved. A viewer that fails to start is logged and
// the close goes on. The window closes last.
void SetupProgram::unload(bool configSaved, bool startViewer)
{
    if (configSaved)
        setup::configdb::RotateBackups(Module_DB_Access::DatabaseFile());
    if (startViewer && !QProcess::startDetached(QString::fromStdString(viewerProgram().string()), {}))
        Module_Log::LogError("Form_Initial - Form_Unload", "cannot start " + viewerProgram().string());
    if (window_)
        window_->close();
}

} // namespace setup::startup
