// The wizard's decisions without widgets or devices.
#include "setup/nvr/WizardState.h"
#include "setup/nvr/BatchDetection.h"
#include "setup/nvr/ChannelList.h"
#include "setup/nvr/RecorderDetection.h"

#include <gtest/gtest.h>

namespace {

namespace db = Module_DB_Access;
using namespace setup::nvr;

// Fills the first `count` slots with an address and port, leaving the rest empty; the tests treat
// a slot with an address as configured.
db::KDTArray WithConfigured(int count)
{
    db::KDTArray working {};
    for (int s = 0; s < count; ++s) {
        working[s].sKDT_IP = "10.0.1." + std::to_string(s + 1);
        working[s].iKDT_HttpPort = 80;
    }
    return working;
}

// The tick state of each row in list order, for comparing whole lists at once.
std::vector<Tick> Ticks(const SearchList& list)
{
    std::vector<Tick> ticks;
    for (const auto& r : list.rows)
        ticks.push_back(r.tick);
    return ticks;
}

TEST(SearchList, AConfiguredRecorderIsMarkedAndNeverTicked)
{
    auto working = WithConfigured(1);
    // A match needs both address and port: B shares A's address but not its port and is not
    // marked.
    const std::vector<FoundDevice> found = {
        { "A", "10.0.1.1", 80, "Sim", "M" }, // configured
        { "B", "10.0.1.1", 8080, "Sim", "M" }, // same address, other port
        { "C", "10.0.1.9", 80, "Sim", "M" },
    };
    auto list = BuildSearchList(found, working);
    EXPECT_EQ(Ticks(list), (std::vector { Tick::Configured, Tick::Unticked, Tick::Unticked }));
    // Clicking the configured row leaves it Configured.
    ClickRow(list, 0, working);
    ClickRow(list, 1, working);
    EXPECT_EQ(Ticks(list), (std::vector { Tick::Configured, Tick::Ticked, Tick::Unticked }));
    // A row index past the end is ignored.
    ClickRow(list, 7, working); // below the last row
    EXPECT_EQ(CandidatesFromSearch(list).size(), 1u);
    EXPECT_EQ(CandidatesFromSearch(list)[0].lHttpPort, 8080);
    // A device picked from the search has no slot yet, shown as -1.
    EXPECT_EQ(CandidatesFromSearch(list)[0].iSlot, -1);
}

TEST(SearchList, WithFourteenConfiguredOnlyTwoCanBeTicked)
{
    // FreeRecorderNumbers gives 14 free numbers when 2 slots are taken, so 14 configured leave
    // room for two more.
    const auto working = WithConfigured(14);
    std::vector<FoundDevice> found;
    for (int i = 0; i < 5; ++i)
        found.push_back({ "N" + std::to_string(i), "10.0.2." + std::to_string(i), 80, "Sim", "M" });
    auto list = BuildSearchList(found, working);
    ClickRow(list, 0, working);
    EXPECT_FALSE(list.selectAll);
    ClickRow(list, 3, working);
    // selectAll turns true once the free room is filled.
    EXPECT_TRUE(list.selectAll);
    ClickRow(list, 4, working); // a third: no change
    EXPECT_EQ(Ticks(list),
        (std::vector { Tick::Ticked, Tick::Unticked, Tick::Unticked, Tick::Ticked, Tick::Unticked }));
    // Unticking one row clears selectAll again.
    ClickRow(list, 3, working);
    EXPECT_FALSE(list.selectAll);

    auto fresh = BuildSearchList(found, working);
    // Select-all ticks from the top until the free room runs out.
    SelectAll(fresh, true, working);
    EXPECT_EQ(Ticks(fresh),
        (std::vector { Tick::Ticked, Tick::Ticked, Tick::Unticked, Tick::Unticked, Tick::Unticked }));
    SelectAll(fresh, false, working);
    EXPECT_TRUE(CandidatesFromSearch(fresh).empty());
}

ManualEntry Typed(std::string name, std::string address, std::string port)
{
    ManualEntry e;
    e.name = std::move(name);
    e.address = std::move(address);
    e.port = std::move(port);
    return e;
}

TEST(ManualEntry, TheChecksRunInOrder)
{
    // Only "nvr.local" resolves; every other name yields an empty address.
    const auto resolves = [](const std::string& name) { return name == "nvr.local" ? "10.9.9.9" : ""; };
    struct Case {
        ManualEntry entry;
        bool ok;
        int16_t text;
        EntryBox focus;
    };
    // The cases are in check order: the name first, then an empty address, then an address that
    // fails to resolve or is loopback, then a blank port.
    const std::vector<Case> cases = {
        { Typed("", "10.0.0.1", "80"), false, 553, EntryBox::Name },
        { Typed("A", "", "80"), false, 491, EntryBox::Address },
        { Typed("A", "no.such.host", "80"), false, 554, EntryBox::Address },
        { Typed("A", "127.0.0.1", "80"), false, 554, EntryBox::Address },
        { Typed("A", "10.0.0.1", "  "), false, 492, EntryBox::Port },
        { Typed("A", "nvr.local", "80"), true, 0, EntryBox::Name },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.name + "/" + c.entry.address);
        const auto check = CheckInput(c.entry, resolves);
        EXPECT_EQ(check.ok, c.ok);
        EXPECT_EQ(check.text, c.text);
        EXPECT_EQ(check.focus, c.focus);
    }
    // The slot typed as 5 becomes the zero-based iSlot 4, and the port "00080" is parsed to 80.
    ManualEntry entry { "A", "nvr.local", "00080", "u", "p", 5 };
    const auto candidate = CandidateFromEntry(entry);
    EXPECT_EQ(candidate.sIP, "nvr.local"); // the name, not the resolved address
    EXPECT_EQ(candidate.lHttpPort, 80);
    EXPECT_EQ(candidate.iSlot, 4);
    // The status row shows the parsed port without its leading zeros.
    EXPECT_EQ(StatusRows({ candidate })[0].port, "80");
    // Only digits and backspace pass the port box.
    EXPECT_TRUE(PortKeyPasses(U'7'));
    EXPECT_TRUE(PortKeyPasses(U'\b'));
    EXPECT_FALSE(PortKeyPasses(U','));
    EXPECT_FALSE(PortKeyPasses(U'a'));
}

