/*
 * Tests the CGI pieces without a network: brand templates loaded into a BrandTable, URL and
 * request-text composition, the action interpreter and its conditions, PTZ frames, result folding,
 * ReplyReader fed in pieces, fixed-size records and pacing. allBrands and allParams build the
 * table and the parameter list that composeUrl takes. feedAll drives a ReplyReader as a socket
 * would, piece by piece until a result, then closed().
 */
#include "kernel/cgi/BrandTable.h"
#include "kernel/cgi/CgiEngine.h"
#include "kernel/cgi/HttpCompose.h"
#include "kernel/cgi/Interpreter.h"
#include "kernel/cgi/PtzFrames.h"
#include "kernel/cgi/ReplyReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kernel::cgi;

namespace {

// An empty id list loads every compiled brand in table order. Refusal lines go to log when one is
// given and are dropped otherwise.
BrandTable allBrands(std::vector<std::string>* log = nullptr)
{
    return BrandTable::load(compiledBrandTexts(), {}, [log](std::string_view t) {
        if (log)
            log->emplace_back(t);
    });
}

// Picks the parameter indexes that have a form for the direction; for a set, parameters with an
// empty value are left out, so only filled ones reach the URL.
std::vector<int> allParams(const CgiGroupDef& g, const Command& c, bool set)
{
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(g.params.size()); ++i)
        if ((set ? g.params[i].setForm : g.params[i].getForm) != kNoForm
            && (!set || !c.params[i].value.empty()))
            out.push_back(i);
    return out;
}

} // namespace

// Position 16 holds id 33 and 17 holds 18, so the order follows the compiled texts, not the ids;
// id 5 is absent.
TEST(CgiTemplates, AllBrandsLoadInTableOrder)
{
    std::vector<std::string> log;
    const BrandTable t = allBrands(&log);
    EXPECT_TRUE(log.empty()) << log.front();
    ASSERT_EQ(t.brands().size(), 47u);
    EXPECT_EQ(t.brands()[16].id, 33);
    EXPECT_EQ(t.brands()[17].id, 18);
    EXPECT_EQ(t.find(5), nullptr);
    EXPECT_EQ(t.find(2)->name, "AXIS");
}

