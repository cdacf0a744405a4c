#pragma once
// A decoder unit as the set-up program's detection sees it: service information (4100),
// brief channel information (24577), the resolutions of its two outputs (4198402,
// 4198422) and its live channel mapping (4202501).
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QString>

#include <array>
#include <vector>

namespace simulator::devicehttp {

struct DecoderChannel {
    int number = 1;
    QString name; // sent as it stands (the escape encoding when it needs one)
    QString ip;
    int httpPort = 80;
    int nvrId = 1, nvrChannel = 1, audio = 0;
};

struct DecoderUnitConfig {
    int timeZone = 32;
    int dstEnable = 1;
    int httpPort = 80;
    std::array<std::vector<int>, 2> resolutionLists { std::vector<int> { 1, 2, 5 }, std::vector<int> {} };
    std::array<int, 2> resolutions { 1, 0 };
    std::vector<DecoderChannel> channels { DecoderChannel {} };
};

void installDecoderUnitHandlers(DeviceState& state, DecoderUnitConfig config = {});

} // namespace simulator::devicehttp
