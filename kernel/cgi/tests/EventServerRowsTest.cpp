// The event-server rows driven by scripted camera replies: paths in order, how replies are
// judged and what each run reports.
#include "kernel/cgi/EventServerSetup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kernel::cgi;

namespace {

// Everything one drive observes: composed paths in order, what the result callback reported, and
// whether open refused the job. status starts at 99 so a run whose result never fired differs from
// 0 or -1.
struct Run {
    std::vector<std::string> paths;
    int32_t status = 99;
    uint32_t value = 0;
    std::optional<IOSettingCapability> cap;
    bool refused = false;
};

// Drives one row with a reply per path (the whole reply text, head included).
Run drive(int32_t brand, int32_t kind, int32_t query, const IOSettingParams& params,
    const std::function<std::string(const std::string&)>& reply)
{
    Run run;
    const IOSettingBrandRow* row = findIOSettingRow(brand);
    // EXPECT_NE does not end the test, so a missing row returns the empty Run instead of being
    // dereferenced.
    EXPECT_NE(row, nullptr);
    if (!row)
        return run;
    IOSettingHandle h;
    h.params = params;
    bool over = false;
    h.next = [](uint32_t) {};
    // Setting over ends the loop below; the capability is stored by value, so it stays in Run
    // after the callback returns.
    h.result = [&](uint32_t, int32_t s, uint32_t v, const IOSettingCapability* c) {
        over = true;
        run.status = s;
        run.value = v;
        if (c)
            run.cap = *c;
    };
    // A nonzero open is a refusal, and no path is composed.
    if (row->open(h, kind, query) != 0) {
        run.refused = true;
        return run;
    }
    // Compose, reply and parse repeat until the row reports a result or compose fails; 64 rounds
    // bound a row that never finishes.
    for (int i = 0; i < 64 && !over; ++i) {
        std::string path;
        if ((query ? row->composeQuery(h, path) : row->composeJob(h, path)) != 0)
            break;
        run.paths.push_back(path);
        const std::string r = reply(path);
        if (query)
            row->parseQuery(h, r);
        else
            row->parseJob(h, r);
    }
    return run;
}

// Status line, empty header block and body; some tests pass "200 Ok" as the status text.
std::string ok(std::string_view body, std::string_view status = "200 OK")
{
    return "HTTP/1.1 " + std::string(status) + "\r\n\r\n" + std::string(body);
}

} // namespace

TEST(EventServerRows, TableOrder)
{
    std::vector<int> ids;
    for (const auto& row : ioSettingBrandTable())
        ids.push_back(row.brandId);
    // Pins the exact order of brand ids in the table.
    EXPECT_EQ(ids, (std::vector<int> { 2, 13, 8, 3, 29, 7, 15, 18, 33, 12, 19, 16, 24, 17, 26, 14, 31, 9 }));
}

TEST(EventServerRows, AxisPatternsAndValue)
{
    // Each add with a template gets a reply naming a new entry (H3, E5, A1); any other path gets a
    // plain OK.
    auto replies = [](const std::string& p) {
        if (p.find("HTTP&template") != std::string::npos)
            return ok("H3 OK\n");
        if (p.find("group=Event&template") != std::string::npos)
            return ok("E5 OK\n");
        if (p.find("Actions&template") != std::string::npos)
            return ok("A1 OK\n");
        return ok("OK\n");
    };
    const auto four = drive(2, kIosInputSetup, 0, IOSettingParams::input(2, 4, "h", "p", "m"), replies);
    EXPECT_EQ(four.paths[2].substr(four.paths[2].size() - 4), "xx2x");
    EXPECT_EQ(four.status, 0);
    // value packs the entry numbers: A1 in the low byte, E5 in bits 8-15, H3 in bits 16-23, so 1 +
    // 5*256 + 3*65536 = 197889.
    EXPECT_EQ(four.value, 1u | 5u << 8 | 3u << 16);
    const auto one = drive(2, kIosInputSetup, 0, IOSettingParams::input(2, 1, "h", "p", "m"), replies);
    // With first argument 2, condition 1 ends the third path in xx1x, condition 4 in xx2x and
    // condition 3 in xxxx.
    EXPECT_EQ(one.paths[2].substr(one.paths[2].size() - 4), "xx1x");
    const auto three = drive(2, kIosInputSetup, 0, IOSettingParams::input(2, 3, "h", "p", "m"), replies);
    EXPECT_EQ(three.paths[2].substr(three.paths[2].size() - 4), "xxxx");
    // Removal reads the packed value back: one path removing E5 and H3, with no path for A1.
    const auto removal = drive(2, kIosInputRemove, 0, IOSettingParams::removal(four.value), replies);
    EXPECT_EQ(removal.paths,
        (std::vector<std::string> {
            "/axis-cgi/admin/param.cgi?action=remove&group=Event.E5,EventServers.HTTP.H3" }));
    // A model 207 camera cannot take condition 4: nothing is changed.
    const auto m207 = drive(2, kIosInputSetup, 0, IOSettingParams::input(0, 4, "h", "p", "m"),
        [](const std::string&) { return ok("root.Brand.ProdNbr=207\n"); });
    // Every reply names product 207, so the run stops after the first path with status -1.
    EXPECT_EQ(m207.status, -1);
    EXPECT_EQ(m207.paths.size(), 1u);
}

