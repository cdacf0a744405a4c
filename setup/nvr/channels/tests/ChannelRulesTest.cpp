// The channel page's decisions: family rules, the boxes' filters, Detect's checks and OK's
// rules.
#include "setup/nvr/channels/ChannelRules.h"
#include "setup/nvr/channels/ChannelApply.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace db = Module_DB_Access;
using namespace setup::nvr::channels;

// Each row gives FamilyRules and NeedsRecorderCheck their inputs and the enables expected. An
// empty {} expects PageEnables as value-initialized, and the last row expects the defaults with
// only unchanged set, for a family the rules do not know.
TEST(ChannelRules, FamilyTable)
{
    struct Case {
        bool configured;
        std::string family;
        bool answers, ptz, check;
        PageEnables e;
    };
    for (const Case& c :
        std::vector<Case> { { true, "KDT", true, false, true, { true, true, true, false, true } },
            { true, "KDT856", true, true, true, { true, true, true, true, true } },
            { true, "KDT", false, true, true, {} },
            { false, "KDT", false, false, false, { true, true, false, false, true } },
            { false, "KDT856", true, false, true, { true, true, false, false, true } },
            { false, "KDT856", false, false, true, {} }, { true, "OrlaqPro", true, true, false, {} },
            { false, "Other", true, true, false, { .unchanged = true } } }) {
        const PageEnables e = FamilyRules(c.configured, c.family, c.answers, c.ptz);
        // By these rows the recorder check is wanted for KDT856 whether configured or not, for KDT
        // only when configured, and not for OrlaqPro or an unknown family.
        EXPECT_EQ(NeedsRecorderCheck(c.configured, c.family), c.check) << c.family;
        // The streamed values name the failing row, since the enable fields are compared one by
        // one.
        EXPECT_EQ(e.detect, c.e.detect) << c.family << c.configured << c.answers;
        EXPECT_EQ(e.search, c.e.search);
        EXPECT_EQ(e.ok, c.e.ok);
        EXPECT_EQ(e.preset, c.e.preset);
        EXPECT_EQ(e.fields, c.e.fields);
        EXPECT_EQ(e.unchanged, c.e.unchanged);
    }
}

TEST(ChannelRules, NameAndPortFilters)
{
    // A comma key is refused whatever the text holds.
    EXPECT_FALSE(NameKeyPasses("Door", ","));
    // The length limit sits at 62 counted characters: 61 plus one key passes, and 62 plus one
    // fails.
    EXPECT_TRUE(NameKeyPasses(std::string(61, 'a'), "b"));
    EXPECT_FALSE(NameKeyPasses(std::string(62, 'a'), "b"));
    // A blank travels as "%20": 20 of them fill 60 characters.
    EXPECT_TRUE(NameKeyPasses(std::string(20, ' '), "a"));
    // With each blank counted as three characters, a further blank makes 63 and is refused, where
    // "a" makes 61 and passes.
    EXPECT_FALSE(NameKeyPasses(std::string(20, ' '), " "));
    EXPECT_FALSE(NameTextValid("a,b")); // a paste is checked as a whole
    // Letters, a minus sign, a comma and an empty key are all refused; of these keys only the
    // digit passes.
    for (const std::string key : { "a", "-", ",", "" })
        EXPECT_FALSE(PortKeyPasses(key)) << key;
    EXPECT_TRUE(PortKeyPasses("7"));
    // The whole-text check accepts 65535 and rejects six digits or a trailing letter.
    EXPECT_TRUE(PortTextValid("65535"));
    EXPECT_FALSE(PortTextValid("123456"));
    EXPECT_FALSE(PortTextValid("80a"));
}

// The boxes in the order name, address, port, user, password, with the same values Recorders gives
// channel 2, so an unchanged copy matches the saved camera.
CameraFields filled()
{
    return { "Door", "10.0.0.5", "80", "admin", "p&w" };
}

