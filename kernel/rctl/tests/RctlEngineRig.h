/*
 * Drives RctlEngine over the message framework, with every other party a registered module. The
 * test feeds channel results through give and its helpers, reads what the engine sent from vtcQ,
 * destQ and requesterQ, and moves time by changing clock, which the engine reads through its
 * config. toTransferring and connectedMultiStream replay the usual message sequences and check
 * each request on the way.
 */
#pragma once
// The link machine on the real message framework, with a stand-in transfer channel and
// destination module whose queues the test reads, and a clock the test moves. Nothing
// waits: every send lands in a queue before the call returns.
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlChannel.h"
#include "kernel/rctl/RctlEngine.h"
#include "kernel/vtc/VtcMessages.h"
#include "kernel/vtc/tests/VtcTestRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace rctl_test {

using namespace kernel::mct;
using namespace kernel::rctl;
namespace vtc = kernel::vtc;

// A message whose payload must be exactly the record read from it.
struct Msg : kernel::vtc::test::Msg {
    // Reads the record of type T from the payload. First it records a failure naming the message
    // code in hex when the payload size differs from sizeof(T).
    template <class T> T as() const
    {
        EXPECT_EQ(payload.size(), sizeof(T)) << "code 0x" << std::hex << code;
        return kernel::vtc::test::Msg::as<T>();
    }
};

class Queue {
public:
    // Registers a control-class module of its own, so the engine can send to it; the destructor
    // unregisters it.
    Queue()
        : id(uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0)))
    {
    }
    ~Queue() { MCT_UnregisterModule(id); }
    // Pulls every waiting message until MCT_PeekMessage returns code 0. len goes in as the
    // 4096-byte buffer size and comes back as the payload length, which is copied out.
    std::vector<Msg> drain()
    {
        std::vector<Msg> out;
        for (;;) {
            Msg m;
            uint8_t buf[4096];
            uint16_t len = sizeof buf;
            m.code = MCT_PeekMessage(id, &m.from, buf, &len);
            if (m.code == 0)
                return out;
            m.payload.assign(buf, buf + len);
            out.push_back(std::move(m));
        }
    }
    // The only message waiting, which must have `code`.
    Msg one(uint16_t code)
    {
        // Drains everything, so an extra message is both reported and removed and cannot confuse
        // the next step. On an empty queue a default Msg is returned after the failure is
        // recorded.
        auto all = drain();
        EXPECT_EQ(all.size(), 1u);
        if (all.empty())
            return {};
        EXPECT_EQ(all.front().code, code) << std::hex << all.front().code;
        return all.front();
    }
    const uint16_t id;
};

// Copies an object's raw bytes, the form in which records are handed to engine.handle.
template <class T> std::vector<uint8_t> bytesOf(const T& t)
{
    std::vector<uint8_t> v(sizeof t);
    std::memcpy(v.data(), &t, sizeof t);
    return v;
}

struct SentCommand {
    uint32_t slot = 0;
    uint16_t session = 0;
    std::vector<uint8_t> data;
    RctlCommand cmd;
};

inline SentCommand readCommand(const Msg& m)
{
    EXPECT_EQ(m.code, VTC_Msg_Request);
    const auto r = m.as<vtc::VTCRequestRecord>();
    SentCommand s;
    s.slot = r.requestHandle;
    s.session = r.session;
    s.data.assign(r.data, r.data + std::min<std::size_t>(r.length, sizeof r.data));
    const auto c = rctl_ParseCommand(s.data);
    EXPECT_TRUE(c.ok());
    s.cmd = c.value;
    return s;
}

class EngineRig {
public:
    // Members are built in declaration order, so vtcQ and self exist before config() reads them
    // for the engine, and table exists before the engine that holds it. The default counts 2, 2
    // and 2 give six records.
    EngineRig(uint16_t a = 2, uint16_t up = 2, uint16_t c = 2)
        : table(a, up, c)
        , engine(table, config())
    {
    }
    ~EngineRig() { MCT_UnregisterModule(self); }

    RctlEngineConfig config()
    {
        RctlEngineConfig c;
        c.selfModule = self;
        c.vtcModule = vtcQ.id;
        // The engine reads time only through this lambda, so moving clock moves the engine's time.
        // It captures this, so the config must not outlive the rig.
        c.clock = [this] { return clock; };
        return c;
    }

