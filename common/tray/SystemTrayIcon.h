/*
 * Declares the tray icon backed by a QSystemTrayIcon member, which holds the shown state, and a
 * TrayRecord member that holds the tip and the last balloon reported by record().
 */
#pragma once
// The tray icon over QSystemTrayIcon.
#include "common/tray/TrayIcon.h"

#include <QSystemTrayIcon>

namespace common::tray {

class SystemTrayIcon : public TrayIcon {
public:
    SystemTrayIcon();
    ~SystemTrayIcon() override;

    void add(const QIcon& icon, const QString& tip) override;
    void ModifyTrayIcon(
        const QString& text, const QString& title, int32_t flags, int32_t timeout_ms) override;
    void remove() override;
    bool TrayBalloonsSupported() const override;
    bool isShown() const override { return icon_.isVisible(); }
    const TrayRecord& record() const override { return record_; }

private:
    QSystemTrayIcon icon_;
    TrayRecord record_;
};

} // namespace common::tray