TEST(Wizard, FreeNumbersAndClosing)
{
    db::KDTArray working {};
    // Slots 0 and 2 are taken, so the free one-based numbers start 2, 4 and the first free
    // zero-based slot is 1.
    working[0].sKDT_IP = working[2].sKDT_IP = "10.0.0.1";
    const auto numbers = FreeRecorderNumbers(working);
    ASSERT_EQ(numbers.size(), 14u);
    EXPECT_EQ(numbers[0], 2);
    EXPECT_EQ(numbers[1], 4);
    EXPECT_EQ(FirstFreeSlot(working), 1);
    EXPECT_TRUE(MayClose(WizardPage::Choice, false));
    EXPECT_TRUE(MayClose(WizardPage::Search, false));
    // The Status page never allows closing; the other pages do only while the flag is false.
    EXPECT_FALSE(MayClose(WizardPage::Status, false));
    EXPECT_FALSE(MayClose(WizardPage::Search, true));
}

TEST(Detection, RightsFirmwareAndDefaultRights)
{
    // group=1 passes for "KDT856" but not for "KDT"; group=7 passes only with securitylevel=7, and
    // a missing level fails.
    EXPECT_TRUE(CheckAuthorised("OK\nsecuritylevel=7\ngroup=1\n", "KDT856"));
    EXPECT_FALSE(CheckAuthorised("OK\nsecuritylevel=7\ngroup=1\n", "KDT"));
    EXPECT_TRUE(CheckAuthorised("OK\nsecuritylevel=7\ngroup=7\n", "KDT"));
    EXPECT_FALSE(CheckAuthorised("OK\nsecuritylevel=5\ngroup=7\n", "KDT"));
    EXPECT_FALSE(CheckAuthorised("OK\ngroup=7\n", "KDT"));
    EXPECT_TRUE(NewEventFirmware("OK\nversion=2.1.0.30026804\n"));
    EXPECT_FALSE(NewEventFirmware("OK\nversion=2.1.0.30026803\n"));
    // A version with only three parts counts as new, and a reply without the leading "OK" line
    // does not.
    EXPECT_TRUE(NewEventFirmware("OK\nversion=2.1.0\n"));
    EXPECT_FALSE(NewEventFirmware("version=2.1.0.30026804"));
    const std::string rights = DefaultRecorderRights();
    EXPECT_EQ(rights.size(), 193u);
    EXPECT_EQ(rights.substr(0, 5), "1:15,");
    // The list ends without a trailing comma.
    EXPECT_NE(rights.back(), ',');
}

TEST(Detection, ResolutionListsArePlacedByFormat)
{
    auto kdt = std::make_unique<db::KDTInfo>();
    kdt->sSub_CH_IP = { "a", "b", "c" };
    kdt->sCH_FMTList[0] = "256;1024";
    kdt->sCH_ResolutionList[0] = "A;B";
    kdt->sCH_FMTList[1] = "1024";
    kdt->sCH_ResolutionList[1] = "R";
    kdt->sCH_ResolutionList[2] = "x;y;z";
    // Channel 0's resolutions are spread out by format, leaving an empty entry between them.
    // Channel 1's single entry becomes three empty ones, and channel 2, with no format list, keeps
    // its list as it was.
    RebuildResolutionList(*kdt);
    EXPECT_EQ(kdt->sCH_ResolutionList[0], "A;;B");
    EXPECT_EQ(kdt->sCH_ResolutionList[1], ";;");
    EXPECT_EQ(kdt->sCH_ResolutionList[2], "x;y;z");
}

} // namespace
