/*
 * Tests the Connection_* functions against a RecordingLinks that records each link call in order
 * and can refuse init, connect or stream start. They check a handle's initial and reset fields,
 * the order of link calls a connect makes, which stream each type starts, the result codes for
 * null handles and refused links, and the exact bytes of single I-frame requests delivered through
 * the message framework. Each test creates its own handle and destroys it, which nulls the handle
 * and drops the link reference.
 */
#include "kernel/stream/StreamConnection.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlSingleIFrame.h"
#include "kernel/stream/tests/RecordingLinks.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kernel::stream;
using kernel::stream::testing::RecordingLinks;

namespace {

ConnectionRequest request(int32_t type, uint16_t camera = 2)
{
    ConnectionRequest r;
    // Owner 77 becomes the link's user data, seen in the 'dest' call and in requesterValue for
    // event links.
    r.owner = 77;
    r.cacheId = 5;
    r.address = "127.0.0.1";
    r.videoPort = 9000;
    r.user = "admin";
    r.password = "pw";
    r.camera = camera;
    r.streamType = type;
    r.userValue = 1234;
    return r;
}

} // namespace

TEST(StreamConnection, CreateFailsWhenTheClientCannotStart)
{
    RecordingLinks links;
    links.refuseInit = true;
    EXPECT_EQ(Connection_Create(3, links), nullptr);
    links.refuseInit = false;
    auto h = Connection_Create(3, links);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->currentLink, -1);
    EXPECT_EQ(h->previousLink, -1);
    EXPECT_EQ(h->streamType, -1);
    // Create holds one reference on the links until Destroy, which also nulls the handle, so a
    // second Destroy on it returns -1.
    EXPECT_EQ(links.references, 1);
    EXPECT_EQ(Connection_Destroy(h), 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(links.references, 0);
    EXPECT_EQ(Connection_Destroy(h), -1);
}

TEST(StreamConnection, NoHandleGivesMinusOne)
{
    // Each entry point rejects a null handle with -1.
    EXPECT_EQ(Connection_Connect(nullptr, request(5)), -1);
    EXPECT_EQ(Connection_Disconnect(nullptr), -1);
    EXPECT_EQ(Connection_GetID(nullptr), -1);
    EXPECT_EQ(Connection_GetStatus(nullptr), -1);
    EXPECT_EQ(Connection_StartStream(5, 1, nullptr, 1, 1, 0, 0, 1), -1);
    EXPECT_EQ(Connection_RequestSingleIFrame(nullptr, 1, 2, 3), -1);
}

TEST(StreamConnection, SecondConnectClosesTheFirstLinkFirst)
{
    RecordingLinks links;
    auto h = Connection_Create(3, links);
    // A connect on a handle that already holds link 1 stops the stream and disconnects first, so
    // only link 2 stays open and previousLink is not kept.
    ASSERT_EQ(Connection_Connect(h.get(), request(5)), 0);
    ASSERT_EQ(Connection_Connect(h.get(), request(5)), 0);
    EXPECT_EQ(links.open, std::vector<int32_t>({ 2 }));
    EXPECT_EQ(h->currentLink, 2);
    EXPECT_EQ(h->previousLink, -1);
    EXPECT_EQ(links.ops(),
        std::vector<std::string>(
            { "connect", "dest", "live", "stop", "disconnect", "connect", "dest", "live" }));
    EXPECT_EQ(links.last("dest")->b, 77); // the owner is the link's user data
    EXPECT_EQ(links.last("dest")->a, 3);
    Connection_Destroy(h);
}

TEST(StreamConnection, EachTypeStartsWhatItShould)
{
    struct Case {
        int32_t type;
        const char* op; // nullptr: nothing started
        int16_t result;
    } cases[] = {
        { kStreamMulti, nullptr, 0 },
        { kStreamPlayback, "playback", 0 },
        { kStreamEventLink, nullptr, 0 },
        { kStreamMultiAudioPost, nullptr, 0 },
        { kStreamLive, "live", 0 },
        { kStreamAudioPost, "audioPost", 0 },
        { kStreamBackup, nullptr, -1 },
        { 7, nullptr, -1 },
        { -3, nullptr, -1 },
    };
    for (const auto& c : cases) {
        RecordingLinks links;
        auto h = Connection_Create(3, links);
        EXPECT_EQ(Connection_Connect(h.get(), request(c.type)), c.result) << c.type;
        const auto ops = links.ops();
        // connect and dest always come first, so a third op means a stream was started.
        ASSERT_EQ(ops.size(), c.op ? 3u : 2u) << c.type;
        if (c.op) {
            EXPECT_EQ(ops[2], c.op);
        }
        EXPECT_EQ(h->streamType, c.result == 0 ? c.type : -1) << c.type;
        EXPECT_EQ(h->currentLink, 1); // the link stays for its owner to close
        if (c.type == kStreamEventLink) {
            EXPECT_EQ(h->requesterValue, 77u);
        }
        Connection_Destroy(h);
    }
}

