// Drives the link machine with arbitrary message sequences as a misbehaving transfer
// channel or requester would send them, between passes with an arbitrary clock. Every
// handler must drop what does not fit and leave the table consistent.
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlEngine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace kernel::rctl;
using namespace kernel::mct;

namespace {

constexpr std::array<uint16_t, 13> kCodes = { VTC_Msg_Response, VTC_Msg_Data, VTC_Msg_OpenChannel_Result,
    VTC_Msg_StartChannel_Result, VTC_Msg_StopChannel_Result, VTC_Msg_CloseChannel_Result,
    VTC_Msg_Connect_Result, VTC_Msg_Disconnect_Result, VTC_Msg_Error, VTC_Msg_BufferAnnounce,
    VTC_Msg_BufferDone, MCTL_GetSingleIFrame_Request_Msg, MCTL_GetSingleIFrame_Buffer_Request_Msg };

struct Rig {
    Rig()
    {
        MCT_InitLibrary();
        MCT_Init();
        self = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
        sink = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
    }
    void drain()
    {
        for (uint16_t id : { self, sink })
            while (MCT_PeekMessage(id, nullptr, nullptr, nullptr) != 0) { }
    }
    uint16_t self = 0;
    uint16_t sink = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Rig rig;
    RctlConnTable table(1, 1, 1);
    int64_t clock = 1'000'000;
    RctlEngineConfig cfg;
    cfg.selfModule = rig.self;
    cfg.vtcModule = rig.sink;
    cfg.clock = [&clock] { return clock; };
    RctlEngine engine(table, cfg);
    // Links in several directions so that handles 1..3 name records in use.
    table.RCTL_ConnectHost("127.0.0.1", 1, "u", "p", 1, 0, 1);
    table.RCTL_ConnectHost_AudioPost("127.0.0.1", 1, "u", "p", 1, 0);
    table.RCTL_ConnectHost_Event("127.0.0.1", 1, "u", "p", 1, 1, rig.sink);
    table.RCTL_Live_Start(1, 1, 0);
    table.RCTL_SetDestModuleID(1, rig.sink, 0);

    std::size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t op = data[pos];
        const std::size_t len = std::min<std::size_t>(
            size - pos - 3, std::size_t(data[pos + 1]) | (std::size_t(data[pos + 2]) << 8));
        const std::span<const uint8_t> payload(data + pos + 3, len);
        pos += 3 + len;
        if (op >= 0xF0) {
            clock += int64_t(op & 0x0F) * 700;
            engine.pass();
        } else {
            engine.handle(kCodes[op % kCodes.size()], rig.sink, payload);
        }
        rig.drain();
    }
    engine.pass();
    rig.drain();
    return 0;
}
