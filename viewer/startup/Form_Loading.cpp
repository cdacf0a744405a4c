/*
 * Runs the viewer's start-up behind a frameless splash. Form_Load prepares the language, the
 * database (opening it and, when its version differs, converting it) and the full-screen and
 * video-wall window objects, then starts a 100 ms timer. On each tick Timer100_Timer runs one step
 * of runStep, which loads a group of tables and sets loadingStep_ to the next step. Step 13 is the
 * login (CheckLogin), step 19 opens the start windows and step 21 stops the machine. A failing
 * step moves on through StepAfterFailure, except steps 12 and 19, which end the program;
 * loadingStep_ 0 means stopped.
 */
#include "viewer/startup/Form_Loading.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/dialogs/PublicFunctionProgress.h"
#include "common/events/EventTypeTable.h"
#include "common/kernelhost/ControlRegistration.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/Form_Login.h"
#include "common/login/MessageBoxSink.h"
#include "common/startup/ConversionProgressDialog.h"
#include "common/startup/DatabaseOpen.h"
#include "common/syslog/SystemLog.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/time/Module_Time.h"
#include "common/time/modTimeZone.h"
#include "common/util/RecorderLookup.h"
#include "common/views/DefaultStart.h"
#include "common/views/Edition.h"
#include "common/views/FullScreen.h"
#include "common/views/Patterns.h"
#include "common/views/ScreenLayout.h"
#include "common/views/VideoWall.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/DbError.h"
#include "viewer/service/SessionGlobals.h"
#include "viewer/startup/DeviceArray.h"
#include "viewer/startup/StartupContext.h"
#include "viewer/startup/StartupSteps.h"

#include <QApplication>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace viewer::startup {
namespace {

using Module_PublicFunction::GetLangText;
using namespace viewer::service;

// Prefix for the log's source names, for example "Form_Loading - Timer100_Timer".
constexpr const char* kLabel = "Form_Loading - ";

// The splash is 13455 x 3600 twips.
constexpr int kWidth_px = 897;
// At 15 twips per pixel: 13455 / 15 = 897 and 3600 / 15 = 240.
constexpr int kHeight_px = 240;

std::string localIp()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString().toStdString();
    return "127.0.0.1";
}

} // namespace

// Builds the splash's labels at fixed pixel positions and the step timer, which only Form_Load
// starts. With WA_DeleteOnClose, closing the window (Unload) also deletes the form.
Form_Loading::Form_Loading(StartupContext& context, Callbacks callbacks)
    : QWidget(nullptr, Qt::FramelessWindowHint)
    , context_(context)
    , callbacks_(std::move(callbacks))
{
    setObjectName("Form_Loading");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Loading");
    resize(kWidth_px, kHeight_px);
    // Picture1 holds the desktop grab from PaintInitLoading; img_Load is created after it, so it
    // lies on top and carries the splash image.
    picture1_ = new QLabel(this);
    picture1_->setObjectName("Picture1");
    picture1_->setGeometry(0, 0, kWidth_px, 241);
    imgLoad_ = new QLabel(this);
    imgLoad_->setObjectName("img_Load");
    imgLoad_->setGeometry(0, 0, 896, kHeight_px);
    lbSlogan_ = new QLabel(this);
    lbSlogan_->setObjectName("lbSlogan");
    lbSlogan_->setGeometry(64, 152, 341, 41);
    lbSlogan_->setAlignment(Qt::AlignCenter);
    lbSlogan_->setStyleSheet("color: rgb(192, 0, 0); font: bold 9pt \"Verdana\";");
    // The status line: setStatus writes into it and statusText reads it back.
    loadDesp_ = new QLabel(this);
    loadDesp_->setObjectName("Load_Desp");
    loadDesp_->setGeometry(19, 199, 860, 16);
    loadDesp_->setAlignment(Qt::AlignCenter);
    loadDesp_->setStyleSheet("color: rgb(34, 34, 34); font: bold 9.75pt \"Verdana\";");
    timer100_ = new QTimer(this);
    timer100_->setInterval(kStepTimer_ms);
    connect(timer100_, &QTimer::timeout, this, &Form_Loading::Timer100_Timer);
}

QString Form_Loading::statusText() const
{
    return loadDesp_->text();
}