// Half of brand 2's main template gives one log line naming the brand and the early end, while
// brand 1 still loads, so a bad text does not stop the table.
TEST(CgiTemplates, TruncatedTemplateIsRefusedWithALogLine)
{
    const auto& all = compiledBrandTexts();
    const BrandTexts& axis = all[1];
    const std::string cut(axis.main.substr(0, axis.main.size() / 2));
    const BrandTexts texts[] = { { 2, cut, axis.action, axis.model }, all[0] };
    std::vector<std::string> log;
    const BrandTable t = BrandTable::load(texts, {}, [&](std::string_view l) { log.emplace_back(l); });
    EXPECT_EQ(t.find(2), nullptr);
    EXPECT_NE(t.find(1), nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("CGI brand 2: main template refused"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("the text ends early"), std::string::npos) << log[0];
}

// An id list sets the load order, and the unknown id 5 is skipped without an error.
TEST(CgiTemplates, IdListLoadsInListOrder)
{
    const int ids[] = { 33, 18, 5 };
    const BrandTable t = BrandTable::load(compiledBrandTexts(), ids, {});
    ASSERT_EQ(t.brands().size(), 2u);
    EXPECT_EQ(t.brands()[0].id, 33);
    EXPECT_EQ(t.brands()[1].id, 18);
}

// The expectations show a percent sign in a parameter name read as a space, "(t)" in a parse form
// read as a tab, and the "//c" after the tab left out of the URL.
TEST(CgiTemplates, LabelsCommentsAndPercentSigns)
{
    CgiBrandTemplate b;
    const char* text = "X 7 1 /a?<p>=<v>\t//c\n 0 0 1 (200) 3 5 x 9 0 1 9 G 1 F 0 0 255 a%b 1 1 1 "
                       "[<p>=<v>(t)] 0 0 0 0 0 {}{}{} extra";
    ASSERT_FALSE(loadMainTemplate(text, b));
    EXPECT_EQ(b.valueRanges[0].numbers, (std::vector<int32_t> { 5, 0, 9 }));
    EXPECT_EQ(b.groups[0].params[0].name, "a b");
    EXPECT_EQ(b.parseForms[0], "[<p>=<v>\t]");
}

// The simulator's URL built without a network: interpretCommand fills params from slot 1,
// allParams picks the filled set parameters, and composeUrl joins them.
TEST(CgiCompose, Brand2Group1SetGivesTheDocumentedUrl)
{
    const BrandTable t = allBrands();
    Command c(0);
    c.brand = t.find(2);
    c.brandId = 2;
    c.group = 1;
    c.set = true;
    c.slots[1] = "554";
    ASSERT_EQ(interpretCommand(c.brand->findActionGroup(1), c), 0);
    const auto params = allParams(*c.brand->findGroupDef(1), c, true);
    const auto url = composeUrl(*c.brand, "u", "p", true, 1, params, c.params);
    ASSERT_EQ(url.error, ComposeError::None);
    EXPECT_EQ(
        url.url, "/axis-cgi/admin/param.cgi?action=update&Network.RTSP.Enabled=yes&Network.RTSP.Port=554");
}

// Reserved characters in values are percent-encoded (& to %26, = to %3D, # to %23, % to %25, + to
// %2B), while CR or LF make composeUrl return ControlCharacter instead.
TEST(CgiCompose, ValuesAreEncodedAndControlCharactersRefused)
{
    const BrandTable t = allBrands();
    Command c(0);
    c.params[1].value = "5&x=1#%+";
    const int params[] = { 1 };
    EXPECT_EQ(composeUrl(*t.find(2), "", "", true, 1, params, c.params).url,
        "/axis-cgi/admin/param.cgi?action=update&Network.RTSP.Port=5%26x%3D1%23%25%2B");
    c.params[1].value = "1\r\nX: y";
    EXPECT_EQ(
        composeUrl(*t.find(2), "", "", true, 1, params, c.params).error, ComposeError::ControlCharacter);
}

// A user with an empty password still gets Basic authorization, and redactRequest removes that
// value. An 1100-character last argument makes composeText return nothing.
TEST(CgiCompose, RequestTextAuthAndRedaction)
{
    const auto text = composeText("GET", "/x", "admin", "", "h", "", "");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Authorization: Basic YWRtaW46\r\n"), std::string::npos);
    EXPECT_NE(text->find("Connection: close\r\n\r\n"), std::string::npos);
    EXPECT_EQ(redactRequest(*text).find("YWRtaW46"), std::string::npos);
    EXPECT_FALSE(composeText("GET", "/x", "", "", "h", "", std::string(1100, 'a')));
}

// Each case gives the index of the first entry not below the input: 7 gives 1 (10), 17 gives 3
// (20), and 30, above every entry, gives 0.
TEST(CgiCompose, ValueRangeReplySide)
{
    CgiBrandTemplate b;
    b.valueRanges.push_back({ 200, { 5, 10, 15, 20, 25 } });
    const std::pair<const char*, const char*> cases[]
        = { { "17", "3" }, { "30", "0" }, { "5", "0" }, { "7", "1" } };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(valueIn(b, 200, in), out) << in;
    EXPECT_EQ(valueOut(b, 200, "(any)"), "any");
    EXPECT_EQ(valueOut(b, 200, "(12345678)"), "12345678"); // up to 8 characters pass as written
    EXPECT_EQ(valueOut(b, 200, "(123456789)"), std::nullopt);
}

// Traced: slot 2 of 10 plus -3 gives 7 in param 0; slots 0 and 1 joined by x give 640x480; commas
// become dashes; 255 becomes 0x00FF written back into slot 3.
TEST(CgiInterpreter, ActionsAndConditions)
{
    Command c(0);
    CgiActionGroup g;
    g.actions = { { 100, kActAdd, "[2]+(-3)", 0 }, { 101, kActCombine, "[0]&x&[1]", 1 },
        { 102, kActReplace, ",->-", 2 }, { 103, kActLongToHex, "0x,4,C", 3 } };
    g.setList = { 100, 101, 102, 103 };
    c.slots[2] = "10";
    c.slots[0] = "640";
    c.slots[1] = "480";
    c.params[2].value = "a,b,c";
    c.slots[3] = "255";
    interpretCommand(&g, c);
    EXPECT_EQ(c.params[0].value, "7");
    EXPECT_EQ(c.params[1].value, "640x480");
    EXPECT_EQ(c.params[2].value, "a-b-c");
    EXPECT_EQ(c.slots[3], "0x00FF");

    // The parse splits param 0 at "-" and puts the part after it into slot 4, and a param holding
    // "null" is emptied.
    Command p(0);
    CgiActionGroup parse;
    parse.actions = { { 100, kActParse, "[x]&-&[4]", 0 } };
    parse.getList = { 100 };
    p.params[0].value = "jpeg-h264";
    p.params[5].value = "null";
    interpretReply(&parse, p);
    EXPECT_EQ(p.slots[4], "h264");
    EXPECT_EQ(p.params[5].value, "");

    // Operands 0 to 2 and 4 all point at "2". "?" matches one character and "*" a leading run; the
    // last condition fails because [4] is 2, which is not above 2.
    std::string s3 = "h264", s4 = "2";
    std::vector<const std::string*> ops(5, &s4);
    ops[3] = &s3;
    EXPECT_TRUE(evalCondition("[3]==h26?", ops));
    EXPECT_TRUE(evalCondition("[3]==*264", ops));
    EXPECT_FALSE(evalCondition("[3]!=EMPTY&&[4]>2", ops));
}

// Slot 8 of 12 comes out as 10 in param 0, so the speed is held to the top of its range, while
// slot 9 passes 1 through.
TEST(CgiInterpreter, PtzSpeedIsClampedToTheRange)
{
    const BrandTable t = allBrands();
    Command c(0);
    c.brand = t.find(1);
    c.brandId = 1;
    c.group = 6;
    c.set = true;
    c.slots[8] = "12";
    c.slots[9] = "1";
    ASSERT_EQ(interpretCommand(c.brand->findActionGroup(6), c), 0);
    EXPECT_EQ(c.params[0].value, "10");
    EXPECT_EQ(c.params[1].value, "1");
}

TEST(CgiPtz, PelcoDLeftAtSpeedOne)
{
    EXPECT_EQ(pelcoHex(pelcoFrame(PelcoOp::Move, 1, 1)), "FF010004121229");
}

// Traced cases: success beside 404 gives 0, 404 alone -7, success with 401 -6, 302 -7, 500 -8, and
// negative engine codes such as -5 and -12 pass through.
TEST(CgiFold, Results)
{
    struct Case {
        std::vector<int> in;
        int out;
    };
    const Case cases[] = { { { 0, 404 }, 0 }, { { 404 }, -7 }, { { 0, 401 }, -6 }, { { 302 }, -7 },
        { { -5, 0 }, -5 }, { { 500 }, -8 }, { { -12 }, -12 }, { { 0, 0 }, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(foldResults(c.in), c.out);
}

namespace {

// result stays empty until the reader reports one; targets receives the values, and area backs
// bodyArea when a test points it there.
struct Fed {
    std::optional<int> result;
    ReplyTargets targets;
    std::string area;
};

// Cuts the reply into step-sized pieces, the last one shorter, stops at the first piece that
// yields a result, and calls closed() only if none did, as a peer closing the connection would.
void feedAll(ReplyReader& r, std::string_view reply, std::size_t step, Fed& f)
{
    for (std::size_t at = 0; at < reply.size() && !f.result; at += step)
        f.result = r.feed({ reply.data() + at, std::min(step, reply.size() - at) });
    if (!f.result)
        f.result = r.closed();
}

// The keys include their "=", so each value is the text after a key up to the "\n" end marker.
ReplyForm keyedForm()
{
    ReplyForm form;
    form.keys = { "Network.RTSP.Port=", "Network.RTSP.Enabled=" };
    form.converters = { 1, 1 };
    form.endMarker = "\n";
    return form;
}

} // namespace

// Fed byte by byte across status, header and body; header names match in any case, and the "\r"
// before the "\n" stays out of the value.
TEST(CgiReply, KeyedOneByteAtATime)
{
    const std::string reply
        = "HTTP/1.1 200 OK\r\ncontent-LENGTH: 49\r\n\r\nNetwork.RTSP.Port=554\r\nNetwork.RTSP.Enabled=yes\n";
    Fed f;
    ReplyReader r(nullptr, keyedForm(), f.targets);
    feedAll(r, reply, 1, f);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.targets.values[0], "554");
    EXPECT_EQ(f.targets.values[1], "yes");
}

// Chunk sizes are hex: "10" is 16 bytes, exactly "rk.RTSP.Port=554". The key is split across
// chunks, the end marker comes in its own one-byte chunk, and step 7 cuts through chunk headers.
// The HTTP/1.0 reply has neither a length nor an end marker, so its value is taken at closed().
TEST(CgiReply, ChunkedAndCloseDelimited)
{
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "5\r\nNetwo\r\n10\r\nrk.RTSP.Port=554\r\n1\r\n\n\r\n0\r\n\r\n";
    Fed f;
    ReplyReader r(nullptr, keyedForm(), f.targets);
    feedAll(r, chunked, 7, f);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.targets.values[0], "554");

    Fed g;
    ReplyReader close(nullptr, keyedForm(), g.targets);
    feedAll(close, "HTTP/1.0 200 OK\r\n\r\nNetwork.RTSP.Port=80", 5, g);
    EXPECT_EQ(g.result, 0);
    EXPECT_EQ(g.targets.values[0], "80");
}

// At this level a 404 stays 404, unlike foldResults, which gives -7 for it. A header line over
// 1100 characters gives -8, an account error in a 200 body gives 401, and an unreadable status
// line gives -1.
TEST(CgiReply, StatusesHeadLimitAndRefusal)
{
    struct Case {
        std::string reply;
        int result;
    };
    const Case cases[] = {
        { "HTTP/1.1 204 No Content\r\n\r\n", 0 },
        { "HTTP/1.1 404 Not Found\r\n\r\n", 404 },
        { "HTTP/1.1 200 OK\r\nX: " + std::string(1100, 'a') + "\r\n\r\nOK", -8 },
        { "HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\nERROR: bad account/password\n", 401 },
        { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0 },
        { "garbage\r\n\r\n", -1 },
    };
    for (const auto& c : cases) {
        Fed f;
        ReplyReader r(nullptr, keyedForm(), f.targets);
        feedAll(r, c.reply, 3, f);
        EXPECT_EQ(f.result, c.result) << c.reply.substr(0, 40);
    }
}

// A 3000-byte body fills the 2048-byte caller buffer exactly, then gives -11. The body area keeps
// 2048 of 3000 bytes yet still reports 0.
TEST(CgiReply, CallerBufferOverflowAndBodyArea)
{
    std::vector<uint8_t> buffer(2048);
    Fed f;
    f.targets.callerBuffer = buffer.data();
    f.targets.callerRoom = 2048;
    ReplyForm form;
    form.kind = ReplyKind::CallerBuffer;
    ReplyReader r(nullptr, form, f.targets);
    feedAll(r, "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + std::string(3000, 'x'), 1000, f);
    EXPECT_EQ(f.result, -11);
    EXPECT_EQ(f.targets.callerDelivered, 2048u);

    Fed g;
    g.targets.bodyArea = &g.area;
    ReplyForm area;
    area.kind = ReplyKind::BodyArea;
    ReplyReader a(nullptr, area, g.targets);
    feedAll(a, "HTTP/1.1 200 OK\r\n\r\n" + std::string(3000, 'y'), 512, g);
    EXPECT_EQ(g.result, 0);
    EXPECT_EQ(g.area.size(), 2048u);
}

// A 32-character password is refused and the host stays empty, so nothing is half written, while
// 31 fits. The record keeps its host, channel and 64-bit key through encode and decode, and a
// 100-byte span is refused.
TEST(CgiRecords, OverLongFieldsAreRefusedAndRecordsRoundTrip)
{
    CgiDeviceRequest r;
    EXPECT_FALSE(setDeviceTarget(r, "h", 80, "u", std::string(32, 'p')));
    EXPECT_STREQ(r.host, "");
    EXPECT_TRUE(setDeviceTarget(r, "h", 80, "u", std::string(31, 'p')));
    EXPECT_EQ(fieldText(r.password).size(), 31u);

    CgiInitRequest init;
    std::strcpy(init.host, "cam");
    init.channel = 3;
    init.key = 0x1122334455667788u;
    std::array<uint8_t, CgiInitRequest::kBytes> bytes {};
    init.encode(bytes);
    CgiInitRequest back;
    ASSERT_TRUE(CgiInitRequest::decode(bytes, back));
    EXPECT_STREQ(back.host, "cam");
    EXPECT_EQ(back.channel, 3);
    EXPECT_EQ(back.key, init.key);
    EXPECT_FALSE(CgiInitRequest::decode(std::span<const uint8_t>(bytes.data(), 100), back));
}

// Brand 40's gap is 2500 ms. Traced: starts at 10000 and 12500, so a third asked for at 10100
// starts at 15000, which is 4900 later. At 20000 the last start is over 2500 ms past, so nothing
// waits.
TEST(CgiPacing, CommandsOfAPacedBrandAreSpacedByItsGap)
{
    PacingTable t;
    EXPECT_EQ(t.delayMs(40, false, 2, 10'000), 0);
    EXPECT_EQ(t.delayMs(40, false, 2, 10'000), 2500); // sent together
    EXPECT_EQ(t.delayMs(40, false, 2, 10'100), 4900); // a third waits behind both
    EXPECT_EQ(t.delayMs(40, true, 6, 10'100), 0); // PTZ sets are not paced
    EXPECT_EQ(t.delayMs(2, false, 1, 10'100), 0); // not a paced brand
    EXPECT_EQ(t.delayMs(40, false, 2, 20'000), 0); // long after the last start
}
