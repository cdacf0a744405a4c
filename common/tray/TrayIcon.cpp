#include "common/tray/TrayIcon.h"

#include "common/tray/SystemTrayIcon.h"

namespace common::tray {

void setTip(TrayRecord& r, const QString& tip)
{
    if (!tip.isEmpty())
        r.tip = tip.left(TrayRecord::kTipChars);
}

void applyBalloon(TrayRecord& r, const QString& text, const QString& title, int32_t flags, int32_t timeout_ms)
{
    // An empty text leaves the record's field as it was, so the previous balloon's shows.
    if (!text.isEmpty())
        r.balloonText = text.left(TrayRecord::kBalloonTextChars);
    if (!title.isEmpty())
        r.balloonTitle = title.left(TrayRecord::kBalloonTitleChars);
    r.balloonFlags = flags;
    r.timeout_ms = timeout_ms;
}

void NullTrayIcon::add(const QIcon&, const QString& tip)
{
    setTip(record_, tip);
    shown_ = true;
}

void NullTrayIcon::ModifyTrayIcon(const QString&, const QString&, int32_t, int32_t)
{
    // No balloons without a tray: nothing to show and nothing to remember.
}

std::unique_ptr<TrayIcon> createTrayIcon()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return std::make_unique<SystemTrayIcon>();
    return std::make_unique<NullTrayIcon>();
}

} // namespace common::tray
