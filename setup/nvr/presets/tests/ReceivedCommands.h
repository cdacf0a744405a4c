#pragma once
// The XML command ids a simulated recorder received, in arrival order.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QRegularExpression>

#include <vector>

namespace setup::nvr::presets::test {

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