// Text numbers of zero or less leave the current status line unchanged, so a step without a text
// of its own keeps showing the previous one.
void Form_Loading::setStatus(int text)
{
    if (text > 0)
        loadDesp_->setText(GetLangText(text));
}

// Ends the start-up. Setting loadingStep_ to 0 makes any later tick return at once; the timer
// stops, the operator sees the reason under title 570, and the program ends with code 1.
void Form_Loading::fail(const std::string& what)
{
    Module_Log::LogError(std::string(kLabel) + "Timer100_Timer", what);
    loadingStep_ = 0;
    timer100_->stop();
    context_.messages.Show(this, QString::fromStdString(std::string(common::app::kAppName) + ": " + what),
        GetLangText(570), InfoBoxStyle());
    callbacks_.endProgram(1);
}

bool Form_Loading::Form_Load()
{
    // The control host and the event type table are set up and the monitor table is filled before
    // the database is opened.
    systemInit();
    Module_GetMonitorInfo::FillMonitorTable(context_.monitors);
    // On failure, openDatabase has already shown the reason and asked the program to end.
    if (!openDatabase())
        return false;
    Module_DB_Access::GetBasicDefault();
    // Binds the current language to the stored iLanguage field of the defaults just read.
    Module_PublicFunction::BindCurrentLanguage(&Module_DB_Access::BasicDefaultInfo().iLanguage);
    const std::string version = Module_DB_Access::BasicDefaultInfo().sDBVer;
    // Any version other than the current one, older or newer, goes through UpdateDatabase;
    // CompareDBVersion above zero marks the stored version as the older one.
    if (version != Module_DB_Access::kCurrentDBVersion) {
        common::startup::ConversionProgressDialog progress(this);
        const bool older
            = Module_DB_Access::CompareDBVersion(Module_DB_Access::kCurrentDBVersion, version) > 0;
        if (Module_DB_Access::UpdateDatabase(&progress, older, GetLangText(16).toStdString()) < 0) {
            // The conversion keeps the file; the operator learns why the viewer does not start.
            fail("the database (version \"" + version + "\") cannot be converted to version "
                + Module_DB_Access::kCurrentDBVersion);
            return false;
        }
    }
    // The language is settled only after the conversion, from the converted defaults; the captions
    // and the slogan then follow it.
    LoadSystemInfo();
    ChangeLanguage();
    lbSlogan_->setText(GetLangText(31));
    // This build carries no brand of its own: the generic splash, slogan shown.
    PaintInitLoading();
    // Without the splash file the label stays empty and the start-up goes on.
    QPixmap splash;
    if (splash.load(QString::fromStdString((common::app::AppFolder() / "Images" / "Loading-1.gif").string())))
        imgLoad_->setPixmap(splash);
    ManualRecordUserId().fill(0);

    // There is one open flag and one sequence value per full-screen window, sized from the monitor
    // count and the edition. Video walls get open, position and halted entries, and windows are
    // created for them only when there is at least one.
    const int16_t monitors = Module_GetMonitorInfo::MonitorCount();
    const auto fullScreens = Module_DB_Access::FullScreenCount(monitors, Module_DB_Access::kVideoWallEdition);
    FullScreenOpenFlags().assign(static_cast<size_t>(fullScreens), false);
    FullScreenSEQMode().assign(static_cast<size_t>(fullScreens), 0);
    context_.ports.FullScreen().CreateFullScreenWindows(fullScreens);
    const auto walls = Module_DB_Access::VideoWallCount(monitors, Module_DB_Access::kVideoWallEdition);
    VideoWallOpenFlags().assign(static_cast<size_t>(walls), false);
    VideoWallSEQPosition().assign(static_cast<size_t>(walls), 0);
    VideoWallSEQHalted().assign(static_cast<size_t>(walls), false);
    if (walls > 0)
        context_.ports.Walls().CreateVideoWallWindows(walls);

    // Step 1 is set before the timer starts, so the first tick runs it. When runTimers is false
    // the timer stays stopped, and steps run only through direct calls to Timer100_Timer.
    loadingStep_ = 1;
    if (context_.runTimers)
        timer100_->start();
    // Centred on the primary screen, the same area PaintInitLoading grabbed the desktop from.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    return true;
}

