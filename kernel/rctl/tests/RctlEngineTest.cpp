/*
 * Tests the link state machine end to end through EngineRig. It covers back-off and time-out
 * arithmetic, the walk of a live link from disconnected to transferring and back, and retries
 * after refused logins, failed sends, refused starts and lost sessions. It also covers the
 * capability query before multi-stream starts, event links, camera switches, answers that arrive
 * late, and the single I-frame exchange. The engine moves only on pass() and injected messages,
 * and the clock is moved by hand, so each wait is checked one millisecond before its end and at
 * it.
 */
#include "RctlEngineRig.h"

#include "kernel/rctl/RctlTiming.h"

#include <gtest/gtest.h>

using namespace rctl_test;

// rctl_BackoffMs(n) is 1024 doubled n times, clamped at 65536 from n = 6 on, including 0xFFFF. A
// rebuild waits 625 ms and other steps 20000. rctl_TimedOut fires once now minus the stamp reaches
// the wait: with stamp 1000 and wait 625, at 1625 but not 1624. rctl_ReconnectDue waits the
// back-off of its count, so with start 1000 and count 0 it is due at 2024.
TEST(RctlTiming, BackoffDoublesFrom1024To65536)
{
    const int64_t expected[] = { 1024, 2048, 4096, 8192, 16384, 32768, 65536, 65536, 65536 };
    for (uint16_t n = 0; n < 9; ++n)
        EXPECT_EQ(rctl_BackoffMs(n), expected[n]) << n;
    EXPECT_EQ(rctl_BackoffMs(0xFFFF), 65536);
    EXPECT_EQ(rctl_WaitMs(true), 625);
    EXPECT_EQ(rctl_WaitMs(false), 20000);
    EXPECT_TRUE(rctl_TimedOut(0, 5, 20000)); // never stamped: long ago
    EXPECT_FALSE(rctl_TimedOut(1000, 1624, 625));
    EXPECT_TRUE(rctl_TimedOut(1000, 1625, 625));
    EXPECT_FALSE(rctl_ReconnectDue(1000, 2023, 0));
    EXPECT_TRUE(rctl_ReconnectDue(1000, 2024, 0));
    EXPECT_FALSE(rctl_ReconnectDue(1000, 1000 + 65535, 6));
    EXPECT_TRUE(rctl_ReconnectDue(1000, 1000 + 65536, 9));
}

TEST(RctlEngine, LiveStartWalksUpAndNotifiesInOrder)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "admin", "secret", 1, 0, 1);
    ASSERT_EQ(id, 1);
    rig.table.RCTL_SetDestModuleID(id, rig.destQ.id, 77);
    rig.table.RCTL_Live_Start(id, 3, 12);

    rig.pass();
    const auto conn = rig.vtcQ.one(VTC_Msg_Connect).as<vtc::VTCConnectRecord>();
    EXPECT_STREQ(conn.host, "127.0.0.1");
    EXPECT_STREQ(conn.user, "admin");
    EXPECT_EQ(conn.port, 5000);
    EXPECT_EQ(conn.requesterHandle, uint32_t(id));
    EXPECT_EQ(rig.state(id), RCTL_STATE_CONNECTING);
    // While the connect result is outstanding, a pass sends nothing more; the Connect is not
    // repeated.
    rig.pass(); // waiting: nothing more
    EXPECT_TRUE(rig.vtcQ.drain().empty());

    rig.connectResult(id, 0, 7);
    // The Connected notification goes out while the connect result is handled, before any pass. It
    // carries the user data 77 given to RCTL_SetDestModuleID.
    const auto connected = rig.destQ.one(RCTL_Msg_State_Connected);
    const auto cm = rctl_ParseNotifyMsg(RCTL_Msg_State_Connected, connected.payload);
    ASSERT_TRUE(cm.ok());
    EXPECT_EQ(cm.value.UserData, 77u);
    EXPECT_EQ(cm.value.rctlID, id);

    rig.pass(); // no capability query: the live start knows the capability
    const SentCommand start = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    EXPECT_EQ(start.session, 7);
    // A live start is header only; offsets 16 to 19 carry type 0x9003 and camera 3, low byte
    // first.
    EXPECT_EQ(start.data.size(), kCommandHeaderBytes);
    EXPECT_EQ(start.data[16], 0x03);
    EXPECT_EQ(start.data[17], 0x90);
    EXPECT_EQ(start.data[18], 0x03);
    EXPECT_EQ(start.data[19], 0x00);

    rig.response(start.slot, RCTL_CMD_LiveStart, 0, 9, 0x5A);
    // The state changes on the answer itself; the open request waits for the next pass.
    EXPECT_EQ(rig.state(id), RCTL_STATE_CHANNEL_STARTED);
    rig.pass();
    const auto open = rig.vtcQ.one(VTC_Msg_OpenChannel).as<vtc::VTCOpenChannelRecord>();
    EXPECT_EQ(open.session, 7);
    // cacheOrStreamId carries the 12 given to RCTL_Live_Start.
    EXPECT_EQ(open.cacheOrStreamId, 12);
    EXPECT_EQ(open.side, kChanKindLive);
    rig.openResult(id, 0, 0x4242);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_StartChannel);
    rig.codeHandle(VTC_Msg_StartChannel_Result, 0, uint32_t(id));
    EXPECT_EQ(rig.state(id), RCTL_STATE_TRANSFERRING);
    const auto tr = rig.destQ.one(RCTL_Msg_State_Transferring);
    const auto tm = rctl_ParseNotifyMsg(RCTL_Msg_State_Transferring, tr.payload);
    ASSERT_TRUE(tm.ok());
    EXPECT_EQ(tm.value.streamInfo[0], 0x5A); // the start answer's stream information
    rig.pass();
    EXPECT_TRUE(rig.vtcQ.drain().empty()); // resting
}

