#pragma once
// The hidden service form: loaded once by the start-up, it carries the session until the
// shutdown unloads it. It owns the tray icon and menu, system mode, the window lock, the
// language switch, the hand-over to the set-up program and the one ordered shutdown.
#include "viewer/service/ServiceLogic.h"
#include "viewer/service/ViewerPorts.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace common::dialogs {
class formProgressBar;
}
namespace common::login {
class MessageBoxSink;
}
namespace common::tray {
class TrayIcon;
}

namespace viewer::service {

class ProgramLauncher;
class ServiceBridge;

class Form_Service : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEventTimer_ms = 1000;
    static constexpr int kMDTriTimer_ms = 1000;
    // Event reception decides when the keep-alive is due (at a change, then every 10 s).
    static constexpr int kManualRecTimer_ms = 1000; // after a first tick at 1 ms
    static constexpr int kCloseTimer_ms = 100;
    static constexpr int kProtocolReconnectTicks = 60; // refreshed on the tick after: every 61 ticks
    static constexpr int kDeviceSearchTicks = 300; // counted twice per tick below it: every 151 ticks
    static constexpr int kBalloonTimeout_ms = 1000;

    struct Services {
        common::login::MessageBoxSink& messages;
        ViewerPorts ports;
        ProgramLauncher& launcher;
        std::unique_ptr<common::tray::TrayIcon> tray;
        // Ends the program (the unload's last action).
        std::function<void()> endProgram;
    };

    explicit Form_Service(Services services);
    ~Form_Service() override;

    // The load: tray icon, menus, timers and the recorders' services.
    void Form_Load();
    bool GetCloseState() const;
    void SetSelCH(int16_t iMode, int16_t iVideo);
    int16_t SelectedFullScreenPane() const { return selectedFullScreenPane_; }
    int16_t SelectedVideoWallPane() const { return selectedVideoWallPane_; }

    // Opens (or raises) the main viewer window.
    QWidget* OpenMainViewer();

    // ---- Tray ----
    void PicOn_RightButtonDown();
    void mnu_HideMenu_Click(); // captions in the current language
    void mnu_MainViewer_Click();
    void mnu_Setup_Click();
    void mnu_EventNotify_Click();
    void mnu_AutoSearchNotify_Click();
    void mnu_Lock_Click();
    void mnu_Unlock_Click();
    void mnu_About_Click();
    void mnu_Exit_Click();
    QMenu* trayMenu() const { return mnuHideMenu_; }
    QMenu* languageMenu() const { return mnuLang_; }
    TrayMenuState trayMenuState() const;
    common::tray::TrayIcon& tray() const { return *services_.tray; }

    // ---- Lock ----
    void WindowsLock(bool bMode);

    // ---- Language ----
    void mnu_SubLang_Click(int index);
    Q_INVOKABLE void ChangeLanguage();

    // ---- System mode ----
    void SetHideInSystem();
    void HideinSystem();
    bool bSystemMode() const { return bSystemMode_; }
    // The tray's Event Notify check mark.
    bool EventNotifyChecked() const;
    // Rebuilds the reset lists of the open windows.
    void RefreshResetLists();
    bool HideRequest() const { return hideRequest_; }

    // ---- Device-search notice ----
    void ScoutwellCtrl1_ReceiveDevice(int32_t deviceCount);
    // A snapshot picture written by the kernel: the main viewer's open snapshot viewer takes it.
    void Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath);
    const std::vector<std::string>& List_KDTSearch() const { return listKDTSearch_; }

    // ---- Shutdown ----
    void SetCloseSystem();
    void Timer_Close_Timer();
    void procCleanEventSnapshot();
    int16_t CloseStep() const { return closeStep_; }
    bool ended() const { return ended_; }
    // After the event loop has ended (a signal): runs the remaining steps at once.
    void FinishShutdownNow();

    // ---- Timers ----
    void Timer_Event_Timer();
    void Timer_MDTriProc_Timer();
    void Timer_ManualRec_Timer();
    bool closeTimerActive() const;
    bool mdTriTimerActive() const;
    bool eventTimerActive() const;
    common::dialogs::formProgressBar* progressDialog() const;
    void setMainViewerEntryEnabled(bool enabled);

private:
    void buildMenus();
    void applyTrayState(const TrayMenuState& s);
    void setUpRecorders();
    void tip(int n);
    void Form_Unload();
    void logError(const char* procedure, const std::string& text) const;

    Services services_;
    QLabel* picOn_ = nullptr;
    QTimer* timerEvent_ = nullptr;
    QTimer* timerMDTriProc_ = nullptr;
    QTimer* timerManualRec_ = nullptr;
    QTimer* timerClose_ = nullptr;
    QMenu* mnuLang_ = nullptr;
    QMenu* mnuHideMenu_ = nullptr;
    QAction* mnuMainViewer_ = nullptr;
    QAction* mnuSetup_ = nullptr;
    QAction* mnuEventNotify_ = nullptr;
    QAction* mnuAutoSearchNotify_ = nullptr;
    QAction* mnuManualEventSync_ = nullptr;
    QAction* mnuLock_ = nullptr;
    QAction* mnuUnlock_ = nullptr;
    QAction* mnuAbout_ = nullptr;
    QAction* mnuExit_ = nullptr;
    QPointer<QWidget> mainViewer_;
    std::unique_ptr<ServiceBridge> bridge_;

    bool loaded_ = false;
    bool hideRequest_ = false;
    bool bSystemMode_ = false;
    int16_t selectedFullScreenPane_ = -1;
    int16_t selectedVideoWallPane_ = -1;
    int16_t protocolReconnectCounter_ = 0;
    int16_t deviceSearchCounter_ = 0;
    int16_t closeStep_ = 0;
    int16_t closeQueueTotal_ = 0;
    bool ended_ = false;
    std::vector<std::string> listKDTSearch_;
};

} // namespace viewer::service
