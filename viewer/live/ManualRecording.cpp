/*
 * Tracks manual recording per recorder as comma-joined channel lists that the keep-alive reads. A
 * code packs recorder and channel as server*64+channel, so code 70 is server 1, channel number 7.
 * For XML families, Click toggles a per-channel flag and edits that recorder's list directly. For
 * other recorders it toggles pane slots and then rebuilds their lists from every slot, in slot
 * order.
 */
#include "viewer/live/ManualRecording.h"

#include <charconv>
#include <string_view>

namespace viewer::live {

namespace {

bool ValidCode(int32_t code)
{
    // 16 servers of 64 channels give codes 0 to 1023.
    return code >= 0 && code < kManualRecServers * 64;
}

template <typename F> void ForEachEntry(std::string_view list, F&& f)
{
    size_t start = 0;
    // The <= lets a trailing empty entry be visited. Empty entries are skipped, so "2,,5," yields
    // only "2" and "5".
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string_view entry
            = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!entry.empty())
            f(entry);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
}

bool EntryIs(std::string_view entry, int number)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), v);
    // The whole entry must parse, so "5x" or " 5" never matches 5.
    return ec == std::errc {} && end == entry.data() + entry.size() && v == number;
}

} // namespace

std::string RemoveChannelNumber(const std::string& list, int number)
{
    std::string out;
    ForEachEntry(list, [&](std::string_view e) {
        if (EntryIs(e, number))
            return;
        if (!out.empty())
            out += ',';
        out += e;
    });
    return out;
}

std::string AppendChannelNumber(const std::string& list, int number)
{
    std::string out = list;
    // A comma is added only between entries: "" plus 3 is "3", and "2," plus 3 is "2,3".
    if (!out.empty() && out.back() != ',')
        out += ',';
    return out + std::to_string(number);
}

bool ListHoldsChannel(const std::string& list, int number)
{
    bool found = false;
    ForEachEntry(list, [&](std::string_view e) { found = found || EntryIs(e, number); });
    return found;
}

ManualRecording::ManualRecording()
{
    // -1 marks a free slot, and every slot starts free.
    slots_.fill(-1);
}

ManualRecClick ManualRecording::Click(int pane, int32_t code, std::span<const int32_t> paneChannels,
    const std::array<bool, kManualRecServers>& xmlFamily)
{
    ManualRecClick r;
    // An invalid code or pane returns handled false and changes nothing.
    if (!ValidCode(code) || pane < 0 || pane >= kManualRecPanes)
        return r;
    const int s = code / 64;
    const int c = code % 64;
    r.handled = true;
    r.server = s;
    r.channelNumber = c + 1;
    // For an XML family, the flag decides the direction. The first click appends channel 7; the
    // second removes it and asks the caller to send a stop.
    if (xmlFamily[static_cast<size_t>(s)]) {
        bool& flag = xmlFlags_[static_cast<size_t>(s)][static_cast<size_t>(c)];
        auto& list = lists_[static_cast<size_t>(s)];
        if (!flag) {
            list = AppendChannelNumber(list, c + 1);
            flag = true;
        } else {
            r.sendStop = true;
            list = RemoveChannelNumber(list, c + 1);
            flag = false;
        }
        return r;
    }
    // If the clicked pane holds no slot, every pane showing the same code takes one. Otherwise,
    // every slot holding the code is freed.
    if (slots_[static_cast<size_t>(pane)] == -1) {
        for (size_t p = 0; p < slots_.size() && p < paneChannels.size(); ++p)
            if (paneChannels[p] == code)
                slots_[p] = code;
    } else {
        for (auto& slot : slots_)
            if (slot == code)
                slot = -1;
    }
    // Only the recorders kept in slots are rebuilt: the XML families' lists live on their
    // own, and wiping them would stop their keep-alive while their flags stay on.
    for (size_t server = 0; server < lists_.size(); ++server)
        if (!xmlFamily[server])
            lists_[server].clear();
    // Each occupied slot of a non-XML server appends its channel number to that server's freshly
    // cleared list.
    for (const int32_t slot : slots_) {
        if (slot == -1 || xmlFamily[static_cast<size_t>(slot / 64)])
            continue;
        auto& list = lists_[static_cast<size_t>(slot / 64)];
        list = AppendChannelNumber(list, slot % 64 + 1);
    }
    return r;
}

int ManualRecording::IconPicture(int32_t code) const
{
    if (!ValidCode(code))
        return kManualRecIconOff;
    // The icon reads the list rather than the slots or flags, so XML and other recorders share one
    // test.
    return ListHoldsChannel(lists_[static_cast<size_t>(code / 64)], code % 64 + 1) ? kManualRecIconOn
                                                                                   : kManualRecIconOff;
}

void ManualRecording::Reset()
{
    // The XML flags are left untouched, even though their lists are emptied here.
    for (auto& l : lists_)
        l.clear();
    slots_.fill(-1);
}

std::string ManualRecording::ManualRecCHList(int server) const
{
    if (server < 0 || server >= kManualRecServers)
        return {};
    return lists_[static_cast<size_t>(server)];
}

bool ManualRecording::xmlFlag(int32_t code) const
{
    return ValidCode(code) && xmlFlags_[static_cast<size_t>(code / 64)][static_cast<size_t>(code % 64)];
}

} // namespace viewer::live