// Box style 1 applies until LoadSystemInfo knows the language and sets the styles again.
void Form_Loading::systemInit()
{
    SetBoxStyles(1);
    setWindowIcon(QApplication::windowIcon());
    context_.ports.ControlHost().LoadControlHost();
    common::dialogs::MyProgressBar().reset();
    NotifySendCount().fill(0);
    Module_Log::InitEventTypeTable();
}

// Opens the configuration database. On failure it shows text 12 with the reason, logs the reason
// and ends the program with code 1.
bool Form_Loading::openDatabase()
{
    const auto r = common::startup::OpenConfigurationDatabase();
    if (r.opened)
        return true;
    const QString text = GetLangText(12) + "\n" + QString::fromStdString(r.reason);
    Module_Log::LogError(std::string(kLabel) + "Form_Load", r.reason);
    context_.messages.Show(this, text, GetLangText(570), InfoBoxStyle());
    callbacks_.endProgram(1);
    return false;
}

// Records the local IPv4 address in the defaults, then sets the language, its charset and the box
// styles from the stored language.
void Form_Loading::LoadSystemInfo()
{
    auto& defaults = Module_DB_Access::BasicDefaultInfo();
    defaults.sSystemIP = localIp();
    int16_t language = defaults.iLanguage;
    // A stored number outside the table follows the system locale like 0 and 99.
    if (language < 1 || language > 14)
        language = Module_PublicFunction::GetOsLang();
    Module_PublicFunction::SetCurrentLanguage(language);
    Module_PublicFunction::SetCurrentCharset(Module_PublicFunction::CharsetOf(language));
    SetBoxStyles(language);
}

void Form_Loading::PaintInitLoading()
{
    // The desktop behind the splash, so its transparent parts show what lies beneath.
    QScreen* screen = QApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // For example, on a 1920 x 1080 screen left = (1920 - 897) / 2 = 511 and top = (1080 - 240) /
    // 2 = 420; the grab starts two pixels further left, at 509.
    const int left = (area.width() - kWidth_px) / 2;
    const int top = (area.height() - kHeight_px) / 2;
    const QPixmap desktop = screen->grabWindow(0, left - 2, top, picture1_->width(), picture1_->height());
    // A failed grab leaves Picture1 empty.
    if (!desktop.isNull())
        picture1_->setPixmap(desktop);
}

// Shift-JIS keeps the form's own font family; every other charset uses the caption font. The
// captions are then reloaded for the current language.
void Form_Loading::ChangeLanguage()
{
    QFont f = font();
    f.setFamily(Module_PublicFunction::CurrentCharset() == Module_PublicFunction::kCharsetShiftJis
            ? f.family()
            : QString(Module_PublicFunction::kCaptionFontFamily));
    setFont(f);
    Module_PublicFunction::LoadFormCaptions(*this);
}

// Stops the timer before closing, since closing also deletes the form.
void Form_Loading::Unload()
{
    timer100_->stop();
    close();
}

// One tick runs one step. inStep_ makes a tick that arrives while a step is still running, as can
// happen while the login dialog is open, return at once instead of starting a second step.
void Form_Loading::Timer100_Timer()
{
    if (inStep_ || loadingStep_ == 0)
        return;
    inStep_ = true;
    // The failure path works from this copy of the step that ran, whatever runStep has left in
    // loadingStep_.
    const int16_t step = loadingStep_;
    try {
        setStatus(StatusTextOf(step));
        runStep(step);
    } catch (const std::exception& e) {
        Module_Log::LogError(std::string(kLabel) + "Timer100_Timer", e.what());
        if (step == 12 || step == 19) {
            // Retrying these would loop through the login or leave no window at all.
            inStep_ = false;
            fail(std::string("the start-up step ") + std::to_string(step) + " failed: " + e.what());
            return;
        }
        // Other steps continue at the step StepAfterFailure names, so one table that cannot be
        // read does not stop the start-up.
        loadingStep_ = StepAfterFailure(step);
    }
    inStep_ = false;
}

