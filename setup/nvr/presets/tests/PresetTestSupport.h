#pragma once
// What the preset tests share: a recorder being edited that points at a simulated device,
// and the XML command ids the device received.
#include "setup/nvr/RecorderCommit.h"
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QRegularExpression>
#include <QString>

#include <memory>
#include <vector>

namespace setup::nvr::presets::test {

// Recorder 1 of `deviceType` at the device's loopback port, account admin/admin.
inline std::unique_ptr<setup::nvr::RecorderEdit> SimulatedRecorderEdit(
    quint16 port, const QString& deviceType)
{
    auto edit = std::make_unique<setup::nvr::RecorderEdit>();
    edit->number = 1;
    auto& kdt = edit->current;
    kdt.sKDT_IP = "127.0.0.1";
    kdt.iKDT_HttpPort = port;
    kdt.sKDT_UserName = kdt.sKDT_Password = "admin";
    kdt.sKDT_DeviceType = deviceType.toStdString();
    return edit;
}

// The XML command ids a simulated recorder received, in arrival order.
inline std::vector<int> ReceivedCommandIds(const simulator::devicehttp::DeviceState& state)
{
    std::vector<int> ids;
    static const QRegularExpression id(QStringLiteral("<CMD ID=\"(\\d+)\""));
    for (const auto& r : state.received()) {
        const auto m = id.match(QString::fromUtf8(r.xmlCommand));
        if (m.hasMatch())
            ids.push_back(m.captured(1).toInt());
    }
    return ids;
}

} // namespace setup::nvr::presets::test
