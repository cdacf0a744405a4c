#pragma once
// Server tables and a recording fake of the kernel for the live grid's tests.
#include "common/db/Globals.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/live/LiveKernel.h"

#include <string>
#include <vector>

namespace viewer::live::test {

// Configures slot `code` % 64 of server `code` / 64 (and the server itself).
inline void AddChannel(int32_t code, const std::string& name = {}, const std::string& deviceType = "KDT")
{
    auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(code / 64)];
    const auto c = static_cast<size_t>(code % 64);
    kdt.iKDT_Num = static_cast<int16_t>(code / 64 + 1);
    kdt.sKDT_IP = "127.0.0.1";
    kdt.sKDT_Name = "Rec" + std::to_string(code / 64);
    kdt.iKDT_HttpPort = 80;
    kdt.iKDT_VideoPort = 9000 + code / 64;
    kdt.sKDT_UserName = "admin";
    kdt.sKDT_Password = "pw";
    kdt.sKDT_DeviceType = deviceType;
    kdt.iKDT_Maxchannel = 64;
    kdt.sSub_CH_IP[c] = "127.0.0.1";
    kdt.iSub_Channel[c] = static_cast<int16_t>(c + 1);
    kdt.iSub_ChannelID[c] = static_cast<int16_t>(c + 1);
    kdt.sSub_CH_Name[c] = name;
}

struct KernelCall {
    enum Kind { Connect, Disconnect } kind;
    int pane;
    int32_t channel; // Connect: the requested channel; Disconnect: the channel the pane showed
    ConnectRequest request;
};

// Records every call; Connect answers from `result` (by channel) or 1, and binds like the
// kernel: lCurrentChannel follows the binding.
class FakeKernel : public LiveKernel {
public:
    std::vector<KernelCall> calls;
    std::function<int32_t(const ConnectRequest&)> result;

    int32_t Connect(const ConnectRequest& r, platform::tessaline::Tessaline& video) override
    {
        calls.push_back({ KernelCall::Connect, video.Index(), r.lChannelIndex, r });
        const int32_t answer = result ? result(r) : 1;
        if (answer == 1)
            video.set_lCurrentChannel(r.lChannelIndex);
        return answer;
    }
    void Disconnect(platform::tessaline::Tessaline& video) override
    {
        calls.push_back({ KernelCall::Disconnect, video.Index(), video.lCurrentChannel(), {} });
        if (video.lCurrentChannel() != -1)
            video.set_lCurrentChannel(-1);
    }
    std::vector<int32_t> connectedChannels() const
    {
        std::vector<int32_t> out;
        for (const auto& c : calls)
            if (c.kind == KernelCall::Connect)
                out.push_back(c.channel);
        return out;
    }
};

} // namespace viewer::live::test