// Runs one step and, unless the step returns early, moves on to NextLoadingStep(step). A number
// with no case, such as 20, only moves on.
void Form_Loading::runStep(int16_t step)
{
    const auto& ports = context_.ports;
    switch (step) {
    case 1:
        // The server table is read first, and the device array below is built from the freshly
        // read table.
        Module_DB_Access::GetKDTEx();
        ports.ControlHost().SetMyZephyrix();
        ports.ControlHost().InitKeepAlive();
        MyDeviceArray() = GetDeviceArrayInfo(Module_DB_Access::KDTList());
        break;
    case 2:
        ports.Reception().LoadAnalyticsSettings();
        break;
    case 3:
        Module_DB_Access::GetUser();
        break;
    case 4:
        Module_DB_Access::GetGroupPrivilege();
        Module_DB_Access::GetNVRPrivilege();
        break;
    case 5:
        ports.Reception().LoadEventHandling();
        break;
    case 6:
        ports.EMap().LoadEMapGroups();
        break;
    case 7:
        ports.EMap().LoadEMapIcons();
        break;
    case 8:
        Module_DB_Access::GetListenServer();
        break;
    case 9:
        Module_DB_Access::GetScreenLayout();
        break;
    case 10:
        Module_DB_Access::ClearReset();
        break;
    case 11:
        // Controls are registered only on the initial run. A registry file named in the context
        // replaces the default store, and a failed write is only logged, so the start-up goes on.
        if (Module_DB_Access::CheckInitialRun()) {
            platform::registry::RegistryStore store = context_.registryFile.empty()
                ? platform::registry::RegistryStore()
                : platform::registry::RegistryStore(context_.registryFile);
            if (!common::kernelhost::RegisterControls(store, common::app::AppFolder()))
                Module_Log::LogError(
                    std::string(kLabel) + "Timer100_Timer", "cannot write " + store.file().string());
        }
        break;
    case 12:
        ports.Alerts().LoadSendEvent();
        // The service form loads here; a failure in this step ends the program instead of being
        // skipped.
        callbacks_.loadService();
        break;
    case 13:
        CheckLogin();
        // A cancelled or refused login has already zeroed loadingStep_ and ended the program;
        // returning keeps NextLoadingStep from starting the machine again.
        if (CloseState() || loadingStep_ == 0)
            return;
        break;
    case 14:
        Module_DB_Access::GetFullScreen();
        break;
    case 15:
        if (Module_DB_Access::kVideoWallEdition && Module_GetMonitorInfo::MonitorCount() > 1)
            Module_DB_Access::GetVideoWall();
        break;
    case 16:
        // Pattern 0 of the user who logged in at step 13.
        Module_DB_Access::GetMyPattern(0, common::app::LoginUserName());
        break;
    case 17:
        Module_DB_Access::GetDefaultStart();
        break;
    case 18:
        // Runs event action 13, then writes the program's opening to the system log under the
        // login user, with the local time as a Unix time.
        ports.Alerts().RunEventAction(13, -1, QString());
        Module_DB_Access::SaveSystemLog(
            static_cast<int32_t>(modTimeZone::GetUnixTime(Module_Time::LocalNow())),
            common::app::LoginUserName(), std::string("Open ") + common::app::kAppName);
        break;
    case 19: {
        // A group with Live 0 and KDVControl 1 gets only the decoder console. Every other group
        // goes through StartMode, which also closes the splash.
        const auto& group = Module_DB_Access::GroupList()[static_cast<size_t>(LoginGroupIndex())];
        if (group.Live != 0 || group.KDVControl != 1) {
            StartMode();
        } else {
            ports.Decoder().OpenDecoderConsole();
        }
        break;
    }
    case 21:
        // The last step: the machine stops, and returning early leaves loadingStep_ at 0.
        loadingStep_ = 0;
        timer100_->stop();
        return;
    default:
        break;
    }
    loadingStep_ = NextLoadingStep(step);
}

