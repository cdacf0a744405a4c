/*
 * Checks the command codec and the rules that choose commands. Each type in kAllCommandTypes has a
 * row in kCases. The row's command is made with rctl_MakeCommand and built with rctl_BuildCommand,
 * then compared with hand-written bytes and parsed back to an equal record. Other tests cover
 * refusal of short buffers, unknown types and cut input, and the functions that pick start, switch
 * and stop commands from the audio, second-argument and multi flags. The responses half checks
 * that stream information is read only when the type and result allow it and the whole block is
 * present.
 */
#include "kernel/rctl/RctlCommands.h"

#include "kernel/rctl/tests/RctlTestBytes.h"

#include <gtest/gtest.h>

#include <span>

using namespace kernel::rctl;
using rctl_test::hex;

namespace {

// One row of the command table: the type code given to rctl_MakeCommand, its arguments, and the
// bytes the build must produce, written as hex text that rctl_test::hex turns into a byte vector.
struct CommandCase {
    const char* name;
    uint16_t cmdType;
    CommandArgs args;
    const char* bytes;
};

// Puts a distinct value in every stream field, so a field written at the wrong offset shows in the
// multi-stream rows. ClientReqMode and reserved hold values the expected bytes never contain,
// which proves the builder writes its own values there and does not copy them from the caller.
RCTL_StreamParams sampleParams()
{
    RCTL_StreamParams p;
    p.ClientReqMode = 1; // the builder always sends 2
    p.waitMsec = 500;
    p.height = 480;
    p.width = 640;
    // Four different bytes make the byte order visible: with little-endian encoding 0x01020304
    // appears as 04 03 02 01 in the bandwidth column of the multi rows.
    p.bandwidth = 0x01020304;
    p.reserved = 7; // never sent
    p.Rule = 3;
    return p;
}

// Every case gets the same sample parameters, so header-only types are checked to leave them out.
// The audio format and both times default to 0, which most commands carry.
CommandArgs args(uint32_t uid, uint16_t cam, uint32_t audio = 0, uint32_t a = 0, uint32_t b = 0)
{
    CommandArgs x;
    x.UID = uid;
    x.CamID = cam;
    x.AudioFormat = audio;
    x.timeA = a;
    x.timeB = b;
    x.params = sampleParams();
    return x;
}

//                     time A   time B   param    UID      type cam  reserved
const CommandCase kCases[] = {
    { "LiveStart", 0x9003, args(0, 3), "00000000 00000000 00000000 00000000 0390 0300 00000000" },
    { "LiveStop", 0x9004, args(0, 2, 9), "00000000 00000000 00000000 00000000 0490 0200 00000000" },
    { "PlaybackStart", 0x9005, args(0x11223344, 16),
        "00000000 00000000 00000000 44332211 0590 1000 00000000" },
    { "PlaybackStop", 0x9006, args(5, 1), "00000000 00000000 00000000 05000000 0690 0100 00000000" },
    { "SingleIFrame", 0x900D, args(77, 4, 9, 0x0A0B0C0D, 0x01000000),
        "0D0C0B0A 00000001 00000000 00000000 0D90 0400 00000000" },
    { "SwitchChannel", 0x9052, args(0, 9), "00000000 00000000 00000000 00000000 5290 0900 00000000" },
    { "AudioPostStart", 0x9053, args(0, 1, 0x21), "00000000 00000000 21000000 00000000 5390 0100 00000000" },
    { "AudioPostStop", 0x9054, args(0, 1, 0x21), "00000000 00000000 00000000 00000000 5490 0100 00000000" },
    { "SetEvent", 0x905A, args(0, 1), "00000000 00000000 00000000 00000000 5A90 0100 00000000" },
    { "GetCapability", 0x9079, args(0, 1), "00000000 00000000 02000000 00000000 7990 0100 00000000" },
    //  ...header... | ReqMode  waitMsec height   width    bandwidth reserved Rule
    { "MultiStreamStart", 0x907A, args(0, 2),
        "00000000 00000000 00000000 00000000 7A90 0200 00000000"
        "02000000 F4010000 E0010000 80020000 04030201 00000000 03000000" },
    { "MultiStreamSwitch", 0x907B, args(0, 5),
        "00000000 00000000 00000000 00000000 7B90 0500 00000000"
        "02000000 F4010000 E0010000 80020000 04030201 00000000 03000000" },
    { "MultiStreamAudioPostStart", 0x907C, args(0, 1, 0x30),
        "00000000 00000000 30000000 00000000 7C90 0100 00000000"
        "02000000 F4010000 E0010000 80020000 04030201 00000000 03000000" },
    { "MultiStreamAudioPostSwitch", 0x907D, args(0, 1, 0x31),
        "00000000 00000000 31000000 00000000 7D90 0100 00000000"
        "02000000 F4010000 E0010000 80020000 04030201 00000000 03000000" },
};

} // namespace