TEST(RctlEngine, RefusedLoginRetriesAfterBackoffAndReportsTheCode)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_SetDestModuleID(id, rig.destQ.id, 1);
    // A connect result of 32 is a refusal. The link falls back to DISCONNECTED, the owner is told
    // the code, and the next Connect waits 1024 ms: 1023 is too soon and 1024 sends it at the top
    // of the next round. The wait stays 1024 in all three rounds, so refused logins do not
    // lengthen it.
    for (int round = 0; round < 3; ++round) {
        rig.pass();
        rig.vtcQ.one(VTC_Msg_Connect);
        rig.connectResult(id, 32);
        EXPECT_EQ(rig.state(id), RCTL_STATE_DISCONNECTED);
        const auto d = rig.destQ.one(RCTL_Msg_State_Disconnected);
        EXPECT_EQ(rctl_ParseNotifyMsg(RCTL_Msg_State_Disconnected, d.payload).value.Result, 32);
        rig.clock += 1023;
        rig.pass();
        EXPECT_TRUE(rig.vtcQ.drain().empty()) << round;
        rig.clock += 1;
    }
    // No free session in the channel: retried, but the owner is not told.
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 100);
    EXPECT_TRUE(rig.destQ.drain().empty());
}

TEST(RctlEngine, BackoffGrowsWithSendFailures)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    RCTLConn& c = *rig.table.connOf(id);
    // ErrCnt 3 with session.start at the current time makes the reconnect wait 1024 doubled three
    // times, 8192 ms: nothing goes at 8191 and the Connect goes at 8192.
    c.session.ErrCnt = 3;
    c.session.start = rig.clock;
    rig.clock += 8191;
    rig.pass();
    EXPECT_TRUE(rig.vtcQ.drain().empty());
    rig.clock += 1;
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    // A count past the last step is clamped there.
    c.state = RCTL_STATE_DISCONNECTED;
    c.restart = 1;
    c.session.ErrCnt = 40;
    c.session.start = rig.clock;
    rig.clock += 65535;
    rig.pass();
    EXPECT_TRUE(rig.vtcQ.drain().empty());
    // The pass itself clamps the count of 40 to 6 and stores it, so the wait is 65536 ms.
    EXPECT_EQ(c.session.ErrCnt, 6);
    rig.clock += 1;
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
}

TEST(RctlEngine, UnsentCommandsLengthenTheNextBackoff)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_Live_Start(id, 1, 0);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0);
    rig.pass();
    const SentCommand start = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    // The Error names the command slot, not the link, so it marks a send the channel could not
    // make. The session is rebuilt after the 625 ms wait, and the confirmed disconnect raises
    // ErrCnt to 1.
    rig.codeHandle(VTC_Msg_Error, 5, start.slot); // the channel could not send it
    rig.clock += 625; // the short wait of a rebuild
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Disconnect);
    rig.codeHandle(VTC_Msg_Disconnect_Result, 0, uint32_t(id));
    EXPECT_EQ(rig.table.connOf(id)->session.ErrCnt, 1);
    rig.pass(); // a confirmed disconnect reconnects at once
    rig.vtcQ.one(VTC_Msg_Connect);
    // A refusal now waits the back-off of ErrCnt 1, 2048 ms: nothing goes at 2047 and the Connect
    // goes at 2048.
    rig.connectResult(id, 31);
    rig.clock += 2047;
    rig.pass();
    EXPECT_TRUE(rig.vtcQ.drain().empty());
    rig.clock += 1;
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0);
    EXPECT_EQ(rig.table.connOf(id)->session.ErrCnt, 0); // a session that comes up starts afresh
}

