/*
 * Checks that the client's transfer-channel messages have the byte layout of the channel's own
 * record structs, by building each message, copying it into the struct and comparing fields, or by
 * writing a struct and parsing its bytes back. Builders are checked for field placement and text
 * limits. Parsers are checked for taking only their exact record size, for honouring the length
 * declared inside the record, and for refusing every truncation. The last test pins how channel
 * error codes map to the part of a link they affect.
 */
#include "kernel/rctl/RctlChannel.h"

#include "kernel/vtc/VtcMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

using namespace kernel::rctl;
namespace vtc = kernel::vtc;

namespace {
// Copies only the shorter of vector and record into a zeroed record, so a wrong-sized message
// fails the check but still yields a record whose missing tail reads as zero.
template <class Record> Record recordOf(const std::vector<uint8_t>& bytes)
{
    Record r {};
    EXPECT_EQ(bytes.size(), sizeof r);
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}
// Gives the raw memory image of a record, which is what the channel would deliver as a payload.
template <class Record> std::vector<uint8_t> bytesOf(const Record& r)
{
    std::vector<uint8_t> out(sizeof r);
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}
} // namespace

TEST(RctlChannel, LiveStartRequestCarriesSessionLengthAndCommand)
{
    CommandArgs args;
    args.CamID = 3;
    const auto cmd = rctl_MakeCommand(RCTL_CMD_LiveStart, args);
    const auto data = rctl_BuildCommand(cmd.value);
    const auto msg = rctl_BuildRequestMsg(0x55, 7, data);
    ASSERT_TRUE(msg.ok());
    // The request record keeps its full size whatever the command's length; the length field (24
    // here) tells how much of the data is used.
    ASSERT_EQ(msg.value.size(), 524u);
    const auto r = recordOf<vtc::VTCRequestRecord>(msg.value);
    EXPECT_EQ(r.requestHandle, 0x55u);
    EXPECT_EQ(r.cookie, 0u);
    EXPECT_EQ(r.session, 7);
    EXPECT_EQ(r.length, 24);
    EXPECT_EQ(0, std::memcmp(r.data, data.data(), data.size()));
    // Bytes 16 and 17 are checked one by one, so a change in the command's byte order shows here
    // even if the memcmp above were loosened.
    EXPECT_EQ(r.data[16], 0x03);
    EXPECT_EQ(r.data[17], 0x90);

    // A 513-byte command is refused as TooLong rather than being cut to fit the record.
    EXPECT_EQ(rctl_BuildRequestMsg(1, 1, std::vector<uint8_t>(513)).error, RctlError::TooLong);
}

TEST(RctlChannel, ConnectMessageFieldsAndTextLimits)
{
    ConnectArgs a;
    a.acIP = "192.0.2.10";
    a.user = "admin";
    a.pwd = "secret";
    a.port = 5050;
    a.clAck = 1;
    a.dataAck = 0;
    a.linkHandle = 42;
    a.direction = 1;
    a.useMainQueue = 0;
    a.transferOption = 1;
    const auto msg = rctl_BuildConnectMsg(a);
    ASSERT_TRUE(msg.ok());
    const auto r = recordOf<vtc::VTCConnectRecord>(msg.value);
    EXPECT_STREQ(r.host, "192.0.2.10");
    EXPECT_STREQ(r.user, "admin");
    EXPECT_STREQ(r.password, "secret");
    EXPECT_EQ(r.port, 5050);
    EXPECT_EQ(r.controlAck, 1);
    EXPECT_EQ(r.dataAck, 0);
    EXPECT_EQ(r.requesterHandle, 42u);
    EXPECT_EQ(r.up, 1);
    EXPECT_EQ(r.mainQueue, 0);
    EXPECT_EQ(r.transferOption, 1);
    EXPECT_EQ(r.spare, 0);

    // The longest accepted texts are 255 characters for the host and 31 for user and password; one
    // more in any single field gives BadValue.
    const std::string host255(255, 'h'), host256(256, 'h'), name31(31, 'u'), name32(32, 'u');
    ConnectArgs edge = a;
    edge.acIP = host255;
    edge.user = name31;
    edge.pwd = name31;
    EXPECT_TRUE(rctl_BuildConnectMsg(edge).ok());
    for (int field = 0; field < 3; ++field) {
        ConnectArgs bad = edge;
        (field == 0 ? bad.acIP : field == 1 ? bad.user : bad.pwd) = field == 0 ? host256 : name32;
        EXPECT_EQ(rctl_BuildConnectMsg(bad).error, RctlError::BadValue) << field;
    }
    ConnectArgs nul = a;
    // A password holding a NUL byte is refused even though its length fits.
    nul.pwd = std::string_view("ab\0cd", 5);
    EXPECT_EQ(rctl_BuildConnectMsg(nul).error, RctlError::BadValue);
}