// For every type, the built bytes must equal the hand-made ones and their count must equal
// rctl_CommandLength. Parsing them must give back the made command. The size assertion first makes
// a type added to kAllCommandTypes without a row here fail.
TEST(RctlCommands, EachCommandMatchesItsHandMadeBytesAndRoundTrips)
{
    ASSERT_EQ(std::size(kCases), kAllCommandTypes.size());
    for (const CommandCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The round trip compares with cmd.value, not with c.args, because making and building may
        // drop fields a type does not send or overwrite them (see sampleParams).
        const auto cmd = rctl_MakeCommand(c.cmdType, c.args);
        ASSERT_TRUE(cmd.ok());
        const std::vector<uint8_t> bytes = rctl_BuildCommand(cmd.value);
        EXPECT_EQ(bytes, hex(c.bytes));
        EXPECT_EQ(bytes.size(), rctl_CommandLength(c.cmdType));

        const auto back = rctl_ParseCommand(bytes);
        // On failure the error code is turned into text with rctlErrorText so the trace names the
        // reason.
        ASSERT_TRUE(back.ok()) << rctlErrorText(back.error);
        EXPECT_EQ(back.value, cmd.value);
    }
}

// A spot check that needs no table: a live start is 24 bytes, with type 0x9003 low byte first at
// offsets 16 and 17 and camera 3 at offsets 18 and 19.
TEST(RctlCommands, LiveStartOnCameraThreeCarriesTypeAndCameraLittleEndian)
{
    const auto cmd = rctl_MakeCommand(RCTL_CMD_LiveStart, args(0, 3));
    const auto bytes = rctl_BuildCommand(cmd.value);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[16], 0x03);
    EXPECT_EQ(bytes[17], 0x90);
    EXPECT_EQ(bytes[18], 0x03);
    EXPECT_EQ(bytes[19], 0x00);
}

// rctl_EncodeCommand writes into the caller's buffer and returns the byte count, or 0. A
// MultiStreamStart needs 24 header bytes plus seven 4-byte parameter words, 52 in all. So 51 bytes
// are refused and keep their 0xAA fill, which shows nothing is written partly, while 60 bytes
// succeed with 52.
TEST(RctlCommands, EncodeRefusesTooSmallBufferAndUnknownType)
{
    const auto cmd = rctl_MakeCommand(RCTL_CMD_MultiStreamStart, args(0, 1)).value;
    std::vector<uint8_t> small(51, 0xAA);
    EXPECT_EQ(rctl_EncodeCommand(cmd, small), 0u);
    EXPECT_EQ(small, std::vector<uint8_t>(51, 0xAA));
    std::vector<uint8_t> big(60);
    EXPECT_EQ(rctl_EncodeCommand(cmd, big), 52u);

    // A valid command whose type is changed to 0x9007, which is not in the command list, is
    // refused by both encode (0) and build (empty vector). Making a command of unknown type
    // reports UnknownCommand.
    RctlCommand bad = cmd;
    bad.body.CMDType = 0x9007;
    EXPECT_EQ(rctl_EncodeCommand(bad, big), 0u);
    EXPECT_TRUE(rctl_BuildCommand(bad).empty());
    EXPECT_EQ(rctl_MakeCommand(0x1234, {}).error, RctlError::UnknownCommand);
}

// Every prefix shorter than the full length is TooShort for each type. So a multi command cut to
// its 24-byte header is not taken for a header-only command. One extra byte is TooLong: commands
// must have their exact length, unlike responses, which accept trailing bytes.
TEST(RctlCommands, ParseCommandRejectsEveryTruncationAndExtraBytes)
{
    for (const CommandCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = hex(c.bytes);
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_EQ(rctl_ParseCommand(std::span(bytes).first(n)).error, RctlError::TooShort) << n;
        std::vector<uint8_t> longer = bytes;
        longer.push_back(0);
        EXPECT_EQ(rctl_ParseCommand(longer).error, RctlError::TooLong);
    }
    // The right length for a header and zero elsewhere, but type bytes 07 90, that is 0x9007
    // little-endian, which names no command.
    std::vector<uint8_t> unknown(24);
    unknown[16] = 0x07;
    unknown[17] = 0x90;
    EXPECT_EQ(rctl_ParseCommand(unknown).error, RctlError::UnknownCommand);
}