TEST(ChannelRules, DetectChecksInOrder)
{
    // Only "cam.local" resolves, so a host name can pass the address check and "nowhere" cannot.
    const auto resolve = [](const std::string& name) { return name == "cam.local" ? "10.0.0.9" : ""; };
    int asked = 0;
    // Counts how often the recorder is asked; it always answers no.
    const auto answers = [&asked] {
        ++asked;
        return false;
    };
    struct Case {
        int emptied;
        std::string address;
        int16_t text;
    };
    // Each row gives the box to empty (-1 for none), the address for box 1 and the text expected.
    // An empty name, an empty address and an unresolved address are refused before any ask, while
    // the user-box rows give 609 after the answer callback has said no.
    for (const Case& c : std::vector<Case> { { 0, "10.0.0.5", 603 }, { 1, "", 604 }, { -1, "nowhere", 554 },
             { 3, "10.0.0.5", 609 }, { 3, "cam.local", 609 } }) {
        auto f = filled();
        // The address is set before the emptying, so row 1 clears the box it has just filled.
        f[1] = c.address;
        if (c.emptied >= 0)
            f[static_cast<size_t>(c.emptied)].clear();
        EXPECT_EQ(DetectFieldCheck(f, resolve, answers).text, c.text) << c.address;
    }
    EXPECT_EQ(asked, 2); // the recorder is asked before the later boxes are looked at
    auto f = filled();
    f[4].clear();
    // Once the recorder answers, an empty password box is reported, and a full set passes with 0.
    EXPECT_EQ(DetectFieldCheck(f, resolve, [] { return true; }).text, 607);
    EXPECT_EQ(DetectFieldCheck(filled(), resolve, [] { return true; }).text, 0);
}

// Sixteen saved recorders, the first doubling as the one being edited, with channel 2 holding the
// same camera as filled().
struct Recorders {
    std::vector<db::KDTInfo> saved = std::vector<db::KDTInfo>(16);
    db::KDTInfo& edit() { return saved[0]; }
    Recorders()
    {
        saved[0].sKDT_IP = "10.0.0.1";
        saved[0].sSub_CH_IP[2] = "10.0.0.5";
        saved[0].sSub_CH_Name[2] = "Door";
        saved[0].iSub_CH_HttpPort[2] = 80;
        saved[0].sSub_CH_UserName[2] = "admin";
        saved[0].sSub_CH_Password[2] = "p&w";
    }
    // Fills other recorders until n cameras are configured in all.
    void fill(int n)
    {
        // Starts from the count CountCameras reports for the saved set, then fills recorders 1
        // upward, up to 64 channels each with distinct addresses, until the total reaches n.
        int count = CountCameras(saved, 0, -1);
        for (size_t s = 1; s < saved.size() && count < n; ++s) {
            saved[s].sKDT_IP = "10.1.0." + std::to_string(s);
            for (size_t ch = 0; ch < 64 && count < n; ++ch, ++count)
                saved[s].sSub_CH_IP[ch] = "10.2." + std::to_string(s) + "." + std::to_string(ch);
        }
    }
};

// Editing channel 2 of recorder 0: a changed name alone passes, a changed or emptied port needs
// Detect first (616 without it; an emptied port after Detect gives 605), and "080" counts as the
// saved 80.
TEST(ChannelRules, ApplyRules)
{
    struct Case {
        std::string what;
        int ch;
        bool detected;
        CameraFields fields;
        int total;
        int16_t text;
    };
    auto port8080 = filled();
    port8080[2] = "8080";
    auto port080 = filled();
    port080[2] = "080";
    auto renamed = filled();
    renamed[0] = "Gate";
    auto noPort = filled();
    noPort[2].clear();
    for (const Case& c : std::vector<Case> { { "only the name", 2, false, renamed, 1, 0 },
             { "port changed", 2, false, port8080, 1, 616 }, { "080 is 80", 2, false, port080, 1, 0 },
             { "port emptied", 2, false, noPort, 1, 616 },
             { "port emptied after detect", 2, true, noPort, 1, 605 },
             { "full, own camera", 2, false, filled(), 256, 0 },
             { "full, free channel", 5, true, filled(), 256, 716 },
             { "255, free channel", 5, true, filled(), 255, 0 } }) {
        Recorders r;
        // With 256 cameras in all, keeping channel 2's own camera still passes, but a new camera
        // on free channel 5 is refused with 716; at 255 it passes.
        r.fill(c.total);
        EXPECT_EQ(CheckApply(c.fields, r.edit(), c.ch, c.detected, r.saved, 1).text, c.text) << c.what;
    }
}

// Per these rows, a false flag turns "1" into 0 and keeps "3" as 3, a true flag passes "2"
// through, and an empty text gives 0.
TEST(ChannelRules, VideoNumber)
{
    EXPECT_EQ(VideoNumber(false, "1"), 0);
    EXPECT_EQ(VideoNumber(true, "2"), 2);
    EXPECT_EQ(VideoNumber(false, "3"), 3);
    EXPECT_EQ(VideoNumber(true, ""), 0);
}

} // namespace
