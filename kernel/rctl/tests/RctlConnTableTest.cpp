/*
 * Exercises the connection table without the engine. It checks the table's size and per-direction
 * limits from its three counts, first-in first-out reuse of freed records and the sharing of event
 * links by host text. It also checks the values each start accepts, the three message slots each
 * record owns with their handles, and the refusal of host, user and password texts that do not
 * fit.
 */
#include "kernel/rctl/RctlConnTable.h"

#include <gtest/gtest.h>

using namespace kernel::rctl;

TEST(RctlConnTable, SizesAndDirectionLimits)
{
    // Counts 4, 16 and 490 give 510 records. Audio-post links are capped at the second count, 16,
    // and ordinary links at the other two together, 4 + 490 = 494. Filling both caps leaves no
    // free record.
    RctlConnTable t(4, 16, 490);
    EXPECT_EQ(t.size(), 510u);
    EXPECT_EQ(t.upLimit(), 16);
    EXPECT_EQ(t.downLimit(), 494);
    for (int i = 0; i < 16; ++i)
        EXPECT_GT(t.RCTL_ConnectHost_AudioPost("10.0.0.1", 80, "u", "p", 1, 0), 0);
    EXPECT_EQ(t.RCTL_ConnectHost_AudioPost("10.0.0.1", 80, "u", "p", 1, 0), -1);
    for (int i = 0; i < 494; ++i)
        ASSERT_GT(t.RCTL_ConnectHost("10.0.0.1", 80, "u", "p", 1, 0, 1), 0) << i;
    EXPECT_EQ(t.RCTL_ConnectHost("10.0.0.1", 80, "u", "p", 1, 0, 1), -1);
    EXPECT_EQ(t.RCTL_GetFreeConnCount(), 0);
}

