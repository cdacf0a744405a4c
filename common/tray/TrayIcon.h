#pragma once
// The viewer's icon in the notification area, behind an interface: the real one over the
// desktop's tray, and one for systems without a tray (offscreen, a bare X server) that
// accepts every call and shows nothing.
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

namespace common::tray {

// Balloon icons: 0 none, 1 information, 2 warning, 3 error.
enum BalloonFlags : int32_t { NIIF_NONE = 0, NIIF_INFO = 1, NIIF_WARNING = 2, NIIF_ERROR = 3 };

// What the icon's record holds: the tip and the last balloon. Texts are cut to the
// lengths the record holds; an empty balloon text or title keeps the previous one.
struct TrayRecord {
    static constexpr int kTipChars = 127;
    static constexpr int kBalloonTextChars = 255;
    static constexpr int kBalloonTitleChars = 63;

    QString tip;
    QString balloonText;
    QString balloonTitle;
    int32_t balloonFlags = 0;
    int32_t timeout_ms = 0;
};

void setTip(TrayRecord& r, const QString& tip);
void applyBalloon(
    TrayRecord& r, const QString& text, const QString& title, int32_t flags, int32_t timeout_ms);

// The mouse messages the service form acts on.
enum class TrayMouse { RightButtonDown, LeftButtonDown, DoubleClick };

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Shows the icon with its tip (NIM_ADD).
    virtual void add(const QIcon& icon, const QString& tip) = 0;
    // Shows a balloon at the icon; does nothing while balloons are not supported.
    virtual void ModifyTrayIcon(const QString& text, const QString& title, int32_t flags, int32_t timeout_ms)
        = 0;
    // Removes the icon (NIM_DELETE).
    virtual void remove() = 0;
    virtual bool TrayBalloonsSupported() const = 0;
    virtual bool isShown() const = 0;
    virtual const TrayRecord& record() const = 0;
    void setMouseHandler(std::function<void(TrayMouse)> handler) { mouseHandler_ = std::move(handler); }

protected:
    void notifyMouse(TrayMouse m)
    {
        if (mouseHandler_)
            mouseHandler_(m);
    }

private:
    std::function<void(TrayMouse)> mouseHandler_;
};

// The desktop's tray when there is one, else the silent one.
std::unique_ptr<TrayIcon> createTrayIcon();

// For systems without a tray: keeps the record, shows nothing.
class NullTrayIcon : public TrayIcon {
public:
    void add(const QIcon&, const QString& tip) override;
    void ModifyTrayIcon(
        const QString& text, const QString& title, int32_t flags, int32_t timeout_ms) override;
    void remove() override { shown_ = false; }
    bool TrayBalloonsSupported() const override { return false; }
    bool isShown() const override { return shown_; }
    const TrayRecord& record() const override { return record_; }

private:
    TrayRecord record_;
    bool shown_ = false;
};

} // namespace common::tray
