/*
 * Tests how recorder notifications are parsed and built, and how the fixed-length notify messages
 * forwarded from them are parsed and built. The tests check decoded fields, byte-for-byte round
 * trips, the exact error for truncated, overlong or unknown input, and that a remote event's raw
 * bytes reach the outgoing message unchanged. Input vectors are written as spaced hex and turned
 * into bytes by the shared helper.
 */
#include "kernel/rctl/RctlNotify.h"

#include "kernel/rctl/tests/RctlTestBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>

using namespace kernel::rctl;
namespace mct = kernel::mct;
using rctl_test::hex;

namespace {
// Kind 2, two bytes not read, then time, unread word, event, action,
// action channel, action trigger id, channel, trigger id.
const char* kEventNotify = "0200 FFFF  78563412 AAAAAAAA 05000000 06000000 0700 0800 0900 0A00";
} // namespace

TEST(RctlRecorderNotify, EventKindIsDecodedAndKeptUnchanged)
{
    const auto bytes = hex(kEventNotify);
    // 2 kind bytes + 2 unread bytes + four 32-bit words (16) + four 16-bit fields (8) make 28, so
    // this guards the hand-written hex.
    ASSERT_EQ(bytes.size(), 28u);
    const auto n = rctl_ParseNotify(bytes);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n.value.kind, kNotifyRemoteEvent);
    // raw holds everything after the 4-byte header, so it must equal the input from offset 4 on.
    EXPECT_TRUE(std::equal(n.value.raw.begin(), n.value.raw.end(), bytes.begin() + 4));
    const RCTL_RemoteEvent& e = n.value.event;
    // Fields are little-endian: the bytes 78 56 34 12 read back as 0x12345678.
    EXPECT_EQ(e.time, 0x12345678u);
    EXPECT_EQ(e.unread, 0xAAAAAAAAu);
    EXPECT_EQ(e.event, 5u);
    EXPECT_EQ(e.action, 6u);
    EXPECT_EQ(e.actionChannel, 7);
    EXPECT_EQ(e.actionTriggerId, 8);
    EXPECT_EQ(e.channel, 9);
    EXPECT_EQ(e.triggerId, 10);

    // The recorder's side builds the same bytes (the two unread bytes are zero).
    auto built = rctl_BuildNotify(kNotifyRemoteEvent, e);
    auto expected = bytes;
    // The parser keeps nothing from bytes 2 and 3, so the built copy has zeros there instead of FF
    // FF.
    expected[2] = expected[3] = 0;
    EXPECT_EQ(built, expected);
    EXPECT_EQ(rctl_ParseNotify(built).value.event, e);
}

TEST(RctlRecorderNotify, EveryTruncationAndUnknownKindIsAnError)
{
    const auto bytes = hex(kEventNotify);
    // Every prefix shorter than the full 28 bytes, the empty one included, must report TooShort
    // rather than partial data.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(rctl_ParseNotify(std::span(bytes).first(n)).error, RctlError::TooShort) << n;

    // This kind carries no payload, so its whole notification is the two kind bytes.
    const auto ended = rctl_BuildNotify(kNotifyAudioPostEnded);
    EXPECT_EQ(ended, hex("0100"));
    EXPECT_TRUE(rctl_ParseNotify(ended).ok());
    EXPECT_EQ(rctl_ParseNotify(std::span(ended).first(1)).error, RctlError::TooShort);
    // Kinds 3 and 0, on either side of the kinds used above, are rejected even when enough bytes
    // are present.
    EXPECT_EQ(rctl_ParseNotify(hex("0300 0000")).error, RctlError::UnknownKind);
    EXPECT_EQ(rctl_ParseNotify(hex("0000")).error, RctlError::UnknownKind);
    // The all-1 bytes would read as kind 0x0101, yet TooLong is reported, so length is checked
    // before kind.
    EXPECT_EQ(rctl_ParseNotify(std::vector<uint8_t>(513, 1)).error, RctlError::TooLong);
}

