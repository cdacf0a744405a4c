/*
 * Holds the add-recorder wizard's decisions as functions on plain data. A slot counts as free when
 * its address is empty, and the configured count is the slots that are not free. CheckInput
 * validates the manual entry, and CandidateFromEntry turns it into a candidate. The search list is
 * built against the working array. ClickRow and SelectAll tick rows only while configured plus
 * ticked recorders stay under kRecorderLimit. CandidatesFromSearch passes only ticked rows on to
 * detection.
 */
#include "setup/nvr/WizardState.h"

#include "common/text/AddressText.h"

#include <algorithm>
#include <charconv>

namespace setup::nvr {

namespace db = Module_DB_Access;

namespace {

// Counts only Ticked rows. Configured rows are already counted by ConfiguredRecorders, so counting
// them here would count them twice.
int tickedRows(const SearchList& list)
{
    return static_cast<int>(
        std::ranges::count_if(list.rows, [](const SearchRow& r) { return r.tick == Tick::Ticked; }));
}

// Strips spaces only, not tabs. Empty or all-space input gives an empty string; for example, "  80
// " gives "80".
std::string trimmed(const std::string& s)
{
    const auto from = s.find_first_not_of(' ');
    if (from == std::string::npos)
        return {};
    return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

} // namespace

// For example, with addresses only in slots 0 and 2, the result starts 2, 4, 5.
std::vector<int16_t> FreeRecorderNumbers(const db::KDTArray& working)
{
    std::vector<int16_t> numbers;
    for (int s = 0; s < db::kMaxKDT; ++s)
        if (working[s].sKDT_IP.empty())
            numbers.push_back(static_cast<int16_t>(s + 1));
    return numbers;
}

int ConfiguredRecorders(const db::KDTArray& working)
{
    return db::kMaxKDT - static_cast<int>(FreeRecorderNumbers(working).size());
}

EntryCheck CheckInput(const ManualEntry& e, const std::function<std::string(const std::string&)>& resolve)
{
    if (e.name.empty())
        return { false, 553, EntryBox::Name };
    if (e.address.empty())
        return { false, 491, EntryBox::Address };
    if (!Module_PublicFunction::CheckIP(e.address) && resolve(e.address).empty())
        return { false, 554, EntryBox::Address };
    if (e.address == "127.0.0.1")
        return { false, 554, EntryBox::Address };
    if (trimmed(e.port).empty())
        return { false, 492, EntryBox::Port };
    return {};
}

NVRCandidate CandidateFromEntry(const ManualEntry& e)
{
    NVRCandidate c;
    c.iSlot = static_cast<int16_t>(e.recorderNumber - 1);
    c.sName = e.name;
    c.sIP = e.address; // a host name stays a host name
    const std::string port = trimmed(e.port);
    int32_t value = 0;
    // from_chars reads a leading number and stops at the first non-digit, so "80x" gives 80. Empty
    // or non-numeric text fails and falls to 0.
    const auto [at, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    c.lHttpPort = ec == std::errc {} ? value : 0; // pasted text that is no number: port 0
    c.sUser = e.user;
    c.sPassword = e.password;
    return c;
}

bool PortKeyPasses(char32_t key)
{
    return key == U'\b' || (key >= U'0' && key <= U'9');
}

// A found device shows as Configured when any working slot has the same address and the same HTTP
// port. For example, the same address on port 81, against a stored 80, stays Unticked.
SearchList BuildSearchList(const std::vector<FoundDevice>& found, const db::KDTArray& working)
{
    SearchList list;
    for (const auto& d : found) {
        const bool configured = std::ranges::any_of(working,
            [&](const db::KDTInfo& k) { return k.sKDT_IP == d.address && k.iKDT_HttpPort == d.httpPort; });
        list.rows.push_back({ configured ? Tick::Configured : Tick::Unticked, d });
    }
    return list;
}

void ClickRow(SearchList& list, size_t row, const db::KDTArray& working)
{
    if (row >= list.rows.size())
        return;
    // The count starts from configured slots plus ticks already made. With 14 configured and 2
    // ticked, an Unticked row cannot be ticked. Unticking a row then drops the count to 15 and
    // clears selectAll.
    int count = ConfiguredRecorders(working) + tickedRows(list);
    SearchRow& r = list.rows[row];
    if (r.tick == Tick::Unticked && count < kRecorderLimit) {
        r.tick = Tick::Ticked;
        ++count;
    } else if (r.tick == Tick::Ticked) {
        r.tick = Tick::Unticked;
        --count;
    }
    list.selectAll = count == kRecorderLimit;
}

// Unticking clears only Ticked rows and leaves Configured ones as they are. Ticking goes from the
// top and stops once the count reaches the limit; for example, 13 configured and 1 ticked leave
// room for 2 more.
void SelectAll(SearchList& list, bool ticked, const db::KDTArray& working)
{
    list.selectAll = ticked;
    if (!ticked) {
        for (auto& r : list.rows)
            if (r.tick == Tick::Ticked)
                r.tick = Tick::Unticked;
        return;
    }
    int count = ConfiguredRecorders(working) + tickedRows(list);
    for (auto& r : list.rows) {
        if (r.tick != Tick::Unticked)
            continue;
        if (count >= kRecorderLimit)
            break;
        r.tick = Tick::Ticked;
        ++count;
    }
}

std::vector<NVRCandidate> CandidatesFromSearch(const SearchList& list)
{
    std::vector<NVRCandidate> candidates;
    for (const auto& r : list.rows) {
        if (r.tick != Tick::Ticked)
            continue;
        NVRCandidate c;
        c.sName = r.device.name;
        c.sIP = r.device.address;
        c.lHttpPort = r.device.httpPort;
        c.sModel = r.device.model;
        candidates.push_back(std::move(c));
    }
    return candidates;
}

bool MayClose(WizardPage page, bool detecting)
{
    return !detecting && page != WizardPage::Status;
}

} // namespace setup::nvr
