// Feeds arbitrary bytes to every reader of the remote-control client: the recorder's
// answers and notifications, the transfer channel's notices and the client's own
// notifications. The first byte picks the reader.
#include "kernel/rctl/RctlChannel.h"
#include "kernel/rctl/RctlCommands.h"
#include "kernel/rctl/RctlNotify.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace kernel::rctl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const uint8_t> in(data + 1, size - 1);
    switch (data[0] % 8) {
    case 0: {
        const auto r = rctl_ParseResponse(in);
        if (r && r.value.hasStreamInfo)
            (void)rctl_StreamInfoWord(r.value.streamInfo, 7);
        break;
    }
    case 1:
        (void)rctl_ParseNotify(in);
        break;
    case 2:
        (void)rctl_ParseResponseMessage(in);
        break;
    case 3:
        (void)rctl_Process_Notify(in);
        break;
    case 4:
        (void)rctl_ParseConnectResult(in);
        (void)rctl_ParseOpenChannelResult(in);
        break;
    case 5:
        (void)rctl_ParseCodeHandle(in);
        break;
    case 6: {
        const auto c = rctl_ParseCommand(in);
        if (c)
            (void)rctl_BuildCommand(c.value);
        break;
    }
    case 7:
        if (!in.empty())
            (void)rctl_ParseNotifyMsg(uint16_t(0x2200 + in[0] % 8), in.subspan(1));
        break;
    }
    return 0;
}