// A recorder that refuses the camera: each refusal tears the session down as before, but the
// next session waits for the back-off, which grows with every refusal in a row.
TEST(RctlEngine, RefusedStartWaitsForAGrowingBackoff)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_SetDestModuleID(id, rig.destQ.id, 1);
    rig.table.RCTL_Live_Start(id, 3, 0);
    // The start, after the capability query that follows every new session.
    auto nextStart = [&] {
        rig.pass();
        SentCommand c = readCommand(rig.vtcQ.one(VTC_Msg_Request));
        if (c.cmd.body.CMDType == RCTL_CMD_GetCapability) {
            rig.response(c.slot, RCTL_CMD_GetCapability, 1);
            rig.pass();
            c = readCommand(rig.vtcQ.one(VTC_Msg_Request));
        }
        return c;
    };
    rig.pass();
    // The wait after each refusal doubles from 1024 and stays at 65536 from the seventh refusal in
    // a row. The Connect is held at wait - 1 and sent at wait, then taken at the top of the next
    // round.
    for (const int64_t wait : { 1024, 2048, 4096, 8192, 16384, 32768, 65536, 65536 }) {
        rig.vtcQ.one(VTC_Msg_Connect);
        rig.connectResult(id, 0);
        const SentCommand start = nextStart();
        ASSERT_EQ(start.cmd.body.CMDType, RCTL_CMD_LiveStart);
        rig.response(start.slot, RCTL_CMD_LiveStart, -1);
        rig.pass();
        rig.vtcQ.one(VTC_Msg_Disconnect);
        rig.codeHandle(VTC_Msg_Disconnect_Result, 0, uint32_t(id));
        EXPECT_EQ(rig.state(id), RCTL_STATE_DISCONNECTED);
        rig.clock += wait - 1;
        rig.pass();
        EXPECT_TRUE(rig.vtcQ.drain().empty()) << wait;
        rig.clock += 1;
        rig.pass();
    }
    // Accepted at last: the next refusal starts from the first step again.
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0);
    const SentCommand start = nextStart();
    rig.response(start.slot, RCTL_CMD_LiveStart, 0, 9);
    // An accepted start clears both the refusal count and the retry time.
    EXPECT_EQ(rig.table.connOf(id)->refusals, 0);
    EXPECT_EQ(rig.table.connOf(id)->retryAt, 0);

    // A new wish of the owner is asked at once, whatever was refused before.
    RCTLConn& c = *rig.table.connOf(id);
    c.refusals = 6;
    c.retryAt = rig.clock + 65536;
    // A new start from the owner clears both at once, so it is not held behind an earlier
    // back-off.
    rig.table.RCTL_Live_Start(id, 4, 0);
    EXPECT_EQ(c.refusals, 0);
    EXPECT_EQ(c.retryAt, 0);
}

// A capability of 0 keeps the session and asks again once per back-off step.
TEST(RctlEngine, CapabilityZeroIsAskedAgainAfterTheBackoff)
{
    EngineRig rig;
    const int32_t id = rig.connectedMultiStream(2);
    // After a capability of 0 the link stays CONNECTED and sends nothing for the back-off: 50
    // extra passes change nothing. The query repeats after 1024, 2048 and 4096 ms. A capability of
    // 2 then leads straight to MultiStreamStart.
    for (const int64_t wait : { 1024, 2048, 4096 }) {
        rig.pass();
        const SentCommand q = readCommand(rig.vtcQ.one(VTC_Msg_Request));
        ASSERT_EQ(q.cmd.body.CMDType, RCTL_CMD_GetCapability);
        rig.response(q.slot, RCTL_CMD_GetCapability, 0);
        EXPECT_EQ(rig.state(id), RCTL_STATE_CONNECTED);
        for (int i = 0; i < 50; ++i)
            rig.pass();
        rig.clock += wait - 1;
        rig.pass();
        EXPECT_TRUE(rig.vtcQ.drain().empty()) << wait;
        rig.clock += 1;
    }
    rig.pass();
    const SentCommand q = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    ASSERT_EQ(q.cmd.body.CMDType, RCTL_CMD_GetCapability);
    rig.response(q.slot, RCTL_CMD_GetCapability, 2);
    rig.pass();
    EXPECT_EQ(readCommand(rig.vtcQ.one(VTC_Msg_Request)).cmd.body.CMDType, RCTL_CMD_MultiStreamStart);
}

// A switch answer that comes while the owner tears the link down: the stop names the
// camera the recorder now streams, never the emptied wish.
TEST(RctlEngine, SwitchAnsweredDuringTeardownStopsTheStreamingCamera)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_Live_Start(id, 3, 0);
    rig.toTransferring(id);
    rig.table.RCTL_Live_Start(id, 5, 0);
    rig.pass();
    const SentCommand sw = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    ASSERT_EQ(sw.cmd.body.CMDType, RCTL_CMD_SwitchChannel);
    rig.table.RCTL_Play_Stop(id);
    rig.table.RCTL_DisConnectHost(id);
    // The accepted switch sets session.currCamID to 5 even though the owner's wish was emptied
    // meanwhile. The teardown closes the channel first and then sends LiveStop for camera 5.
    rig.response(sw.slot, RCTL_CMD_SwitchChannel, 0, 9);
    EXPECT_EQ(rig.table.connOf(id)->session.currCamID, 5);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_CloseChannel);
    rig.codeHandle(VTC_Msg_CloseChannel_Result, 0, uint32_t(id));
    rig.pass();
    const SentCommand stop = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    EXPECT_EQ(stop.cmd.body.CMDType, RCTL_CMD_LiveStop);
    EXPECT_EQ(stop.cmd.body.CamID, 5);
}

