#pragma once
// What the main viewer calls in the service form and in windows built elsewhere. Every
// member has the "nothing there" default, so the window works before they plug in.
#include <QPixmap>
#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace common::login {
class MessageBoxSink;
}
namespace viewer::device {
class Form_COM;
}

namespace viewer::main {

// One analytics alarm that waits for the operator's reset (the service form's list).
struct NonResetEventRec {
    bool bReset = false;
    int16_t iChannelCode = 0;
    int32_t lTime = 0;
    std::string sType;
    int16_t iTriggerID = 0;
};
// The list's "nothing waits" state: one entry with its reset flag set (or none at all).
inline bool NothingWaits(const std::vector<NonResetEventRec>& list)
{
    return list.empty() || (list.size() == 1 && list[0].bReset);
}

class MainViewerHooks {
public:
    virtual ~MainViewerHooks() = default;
    virtual bool CloseState() { return false; }
    virtual void OpenEventMonitor() { }
    virtual void OpenPlayBack() { }
    virtual void OpenEMap() { }
    virtual void OpenConsole() { }
    virtual void OpenDecoderConsole() { }
    virtual void SetCloseSystem() { }
    virtual void SetHideInSystem() { }
    virtual void PopupLanguageMenu(QWidget* /*owner*/, QPoint /*globalPos*/) { }
    // mnu_Lock off, mnu_Unlock on, WindowsLock(True).
    virtual void LockWindows() { }
    virtual void ResetEvent(int32_t /*index*/, const std::string& /*type*/, int32_t /*channel*/,
        int32_t /*time*/, int32_t /*trigger*/)
    {
    }
    // Form_Service.GetEventIcon; a null picture lets the window draw its own.
    virtual QPixmap GetEventIcon(int32_t /*typeCode*/) { return {}; }
    virtual const std::vector<NonResetEventRec>& NonResetEventList()
    {
        static const std::vector<NonResetEventRec> none { NonResetEventRec { true, 0, 0, {}, 0 } };
        return none;
    }
    // The group name of the logged-in user; empty: "ANONYMOUS".
    virtual std::string LoginGroupName() { return {}; }
    // The logged-in user's group index (0 for the anonymous user); by default the group
    // that bears LoginGroupName.
    virtual int16_t LoggedInGroup();
    virtual bool GroupMayControlDecoders() { return false; }
    virtual int MonitorCount() { return 1; }
    virtual bool AnyVideoWallMonitor() { return false; }
    virtual bool FullScreenOnMainMonitor() { return false; }
    // Loads full-screen window n, binds it to its monitor, starts it without a sequence
    // and shows it.
    virtual void OpenFullScreen(int /*n*/) { }
};

} // namespace viewer::main
