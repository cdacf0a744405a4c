/*
 * Reads and writes a window's 64 pane channel codes over the shared number-list splitter and
 * joiner. Parsing starts every pane at kNoChannel and fills only panes whose entry reads as a
 * number, noting the others by pane index for problem().
 */
#include "common/viewformats/ChannelCodeList.h"

#include "common/viewformats/NumberList.h"

namespace common::viewformats {

std::string ChannelCodeParse::problem() const
{
    std::string out;
    // With 16 entries this reads "channel list has 16 of 64 entries; panes 16-63 left empty".
    if (entries < kPaneCount)
        out = "channel list has " + std::to_string(entries) + " of " + std::to_string(kPaneCount)
            + " entries; panes " + std::to_string(entries) + "-" + std::to_string(kPaneCount - 1)
            + " left empty";
    if (!unreadable.empty()) {
        if (!out.empty())
            out += "; ";
        out += "unreadable entries for panes";
        for (size_t p : unreadable)
            out += " " + std::to_string(p);
    }
    return out;
}

ChannelCodeParse ParseChannelCodeList(std::string_view text)
{
    ChannelCodeParse r;
    r.codes.fill(kNoChannel);
    const auto entries = ParseNumberList(text);
    r.entries = entries.size();
    // Entries past pane 63 count toward entries but are not stored.
    for (size_t i = 0; i < entries.size() && i < kPaneCount; ++i) {
        if (entries[i].value)
            r.codes[i] = *entries[i].value;
        else
            r.unreadable.push_back(i);
    }
    return r;
}

std::string WriteChannelCodeList(std::span<const int32_t> codes)
{
    return WriteNumberList(codes);
}

const std::string& EmptyPaneList()
{
    // Built on the first call and kept, so every caller gets the same string.
    static const std::string text = [] {
        PaneChannels empty;
        empty.fill(kNoChannel);
        return WriteChannelCodeList(empty);
    }();
    return text;
}

} // namespace common::viewformats