// The same for a start answered after the owner stopped it.
TEST(RctlEngine, StartAnsweredAfterAStopIsStoppedByItsCamera)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    // Camera 4 with UID 77; the owner stops before the answer comes. The accepted answer still
    // moves the link to CHANNEL_STARTED, and the next pass stops that playback with its camera and
    // UID.
    rig.table.RCTL_Playback_Start(id, 4, 77, 0);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0);
    rig.pass();
    const SentCommand start = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    ASSERT_EQ(start.cmd.body.CMDType, RCTL_CMD_PlaybackStart);
    rig.table.RCTL_Play_Stop(id);
    rig.response(start.slot, RCTL_CMD_PlaybackStart, 0, 9);
    ASSERT_EQ(rig.state(id), RCTL_STATE_CHANNEL_STARTED);
    rig.pass();
    const SentCommand stop = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    EXPECT_EQ(stop.cmd.body.CMDType, RCTL_CMD_PlaybackStop);
    EXPECT_EQ(stop.cmd.body.CamID, 4);
    EXPECT_EQ(stop.cmd.body.UID, 77u);
}

TEST(RctlEngine, ConnectTimeoutRebuildsOrReleases)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_SetDestModuleID(id, rig.destQ.id, 1);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    // The connect waits 20000 ms. At 19999 the link is still CONNECTING; at 20000 it falls back
    // and reports kReasonClientTimeout.
    rig.clock += 19999;
    rig.pass();
    EXPECT_EQ(rig.state(id), RCTL_STATE_CONNECTING);
    rig.clock += 1;
    rig.pass();
    EXPECT_EQ(rig.state(id), RCTL_STATE_DISCONNECTED);
    EXPECT_EQ(
        rctl_ParseNotifyMsg(RCTL_Msg_State_Disconnected, rig.destQ.one(RCTL_Msg_State_Disconnected).payload)
            .value.Result,
        kReasonClientTimeout);
    // The late success of the timed-out connect is closed again.
    rig.connectResult(id, 0, 5);
    // The late success is answered with a Disconnect naming its session 5, and the link stays
    // DISCONNECTED.
    EXPECT_EQ(rig.vtcQ.one(VTC_Msg_Disconnect).as<vtc::VTCSessionRecord>().session, 5);
    EXPECT_EQ(rig.state(id), RCTL_STATE_DISCONNECTED);

    // Released while connecting: the time-out frees the record.
    rig.clock += 1024;
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.table.RCTL_DisConnectHost(id);
    rig.clock += 20000;
    rig.pass();
    EXPECT_EQ(rig.state(id), 0);
    rig.destQ.one(RCTL_Msg_State_Disconnected);
}

TEST(RctlEngine, LostSessionReconnectsAtOnce)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_SetDestModuleID(id, rig.destQ.id, 1);
    rig.table.RCTL_Live_Start(id, 3, 0);
    rig.toTransferring(id);
    rig.destQ.drain();
    // The Error names the link id rather than a slot, which means the session is lost. The link
    // falls to DISCONNECTED at once with RemoteID kSessionLostId, the owner gets the code, and the
    // next pass reconnects without a back-off.
    rig.codeHandle(VTC_Msg_Error, 1, uint32_t(id));
    EXPECT_EQ(rig.state(id), RCTL_STATE_DISCONNECTED);
    EXPECT_EQ(rig.table.connOf(id)->RemoteID, kSessionLostId);
    EXPECT_EQ(
        rctl_ParseNotifyMsg(RCTL_Msg_State_Disconnected, rig.destQ.one(RCTL_Msg_State_Disconnected).payload)
            .value.Result,
        1);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    // After the loss the capability is asked again before the start.
    rig.connectResult(id, 0);
    rig.pass();
    EXPECT_EQ(readCommand(rig.vtcQ.one(VTC_Msg_Request)).cmd.body.CMDType, RCTL_CMD_GetCapability);
}

TEST(RctlEngine, PlayStopWalksDownAndRestsConnected)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_Live_Start(id, 3, 0);
    rig.toTransferring(id);
    rig.table.RCTL_Play_Stop(id);
    // Play_Stop tears down in order: StopChannel, CloseChannel, the stop command on the session,
    // then Disconnect. Each step waits for its result. The link then reconnects and asks the
    // capability, so it rests connected instead of being released.
    rig.pass();
    rig.vtcQ.one(VTC_Msg_StopChannel);
    rig.codeHandle(VTC_Msg_StopChannel_Result, 0, uint32_t(id));
    rig.pass();
    rig.vtcQ.one(VTC_Msg_CloseChannel);
    rig.codeHandle(VTC_Msg_CloseChannel_Result, 0, uint32_t(id));
    rig.pass();
    const SentCommand stop = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    EXPECT_EQ(stop.cmd.body.CMDType, RCTL_CMD_LiveStop);
    EXPECT_EQ(stop.cmd.body.CamID, 3); // the running camera, not the emptied wish
    rig.response(stop.slot, RCTL_CMD_LiveStop, 0);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Disconnect);
    rig.codeHandle(VTC_Msg_Disconnect_Result, 0, uint32_t(id));
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0);
    rig.pass();
    EXPECT_EQ(readCommand(rig.vtcQ.one(VTC_Msg_Request)).cmd.body.CMDType, RCTL_CMD_GetCapability);
}