TEST(RctlChannel, SessionAndChannelMessages)
{
    const auto d = recordOf<vtc::VTCSessionRecord>(rctl_BuildDisconnectMsg(0x0123));
    EXPECT_EQ(d.session, 0x0123);
    EXPECT_EQ(d.spare, 0);

    OpenChannelArgs o;
    o.RemoteID = 7;
    o.MemID = 9;
    o.MPMCID = 300;
    o.chanKind = kChanKindPlayback;
    o.linkHandle = 77;
    const auto oc = recordOf<vtc::VTCOpenChannelRecord>(rctl_BuildOpenChannelMsg(o));
    EXPECT_EQ(oc.session, 7);
    EXPECT_EQ(oc.recorderChannel, 9);
    EXPECT_EQ(oc.cacheOrStreamId, 300);
    EXPECT_EQ(oc.kind, 1);
    EXPECT_EQ(oc.side, 1u);
    EXPECT_EQ(oc.requesterChannelHandle, 77u);

    const auto h = rctl_BuildChannelHandleMsg(0xDEAD);
    // The channel-handle message is only the 4-byte handle, with no padding.
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(recordOf<vtc::VTCChannelHandleRecord>(h).channelHandle, 0xDEADu);
}

TEST(RctlChannel, FixedResultsAreReadAndOtherLengthsRefused)
{
    vtc::VTCConnectResult cr { 0, 42, 7, 1, 0 };
    const auto crb = bytesOf(cr);
    const auto c = rctl_ParseConnectResult(crb);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value.linkHandle, 42u);
    EXPECT_EQ(c.value.session, 7);
    EXPECT_EQ(c.value.clAck, 1);

    vtc::VTCCodeHandle ch { 4, 99 };
    const auto chb = bytesOf(ch);
    EXPECT_EQ(rctl_ParseCodeHandle(chb).value.code, 4);
    EXPECT_EQ(rctl_ParseCodeHandle(chb).value.handle, 99u);

    vtc::VTCOpenChannelResult ocr { 0, 42, 0x10002 };
    const auto ocrb = bytesOf(ocr);
    EXPECT_EQ(rctl_ParseOpenChannelResult(ocrb).value.MemChannID, 0x10002u);

    // Every prefix shorter than the 12-byte result records fails both parsers.
    for (std::size_t n = 0; n < 12; ++n) {
        EXPECT_FALSE(rctl_ParseConnectResult(std::span(crb).first(n)).ok());
        EXPECT_FALSE(rctl_ParseOpenChannelResult(std::span(ocrb).first(n)).ok());
    }
    // The code-handle record takes exactly 8 bytes: fewer gives TooShort, and one more gives
    // WrongSize.
    for (std::size_t n = 0; n < 8; ++n)
        EXPECT_EQ(rctl_ParseCodeHandle(std::span(chb).first(n)).error, RctlError::TooShort);
    std::vector<uint8_t> nine = chb;
    nine.push_back(0);
    EXPECT_EQ(rctl_ParseCodeHandle(nine).error, RctlError::WrongSize);
}

