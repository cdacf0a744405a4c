// Per-brand converters on the cases their brands' replies and requests make.
#include "kernel/cgi/HttpCompose.h"
#include "kernel/cgi/Interpreter.h"
#include "kernel/cgi/XmlServices.h"

#include <gtest/gtest.h>

using namespace kernel::cgi;

namespace {

// Sets only brand and group, so each test fills just the fields its converter reads.
Command make(int brand, int group)
{
    Command c(0);
    c.brandId = brand;
    c.group = group;
    return c;
}

} // namespace

TEST(CgiConverters, AxisAccountList)
{
    Command c = make(2, 9);
    // Expected result: root, op and guest once each in first-seen order, each with a trailing
    // comma; only guest, absent from the admin line, gets 0.
    c.bodyAreas[0] = "root.Users.admin=\"root\",\"op\"\r\nroot.Users.viewer=\"root\",\"op\",\"guest\"\r\n";
    accountParseFixups(c);
    EXPECT_EQ(c.slots[4], "root:1,op:1,guest:0,");
}

TEST(CgiConverters, SercommPresetsByNumber)
{
    Command c = make(26, 8);
    c.bodyAreas[0] = "Preset1Name=door\nPreset3Name=gate\n";
    presetParseFixups(c);
    // Presets missing from the reply still appear, with empty names, up to 10.
    EXPECT_EQ(c.slots[2], "1:door,2:,3:gate,4:,5:,6:,7:,8:,9:,10:,");
}

TEST(CgiConverters, AvtechPresetNineWritesNothing)
{
    Command c = make(4, 8);
    c.slots[3] = "9,x,far";
    // Preset 9 leaves params[1] empty; preset 2 in the second call fills it.
    presetComposeFixups(c);
    EXPECT_EQ(c.params[1].value, "");
    c.slots[3] = "2,x,near";
    presetComposeFixups(c);
    EXPECT_EQ(c.params[1].value, " 07 D0 01 55 50 01 00 77 01 23");
}

TEST(CgiConverters, SonyAccountAndTrendnetList)
{
    Command c = make(6, 9);
    c.slots[3] = "bob,pw";
    accountComposeFixups(c);
    // slots[3] holds "user,password"; params[0] gets the base64 of "user:password".
    EXPECT_EQ(c.params[0].value, base64Encode("bob:pw"));

    Command t = make(36, 9);
    t.params[6].value = "\"admin\"";
    t.params[7].value = "\"\"";
    t.params[8].value = "\"ann,ben\"";
    // The empty quoted list adds nothing, and this list has no trailing comma.
    accountParseFixups(t);
    EXPECT_EQ(t.slots[4], "admin:1,ann:0,ben:0");
}

TEST(CgiConverters, ActiStreamSettings)
{
    Command c = make(9, 2);
    c.params[0].value = "MJPEG";
    c.params[1].value = "1280x960";
    c.params[17].value = "x,15";
    // Only the field after the comma in params[17] changes between these calls: 15 gives slot 11
    // "0", 16 gives "4".
    streamParseFixups(c);
    EXPECT_EQ(c.slots[11], "0");
    c.params[17].value = "x,16";
    streamParseFixups(c);
    EXPECT_EQ(c.slots[11], "4");
    c.params[0].value = "MPEG4";
    c.params[7].value = "384K";
    streamParseFixups(c);
    EXPECT_EQ(c.slots[24], "3");

    Command k = make(9, 2);
    k.slots[1] = "mpeg4";
    k.slots[12] = "3";
    k.slots[6] = "640x480";
    k.slots[24] = "3";
    // Compose maps slots back to params: slot 24 "3" gives params[7] "256K", and params[17]
    // follows slots 12 and 6.
    streamComposeFixups(k);
    EXPECT_EQ(k.params[17].value, "34");
    EXPECT_EQ(k.params[7].value, "256K");
    k.slots[12] = "0";
    k.slots[6] = "1280x960";
    streamComposeFixups(k);
    EXPECT_EQ(k.params[17].value, "100");
}

TEST(CgiConverters, ListsOfOtherBrands)
{
    Command v = make(15, 2);
    v.params[12].value = "IP7138";
    v.slots[4] = "640x480,1280x1024,320x240";
    // For this model the 1280x1024 entry is dropped and the rest keep their order.
    streamParseFixups(v);
    EXPECT_EQ(v.slots[4], "640x480,320x240");

    Command s = make(6, 2);
    s.params[0].value = "SNC-DF50";
    streamParseFixups(s);
    // The model picks a fixed list, copied to slot 5 as well.
    EXPECT_EQ(s.slots[3], "640x480,384x288,320x240,160x120");
    EXPECT_EQ(s.slots[5], s.slots[3]);

    Command e = make(10, 2);
    e.params[2].value = "704x576,352x288";
    e.slots[2] = "kept";
    streamParseFixups(e);
    EXPECT_EQ(e.slots[2], "kept");
}

TEST(CgiXml, ComposeAndNames)
{
    // The group names the root, dotted keys nest under their prefix and a dot inside a value is
    // kept; without a group the root is StreamingChannel.
    EXPECT_EQ(queryToXml("group=StreamingChannel&id=1&Video.enabled=true&Video.codec=a.b"),
        "<StreamingChannel><id>1</id><Video><enabled>true</enabled><codec>a.b</codec></Video></"
        "StreamingChannel>");
    EXPECT_EQ(queryToXml("id=1"), "<StreamingChannel><id>1</id></StreamingChannel>");

    struct Case {
        const char* maker;
        const char* model;
        const char* makerOut;
        const char* modelOut;
    };
    const Case cases[] = { { "VVTK", "XYZ", "Vivotek", "XYZ" },
        { "LVLO", "IP7135", "LevelOne", "FCS-1030 V2.0" }, { "LVLO", "ZZ1", "LVLO", "ZZ1" },
        { "ArecontVision", "AV1300", "Futer", "FV1300" }, { "Acme OEM", "m", "Acme Network Camera", "m" } };
    for (const auto& k : cases) {
        std::string maker = k.maker, model = k.model;
        // The rows cover a maker-only rename, a maker and model rename, a known maker with an
        // unknown model left as is, and an OEM suffix replaced.
        deviceNameSubstitution(maker, model);
        EXPECT_EQ(maker, k.makerOut);
        EXPECT_EQ(model, k.modelOut);
    }
}