TEST(EventServerRows, AxisInputsQueryUsesTheEventListAfterARefusal)
{
    // The add of a new event is refused, after which the row reads the event list; the capability
    // still reports 4 inputs and trigger mask 7.
    const auto run = drive(2, kIosInputSetup, kIosQueryInputs, {}, [](const std::string& p) {
        if (p.find("NbrOfInputs") != std::string::npos)
            return ok("root.Input.NbrOfInputs=4\n");
        if (p.find("action=add") != std::string::npos)
            return ok("Error: no room\n");
        if (p.find("group=Event") != std::string::npos)
            return ok("root.Event.E0.Name=x\n");
        return ok("root.Brand.ProdNbr=211\n");
    });
    ASSERT_TRUE(run.cap);
    EXPECT_EQ(run.cap->supported, 1);
    EXPECT_EQ(run.cap->inputs, 4);
    EXPECT_EQ(run.cap->triggerMask, 7);
}

TEST(EventServerRows, PccConditionFourSendsBothTasks)
{
    const auto run = drive(3, kIosInputSetup, 0, IOSettingParams::input(1, 4, "h", "p", "m"),
        [](const std::string&) { return ok("Return:0\n"); });
    // Condition 4 makes two task paths, Kind 4 with Trigger 2 and Kind 5 with Trigger 3; removal
    // disables both, the second being Kind 5.
    ASSERT_EQ(run.paths.size(), 2u);
    EXPECT_NE(run.paths[0].find("Kind=4&TaskEnable=1&TCondition=3&Trigger=2"), std::string::npos);
    EXPECT_NE(run.paths[1].find("Kind=5&TaskEnable=1&TCondition=3&Trigger=3"), std::string::npos);
    EXPECT_EQ(run.status, 0);
    const auto removal = drive(3, kIosInputRemove, 0, IOSettingParams::removal(run.value),
        [](const std::string&) { return ok("Return:0\n"); });
    ASSERT_EQ(removal.paths.size(), 2u);
    EXPECT_NE(removal.paths[1].find("Kind=5&TaskEnable=0"), std::string::npos);
}

TEST(EventServerRows, AmtkRefusedMotionEventRemovesItsServer)
{
    const auto run
        = drive(18, kIosMotionSetup, 0, IOSettingParams::motion("h", "p", "m"), [](const std::string& p) {
              if (p.find("EventServers.HTTP&template") != std::string::npos)
                  return ok("H2 OK\n", "200 Ok");
              if (p.find("Motion.M0") != std::string::npos)
                  return ok("root.Motion.M0.Name=x\n", "200 Ok");
              if (p.find("group=Event&template") != std::string::npos)
                  return ok("Error adding\n", "200 Ok");
              return ok("OK\n", "200 Ok");
          });
    // After the event add fails, the fourth path removes the server H2 added earlier, and the run
    // fails with -1.
    ASSERT_EQ(run.paths.size(), 4u);
    EXPECT_EQ(run.paths[3], "/axis-cgi/admin/param.cgi?action=remove&group=EventServers.HTTP.H2");
    EXPECT_EQ(run.status, -1);
}