TEST(RctlChannel, ResponseMessageReadsTheAnswerWithinItsLength)
{
    RCTL_Response resp;
    resp.Result = 0;
    resp.CMDType = RCTL_CMD_LiveStart;
    resp.MemID = 3;
    resp.hasStreamInfo = true;
    resp.streamInfo[0] = 2;
    const auto data = rctl_BuildResponse(resp);

    vtc::VTCResponseNotice n {};
    n.requesterHandle = 1;
    n.requestHandle = 0x77;
    n.length = uint16_t(data.size());
    std::memcpy(n.data, data.data(), data.size());
    auto payload = bytesOf(n);
    const auto m = rctl_ParseResponseMessage(payload);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m.value.slotHandle, 0x77u);
    // 56 is the length of an accepted live start's answer including its stream information.
    EXPECT_EQ(m.value.length, 56);
    EXPECT_EQ(m.value.response, resp);

    // A length that cuts the stream information off refuses the accepted start,
    // even though the record holds the bytes behind it.
    n.length = 55;
    EXPECT_EQ(rctl_ParseResponseMessage(bytesOf(n)).error, RctlError::TooShort);
    // A declared length of 513 is refused as TooLong even though the record's size is unchanged.
    n.length = 513;
    EXPECT_EQ(rctl_ParseResponseMessage(bytesOf(n)).error, RctlError::TooLong);

    // Cutting the record itself at any point fails, and a single extra byte gives WrongSize, so
    // the payload must match the record size exactly.
    for (std::size_t cut = 0; cut < payload.size(); ++cut)
        ASSERT_FALSE(rctl_ParseResponseMessage(std::span(payload).first(cut)).ok()) << cut;
    payload.push_back(0);
    EXPECT_EQ(rctl_ParseResponseMessage(payload).error, RctlError::WrongSize);
}

TEST(RctlChannel, ProcessNotifyReadsTheRecorderNotification)
{
    RCTL_RemoteEvent ev;
    ev.event = 3;
    ev.channel = 2;
    const auto data = rctl_BuildNotify(kNotifyRemoteEvent, ev);
    vtc::VTCDataNotice n {};
    n.requesterHandle = 5;
    n.length = uint16_t(data.size());
    std::memcpy(n.data, data.data(), data.size());
    auto payload = bytesOf(n);
    const auto m = rctl_Process_Notify(payload);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m.value.linkHandle, 5u);
    EXPECT_EQ(m.value.notify.kind, kNotifyRemoteEvent);
    EXPECT_EQ(m.value.notify.event, ev);

    // Every declared length below the 28 bytes a kind-2 notification needs gives TooShort,
    // starting from 0.
    for (uint16_t len = 0; len < data.size(); ++len) {
        n.length = len;
        EXPECT_EQ(rctl_Process_Notify(bytesOf(n)).error, RctlError::TooShort) << len;
    }
    // A declared length of 600 is refused as TooLong regardless of the bytes actually present.
    n.length = 600;
    EXPECT_EQ(rctl_Process_Notify(bytesOf(n)).error, RctlError::TooLong);
    for (std::size_t cut = 0; cut < payload.size(); ++cut)
        ASSERT_FALSE(rctl_Process_Notify(std::span(payload).first(cut)).ok()) << cut;
}

TEST(RctlChannel, ErrorCodesNameWhatTheyAffect)
{
    // Codes that are not listed, including 0 and negatives, map to None, so such an error leaves
    // the link's state untouched by this mapping.
    for (int c : { 1, 9, 10 })
        EXPECT_EQ(rctl_ErrorTarget(c), ErrorTarget::LinkLost) << c;
    for (int c : { 4, 5, 6 })
        EXPECT_EQ(rctl_ErrorTarget(c), ErrorTarget::SlotNotSent) << c;
    for (int c : { 26, 28 })
        EXPECT_EQ(rctl_ErrorTarget(c), ErrorTarget::MemoryChannel) << c;
    for (int c : { 0, 2, 7, 27, 31, -1 })
        EXPECT_EQ(rctl_ErrorTarget(c), ErrorTarget::None) << c;
}
