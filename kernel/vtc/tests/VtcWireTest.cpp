/*
 * Unit tests of the wire layer. They cover the login message byte layout and its parse back,
 * rejected logins and login records, base64 round trips, and both sizes of login reply. They also
 * check that a client-side ControlReader yields the same messages however its input is chunked,
 * pauses and resumes at a refused header, and faults on malformed input without handing anything
 * on. Collect is the handler: it maps sequence numbers to commands, supplies one 5-byte buffer and
 * records each message it receives.
 */
#include "kernel/vtc/VtcWire.h"
#include "kernel/vtc/ControlReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace kernel::vtc {
namespace {

TEST(VtcWire, LoginOfThreeCharacterUserAndPasswordIs41Bytes)
{
    LoginRequest l;
    l.user = "abc";
    l.password = "xyz";
    auto m = buildLoginMessage(7, l);
    ASSERT_TRUE(m);
    // The length field at offset 4 counts the 35 bytes after the 6-byte header: 6 + 35 = 41.
    ASSERT_EQ(m->size(), 41u);
    EXPECT_EQ((*m)[0], kTypeRequest);
    EXPECT_EQ((*m)[1], kCmdLogin);
    EXPECT_EQ(getBe16(&(*m)[2]), 7);
    EXPECT_EQ(getBe16(&(*m)[4]), 35); // length of the rest of the record
    EXPECT_EQ(getBe16(&(*m)[12]), 3); // u
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*m)[14]), 3), "abc");
    EXPECT_EQ(getBe16(&(*m)[17]), 12); // b
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*m)[19]), 12), "YWJjOnh5eg==");
    EXPECT_EQ(getBe16(&(*m)[31]), 8); // the extension
    EXPECT_EQ((*m)[33], 0xFF);

    auto p = parseLoginRecord(std::span<const uint8_t>(*m).subspan(6));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->credentialsOk);
    EXPECT_EQ(p->login.user, "abc");
    EXPECT_EQ(p->login.password, "xyz");
    EXPECT_TRUE(p->login.extended);
}

TEST(VtcWire, LoginsThatCannotBeBuilt)
{
    LoginRequest data;
    data.kind = 1;
    data.sessionId = 0;
    EXPECT_FALSE(buildLoginMessage(0, data)); // a data login needs the session id
    LoginRequest longOne;
    longOne.user = std::string(40, 'u');
    longOne.password = std::string(40, 'p');
    // 40 + 1 + 40 = 81 characters, over the limit of 67.
    EXPECT_FALSE(buildLoginMessage(0, longOne)); // "user:password" over 67 characters
}

TEST(VtcWire, LoginRecordsThatDoNotHoldTogether)
{
    LoginRequest l;
    l.user = "abc";
    l.password = "xyz";
    auto m = *buildLoginMessage(0, l);
    std::vector<uint8_t> rec(m.begin() + 6, m.end());
    // A user-name length running past the end.
    auto bad = rec;
    // Record offsets are message offsets minus 6, so record byte 6 is the user-name length at
    // message offset 12; 200 runs past the 35-byte record.
    putBe16(&bad[6], 200);
    EXPECT_FALSE(parseLoginRecord(bad));
    // Credentials that are not base64, or name another user.
    bad = rec;
    // Offset 15 is message offset 21, the third character of the base64 text, which now holds a
    // character base64 does not allow.
    bad[10 + 3 + 2] = '*';
    auto p = parseLoginRecord(bad);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->credentialsOk);
    bad = rec;
    // Offset 8 is message offset 14, the first letter of the user name, so the name no longer
    // matches the user inside the credentials.
    bad[8] = 'X';
    p = parseLoginRecord(bad);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->credentialsOk);
}

TEST(VtcWire, Base64)
{
    for (std::string s : { "", "a", "ab", "abc", "abcd", "user:pass" }) {
        auto d = base64Decode(base64Encode(s));
        ASSERT_TRUE(d) << s;
        EXPECT_EQ(*d, s);
    }
    // These fail in three different ways: a length that is not a multiple of 4, padding before the
    // end, and a character outside the alphabet.
    EXPECT_FALSE(base64Decode("abc"));
    EXPECT_FALSE(base64Decode("a=bc"));
    EXPECT_FALSE(base64Decode("ab!c"));
}

TEST(VtcWire, LoginReplyForms)
{
    for (bool extended : { false, true }) {
        LoginReply r { 0, 9, 1, 20, extended };
        WireMessage m = makeLoginReply(0, 3, r);
        // The short reply is 10 bytes and the extended one 20; the body is parsed from offset 4,
        // after the header.
        EXPECT_EQ(m.size, extended ? 20u : 10u);
        auto back = parseLoginReplyBody(std::span<const uint8_t>(m.bytes.data() + 4, m.size - 4));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->sessionId, 9);
        EXPECT_EQ(back->ack, 1);
        EXPECT_EQ(back->keepAliveSeconds, 20);
        EXPECT_EQ(back->extended, extended);
    }
    // The interval is read only from a reply of kind 0.
    LoginReply data { 1, 9, 0, 20, false };
    WireMessage m = makeLoginReply(0, 3, data);
    // Only the first 6 body bytes are given, and a kind-1 reply yields a keep-alive interval of 0
    // even though 20 was sent.
    EXPECT_EQ(parseLoginReplyBody(std::span<const uint8_t>(m.bytes.data() + 4, 6))->keepAliveSeconds, 0);
}

