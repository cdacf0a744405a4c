/*
 * Implements the tray icon on QSystemTrayIcon. It keeps a TrayRecord through the shared setTip and
 * applyBalloon helpers and passes the record's cut texts to Qt. It also maps Qt activations to the
 * TrayMouse values given to the mouse handler.
 */
#include "common/tray/SystemTrayIcon.h"

namespace common::tray {
namespace {

QSystemTrayIcon::MessageIcon messageIcon(int32_t flags)
{
    // Only the low four bits choose the icon; for example, flags 0x12 gives 2, which is Warning,
    // and unknown values show no icon.
    switch (flags & 0x0F) {
    case NIIF_INFO:
        return QSystemTrayIcon::Information;
    case NIIF_WARNING:
        return QSystemTrayIcon::Warning;
    case NIIF_ERROR:
        return QSystemTrayIcon::Critical;
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

} // namespace

SystemTrayIcon::SystemTrayIcon()
{
    // Activation reasons other than these three, such as a middle click, are ignored.
    QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Context:
            notifyMouse(TrayMouse::RightButtonDown);
            break;
        case QSystemTrayIcon::Trigger:
            notifyMouse(TrayMouse::LeftButtonDown);
            break;
        case QSystemTrayIcon::DoubleClick:
            notifyMouse(TrayMouse::DoubleClick);
            break;
        default:
            break;
        }
    });
}

SystemTrayIcon::~SystemTrayIcon()
{
    icon_.hide();
}

void SystemTrayIcon::add(const QIcon& icon, const QString& tip)
{
    // The tooltip is read back from the record, so it is cut to the record's length, and an empty
    // tip keeps the previous one.
    setTip(record_, tip);
    icon_.setIcon(icon);
    icon_.setToolTip(record_.tip);
    icon_.show();
}

bool SystemTrayIcon::TrayBalloonsSupported() const
{
    return QSystemTrayIcon::supportsMessages();
}

void SystemTrayIcon::ModifyTrayIcon(
    const QString& text, const QString& title, int32_t flags, int32_t timeout_ms)
{
    // Without message support, neither the record nor the icon changes.
    if (!TrayBalloonsSupported())
        return;
    applyBalloon(record_, text, title, flags, timeout_ms);
    // A hidden icon still records the balloon but shows nothing.
    if (icon_.isVisible())
        icon_.showMessage(record_.balloonTitle, record_.balloonText, messageIcon(flags), timeout_ms);
}

void SystemTrayIcon::remove()
{
    icon_.hide();
}

} // namespace common::tray
