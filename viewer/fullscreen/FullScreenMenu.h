#pragma once
// The service form's pop-up menu of the full-screen windows: patterns, splits, the channel
// sub-menu, on-screen text, "FullScreen Initial", sequences and "Exit". A right click on
// a pane prepares it for that window and pane; every entry acts on them.
#include "viewer/fullscreen/FullScreenMenuState.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPoint;

namespace common::login {
class MessageBoxSink;
}

namespace viewer::fullscreen {

class Form_FullScreen;

struct FullScreenMenuContext {
    // The window of a slot, null when it has none.
    std::function<Form_FullScreen*(int slot)> window;
    common::login::MessageBoxSink* messages = nullptr;
    // The sequence set-up dialog of a window on a page (0 channels, 1 recorders, 2 patterns).
    std::function<void(int slot, int page)> openSequenceSetup;
};

class FullScreenMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kChannelCommandBase = 1000;

    explicit FullScreenMenu(FullScreenMenuContext context, QObject* parent = nullptr);
    ~FullScreenMenu() override;

    // The right click's preparation: selection, pattern entries, enabled and checked states.
    void Prepare(Form_FullScreen& window, int pane);
    // Prepares and shows the menu at the pointer.
    void Popup(Form_FullScreen& window, int pane, const QPoint& at);

    int SelectedFullScreen() const { return selectedWindow_; }
    int SelectedFullScreenPane() const { return selectedPane_; }
    QMenu* menu() const { return top_.get(); }

    // The entries.
    void mnu_Fullscreen_Click(); // captions in the current language
    void mnu_Pattern_Click(const QString& name);
    void mnu_Spilt_Click(int index);
    void mnu_FullScreen_Initial_Click();
    void mnu_Exit_Fullscreen_Click();
    void mnu_OSD_All_Click();
    void mnu_OSD_CH_Display_Click();
    void mnu_OSD_Size_Click(int index);
    void mnu_OSD_Color_Click(int index);
    // A command of the channel sub-menu: 1000 + channel code.
    void ChannelCommand(int id);
    void mnuFullscreenSEQ_Click(int16_t mode); // 1 by channel, 2 by recorder, 3 by pattern
    void mnuFullscreenSEQByStop_Click();
    void mnuFullscreenSEQConfig_Click();
    // The check marks of the three sequence entries (0 unticks all).
    void UpdateFullscreenSEQPopmenu(int16_t mode, bool content);

private:
    Form_FullScreen* selected() const;
    void build();
    void CreateSubMenu();
    bool ask(int32_t text) const;

    FullScreenMenuContext context_;
    std::unique_ptr<QMenu> top_;
    QMenu* patternTitle_ = nullptr;
    QMenu* splitTitle_ = nullptr;
    QMenu* channelTitle_ = nullptr;
    QMenu* osd_ = nullptr;
    QMenu* osdDisplay_ = nullptr;
    QMenu* osdSize_ = nullptr;
    QMenu* osdColour_ = nullptr;
    QMenu* seq_ = nullptr;
    QAction* osdAll_ = nullptr;
    QAction* osdChannel_ = nullptr;
    std::array<QAction*, 3> sizes_ {};
    std::array<QAction*, 7> colours_ {};
    QAction* initial_ = nullptr;
    QAction* seqConfig_ = nullptr;
    std::array<QAction*, 3> seqBy_ {};
    QAction* seqStop_ = nullptr;
    QAction* exit_ = nullptr;
    int selectedWindow_ = -1;
    int selectedPane_ = -1;
};

} // namespace viewer::fullscreen
