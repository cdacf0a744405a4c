/*
 * Builds and edits the two lists of the preset sequence: presets still free and the ordered
 * sequence, both holding "n:name" strings. The opening comes either from an XML preset list plus a
 * sequence reply, or from a CGI comma answer plus a stored sequence and dwell position. In both
 * cases PlaceSequence moves each listed number's entry into the sequence. Add, Remove and the move
 * steps act on the selection indices kept in SequenceLists and clear or follow them. SequenceText
 * turns the sequence back into comma-separated numbers. Entries are identified by their first
 * character, so only one-digit preset numbers take part.
 */
#include "setup/nvr/presets/PresetSequence.h"

#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"

namespace setup::nvr::presets {

namespace {

std::string trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

int leadingDigit(const std::string& entry)
{
    // The numeric value of the first character, or -1 for an empty entry; used only to keep
    // presets ordered by number.
    return entry.empty() ? -1 : entry[0] - '0';
}

} // namespace

std::vector<std::string> XmlPresetEntries(const Module_XML::PresetListRec& reply)
{
    std::vector<std::string> out;
    // Always eight entries, one per number; an ID absent from the reply leaves "n:" with no name,
    // and for duplicate IDs the first match wins.
    for (int n = 1; n <= 8; ++n) {
        std::string entry = std::to_string(n) + ":";
        for (size_t i = 0; i < reply.ID.size(); ++i) {
            if (reply.ID[i] == n) {
                entry += reply.Name[i];
                break;
            }
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<std::string> CgiPresetEntries(std::string_view answer)
{
    // Entries are kept as the recorder sent them, only cut to eight; fewer fields give fewer
    // entries.
    std::vector<std::string> out = Module_XML::SplitFields(answer, ',');
    if (out.size() > 8)
        out.resize(8);
    return out;
}

void PlaceSequence(SequenceLists& lists, std::string_view numbers)
{
    for (const std::string& field : Module_XML::SplitFields(numbers, ',')) {
        const std::string n = trimmed(field);
        if (n.empty())
            continue;
        for (auto it = lists.presets.begin(); it != lists.presets.end(); ++it) {
            // Matches one-character numbers against an entry's first character, so "3" takes the
            // first entry starting with '3' and "12" matches nothing.
            if (!it->empty() && (*it)[0] == n[0] && n.size() == 1) {
                lists.sequence.push_back(*it);
                // Erasing invalidates the iterator, so the loop must stop at once.
                lists.presets.erase(it);
                break;
            }
        }
    }
}

int DwellForSeconds(std::string_view seconds)
{
    // Compares each table value's decimal text with the reply exactly, so " 5" or "05" fall back
    // to kDefaultDwell.
    for (size_t i = 0; i < kDwellSeconds.size(); ++i)
        if (std::to_string(kDwellSeconds[i]) == seconds)
            return static_cast<int>(i);
    return kDefaultDwell;
}

int DwellForPosition(int32_t position)
{
    return position >= 0 && position < static_cast<int32_t>(kDwellSeconds.size()) ? position : kDefaultDwell;
}

SequenceOpening XmlOpening(const std::optional<Module_XML::PresetListRec>& presets, std::string_view seqReply)
{
    SequenceOpening out;
    if (!presets)
        return out;
    out.lists.presets = XmlPresetEntries(*presets);
    // A refused or unreadable reply counts as none: OK would otherwise overwrite a sequence
    // that was never read.
    const std::string text = Module_XML::Load_PresetSEQ_XML(seqReply);
    if (seqReply.empty() || Module_XML::CheckSendRequestRet(seqReply) < 0 || text.empty()) {
        out.message = 7;
        return out;
    }
    // Numbers come before ';' and dwell seconds after it; without ';' the whole text is numbers
    // and dwell keeps the value SequenceLists starts with.
    const auto semi = text.find(';');
    PlaceSequence(out.lists, std::string_view(text).substr(0, semi));
    if (semi != std::string::npos)
        out.lists.dwell = DwellForSeconds(std::string_view(text).substr(semi + 1));
    out.complete = true;
    return out;
}

SequenceOpening CgiOpening(std::string_view presetAnswer, std::string_view sequence, int32_t dwellPosition)
{
    SequenceOpening out;
    out.lists.presets = CgiPresetEntries(presetAnswer);
    PlaceSequence(out.lists, sequence);
    out.lists.dwell = DwellForPosition(dwellPosition);
    out.complete = true;
    return out;
}

SequenceControls SequenceControlsFor(std::string_view deviceType, bool readingComplete)
{
    // An incomplete reading and an OrlaqPro recorder share one fixed control set; every other case
    // takes SequenceControls' defaults.
    if (!readingComplete || deviceType == "OrlaqPro")
        return { false, true, false };
    return {};
}

void AddSelected(SequenceLists& lists)
{
    if (lists.presetSel < 0 || lists.presetSel >= static_cast<int>(lists.presets.size()))
        return;
    const std::string entry = lists.presets[static_cast<size_t>(lists.presetSel)];
    const auto colon = entry.find(':');
    // An entry with nothing after its colon, such as "4:" for an unnamed XML preset, cannot join
    // the sequence.
    if (colon == std::string::npos || colon + 1 >= entry.size())
        return;
    lists.sequence.push_back(entry);
    lists.presets.erase(lists.presets.begin() + lists.presetSel);
    // Both selections are cleared because the erase and push_back shifted the rows they pointed
    // at.
    lists.presetSel = -1;
    lists.seqSel = -1;
}

void RemoveSelected(SequenceLists& lists)
{
    if (lists.seqSel < 0 || lists.seqSel >= static_cast<int>(lists.sequence.size()))
        return;
    const std::string entry = lists.sequence[static_cast<size_t>(lists.seqSel)];
    auto at = lists.presets.begin();
    // Inserts after every preset whose leading digit is not greater, keeping numeric order:
    // returning "3:B" to "1:A","5:C" places it between them.
    while (at != lists.presets.end() && leadingDigit(*at) <= leadingDigit(entry))
        ++at;
    lists.presets.insert(at, entry);
    lists.sequence.erase(lists.sequence.begin() + lists.seqSel);
    lists.seqSel = -1;
}

void MoveUp(SequenceLists& lists)
{
    const int p = lists.seqSel;
    // No selection and the first row cannot move up; the selection follows the moved entry.
    if (p <= 0 || p >= static_cast<int>(lists.sequence.size()))
        return;
    std::swap(lists.sequence[static_cast<size_t>(p)], lists.sequence[static_cast<size_t>(p - 1)]);
    lists.seqSel = p - 1;
}

void MoveDown(SequenceLists& lists)
{
    const int p = lists.seqSel;
    if (p < 0 || p + 1 >= static_cast<int>(lists.sequence.size()))
        return;
    std::swap(lists.sequence[static_cast<size_t>(p)], lists.sequence[static_cast<size_t>(p + 1)]);
    lists.seqSel = p + 1;
}

MoveButtons MoveButtonsFor(const SequenceLists& lists)
{
    // Row 0 allows only down and the last row only up; a single-entry sequence hits the row-0 case
    // first.
    if (lists.seqSel == 0)
        return { false, true };
    if (static_cast<int>(lists.sequence.size()) == lists.seqSel + 1)
        return { true, false };
    return {};
}

std::string SequenceText(const SequenceLists& lists)
{
    std::string out;
    for (const std::string& entry : lists.sequence) {
        if (entry.empty())
            continue;
        if (!out.empty())
            out += ',';
        // Only each entry's first character is written, so "3:Door","1:Gate" becomes "3,1".
        out += entry[0];
    }
    return out;
}

SequenceWriteOutcome AfterSequenceWrite(bool accepted)
{
    // A refused write reports text 722; an accepted one reports no text (0) and the opposite
    // flags.
    if (!accepted)
        return { 722, false, true, false };
    return { 0, true, false, true };
}

} // namespace setup::nvr::presets