// Sets the login user, index and group. With no users, or a first user without a name, the viewer
// runs as the anonymous user (index -1, group 0) and no dialog is shown. Otherwise the login
// dialog must succeed, and the user's group must be in range and allow live view or decoder
// control. A refusal stops the steps, closes the splash and ends the program with code 0.
void Form_Loading::CheckLogin()
{
    setStatus(25);
    LoginAccepted() = true;
    const auto& users = Module_DB_Access::UserList();
    if (users.empty() || users.front().sUser.empty()) {
        LoginUserIndex() = -1;
        common::app::setLoginUserName(common::app::kAnonymousUser);
    } else {
        setStatus(26);
        common::login::Form_Login dialog(context_.messages, this);
        dialog.exec();
        if (dialog.loggedIn()) {
            LoginUserIndex() = static_cast<int16_t>(dialog.LoginUserIndex());
            common::app::setLoginUserName(dialog.LoginUserName());
        } else {
            LoginAccepted() = false;
            // CloseState makes step 13 return without moving on.
            CloseState() = true;
        }
        if (LoginAccepted()) {
            const int16_t g = users[static_cast<size_t>(LoginUserIndex())].iGroup;
            // An out-of-range group reads group 0 only to keep the index valid; the login is
            // refused anyway.
            const bool inRange = g >= 0 && g < Module_DB_Access::kGroupCount;
            const auto& group = Module_DB_Access::GroupList()[static_cast<size_t>(inRange ? g : 0)];
            if (!inRange || (group.Live == 0 && group.KDVControl == 0)) {
                context_.messages.Show(this, GetLangText(139), GetLangText(570), InfoBoxStyle());
                LoginAccepted() = false;
            }
        }
    }
    if (LoginAccepted()) {
        LoginGroupIndex() = LoginUserIndex() == -1 ? 0 : users[static_cast<size_t>(LoginUserIndex())].iGroup;
        return;
    }
    loadingStep_ = 0;
    timer100_->stop();
    Unload();
    callbacks_.endProgram(0);
}

// Opens the windows the start should show, then closes the splash. Start-up to hide only calls
// setHideInSystem. When CheckNoNVR reports true, only the main viewer opens. Otherwise each window
// flagged in the default start info opens.
void Form_Loading::StartMode()
{
    const bool noNVR = Module_PublicFunction::CheckNoNVR(Module_DB_Access::KDTList(),
        &Module_DB_Access::KDTInfo::sKDT_IP, [this](int32_t text, int32_t title) {
            context_.messages.Show(this, GetLangText(text), GetLangText(title), InfoBoxStyle());
        });
    Module_Log::LogSave(
        common::app::kAppName, Module_Log::LogRunningMarker, common::app::LoginUserName(), "", "");
    const auto& ports = context_.ports;
    if (Module_DB_Access::BasicDefaultInfo().bStartupToHide) {
        callbacks_.setHideInSystem();
    } else if (noNVR) {
        callbacks_.openMainViewer();
    } else {
        const auto& d = Module_DB_Access::DefaultStartInfo();
        // A main viewer opened at start disables its entry; when it is not opened, the entry stays
        // enabled.
        if (d.iForm_MainViewer != 0) {
            callbacks_.setMainViewerEntryEnabled(false);
            callbacks_.openMainViewer();
        } else {
            callbacks_.setMainViewerEntryEnabled(true);
        }
        if (d.iForm_EMapView != 0)
            ports.EMap().OpenEMap();
        if (d.iForm_EventMonitor != 0)
            ports.EventMonitor().OpenEventMonitor();
        // A flag for a monitor without a full-screen window (three or more monitors
        // without the edition) opens nothing.
        for (size_t i = 0; i < d.iFullScreenStart.size() && i < FullScreenOpenFlags().size(); ++i)
            if (d.iFullScreenStart[i] != 0)
                ports.FullScreen().OpenFullScreen(static_cast<int16_t>(i),
                    i < d.iFullScreenStartSEQ.size() ? d.iFullScreenStartSEQ[i] : int16_t { 0 });
        if (d.iForm_PlayBack != 0)
            ports.Playback().OpenPlayBack();
        // The decoder console opens only for a group with KDVControl 1; any other group sees text
        // 139 instead.
        if (d.iForm_KDVConsole != 0) {
            if (Module_DB_Access::GroupList()[static_cast<size_t>(LoginGroupIndex())].KDVControl == 1)
                ports.Decoder().OpenDecoderConsole();
            else
                context_.messages.Show(this, GetLangText(139), GetLangText(570), InfoBoxStyle());
        }
        if (Module_DB_Access::kVideoWallEdition && Module_GetMonitorInfo::MonitorCount() > 1)
            ports.Walls().OpenVideoWalls();
    }
    // Every branch ends by closing the splash.
    Unload();
}

} // namespace viewer::startup