// rctl_IsMulti is true only when the smaller of its two values is at least 2. The start choice is:
// a nonzero second argument gives playback, audio gives the audio-post start, and multi selects
// the MultiStream variant of live or audio. Switching with a nonzero second argument restarts
// playback. A stop never depends on multi, and audio outranks playback there.
TEST(RctlCommands, CommandChoiceFollowsAudioPlaybackAndMulti)
{
    EXPECT_TRUE(rctl_IsMulti(2, 2));
    EXPECT_FALSE(rctl_IsMulti(2, 1)); // a recorder without multi-stream
    EXPECT_FALSE(rctl_IsMulti(1, 2));
    EXPECT_TRUE(rctl_IsMulti(2, 3)); // the smaller of the two decides

    EXPECT_EQ(rctl_StartCommandType(false, 0, false), RCTL_CMD_LiveStart);
    EXPECT_EQ(rctl_StartCommandType(false, 0, true), RCTL_CMD_MultiStreamStart);
    EXPECT_EQ(rctl_StartCommandType(false, 9, true), RCTL_CMD_PlaybackStart);
    EXPECT_EQ(rctl_StartCommandType(true, 0, false), RCTL_CMD_AudioPostStart);
    EXPECT_EQ(rctl_StartCommandType(true, 0, true), RCTL_CMD_MultiStreamAudioPostStart);

    EXPECT_EQ(rctl_SwitchCommandType(false, 0, false), RCTL_CMD_SwitchChannel);
    EXPECT_EQ(rctl_SwitchCommandType(false, 0, true), RCTL_CMD_MultiStreamSwitch);
    EXPECT_EQ(rctl_SwitchCommandType(false, 4, false), RCTL_CMD_PlaybackStart);
    EXPECT_EQ(rctl_SwitchCommandType(true, 0, true), RCTL_CMD_MultiStreamAudioPostSwitch);
    // Audio post on a single stream has no switch command, so the choice comes back as
    // std::nullopt instead of a type.
    EXPECT_EQ(rctl_SwitchCommandType(true, 0, false), std::nullopt);

    EXPECT_EQ(rctl_StopCommandType(false, 0), RCTL_CMD_LiveStop);
    EXPECT_EQ(rctl_StopCommandType(false, 8), RCTL_CMD_PlaybackStop);
    EXPECT_EQ(rctl_StopCommandType(true, 8), RCTL_CMD_AudioPostStop);
}

namespace {
// Fills the stream information with 0x40, 0x41 and so on, so every byte differs and any shifted or
// dropped byte breaks the round-trip comparison.
StreamInfo sampleInfo()
{
    StreamInfo info {};
    for (std::size_t i = 0; i < info.size(); ++i)
        info[i] = uint8_t(0x40 + i);
    return info;
}
} // namespace

// The answer is built by hand: Result 0 in the third header word, type 0x907A and MemID 0x0102
// read low byte first, and filler in the fields the parser skips. After the header come the
// stream-information words, which rctl_StreamInfoWord reads as little-endian 32-bit values by
// index, for example F4 01 00 00 as 500 at index 3.
TEST(RctlResponses, HandMadeStartAnswerIsRead)
{
    // Result 0, type 0x907A, MemID 0x0102, stream information words 2, 0, 0, 500, ...
    const auto bytes = hex("11111111 22222222 00000000 33333333 7A90 0201 44444444"
                           "02000000 00000000 00000000 F4010000 00000000 05000000 00000000 00000000");
    const auto r = rctl_ParseResponse(bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value.Result, 0);
    EXPECT_EQ(r.value.CMDType, RCTL_CMD_MultiStreamStart);
    EXPECT_EQ(r.value.MemID, 0x0102);
    ASSERT_TRUE(r.value.hasStreamInfo);
    EXPECT_EQ(rctl_StreamInfoWord(r.value.streamInfo, 0), 2u);
    EXPECT_EQ(rctl_StreamInfoWord(r.value.streamInfo, 3), 500u);
    EXPECT_EQ(rctl_StreamInfoWord(r.value.streamInfo, 5), 5u);
    EXPECT_EQ(rctl_StreamInfoWord(r.value.streamInfo, 8), 0u);
}