    void pass() { engine.pass(); }
    void give(uint16_t code, const std::vector<uint8_t>& p, uint16_t from = 0)
    {
        // With no sender given, the message appears to come from the channel module, as real
        // results do.
        engine.handle(code, from ? from : vtcQ.id, p);
    }
    void connectResult(int32_t link, int32_t result, uint16_t session = 7)
    {
        vtc::VTCConnectResult r { result, uint32_t(link), session, 1, 0 };
        give(VTC_Msg_Connect_Result, bytesOf(r));
    }
    void codeHandle(uint16_t code, int32_t value, uint32_t handle)
    {
        vtc::VTCCodeHandle r { value, handle };
        give(code, bytesOf(r));
    }
    void response(uint32_t slot, uint16_t cmdType, int32_t result, uint16_t memId = 0, uint8_t infoFill = 0)
    {
        RCTL_Response r;
        r.Result = result;
        r.CMDType = cmdType;
        r.MemID = memId;
        r.hasStreamInfo = result == 0 && rctl_AnswerCarriesStreamInfo(cmdType);
        r.streamInfo.fill(infoFill);
        const auto data = rctl_BuildResponse(r);
        vtc::VTCResponseNotice n {};
        n.requestHandle = slot;
        n.length = uint16_t(data.size());
        std::memcpy(n.data, data.data(), data.size());
        give(VTC_Msg_Response, bytesOf(n));
    }
    void openResult(int32_t link, int32_t code, uint32_t channel)
    {
        vtc::VTCOpenChannelResult r { code, uint32_t(link), channel };
        give(VTC_Msg_OpenChannel_Result, bytesOf(r));
    }
    int32_t state(int32_t id) { return table.RCTL_GetStatus(id); }

    // A live link from its first step to transferring; checks every request on the way.
    void toTransferring(int32_t id, uint16_t camera = 3)
    {
        pass();
        ASSERT_EQ(vtcQ.one(VTC_Msg_Connect).code, VTC_Msg_Connect);
        connectResult(id, 0);
        pass();
        const SentCommand start = readCommand(vtcQ.one(VTC_Msg_Request));
        ASSERT_EQ(start.cmd.body.CMDType, RCTL_CMD_LiveStart);
        EXPECT_EQ(start.cmd.body.CamID, camera);
        // MemID 9 in the answer is what the following open request must carry as recorderChannel.
        response(start.slot, RCTL_CMD_LiveStart, 0, 9, 0x11);
        pass();
        const auto open = vtcQ.one(VTC_Msg_OpenChannel).as<vtc::VTCOpenChannelRecord>();
        EXPECT_EQ(open.recorderChannel, 9);
        // The channel handle 0x4242 from the open result must come back in the start-channel
        // request. The final result, addressed by link id, completes the walk.
        openResult(id, 0, 0x4242);
        pass();
        EXPECT_EQ(vtcQ.one(VTC_Msg_StartChannel).as<vtc::VTCChannelHandleRecord>().channelHandle, 0x4242u);
        codeHandle(VTC_Msg_StartChannel_Result, 0, uint32_t(id));
        ASSERT_EQ(state(id), RCTL_STATE_TRANSFERRING);
    }

    // A multi-stream link of `camera` at 320 x 240 whose session is up: its next pass asks
    // the capability.
    int32_t connectedMultiStream(int32_t camera)
    {
        // The multi wish is set before the first pass, so the link connects with it. The function
        // returns with the session up and nothing requested yet.
        const int32_t id = table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
        RCTL_MultiStreamRequest r;
        r.rctlID = id;
        r.CameraNo = camera;
        r.waitMsec = 40;
        r.height = 240;
        r.width = 320;
        r.Rule = 1;
        EXPECT_EQ(table.RCTL_Start_MultiStream(r, clock), 0);
        pass();
        EXPECT_EQ(vtcQ.one(VTC_Msg_Connect).code, VTC_Msg_Connect);
        connectResult(id, 0);
        return id;
    }

    kernel::vtc::test::LibraryUser lib;
    Queue vtcQ;
    Queue destQ;
    Queue requesterQ;
    // A module of its own is the engine's address in the framework; it is unregistered in the
    // destructor.
    const uint16_t self = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
    // A nonzero start keeps a zero stamp, which rctl_TimedOut treats as long ago, apart from the
    // current time.
    int64_t clock = 1'000'000;
    RctlConnTable table;
    RctlEngine engine;
};

} // namespace rctl_test
