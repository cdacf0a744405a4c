#pragma once
// What windows ask of the service form: its close state, the shutdown, system mode, the
// language menu and the window lock. The defaults are a window without a service form.
#include <QPoint>

class QWidget;

namespace viewer::service {

class ServiceCommands {
public:
    virtual ~ServiceCommands() = default;
    virtual bool CloseState() { return false; }
    virtual void SetCloseSystem() { }
    virtual void SetHideInSystem() { }
    virtual void PopupLanguageMenu(QWidget* /*owner*/, QPoint /*globalPos*/) { }
    // mnu_Lock off, mnu_Unlock on, WindowsLock(True).
    virtual void LockWindows() { }
};

} // namespace viewer::service