// An answer with stream information builds to 56 bytes. Trailing bytes up to 400 in all still
// parse to the same answer, because only the needed bytes are read. An input of 513 bytes is
// refused as TooLong, so answers have an upper bound even though they need not have an exact
// length.
TEST(RctlResponses, RoundTripAndLongDataReadLikeFiftySixBytes)
{
    RCTL_Response r;
    r.Result = 0;
    r.CMDType = RCTL_CMD_LiveStart;
    r.MemID = 12;
    r.hasStreamInfo = true;
    r.streamInfo = sampleInfo();
    std::vector<uint8_t> bytes = rctl_BuildResponse(r);
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(rctl_ParseResponse(bytes).value, r);

    bytes.resize(400, 0xEE);
    const auto longer = rctl_ParseResponse(bytes);
    ASSERT_TRUE(longer.ok());
    EXPECT_EQ(longer.value, r);

    bytes.resize(513);
    EXPECT_EQ(rctl_ParseResponse(bytes).error, RctlError::TooLong);
}

// Answers whose type and result take stream information are TooShort below 56 bytes. The others
// need only the 24-byte header. Any prefix at least that long parses with the type intact and
// hasStreamInfo false, so a partial block is never returned as stream information. A refused start
// (-1) needs only the header even though its type would take information with result 0.
TEST(RctlResponses, TruncationGivesAnErrorBelowWhatTheAnswerNeeds)
{
    struct Case {
        uint16_t type;
        int32_t result;
        std::size_t needs;
    };
    const Case cases[] = {
        { RCTL_CMD_LiveStart, 0, 56 },
        { RCTL_CMD_MultiStreamAudioPostSwitch, 0, 56 },
        { RCTL_CMD_SwitchChannel, 0, 56 },
        { RCTL_CMD_AudioPostStart, 0, 56 },
        { RCTL_CMD_LiveStart, -1, 24 }, // a refusal carries no stream information
        { RCTL_CMD_PlaybackStart, 0, 24 },
        { RCTL_CMD_LiveStop, 0, 24 },
        { RCTL_CMD_GetCapability, 2, 24 },
        { RCTL_CMD_SetEvent, 0, 24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RCTL_Response r;
        r.Result = c.result;
        r.CMDType = c.type;
        r.hasStreamInfo = true;
        r.streamInfo = sampleInfo();
        const std::vector<uint8_t> bytes = rctl_BuildResponse(r);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const auto p = rctl_ParseResponse(std::span(bytes).first(n));
            if (n < c.needs) {
                EXPECT_EQ(p.error, RctlError::TooShort) << n;
            } else {
                ASSERT_TRUE(p.ok()) << n;
                EXPECT_FALSE(p.value.hasStreamInfo);
                EXPECT_EQ(p.value.CMDType, c.type);
            }
        }
    }
}

// A negative GetCapability result counts as capability 1, and other values pass through; so -5
// leads to a single-stream LiveStart in the engine tests. For rctl_TakesStreamInfo, a plain switch
// takes information only when its second argument is 0, a multi switch takes it with 3 as well,
// and playback start and stops never take it.
TEST(RctlResponses, CapabilityAndStreamInfoRules)
{
    EXPECT_EQ(rctl_CapabilityFromResult(-5), 1);
    EXPECT_EQ(rctl_CapabilityFromResult(0), 0);
    EXPECT_EQ(rctl_CapabilityFromResult(2), 2);

    EXPECT_TRUE(rctl_TakesStreamInfo(RCTL_CMD_SwitchChannel, 0));
    EXPECT_FALSE(rctl_TakesStreamInfo(RCTL_CMD_SwitchChannel, 3));
    EXPECT_TRUE(rctl_TakesStreamInfo(RCTL_CMD_MultiStreamSwitch, 3));
    EXPECT_FALSE(rctl_TakesStreamInfo(RCTL_CMD_PlaybackStart, 0));
    EXPECT_FALSE(rctl_TakesStreamInfo(RCTL_CMD_LiveStop, 0));
}