TEST(EventServerRows, NticKeepAliveFindsItsEntryWithoutThePort)
{
    const auto run = drive(
        12, kIosKeepAlive, 0, IOSettingParams::motion("10.0.0.5:80", "ev", "m"), [](const std::string& p) {
            // The host carries :80 but the entry is matched on a URL without a port; only
            // HttpServer=2 matches, and the third path uses that number.
            if (p.ends_with("HttpServer=2"))
                return ok("HttpUrl: http://10.0.0.5/ev\n");
            return ok("HttpUrl: http://other/x\n");
        });
    ASSERT_EQ(run.paths.size(), 3u);
    EXPECT_EQ(run.paths[2], "/cgi-bin/InputTriggerHttpNotify.cgi?KeepAlive=2");
    EXPECT_EQ(run.status, 0);
}

TEST(EventServerRows, ActiLevelAndGemtekInputs)
{
    const auto acti = drive(9, kIosInputSetup, 0, IOSettingParams::input(0, 2, "10.0.0.5:81", "p", "m"),
        [](const std::string&) { return ok("OK\n"); });
    ASSERT_EQ(acti.paths.size(), 1u);
    EXPECT_NE(acti.paths[0].find("EVENT_DI1=1,1"), std::string::npos);
    EXPECT_NE(acti.paths[0].find("HTTP_SERVER=2,1,10.0.0.5,81,,,10"), std::string::npos);
    const auto gemtek = drive(14, kIosInputSetup, 0, IOSettingParams::input(0, 1, "h", "p", "m"),
        [](const std::string&) { return ok("successfully\n", "200 Ok"); });
    // Brand 14 with condition 1 composes no path at all.
    EXPECT_TRUE(gemtek.paths.empty());
}

TEST(EventServerRows, CleanUpsThatDeleteByNumberAreRefused)
{
    // These brands refuse clean-up at open; brand 13 runs it in two paths and reports 0.
    for (const int brand : { 2, 15, 18, 33, 16, 12, 24 })
        EXPECT_TRUE(drive(brand, kIosCleanUp, 0, {}, [](const std::string&) { return ok(""); }).refused)
            << brand;
    const auto canon = drive(13, kIosCleanUp, 0, {}, [](const std::string&) { return ok("Status=0\n"); });
    EXPECT_EQ(canon.paths.size(), 2u);
    EXPECT_EQ(canon.status, 0);
}

TEST(EventServerRows, SyacipmInputSetUpValue)
{
    const auto run = drive(16, kIosInputSetup, 0, IOSettingParams::input(0, 1, "10.0.0.5:9000", "p", "m"),
        [](const std::string& p) {
            if (p.find("EventServers.TCP") != std::string::npos && p.find("Actions") == std::string::npos)
                return ok("T4 OK\n");
            if (p.find("DigitalInput") != std::string::npos)
                return ok("E6 OK\n");
            return ok("OK\n");
        });
    ASSERT_EQ(run.paths.size(), 3u);
    // The host is split into Address and Port, input(0, 1, ...) gives HWInputs=1xxx, and the
    // message is an escaped HTTP request line.
    EXPECT_NE(run.paths[0].find("T.Address=10.0.0.5&EventServers.TCP.T.Port=9000"), std::string::npos);
    EXPECT_NE(run.paths[1].find("HWInputs=1xxx"), std::string::npos);
    EXPECT_NE(run.paths[2].find("Message=GET%20/p?Message=m%20HTTP/1.1\\r\\nHost:%2010.0.0.5\\r\\n\\r\\n"),
        std::string::npos)
        << run.paths[2];
    // value packs E6 in bits 8-15 and T4 in bits 16-23 with a zero low byte: 6*256 + 4*65536 =
    // 263680.
    EXPECT_EQ(run.value, 6u << 8 | 4u << 16);
}