TEST(RctlNotifyMsg, EachCodeHasItsLengthAndRoundTrips)
{
    struct Case {
        mct::MessageCode code;
        std::size_t bytes;
    };
    const Case cases[] = {
        { mct::RCTL_Msg_State_Connected, 12 },
        { mct::RCTL_Msg_State_Transferring, 44 },
        { mct::RCTL_Msg_State_Disconnected, 12 },
        { mct::RCTL_Msg_AudioPost_Fail, 12 },
        { mct::RCTL_Msg_RemoteHostEvent, 36 },
        { mct::RCTL_Msg_AudioPost_OK, 44 },
    };
    // Every field gets a distinct value, so a swapped or dropped field shows up on the round trip.
    NotifyMsg m;
    m.Result = 31;
    m.UserData = 0xCAFEBABE;
    m.rctlID = 5;
    // streamInfo gets 1, 2, 3… and lastEvent 0x80, 0x81…, so the two arrays never share a value.
    for (std::size_t i = 0; i < m.streamInfo.size(); ++i)
        m.streamInfo[i] = uint8_t(i + 1);
    for (std::size_t i = 0; i < m.lastEvent.size(); ++i)
        m.lastEvent[i] = uint8_t(0x80 + i);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(rctl_NotifyMsgBytes(c.code), c.bytes);
        const auto built = rctl_BuildNotifyMsg(c.code, m);
        ASSERT_TRUE(built.ok());
        const std::vector<uint8_t>& b = built.value;
        ASSERT_EQ(b.size(), c.bytes);
        int32_t result;
        // Reading the first 4 bytes checks that Result sits at offset 0 in every layout.
        std::memcpy(&result, b.data(), 4);
        EXPECT_EQ(result, 31);

        const auto back = rctl_ParseNotifyMsg(c.code, b);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value.Result, m.Result);
        EXPECT_EQ(back.value.UserData, m.UserData);
        EXPECT_EQ(back.value.rctlID, m.rctlID);
        // Only the remote host event carries lastEvent, and only the 44-byte layouts carry
        // streamInfo, so those fields are compared only where present.
        if (c.code == mct::RCTL_Msg_RemoteHostEvent) {
            EXPECT_EQ(back.value.lastEvent, m.lastEvent);
        }
        if (c.bytes == 44) {
            EXPECT_EQ(back.value.streamInfo, m.streamInfo);
        }

        // Length is exact per code: every shorter prefix is TooShort and one extra byte is
        // TooLong.
        for (std::size_t n = 0; n < b.size(); ++n)
            EXPECT_EQ(rctl_ParseNotifyMsg(c.code, std::span(b).first(n)).error, RctlError::TooShort) << n;
        auto longer = b;
        longer.push_back(0);
        EXPECT_EQ(rctl_ParseNotifyMsg(c.code, longer).error, RctlError::TooLong);
    }
    // Codes outside the table are rejected both when building and when parsing, even when the
    // length matches a known layout.
    EXPECT_EQ(rctl_BuildNotifyMsg(0x2207, m).error, RctlError::UnknownCode);
    EXPECT_EQ(rctl_ParseNotifyMsg(0x2200, std::vector<uint8_t>(12)).error, RctlError::UnknownCode);
}

TEST(RctlNotifyMsg, RemoteEventReachesTheDestinationUnchanged)
{
    const auto note = rctl_ParseNotify(hex(kEventNotify));
    ASSERT_TRUE(note.ok());
    NotifyMsg m;
    // The parsed raw event, everything after the 4-byte header, becomes the message's lastEvent.
    m.lastEvent = note.value.raw;
    const auto out = rctl_BuildNotifyMsg(mct::RCTL_Msg_RemoteHostEvent, m);
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out.value.size(), 36u);
    const auto in = hex(kEventNotify);
    // The 36-byte message holds the 24 event bytes after a 12-byte prefix, and they must match the
    // notification from offset 4 (28 − 4 = 24).
    EXPECT_TRUE(std::equal(out.value.begin() + 12, out.value.end(), in.begin() + 4, in.end()));
}