TEST(RctlEngine, LateAnswerDoesNotMoveAFallenBackLink)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_Live_Start(id, 3, 0);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0);
    rig.pass();
    const SentCommand start = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    // With no start answer in 20000 ms the engine sends Disconnect. The late answer to the old
    // slot then leaves the link DISCONNECTING.
    rig.clock += 20000; // the start answer does not come
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Disconnect);
    ASSERT_EQ(rig.state(id), RCTL_STATE_DISCONNECTING);
    rig.response(start.slot, RCTL_CMD_LiveStart, 0, 9);
    EXPECT_EQ(rig.state(id), RCTL_STATE_DISCONNECTING);
}

TEST(RctlEngine, UnknownCodeIsConsumedAndTouchesNothing)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    // handle returns false for a code it does not know. The next three messages are dropped: a
    // connect result of 11 bytes, a result for link 9 outside the six-record table, and an Error
    // for handle 0xFFFFFFFF.
    EXPECT_FALSE(rig.engine.handle(0x1234, rig.vtcQ.id, std::vector<uint8_t>(8)));
    EXPECT_EQ(rig.state(id), RCTL_STATE_DISCONNECTED);
    // Wrong lengths and unknown links are dropped.
    rig.give(VTC_Msg_Connect_Result, std::vector<uint8_t>(11));
    rig.connectResult(9, 0);
    rig.codeHandle(VTC_Msg_Error, 1, 0xFFFFFFFF);
    EXPECT_EQ(rig.state(id), RCTL_STATE_DISCONNECTED);
}

TEST(RctlEngine, MultiStreamAsksTheCapabilityFirst)
{
    for (const int32_t cap : { 2, 1, -5 }) {
        EngineRig rig;
        rig.connectedMultiStream(4);
        rig.pass();
        const SentCommand q = readCommand(rig.vtcQ.one(VTC_Msg_Request));
        ASSERT_EQ(q.cmd.body.CMDType, RCTL_CMD_GetCapability);
        // The capability query carries parameter 2. A result of 2 gives the 52-byte
        // MultiStreamStart, with ClientReqMode at offset 24 and Rule at offset 48. Results of 1
        // and -5 (negative counts as 1) fall back to a 24-byte LiveStart.
        EXPECT_EQ(q.cmd.body.parameter, 2u);
        rig.response(q.slot, RCTL_CMD_GetCapability, cap);
        rig.pass();
        const SentCommand start = readCommand(rig.vtcQ.one(VTC_Msg_Request));
        if (cap == 2) {
            EXPECT_EQ(start.cmd.body.CMDType, RCTL_CMD_MultiStreamStart);
            ASSERT_EQ(start.data.size(), kMultiCommandBytes);
            EXPECT_EQ(start.data[24], 2); // ClientReqMode
            EXPECT_EQ(start.data[48], 1); // Rule
            EXPECT_EQ(start.cmd.params.width, 320);
        } else {
            EXPECT_EQ(start.cmd.body.CMDType, RCTL_CMD_LiveStart) << cap;
            EXPECT_EQ(start.data.size(), kCommandHeaderBytes);
        }
    }
}

TEST(RctlEngine, EventLinkSetsTheEventConnectionAndRests)
{
    EngineRig rig;
    // The last argument makes destQ the destination. After the session comes up the link sends
    // SetEvent, and once it is answered it sends nothing more and stays CONNECTED.
    const int32_t id = rig.table.RCTL_ConnectHost_Event("127.0.0.1", 5000, "u", "p", 1, 1, rig.destQ.id);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0);
    rig.pass();
    const SentCommand ev = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    EXPECT_EQ(ev.cmd.body.CMDType, RCTL_CMD_SetEvent);
    rig.response(ev.slot, RCTL_CMD_SetEvent, 0);
    rig.pass();
    EXPECT_TRUE(rig.vtcQ.drain().empty());
    EXPECT_EQ(rig.state(id), RCTL_STATE_CONNECTED);
    rig.destQ.drain();

    // A recorder event reaches the destination unchanged.
    RCTL_RemoteEvent e;
    e.time = 1700000000;
    e.event = 3;
    e.channel = 2;
    const auto note = rctl_BuildNotify(kNotifyRemoteEvent, e);
    vtc::VTCDataNotice n {};
    n.requesterHandle = uint32_t(id);
    n.length = uint16_t(note.size());
    std::memcpy(n.data, note.data(), note.size());
    // Data addressed by link id goes to the destination as RemoteHostEvent. The 36-byte payload
    // holds bytes 4 to 27 of the notification from offset 12 on.
    rig.give(VTC_Msg_Data, bytesOf(n));
    const auto m = rig.destQ.one(RCTL_Msg_RemoteHostEvent);
    ASSERT_EQ(m.payload.size(), 36u);
    EXPECT_TRUE(std::equal(note.begin() + 4, note.begin() + 28, m.payload.begin() + 12));
}

TEST(RctlEngine, CameraChangeSwitchesOnTheSameMemoryChannel)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_SetDestModuleID(id, rig.destQ.id, 1);
    rig.table.RCTL_Live_Start(id, 3, 0);
    rig.toTransferring(id);
    rig.destQ.drain();
    // A camera change on a transferring link sends SwitchChannel for camera 5 and enters
    // SWITCHING. The accepted answer returns the link to TRANSFERRING with a new notification, and
    // no channel is closed or reopened.
    rig.table.RCTL_Live_Start(id, 5, 0);
    rig.pass();
    const SentCommand sw = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    EXPECT_EQ(sw.cmd.body.CMDType, RCTL_CMD_SwitchChannel);
    EXPECT_EQ(sw.cmd.body.CamID, 5);
    EXPECT_EQ(rig.state(id), RCTL_STATE_SWITCHING);
    rig.response(sw.slot, RCTL_CMD_SwitchChannel, 0, 9);
    EXPECT_EQ(rig.state(id), RCTL_STATE_TRANSFERRING);
    rig.destQ.one(RCTL_Msg_State_Transferring);
    rig.pass();
    EXPECT_TRUE(rig.vtcQ.drain().empty());
}

