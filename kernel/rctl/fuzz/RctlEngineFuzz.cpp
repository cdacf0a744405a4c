// Drives the link machine with arbitrary message sequences as a misbehaving transfer
// channel or requester would send them, between passes with an arbitrary clock. Every
// handler must drop what does not fit and leave the table consistent.
//
// The input is a list of operations (op, 16-bit length, payload):
//   op < 0xC0   a raw message (code picked from the list below) with the payload;
//   0xC0..0xCF  the transfer channel answers (even op) or drops (odd op) the oldest
//               request the client sent, with the handles the request named and the
//               payload's result code, memory id and stream information;
//   0xD0..0xDF  the owner or a single I-frame requester acts on link 1 + payload[0] % 3;
//   0xE0..0xFF  time passes and the client makes a pass.
// Answering with the request's own handles is what takes a link through its whole life:
// memory transfer, camera switches, re-selection, single I-frames and disconnects.
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlCommands.h"
#include "kernel/rctl/RctlEngine.h"
#include "kernel/vtc/VtcMessages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <vector>

using namespace kernel::rctl;
using namespace kernel::mct;
namespace vtc = kernel::vtc;

namespace {

constexpr std::array<uint16_t, 13> kCodes = { VTC_Msg_Response, VTC_Msg_Data, VTC_Msg_OpenChannel_Result,
    VTC_Msg_StartChannel_Result, VTC_Msg_StopChannel_Result, VTC_Msg_CloseChannel_Result,
    VTC_Msg_Connect_Result, VTC_Msg_Disconnect_Result, VTC_Msg_Error, VTC_Msg_BufferAnnounce,
    VTC_Msg_BufferDone, MCTL_GetSingleIFrame_Request_Msg, MCTL_GetSingleIFrame_Buffer_Request_Msg };

// Sessions and channel handles the stand-in channel gives out name their link.
constexpr uint16_t kSessionBase = 0x10;
constexpr uint32_t kChannelBase = 0x4200;

struct Sent {
    uint16_t code = 0;
    std::vector<uint8_t> payload;
};

struct Rig {
    Rig()
    {
        MCT_InitLibrary();
        MCT_Init();
        self = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
        channel = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
        owner = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
        requester = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
    }
    // Keeps what the client sent the channel (bounded), drops the rest.
    void collect(std::deque<Sent>& sent)
    {
        for (;;) {
            Sent s;
            uint8_t buf[4096];
            uint16_t len = sizeof buf;
            s.code = MCT_PeekMessage(channel, nullptr, buf, &len);
            if (s.code == 0)
                break;
            s.payload.assign(buf, buf + std::min<std::size_t>(len, sizeof buf));
            if (sent.size() < 64)
                sent.push_back(std::move(s));
        }
        for (uint16_t id : { self, owner, requester })
            while (MCT_PeekMessage(id, nullptr, nullptr, nullptr) != 0) { }
    }
    uint16_t self = 0;
    uint16_t channel = 0;
    uint16_t owner = 0;
    uint16_t requester = 0;
};

template <class T> T read(const std::vector<uint8_t>& p)
{
    T t {};
    std::memcpy(&t, p.data(), std::min(sizeof t, p.size()));
    return t;
}

template <class T> std::span<const uint8_t> bytes(const T& t)
{
    return { reinterpret_cast<const uint8_t*>(&t), sizeof t };
}

struct Params {
    explicit Params(std::span<const uint8_t> p)
        : p_(p)
    {
    }
    uint32_t u32(std::size_t at) const
    {
        uint32_t v = 0;
        for (std::size_t i = 0; i < 4 && at + i < p_.size(); ++i)
            v |= uint32_t(p_[at + i]) << (8 * i);
        return v;
    }
    uint8_t u8(std::size_t at) const { return at < p_.size() ? p_[at] : 0; }

private:
    std::span<const uint8_t> p_;
};

// The channel's answer to a request the client sent; `p`: result (4 bytes), memory id
// (2), stream information fill (1).
void answer(RctlEngine& engine, uint16_t from, const Sent& s, const Params& p)
{
    const auto result = int32_t(p.u32(0));
    switch (s.code) {
    case VTC_Msg_Connect: {
        const auto r = read<vtc::VTCConnectRecord>(s.payload);
        const vtc::VTCConnectResult a { result, r.requesterHandle, uint16_t(kSessionBase + r.requesterHandle),
            r.controlAck, r.dataAck };
        engine.handle(VTC_Msg_Connect_Result, from, bytes(a));
        break;
    }
    case VTC_Msg_Request:
    case VTC_Msg_Request51: {
        const auto r = read<vtc::VTCRequestRecord>(s.payload);
        const auto cmd = rctl_ParseCommand({ r.data, std::min<std::size_t>(r.length, sizeof r.data) });
        RCTL_Response resp;
        resp.Result = result;
        resp.CMDType = cmd ? cmd.value.body.CMDType : 0;
        resp.MemID = uint16_t(p.u8(4) | (p.u8(5) << 8));
        resp.hasStreamInfo = result == 0 && rctl_AnswerCarriesStreamInfo(resp.CMDType);
        resp.streamInfo.fill(p.u8(6));
        const auto data = rctl_BuildResponse(resp);
        vtc::VTCResponseNotice n {};
        n.requestHandle = r.requestHandle;
        n.cookie = r.cookie;
        n.length = uint16_t(std::min(data.size(), sizeof n.data));
        std::memcpy(n.data, data.data(), n.length);
        engine.handle(s.code == VTC_Msg_Request ? VTC_Msg_Response : VTC_Msg_Response51, from, bytes(n));
        break;
    }
    case VTC_Msg_OpenChannel: {
        const auto r = read<vtc::VTCOpenChannelRecord>(s.payload);
        const vtc::VTCOpenChannelResult a { result, r.requesterChannelHandle,
            kChannelBase + r.requesterChannelHandle };
        engine.handle(VTC_Msg_OpenChannel_Result, from, bytes(a));
        break;
    }
    case VTC_Msg_StartChannel:
    case VTC_Msg_StopChannel:
    case VTC_Msg_CloseChannel: {
        const auto r = read<vtc::VTCChannelHandleRecord>(s.payload);
        const vtc::VTCCodeHandle a { result, r.channelHandle - kChannelBase };
        const uint16_t code = s.code == VTC_Msg_StartChannel ? VTC_Msg_StartChannel_Result
            : s.code == VTC_Msg_StopChannel                  ? VTC_Msg_StopChannel_Result
                                                             : VTC_Msg_CloseChannel_Result;
        engine.handle(code, from, bytes(a));
        break;
    }
    case VTC_Msg_Disconnect: {
        const auto r = read<vtc::VTCSessionRecord>(s.payload);
        const vtc::VTCCodeHandle a { result, uint32_t(r.session - kSessionBase) };
        engine.handle(VTC_Msg_Disconnect_Result, from, bytes(a));
        break;
    }
    case VTC_Msg_BufferAnswer: {
        const auto r = read<vtc::VTCBufferAnswerRecord>(s.payload);
        const vtc::VTCCodeHandle a { result, r.cookie };
        engine.handle(VTC_Msg_BufferDone, from, bytes(a));
        break;
    }
    default:
        break;
    }
}

// What the owner of a link, or a single I-frame requester, does.
void act(RctlEngine& engine, RctlConnTable& table, Rig& rig, uint8_t what, const Params& p, int64_t now,
    std::vector<uint8_t>& frame)
{
    const auto link = int32_t(1 + p.u8(0) % 3);
    const auto camera = uint16_t(p.u8(1) % 8);
    switch (what % 8) {
    case 0:
        table.RCTL_Live_Start(link, camera, 0);
        break;
    case 1:
        table.RCTL_Playback_Start(link, camera, p.u32(2), 0);
        break;
    case 2:
        table.RCTL_Play_Stop(link);
        break;
    case 3: {
        RCTL_MultiStreamRequest r;
        r.rctlID = link;
        r.CameraNo = camera;
        r.waitMsec = int32_t(p.u8(2)) * 10;
        r.Rule = p.u8(3) % 4;
        table.RCTL_Start_MultiStream(r, now);
        break;
    }
    case 4: {
        RCTL_SIFRequest q;
        q.HostID = uint16_t(link);
        q.camera = camera;
        q.timeA = p.u32(2);
        q.userData = 0xAB;
        engine.handle(MCTL_GetSingleIFrame_Request_Msg, rig.requester, bytes(q));
        break;
    }
    case 5: {
        const vtc::VTCBufferAnnounceNotice n { uint32_t(link), uint16_t(p.u8(2)), 0, p.u32(3) % 100000,
            uint32_t(0x300 + p.u8(7)) };
        engine.handle(VTC_Msg_BufferAnnounce, rig.channel, bytes(n));
        break;
    }
    case 6: {
        RCTL_SIFBufferRequest b;
        b.refuse = p.u8(2) & 1;
        frame.resize(100000);
        b.bufferAddress = uint64_t(reinterpret_cast<uintptr_t>(frame.data()));
        b.transferHandle = 0x300 + p.u8(3);
        b.linkRef = uint32_t(link);
        engine.handle(MCTL_GetSingleIFrame_Buffer_Request_Msg, rig.requester, bytes(b));
        break;
    }
    case 7:
        table.RCTL_DisConnectHost(link);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Rig rig;
    RctlConnTable table(1, 1, 1);
    int64_t clock = 1'000'000;
    RctlEngineConfig cfg;
    cfg.selfModule = rig.self;
    cfg.vtcModule = rig.channel;
    cfg.clock = [&clock] { return clock; };
    RctlEngine engine(table, cfg);
    // Links in several directions so that handles 1..3 name records in use.
    table.RCTL_ConnectHost("127.0.0.1", 1, "u", "p", 1, 0, 1);
    table.RCTL_ConnectHost_AudioPost("127.0.0.1", 1, "u", "p", 1, 0);
    table.RCTL_ConnectHost_Event("127.0.0.1", 1, "u", "p", 1, 1, rig.owner);
    table.RCTL_Live_Start(1, 1, 0);
    table.RCTL_SetDestModuleID(1, rig.owner, 0);
    table.RCTL_SetDestModuleID(2, rig.owner, 0);

    std::deque<Sent> sent;
    std::vector<uint8_t> frame;
    std::size_t pos = 0;
    while (pos + 3 <= size) {
        const uint8_t op = data[pos];
        const std::size_t len = std::min<std::size_t>(
            size - pos - 3, std::size_t(data[pos + 1]) | (std::size_t(data[pos + 2]) << 8));
        const std::span<const uint8_t> payload(data + pos + 3, len);
        pos += 3 + len;
        const Params p(payload);
        if (op >= 0xE0) {
            clock += int64_t(op & 0x1F) * 700;
            engine.pass();
        } else if (op >= 0xD0) {
            act(engine, table, rig, op, p, clock, frame);
        } else if (op >= 0xC0) {
            if (!sent.empty()) {
                if ((op & 1) == 0)
                    answer(engine, rig.channel, sent.front(), p);
                sent.pop_front();
            }
        } else {
            engine.handle(kCodes[op % kCodes.size()], rig.channel, payload);
        }
        rig.collect(sent);
    }
    engine.pass();
    rig.collect(sent);
    // Shutdown, with the channel answering whatever it is asked meanwhile.
    engine.releaseAll();
    rig.collect(sent);
    for (int i = 0; i < 16 && !sent.empty(); ++i) {
        answer(engine, rig.channel, sent.front(), Params({}));
        sent.pop_front();
        engine.pass();
        rig.collect(sent);
    }
    (void)engine.busyLinks();
    return 0;
}