TEST(RctlConnTable, FirstInFirstOutReuseAndStatus)
{
    // Counts 1, 1 and 1 give three records with ids 1 to 3. Ids 0 and 4 are out of range and give
    // -1, and a free record reports 0. A freed record goes to the back of the free queue, so the
    // next connect gets id 2, and a start on the freed id 1 fails.
    RctlConnTable t(1, 1, 1);
    EXPECT_EQ(t.RCTL_GetStatus(0), -1);
    EXPECT_EQ(t.RCTL_GetStatus(4), -1);
    EXPECT_EQ(t.RCTL_GetStatus(1), 0);

    const int32_t a = t.RCTL_ConnectHost("h", 1, "u", "p", 1, 0, 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(t.RCTL_GetStatus(a), RCTL_STATE_DISCONNECTED);
    RCTLConn* c = t.connOf(a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->RemoteID, kNoSession);
    EXPECT_EQ(c->restart, 1);
    EXPECT_EQ(c->session.MaxKDTCap, 1);
    t.rctl_RetRCTLConn(*c);
    EXPECT_EQ(t.RCTL_GetStatus(a), 0);
    EXPECT_EQ(t.RCTL_ConnectHost("h", 1, "u", "p", 1, 0, 1), 2); // the freed one goes last
    EXPECT_EQ(t.RCTL_Live_Start(1, 1, 0), -1); // not in use
}

TEST(RctlConnTable, EventLinksAreSharedByAddress)
{
    // A second event link to the same host returns the same record; another host gets its own. The
    // last argument becomes DestMID, and eventLink marks the record.
    RctlConnTable t(2, 0, 2);
    const int32_t a = t.RCTL_ConnectHost_Event("10.0.0.2", 1, "u", "p", 1, 1, 9);
    EXPECT_EQ(t.RCTL_ConnectHost_Event("10.0.0.2", 1, "u", "p", 1, 1, 9), a);
    EXPECT_NE(t.RCTL_ConnectHost_Event("10.0.0.3", 1, "u", "p", 1, 1, 9), a);
    EXPECT_EQ(t.connOf(a)->DestMID, 9);
    EXPECT_EQ(t.connOf(a)->eventLink, 1);
}

// Camera 0, a negative cache value and a playback UID of 0 are refused. Cache 0x12345 is kept as
// MPMCID 0x2345, its low 16 bits. A multi start on a single-mode link sets restart and clears
// MaxKDTCap so the capability is asked again. On a transferring link the same call records
// DynSelect with the given time. Play_Stop clears the camera and mode, and DisConnectHost clears
// the host text.
TEST(RctlConnTable, StartsCheckTheirValues)
{
    RctlConnTable t(2, 1, 2);
    const int32_t id = t.RCTL_ConnectHost("h", 1, "u", "p", 1, 0, 1);
    EXPECT_EQ(t.RCTL_Live_Start(id, 0, 1), -1);
    EXPECT_EQ(t.RCTL_Live_Start(id, 1, -1), -1);
    EXPECT_EQ(t.RCTL_Playback_Start(id, 1, 0, 1), -1);
    EXPECT_EQ(t.RCTL_Live_Start(id, 3, 0x12345), 0);
    RCTLConn& c = *t.connOf(id);
    EXPECT_EQ(c.CamID, 3);
    EXPECT_EQ(c.MPMCID, 0x2345u);
    EXPECT_EQ(c.params.ClientReqMode, kReqModeSingle);

    RCTL_MultiStreamRequest r;
    r.rctlID = id;
    r.CameraNo = 2;
    r.height = 480;
    r.Rule = 1;
    c.restart = 0;
    EXPECT_EQ(t.RCTL_Start_MultiStream(r, 0), 0);
    EXPECT_EQ(c.restart, 1); // single to multi rebuilds
    EXPECT_EQ(c.params.ClientReqMode, kReqModeMulti);
    EXPECT_EQ(c.session.MaxKDTCap, 0);
    c.state = RCTL_STATE_TRANSFERRING;
    EXPECT_EQ(t.RCTL_Start_MultiStream(r, 1234), 0);
    EXPECT_EQ(c.session.DynSelect, 1);
    EXPECT_EQ(c.session.DynSelectTime, 1234);

    EXPECT_EQ(t.RCTL_Play_Stop(id), 0);
    EXPECT_EQ(c.CamID, 0);
    EXPECT_EQ(c.params.ClientReqMode, kReqModeNone);
    EXPECT_EQ(t.RCTL_DisConnectHost(id), 0);
    EXPECT_TRUE(c.acIP.empty());
}

TEST(RctlConnTable, SlotsAndHandlesAreChecked)
{
    // Both take functions draw from one pool of three slots per record, so a fourth take returns
    // nullptr. Handles map back only while the record is in use. A slot handle resolves only to a
    // taken slot of the matching kind, so a returned slot or a slot of a freed record gives
    // nullptr. A second return of the same slot fails. rctl_InitVTCMsg refills the free list in
    // order, starting from astFree[0].
    RctlConnTable t(1, 0, 1);
    const int32_t id = t.RCTL_ConnectHost("h", 1, "u", "p", 1, 0, 1);
    RCTLConn& c = *t.connOf(id);
    rctl_HandleVTCMsg* s1 = t.rctl_GetVTCMsg(c);
    rctl_HandleVTCMsg* s2 = t.rctl_GetSIFVTCMsg(c);
    rctl_HandleVTCMsg* s3 = t.rctl_GetVTCMsg(c);
    ASSERT_TRUE(s1 && s2 && s3);
    EXPECT_EQ(t.rctl_GetVTCMsg(c), nullptr); // three at most

    EXPECT_EQ(t.connFromHandle(RctlConnTable::linkHandle(c)), &c);
    EXPECT_EQ(t.connFromHandle(2), nullptr); // free record
    EXPECT_EQ(t.connFromHandle(0xFFFFFFFF), nullptr);
    EXPECT_EQ(t.slotFromHandle(RctlConnTable::slotHandle(*s1), false), s1);
    EXPECT_EQ(t.slotFromHandle(RctlConnTable::slotHandle(*s1), true), nullptr);
    EXPECT_EQ(t.slotFromHandle(RctlConnTable::slotHandle(*s2), true), s2);
    EXPECT_EQ(t.slotFromHandle(uint32_t(id) * 4, false), nullptr);

    EXPECT_TRUE(t.rctl_RetVTCMsg(*s1));
    EXPECT_FALSE(t.rctl_RetVTCMsg(*s1));
    EXPECT_EQ(t.slotFromHandle(RctlConnTable::slotHandle(*s1), false), nullptr); // returned meanwhile

    t.rctl_InitVTCMsg(c);
    EXPECT_EQ(c.freelist.size(), 3u);
    EXPECT_EQ(c.freelist.front(), &c.astFree[0]);
    t.rctl_RetRCTLConn(c);
    EXPECT_EQ(t.slotFromHandle(RctlConnTable::slotHandle(c.astFree[0]), false), nullptr);
}

TEST(RctlConnTable, TextsThatDoNotFitAreRefusedNotCut)
{
    // Up to 255 host characters and 31 user or password characters fit. One more character, an
    // empty host, or a host with an embedded NUL byte is refused whole rather than cut. Only the
    // first row is accepted, so each of the three connect kinds takes one of the six records and
    // three stay free.
    RctlConnTable t(2, 2, 2);
    const std::string host255(255, 'h'), host256(256, 'h'), name31(31, 'u'), name32(32, 'u');
    const std::string withNul("10.0.0.1\0evil", 13);
    struct Case {
        std::string ip, user, pwd;
        bool ok;
    } cases[] = {
        { host255, name31, name31, true },
        { host256, "u", "p", false },
        { "h", name32, "p", false },
        { "h", "u", name32, false },
        { "", "u", "p", false },
        { withNul, "u", "p", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.RCTL_ConnectHost(c.ip, 1, c.user, c.pwd, 1, 0, 1) > 0, c.ok) << c.ip.size();
        EXPECT_EQ(t.RCTL_ConnectHost_AudioPost(c.ip, 1, c.user, c.pwd, 1, 0) > 0, c.ok) << c.ip.size();
        EXPECT_EQ(t.RCTL_ConnectHost_Event(c.ip, 1, c.user, c.pwd, 1, 1, 9) > 0, c.ok) << c.ip.size();
    }
    EXPECT_EQ(t.RCTL_GetFreeConnCount(), 3);
}