TEST(RctlEngine, DisconnectReportsOnceAndFrees)
{
    EngineRig rig;
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.table.RCTL_SetDestModuleID(id, rig.destQ.id, 1);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0, 3);
    rig.destQ.drain();
    // DisConnectHost sends Disconnect for the session, 3. Its result reports kReasonClosed once,
    // and the next pass frees the record (state 0) and sends nothing more to either side.
    rig.table.RCTL_DisConnectHost(id);
    rig.pass();
    EXPECT_EQ(rig.vtcQ.one(VTC_Msg_Disconnect).as<vtc::VTCSessionRecord>().session, 3);
    rig.codeHandle(VTC_Msg_Disconnect_Result, 0, uint32_t(id));
    EXPECT_EQ(
        rctl_ParseNotifyMsg(RCTL_Msg_State_Disconnected, rig.destQ.one(RCTL_Msg_State_Disconnected).payload)
            .value.Result,
        kReasonClosed);
    rig.pass();
    EXPECT_EQ(rig.state(id), 0);
    EXPECT_TRUE(rig.destQ.drain().empty());
    EXPECT_TRUE(rig.vtcQ.drain().empty());
}

// ---- single I-frames ----

namespace {
// Sends a single I-frame request from requesterQ, so answers return to that module. The two
// distinct times show the command carries them, and userData comes back in each answer.
void askFrame(EngineRig& rig, uint16_t host, uint16_t camera, uint32_t user = 0xAB)
{
    RCTL_SIFRequest q;
    q.HostID = host;
    q.camera = camera;
    q.timeA = 0x11111111;
    q.timeB = 0x22222222;
    q.userData = user;
    rig.give(MCTL_GetSingleIFrame_Request_Msg, bytesOf(q), rig.requesterQ.id);
}

// Brings a link up with no start wish, so it rests CONNECTED, and drains whatever was sent after
// the session came up.
int32_t connected(EngineRig& rig)
{
    const int32_t id = rig.table.RCTL_ConnectHost("127.0.0.1", 5000, "u", "p", 1, 0, 1);
    rig.pass();
    rig.vtcQ.one(VTC_Msg_Connect);
    rig.connectResult(id, 0);
    rig.pass();
    EXPECT_EQ(rig.state(id), RCTL_STATE_CONNECTED);
    rig.vtcQ.drain();
    return id;
}

// Announces the frame buffer for the link with tag 4, the given size and the transfer handle; the
// requester learns the size and tag from it.
void announce(EngineRig& rig, int32_t id, uint32_t size = 5000, uint32_t transfer = 0x305)
{
    vtc::VTCBufferAnnounceNotice n { uint32_t(id), 4, 0, size, transfer };
    rig.give(VTC_Msg_BufferAnnounce, bytesOf(n));
}

// Hands over a buffer address for the transfer. The sender defaults to requesterQ; a buffer from
// any other module is ignored.
void giveBuffer(EngineRig& rig, int32_t id, uint64_t address, uint32_t transfer = 0x305, uint16_t from = 0)
{
    RCTL_SIFBufferRequest b;
    b.bufferAddress = address;
    b.transferHandle = transfer;
    b.linkRef = uint32_t(id);
    rig.give(MCTL_GetSingleIFrame_Buffer_Request_Msg, bytesOf(b), from ? from : rig.requesterQ.id);
}
} // namespace

TEST(RctlEngineSif, RefusalsBeforeSending)
{
    EngineRig rig;
    const int32_t up = connected(rig);
    const int32_t idle = rig.table.RCTL_ConnectHost("h", 1, "u", "p", 1, 0, 1);
    struct Case {
        const char* what;
        int32_t link;
        uint16_t camera;
    } cases[] = {
        { "no such link", 5, 1 },
        { "link without session", idle, 1 },
        { "camera 0", up, 0 },
        { "camera above N", up, 7 },
    };
    // Each refusal answers -1 with the caller's user data and linkRef 0, and sends nothing to the
    // channel. The camera bound is checked both ways: 7 is refused and 6, the next line, is
    // accepted.
    for (const Case& c : cases) {
        askFrame(rig, uint16_t(c.link), c.camera, 5);
        const auto a = rig.requesterQ.one(MCTL_GetSingleIFrame_Response_Msg).as<RCTL_SIFResponse>();
        EXPECT_EQ(a.result, -1) << c.what;
        EXPECT_EQ(a.userData, 5u) << c.what;
        EXPECT_EQ(a.linkRef, 0u) << c.what;
        EXPECT_TRUE(rig.vtcQ.drain().empty()) << c.what;
    }
    askFrame(rig, uint16_t(up), 6); // the last camera in range is taken
    EXPECT_EQ(readCommand(rig.vtcQ.one(VTC_Msg_Request)).cmd.body.CamID, 6);
}