TEST(StreamConnection, MultiStreamStartsWithARealSize)
{
    RecordingLinks links;
    auto h = Connection_Create(3, links);
    ASSERT_EQ(Connection_Connect(h.get(), request(kStreamMulti, 4)), 0);
    // Width is the second argument and height the last; the multi call records rule 1, and multi
    // with audio post records rule 3.
    ASSERT_EQ(Connection_StartStream(kStreamMulti, 704, h.get(), 4, 5, 0, 77, 480), 0);
    const auto* m = links.last("multi");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->a, 4);
    EXPECT_EQ(m->b, 704);
    EXPECT_EQ(m->c, 480);
    EXPECT_EQ(m->rule, 1);
    ASSERT_EQ(Connection_StartStream(kStreamMultiAudioPost, 352, h.get(), 4, 5, 0, 77, 288), 0);
    EXPECT_EQ(links.last("multiPost")->rule, 3);
    links.refuseStart = true;
    // A refused start returns -1 and clears streamType.
    EXPECT_EQ(Connection_StartStream(kStreamMulti, 352, h.get(), 4, 5, 0, 77, 288), -1);
    EXPECT_EQ(h->streamType, -1);
    Connection_Destroy(h);
}

TEST(StreamConnection, NoFreeLinkGivesMinusTwo)
{
    RecordingLinks links;
    links.refuseConnect = true;
    auto h = Connection_Create(3, links);
    // With connects refused the result is -2 and no link is held.
    EXPECT_EQ(Connection_Connect(h.get(), request(5)), -2);
    EXPECT_EQ(h->currentLink, -1);
    EXPECT_EQ(Connection_ConnectHost(h.get(), "127.0.0.1", 1, "u", "p", 1), 0); // post links are separate
    Connection_Destroy(h);
}

TEST(StreamConnection, StatusAfterDisconnectIsThatOfTheClosedLink)
{
    RecordingLinks links;
    auto h = Connection_Create(3, links);
    // Status is -1 with no link and 0x101 once connected; after Disconnect the ID goes back to -1
    // while status keeps the closed link's value.
    EXPECT_EQ(Connection_GetStatus(h.get()), -1);
    Connection_Connect(h.get(), request(5));
    EXPECT_EQ(Connection_GetStatus(h.get()), 0x101);
    ASSERT_EQ(Connection_Disconnect(h.get()), 0);
    EXPECT_EQ(Connection_GetID(h.get()), -1);
    EXPECT_EQ(h->streamType, -1);
    EXPECT_EQ(Connection_GetStatus(h.get()), 0x101);
    EXPECT_EQ(Connection_Disconnect(h.get()), 0); // nothing open: still 0
    Connection_Destroy(h);
}

TEST(StreamConnection, SingleIFrameRequestsReachTheClientModule)
{
    using namespace kernel::mct;
    MCT_InitLibrary();
    MCT_Init();
    const int client = MCT_RegisterModule(MCT_CLASS_CONTROL, 1);
    const int owner = MCT_RegisterModule(MCT_CLASS_CONTROL, 2);
    ASSERT_GT(client, 0);
    RecordingLinks links;
    auto h = Connection_Create(uint16_t(owner), links);
    // The request is refused while links.clientModule is unset; once set, it goes to that module
    // with the owner as source.
    EXPECT_EQ(Connection_RequestSingleIFrame(h.get(), 3, 1000, 9), -1); // the client is not running
    links.clientModule = uint16_t(client);
    ASSERT_EQ(Connection_Connect(h.get(), request(kStreamEventLink, 3)), 0);
    ASSERT_EQ(Connection_RequestSingleIFrame(h.get(), 3, 0x01020304, 9), 0);
    uint8_t buf[64];
    uint16_t len = sizeof buf;
    uint16_t source = 0;
    ASSERT_EQ(MCT_PeekMessage(uint16_t(client), &source, buf, &len), MCTL_GetSingleIFrame_Request_Msg);
    EXPECT_EQ(source, owner);
    ASSERT_EQ(len, 24);
    // The 24 bytes are compared exactly, so any change in field order, width or padding fails
    // here.
    const uint8_t expect[24] = { 1, 0, 3, 0, 0, 0, 0, 0, 4, 3, 2, 1, 9, 0, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(std::memcmp(buf, expect, 24), 0);

    // The buffer's whole address reaches the client, whatever the pointer width.
    uint8_t frame[16];
    // A null buffer is refused; the buffer's address is compared as a 64-bit value.
    EXPECT_EQ(Connection_RequestSingleIFrameBuffer(h.get(), 0, nullptr, 4, 5), -1);
    ASSERT_EQ(Connection_RequestSingleIFrameBuffer(h.get(), 0, frame, 4, 5), 0);
    len = sizeof buf;
    ASSERT_EQ(MCT_PeekMessage(uint16_t(client), nullptr, buf, &len), MCTL_GetSingleIFrame_Buffer_Request_Msg);
    ASSERT_EQ(len, sizeof(kernel::rctl::RCTL_SIFBufferRequest));
    kernel::rctl::RCTL_SIFBufferRequest r;
    std::memcpy(&r, buf, sizeof r);
    EXPECT_EQ(r.refuse, 0u);
    EXPECT_EQ(r.bufferAddress, uint64_t(reinterpret_cast<uintptr_t>(frame)));
    EXPECT_EQ(r.transferHandle, 4u);
    EXPECT_EQ(r.linkRef, 5u);
    Connection_Destroy(h);
    MCT_UnregisterModule(uint16_t(client));
    MCT_UnregisterModule(uint16_t(owner));
    MCT_Deinit();
    MCT_ShutdownLibrary();
}