// Collects what a client-side reader hands on.
struct Collect : ControlHandler {
    // Sequence 1 answers a keep-alive and sequence 2 a request; 0 for any other sequence is what
    // makes an unmatched response a fault.
    uint8_t commandOf(uint16_t seq) override { return seq == 1 ? kCmdKeepAlive : seq == 2 ? kCmdRequest : 0; }
    // Refusing a data header is how the pause test stops the reader.
    bool admit(const Header& h, uint8_t) override { return !(pauseData && h.type == kTypeData); }
    // Only transfer 777 has a buffer, and its 5 bytes are where buffer data lands.
    std::optional<std::span<uint8_t>> bufferFor(uint16_t id) override
    {
        if (id != 777)
            return std::nullopt;
        return std::span<uint8_t>(block);
    }
    bool onMessage(const ControlMessage& m) override
    {
        types.push_back(m.header.type);
        bodies.emplace_back(m.body.begin(), m.body.end());
        return true;
    }
    bool pauseData = false;
    std::vector<uint8_t> block = std::vector<uint8_t>(5);
    std::vector<uint8_t> types;
    std::vector<std::vector<uint8_t>> bodies;
};

// Six messages back to back. The buffer data header is followed by exactly 5 raw bytes, which the
// reader must route into Collect::block rather than into a body.
std::vector<uint8_t> stream()
{
    std::vector<uint8_t> out;
    auto add
        = [&](const WireMessage& m) { out.insert(out.end(), m.bytes.begin(), m.bytes.begin() + m.size); };
    const uint8_t body[3] = { 1, 2, 3 };
    add(makeHeaderOnly(kTypeResponse, 0, 1)); // keep-alive answer
    add(makeWithBody(kTypeResponse, 0, 2, body)); // response of a request 41
    add(makeWithBody(kTypeData, 0, 0, body)); // data message
    add(makeBufferAnnounce(4, 5, 5)); // buffer announce
    add(makeWithField(kTypeBufferData, 0, 6, 777)); // buffer data ...
    for (uint8_t b : { 9, 8, 7, 6, 5 })
        out.push_back(b); // ... its 5 bytes
    add(makeWithField(kTypeChannelClose, 0, 7, 1234));
    return out;
}

TEST(VtcControlReader, SameMessagesWhateverTheChunks)
{
    const auto bytes = stream();
    // Chunks of 1, 3 and 7 bytes split headers and bodies across feeds, so the reader must keep
    // partial state between calls. Each feed consumes all it is given.
    for (std::size_t chunk : { std::size_t(1), std::size_t(3), std::size_t(7), bytes.size() }) {
        ControlReader reader(ReaderSide::Client);
        Collect c;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t n = std::min(chunk, bytes.size() - pos);
            const ReadResult r = reader.feed(std::span<const uint8_t>(bytes.data() + pos, n), c);
            ASSERT_EQ(r.status, ReadStatus::NeedMore);
            ASSERT_EQ(r.consumed, n);
            pos += n;
        }
        // One entry per message, in stream order; the second body is the response's 3 bytes.
        EXPECT_EQ(c.types, (std::vector<uint8_t> { 1, 1, 4, 9, 11, 8 })) << chunk;
        EXPECT_EQ(c.bodies[1], (std::vector<uint8_t> { 1, 2, 3 }));
        EXPECT_EQ(c.block, (std::vector<uint8_t> { 9, 8, 7, 6, 5 }));
    }
}

TEST(VtcControlReader, PausesAtAHeaderAndResumes)
{
    const auto bytes = stream();
    ControlReader reader(ReaderSide::Client);
    Collect c;
    c.pauseData = true;
    // The third message, the data message, is refused at its header after two messages were handed
    // on.
    ReadResult r = reader.feed(bytes, c);
    EXPECT_EQ(r.status, ReadStatus::Paused);
    EXPECT_EQ(c.types.size(), 2u);
    c.pauseData = false;
    // consumed stops before the refused header, so resuming from there delivers it and the
    // remaining three, six in all.
    r = reader.feed(std::span<const uint8_t>(bytes).subspan(r.consumed), c);
    EXPECT_EQ(r.status, ReadStatus::NeedMore);
    EXPECT_EQ(c.types.size(), 6u);
}

TEST(VtcControlReader, Faults)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Bytes 4 and 5 give the body length 0x0201 = 513, one more than the 512 allowed.
    std::vector<uint8_t> longBody = { kTypeData, 0, 0, 0, 0x02, 0x01 }; // 513 bytes announced
    const std::vector<Case> cases = {
        { "unknown type", { 0x33, 0, 0, 0 } },
        { "a request sent to a client", { kTypeRequest, kCmdLogin, 0, 0 } },
        { "response matching nothing", { kTypeResponse, 0, 0, 9 } },
        { "body over 512", longBody },
        { "buffer data for no transfer", { kTypeBufferData, 0, 0, 0, 0, 1 } },
    };
    for (const auto& c : cases) {
        ControlReader reader(ReaderSide::Client);
        Collect h;
        // Each case uses a fresh reader and handler, so one fault cannot affect the next.
        EXPECT_EQ(reader.feed(c.bytes, h).status, ReadStatus::Fault) << c.what;
        EXPECT_TRUE(h.types.empty()) << c.what;
    }
}

} // namespace
} // namespace kernel::vtc