TEST(RctlEngineSif, WholeExchangeFreesTheSlotOnceInEitherOrder)
{
    for (const bool responseFirst : { true, false }) {
        EngineRig rig;
        const int32_t id = connected(rig);
        askFrame(rig, uint16_t(id), 1);
        // The command carries camera 1 and the two times unchanged. One frame request per link
        // runs at a time, so the second is refused at once.
        const SentCommand cmd = readCommand(rig.vtcQ.one(VTC_Msg_Request));
        EXPECT_EQ(cmd.cmd.body.CMDType, RCTL_CMD_SingleIFrame);
        EXPECT_EQ(cmd.cmd.body.timeA, 0x11111111u);
        EXPECT_EQ(cmd.cmd.body.timeB, 0x22222222u);
        EXPECT_EQ(cmd.cmd.body.CamID, 1);

        // A second request meanwhile is refused at once.
        askFrame(rig, uint16_t(id), 1, 9);
        EXPECT_EQ(rig.requesterQ.one(MCTL_GetSingleIFrame_Response_Msg).as<RCTL_SIFResponse>().result, -1);

        if (responseFirst)
            rig.response(cmd.slot, RCTL_CMD_SingleIFrame, 0);
        announce(rig, id);
        const auto a = rig.requesterQ.one(MCTL_GetSingleIFrame_Response_Msg).as<RCTL_SIFResponse>();
        EXPECT_EQ(a.result, 0);
        EXPECT_EQ(a.size, 5000u);
        EXPECT_EQ(a.tag, 4u);
        EXPECT_EQ(a.linkRef, uint32_t(id));

        std::vector<uint8_t> buffer(5000);
        const auto address = uint64_t(reinterpret_cast<uintptr_t>(buffer.data()));
        giveBuffer(rig, id, address, 0x305, rig.destQ.id); // not the requester: ignored
        EXPECT_TRUE(rig.vtcQ.drain().empty());
        giveBuffer(rig, id, address);
        const auto ans = rig.vtcQ.one(VTC_Msg_BufferAnswer).as<vtc::VTCBufferAnswerRecord>();
        EXPECT_EQ(ans.refuse, 0u);
        EXPECT_EQ(ans.bufferAddress, address);
        // The buffer answer's cookie is the command slot, and the channel's BufferDone later names
        // the same slot.
        EXPECT_EQ(ans.cookie, cmd.slot);

        rig.codeHandle(VTC_Msg_BufferDone, 0, cmd.slot);
        const auto done
            = rig.requesterQ.one(MCTL_GetSingleIFrame_Buffer_Response_Msg).as<RCTL_SIFBufferResponse>();
        EXPECT_EQ(done.result, 0);
        EXPECT_EQ(done.userData, 0xABu);
        RCTLConn& c = *rig.table.connOf(id);
        // The slot is freed only when both the recorder's answer and the buffer end have come.
        // With the answer first, BufferDone frees it. Otherwise it stays in SIFActivelist until
        // the answer, after which all kSlotsPerConn slots are free again. A repeated BufferDone
        // finds no slot and is dropped.
        EXPECT_EQ(c.SIFActivelist.empty(), responseFirst);
        if (!responseFirst)
            rig.response(cmd.slot, RCTL_CMD_SingleIFrame, 0);
        EXPECT_TRUE(c.SIFActivelist.empty());
        EXPECT_EQ(c.freelist.size(), kSlotsPerConn);
        // A repeated end is dropped.
        rig.codeHandle(VTC_Msg_BufferDone, 0, cmd.slot);
        EXPECT_TRUE(rig.requesterQ.drain().empty());
    }
}

TEST(RctlEngineSif, RecorderRefusalAnswersWithTheLinkAndZeros)
{
    EngineRig rig;
    const int32_t id = connected(rig);
    askFrame(rig, uint16_t(id), 2);
    const SentCommand cmd = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    // A refused frame is answered with a 24-byte response holding the link but zero size, tag and
    // transfer handle, and the slot is freed at once.
    rig.response(cmd.slot, RCTL_CMD_SingleIFrame, -1);
    const auto m = rig.requesterQ.one(MCTL_GetSingleIFrame_Response_Msg);
    ASSERT_EQ(m.payload.size(), 24u);
    const auto a = m.as<RCTL_SIFResponse>();
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(a.size, 0u);
    EXPECT_EQ(a.tag, 0u);
    EXPECT_EQ(a.transferHandle, 0u);
    EXPECT_EQ(a.linkRef, uint32_t(id));
    EXPECT_TRUE(rig.table.connOf(id)->SIFActivelist.empty());
}

TEST(RctlEngineSif, StalledRequestTimesOutAndFreesTheSlot)
{
    EngineRig rig;
    const int32_t id = connected(rig);
    askFrame(rig, uint16_t(id), 1);
    rig.vtcQ.one(VTC_Msg_Request);
    // Without an answer the requester gets -1 at exactly kSifTimeoutMs and the slot is freed, so
    // the link can take the next request.
    rig.clock += kSifTimeoutMs - 1;
    rig.pass();
    EXPECT_TRUE(rig.requesterQ.drain().empty());
    rig.clock += 1;
    rig.pass();
    EXPECT_EQ(rig.requesterQ.one(MCTL_GetSingleIFrame_Response_Msg).as<RCTL_SIFResponse>().result, -1);
    EXPECT_TRUE(rig.table.connOf(id)->SIFActivelist.empty());
    // The link serves the next request.
    askFrame(rig, uint16_t(id), 1);
    rig.vtcQ.one(VTC_Msg_Request);

    // Announced but no buffer given: the transfer is refused and the requester told.
    announce(rig, id);
    rig.requesterQ.one(MCTL_GetSingleIFrame_Response_Msg);
    rig.clock += kSifTimeoutMs;
    rig.pass();
    // An announced buffer that no one supplies within kSifTimeoutMs is refused to the channel
    // (refuse 1), and the requester gets a -1 buffer response.
    EXPECT_EQ(rig.vtcQ.one(VTC_Msg_BufferAnswer).as<vtc::VTCBufferAnswerRecord>().refuse, 1u);
    EXPECT_EQ(
        rig.requesterQ.one(MCTL_GetSingleIFrame_Buffer_Response_Msg).as<RCTL_SIFBufferResponse>().result, -1);

    // A buffer the channel holds is never released by the clock.
    askFrame(rig, uint16_t(id), 1);
    const SentCommand cmd = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    announce(rig, id);
    rig.requesterQ.drain();
    std::vector<uint8_t> buffer(5000);
    giveBuffer(rig, id, uint64_t(reinterpret_cast<uintptr_t>(buffer.data())));
    rig.vtcQ.one(VTC_Msg_BufferAnswer);
    // Once the buffer is handed to the channel, the clock no longer ends the exchange; only losing
    // the session does, with a -1 buffer response.
    rig.clock += 10 * kSifTimeoutMs;
    rig.pass();
    EXPECT_TRUE(rig.requesterQ.drain().empty());
    EXPECT_FALSE(rig.table.connOf(id)->SIFActivelist.empty());
    // Losing the session ends it.
    rig.codeHandle(VTC_Msg_Error, 1, uint32_t(id));
    EXPECT_EQ(
        rig.requesterQ.one(MCTL_GetSingleIFrame_Buffer_Response_Msg).as<RCTL_SIFBufferResponse>().result, -1);
    (void)cmd;
}

TEST(RctlEngineSif, SlotsAreClearedBeforeReuse)
{
    EngineRig rig;
    const int32_t id = connected(rig);
    askFrame(rig, uint16_t(id), 1);
    const SentCommand frame = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    rig.response(frame.slot, RCTL_CMD_SingleIFrame, -1);
    rig.requesterQ.drain();
    // Take the same slot for a start: no time value of the frame request is left in it.
    RCTLConn& c = *rig.table.connOf(id);
    // Returned slots go to the back of the free list, so taking the other two leaves the frame's
    // slot next for the start.
    rig.table.rctl_GetVTCMsg(c);
    rig.table.rctl_GetVTCMsg(c);
    rig.table.RCTL_Live_Start(id, 2, 0);
    rig.pass();
    const SentCommand start = readCommand(rig.vtcQ.one(VTC_Msg_Request));
    EXPECT_EQ(start.slot, frame.slot);
    // The start reuses that slot with time and parameter fields at zero, so nothing of the frame
    // request reaches the command.
    EXPECT_EQ(start.cmd.body.timeA, 0u);
    EXPECT_EQ(start.cmd.body.timeB, 0u);
    EXPECT_EQ(start.cmd.body.parameter, 0u);
}

TEST(RctlConnTableSlots, TakenSlotStartsEmpty)
{
    RctlConnTable t(1, 1, 1);
    const int32_t id = t.RCTL_ConnectHost("h", 1, "u", "p", 1, 0, 1);
    RCTLConn& c = *t.connOf(id);
    // In each round the two kinds of take alternate, every field is dirtied and the slot is
    // returned. Taking and returning the other two brings the slot round again, and each take must
    // find body, SIF fields and flags zeroed.
    for (int round = 0; round < 4; ++round) {
        rctl_HandleVTCMsg* s = round % 2 ? t.rctl_GetSIFVTCMsg(c) : t.rctl_GetVTCMsg(c);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->body, RCTL_CommandBody {}) << round;
        EXPECT_EQ(s->sifUserData, 0u);
        EXPECT_EQ(s->sifModule, 0);
        EXPECT_EQ(s->responseArrived + s->endArrived + s->sifPhase, 0);
        s->body.timeA = 1;
        s->body.parameter = 2;
        s->body.reserved = 3;
        s->sifUserData = 4;
        s->sifModule = 5;
        s->responseArrived = s->endArrived = 1;
        EXPECT_TRUE(t.rctl_RetVTCMsg(*s));
        // Cycle the others so that this slot comes round again.
        auto* a = t.rctl_GetVTCMsg(c);
        auto* b = t.rctl_GetVTCMsg(c);
        t.rctl_RetVTCMsg(*a);
        t.rctl_RetVTCMsg(*b);
    }
}
