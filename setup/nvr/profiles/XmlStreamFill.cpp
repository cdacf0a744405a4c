/*
 * Fills the stream lists of an XML-protocol channel from two sources: the channel's stored choices
 * (KDTInfo) and, per codec slot, the camera's resolution entries, limit pairs and reported values
 * (KDTProInfo). ShowCameraInfo does the whole fill and keeps `filling` set while it runs, so
 * RateControlPicked ignores the picks the fill makes itself. FormatPickedXml rebuilds the
 * resolution list and then runs the whole fill. ChangeResolutionToUpdateFPSBPS, UpdateQualityCombo
 * and UpdateRateCtrlCombo each refill single lists after a pick, reading the format and resolution
 * already shown. Each frame-rate and bit-rate limit pair is found by the position of its
 * resolution entry in the slot's comma-separated list, so entries and limit lists must stay in the
 * same order.
 */
#include "setup/nvr/profiles/XmlStreamFill.h"

#include "setup/deviceproto/ChannelParams.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace setup::nvr::profiles {

namespace db = Module_DB_Access;

namespace {

// One limit pair. When the pair is missing, known is false and both codes are 0, which the fills
// treat as no range.
struct Bounds {
    int32_t lower = 0, upper = 0;
    bool known = false;
};

// Element r of a limit pair; a list shorter than the resolution list counts as 0 and 0.
Bounds boundsAt(const db::KDTProRanges& range, size_t r)
{
    // Both lists must reach index r. With one limit pair and two resolution entries, the second
    // entry gets {0, 0, false}.
    if (r >= range.iLower.size() || r >= range.iUpper.size())
        return {};
    return { range.iLower[r], range.iUpper[r], true };
}

// The index c.ch is not checked, so it must lie within CH_Pro_Streams.
const db::KDTProChannelInfo& streams(const XmlChannel& c)
{
    return c.pro.CH_Pro_Streams[static_cast<size_t>(c.ch)];
}

// The raw entries of slot 0 to 2, with their "||" alternatives and colon fields still in.
std::vector<std::string> entries(const XmlChannel& c, int slot)
{
    return SplitText(streams(c).sCH_Pro_ResolutionList[static_cast<size_t>(slot)], ",");
}

// Only these lowercase words have a resolution list, so "MJPEG" or "hevc" leave the resolution
// list empty.
bool knownWord(const std::string& w)
{
    return w == "jpeg" || w == "mjpeg" || w == "mpeg4" || w == "h264";
}

// The text after the first ":" up to the next ":" or the end; none without a ":".
std::optional<std::string> secondField(const std::string& text)
{
    const auto at = text.find(':');
    if (at == std::string::npos)
        return std::nullopt;
    // Example: "a:1:x" gives "1", "c:2" gives "2", "a:" gives an empty text, and "640x480" gives
    // none.
    const auto end = text.find(':', at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

bool matches(int slot, const std::string& selected, const std::string& entry)
{
    // In slot 0 the selected text must contain the entry; in the other slots the entry must
    // contain the selected text. So with "640x480" selected, "1640x480" matches for mpeg4 and h264
    // but not for jpeg.
    return slot == 0 ? Contains(selected, entry) : Contains(entry, selected);
}

const std::string* nameOf(const std::vector<std::string>& names, int32_t code)
{
    // Negative codes and codes past the names give null.
    if (code < 0 || code >= static_cast<int32_t>(names.size()))
        return nullptr;
    return &names[static_cast<size_t>(code)];
}

// The codes from lower to upper that have a text, the extra "FULL" for a range above 0.
void fillRange(StreamCombo& list, const std::vector<std::string>& names, Bounds b, int32_t value)
{
    // The list is rebuilt on each call, so when several entries match, the last call decides.
    list.clear();
    if (b.lower == 0 && b.upper == 0) {
        list.add("N/A");
        list.select(0);
        return;
    }
    // Clamping to the names keeps nameOf from returning null in the loop. With six frame-rate
    // names, a range of 0 to 40 lists codes 0 to 5 only.
    const int32_t from = std::max<int32_t>(b.lower, 0);
    const int32_t to = std::min<int32_t>(b.upper, static_cast<int32_t>(names.size()) - 1);
    for (int32_t f = from; f <= to; ++f) {
        list.add(*nameOf(names, f));
        // Example with the frame-rate names: range 2 to 4 and value 3 give "5", "10", "15",
        // "FULL", and "10" is selected.
        if (f == value)
            list.select(static_cast<int>(list.items.size()) - 1);
    }
    // A range above 0 never reaches code 0, so full rate is added as "FULL", which is selected for
    // value 0.
    if (b.lower > 0) {
        list.add("FULL");
        if (value == 0)
            list.select(static_cast<int>(list.items.size()) - 1);
    }
}

int16_t reportedOrZero(int16_t v)
{
    return v < 0 ? int16_t { 0 } : v; // -1: the camera did not report it
}

int rateCode(const std::string& text)
{
    // The tests show "VBR" leading to code 0 and "CBR" to code 1.
    const std::string code = Module_PublicFunction::GetsRateControl(text, 1);
    int value = -1;
    // A code that is not a number leaves value at -1, so both an empty code and an unreadable one
    // give -1.
    std::from_chars(code.data(), code.data() + code.size(), value);
    return code.empty() ? -1 : value;
}

void placeUnlessNA(StreamLists& lists, Detail d)
{
    // A list showing "N/A" stays hidden and takes no row. An empty list has no "N/A" text and is
    // placed.
    if (lists.detail[static_cast<size_t>(d)].text() != "N/A")
        lists.place(d);
}

} // namespace

int CodecSlot(const std::string& word)
{
    // The match is case-sensitive, so "MJPEG" falls to slot 0.
    if (word == "mpeg4")
        return 1;
    if (word == "h264")
        return 2;
    return 0;
}

void ShowCameraInfo(StreamLists& lists, const XmlChannel& c, bool detected)
{
    const auto ch = static_cast<size_t>(c.ch);
    const auto& k = c.kdt;
    lists.hideDetails();
    // While this is set, RateControlPicked returns at once, so selecting VBR or CBR below does not
    // run its layout in the middle of the fill.
    lists.filling = true;

    // Video ID.
    auto& vid = lists.videoId;
    vid.clear();
    const int n = k.iSub_CH_VideoIDCount[ch];
    for (int i = 1; i <= std::min(n, 64); ++i)
        vid.add(std::to_string(i));
    // An ID count of 0 or less still shows "1".
    if (vid.items.empty())
        vid.add("1");
    if (n > 1) {
        // A stored ID above the count selects past the items; the tests show selected left at -1.
        if (k.iSub_CH_VideoID[ch] >= 1)
            vid.select(k.iSub_CH_VideoID[ch] - 1);
        else
            vid.select(0);
        vid.enabled = true;
    } else {
        vid.select(0);
        vid.enabled = false;
    }

    // Format.
    auto& fmt = lists.format;
    // The format shown before the clear wins while it is still offered, so a refill keeps a picked
    // format.
    std::string pre = fmt.text();
    fmt.clear();
    for (auto& w : SplitText(k.sCH_FMTList[ch], ","))
        fmt.add(std::move(w));
    // Only an undetected channel falls back to the stored format.
    if (pre.empty() && !detected)
        pre = k.sSub_CH_VideoFormat[ch];
    if (pre.empty() && !fmt.items.empty()) {
        fmt.select(0);
        pre = fmt.items[0];
    }
    // A preferred format missing from the list falls to the first item: list "h264,jpeg" with
    // stored "mpeg4" shows "h264".
    const int at = fmt.find(pre);
    if (at >= 0)
        fmt.select(at);
    else
        fmt.select(0);
    const std::string word = fmt.text();
    const int slot = CodecSlot(word);
    const auto& s = streams(c);

    // Resolution.
    auto& res = lists.resolution;
    res.clear();
    lists.resolutionEntries.clear();
    if (knownWord(word)) {
        for (const auto& e : entries(c, slot)) {
            // Colon entries are deduplicated by their second field: "a:1:x,b:1:y,c:2" keeps
            // "a:1:x" and "c:2".
            if (const auto second = secondField(e)) {
                const bool twin = std::any_of(res.items.begin(), res.items.end(),
                    [&](const std::string& item) { return secondField(item) == second; });
                if (twin)
                    continue;
                res.add(e);
            } else if (e.find("||") != std::string::npos) {
                const std::string primary = GetPrimaryValue(e);
                if (res.find(primary) >= 0)
                    continue;
                res.add(primary);
            } else {
                // Plain entries are kept as they come, duplicates included.
                res.add(e);
            }
            // Skipped twins never get here, so resolutionEntries stays aligned item for item with
            // res.items.
            lists.resolutionEntries.push_back(e);
        }
        const int stored = res.find(GetPrimaryValue(k.sSub_CH_Resolution[ch]));
        res.select(stored >= 0 ? stored : 0);
    }

    // Values to preselect.
    const auto sl = static_cast<size_t>(slot);
    const bool rateCap = s.bCH_Pro_RateControlCap[sl];
    int32_t fps = k.iCH_FPS[ch], bitrate = k.iCH_BitRate[ch], quality = k.iCH_Quality[ch], rate = -1;
    // For a detected camera, a frame rate or bit rate of 0 or unreported falls back to the stored
    // one. Quality does not fall back: it stays 0 and is settled in the quality step.
    if (detected) {
        fps = reportedOrZero(s.iCH_Pro_FrameRate[sl]);
        if (fps == 0)
            fps = k.iCH_FPS[ch];
        bitrate = reportedOrZero(s.iCH_Pro_BitRate[sl]);
        if (bitrate == 0)
            bitrate = k.iCH_BitRate[ch];
        quality = reportedOrZero(s.iCH_Pro_Quality[sl]);
        if (rateCap) {
            const std::string& t = s.sCH_Pro_RateControl[sl];
            rate = 0;
            // An unreadable reported rate control stays 0, which is VBR.
            std::from_chars(t.data(), t.data() + t.size(), rate);
        }
    } else if (rateCap) {
        rate = std::max<int32_t>(k.iCH_RateCtrl[ch], 0);
    }

    // Frame rate: the last entry that matches the selected resolution decides.
    const auto list = entries(c, slot);
    auto& fpsList = lists.detail[kFps];
    fpsList.clear();
    // Matching uses the primary value, so "640x480||640x360" matches a selected "640x480" even in
    // slot 0.
    for (size_t r = 0; r < list.size(); ++r)
        if (matches(slot, res.text(), GetPrimaryValue(list[r])))
            fillRange(fpsList, FPSNameList(), boundsAt(s.FPSRange[sl], r), fps);
    if (!fpsList.hasSelection())
        fpsList.select(0);

    // Rate control.
    auto& rateList = lists.detail[kRateCtrl];
    rateList.clear();
    if ((slot == 0 && !detected) || !rateCap) {
        rateList.add("N/A");
        rateList.select(0);
    } else {
        rateList.add("VBR");
        rateList.add("CBR");
        // Any other rate, such as 2, leaves neither item selected, and the layout then treats the
        // rate control as unknown.
        if (rate == -1 || rate == 0)
            rateList.select(0);
        else if (rate == 1)
            rateList.select(1);
    }

    // Bit rate: the whole entry, alternatives included, is matched.
    auto& bpsList = lists.detail[kBitrate];
    bpsList.clear();
    // The whole entry is matched, so in slot 0 with "1280x720" selected the entry
    // "1280x720||1280x960" gives no bit-rate range.
    for (size_t r = 0; r < list.size(); ++r)
        if (matches(slot, res.text(), list[r]))
            fillRange(bpsList, BitrateNameList(), boundsAt(s.BPSRange[sl], r), bitrate);
    if (!bpsList.hasSelection())
        bpsList.select(0);

    // Quality.
    auto& q = lists.detail[kQuality];
    q.clear();
    const int32_t lower = s.iCH_Pro_QualityLower[sl], upper = s.iCH_Pro_QualityUpper[sl];
    if ((lower == 0 && upper == 0) || rateList.text() == "CBR") {
        q.add("N/A");
        q.select(0);
    } else {
        // A lower limit above the upper adds nothing here, and the selection ends at select(0).
        for (int32_t v = lower; v <= upper; ++v) {
            q.add(std::to_string(v));
            if (v == quality)
                q.select(static_cast<int>(q.items.size()) - 1);
        }
        const int32_t stored = k.iCH_Quality[ch];
        // Brand 3 overrides the match above: a stored 0 picks the first item, and a stored value
        // in range picks index stored - lower.
        if (k.iSub_CH_Brand[ch] == 3) {
            if (stored == 0)
                q.select(0);
            else if (stored >= lower && stored <= upper)
                q.select(stored - lower);
        } else if (!q.hasSelection()) {
            // Example with limits 1 to 10: reported 4 picks "4", and nothing reported picks index
            // upper - 1, which is "10".
            const int32_t reported = reportedOrZero(s.iCH_Pro_Quality[sl]);
            q.select(reported > 0 ? reported - 1 : upper - 1);
        }
        if (!q.hasSelection())
            q.select(0);
    }

    // Layout of the right-hand column.
    lists.camDetailRow = 0;
    placeUnlessNA(lists, kFps);
    if (slot == 0) {
        placeUnlessNA(lists, kQuality);
    } else {
        placeUnlessNA(lists, kRateCtrl);
        const int code = rateList.hasSelection() ? rateCode(rateList.text()) : -1;
        // VBR or CBR put the dependent list in row 2 even over an empty row. With frame rate N/A,
        // rate control sits in row 0 while bit rate still goes to row 2.
        if (code == 0 || code == 1) {
            lists.camDetailRow = 2;
            lists.hide(kQuality);
            lists.hide(kBitrate);
            if (code == 0) {
                // VBR rebuilds quality from the limits and the stored value, skipping the N/A
                // check made above.
                UpdateQualityCombo(lists, c);
                placeUnlessNA(lists, kQuality);
            } else {
                // CBR rebuilds bit rate from named codes and the stored value only, without
                // "FULL".
                UpdateRateCtrlCombo(lists, c);
                placeUnlessNA(lists, kBitrate);
            }
        } else {
            // With no rate-control code, bit rate and then quality take the next free rows.
            placeUnlessNA(lists, kBitrate);
            placeUnlessNA(lists, kQuality);
        }
    }
    lists.filling = false;
}

void UpdateQualityCombo(StreamLists& lists, const XmlChannel& c)
{
    // Limits 0 and 0 give the single item "0", and a lower limit above the upper gives an empty
    // list. A stored value outside the limits ends at the first item.
    const auto ch = static_cast<size_t>(c.ch);
    const auto sl = static_cast<size_t>(CodecSlot(lists.format.text()));
    const auto& s = streams(c);
    auto& q = lists.detail[kQuality];
    q.clear();
    const int32_t stored = c.kdt.iCH_Quality[ch];
    for (int32_t v = s.iCH_Pro_QualityLower[sl]; v <= s.iCH_Pro_QualityUpper[sl]; ++v) {
        q.add(std::to_string(v));
        if (v == stored)
            q.select(static_cast<int>(q.items.size()) - 1);
    }
    if (c.kdt.iSub_CH_Brand[ch] == 3 && stored == 0)
        q.select(0);
    q.selectFirstWhenNone();
}

void UpdateRateCtrlCombo(StreamLists& lists, const XmlChannel& c)
{
    const int slot = CodecSlot(lists.format.text());
    const auto& s = streams(c);
    auto& b = lists.detail[kBitrate];
    // Only the first or last fill matters here: each matching entry clears and refills, so the
    // last match decides, and with no match the old items stay.
    const auto list = entries(c, slot);
    const int32_t stored = c.kdt.iCH_BitRate[static_cast<size_t>(c.ch)];
    for (size_t r = 0; r < list.size(); ++r) {
        if (!matches(slot, lists.resolution.text(), list[r]))
            continue;
        b.clear();
        const Bounds bounds = boundsAt(s.BPSRange[static_cast<size_t>(slot)], r);
        // A missing pair adds nothing. Codes without a name are skipped, so codes 7 to 12 with
        // nine names give two items.
        for (int32_t k = bounds.lower; bounds.known && k <= bounds.upper; ++k) {
            const std::string* name = nameOf(BitrateNameList(), k);
            if (!name)
                continue; // a code without a text adds no item
            b.add(*name);
            if (k == stored)
                b.select(static_cast<int>(b.items.size()) - 1);
        }
    }
    b.selectFirstWhenNone();
}

void ChangeResolutionToUpdateFPSBPS(StreamLists& lists, const XmlChannel& c)
{
    const int slot = CodecSlot(lists.format.text());
    const auto sl = static_cast<size_t>(slot);
    const auto& s = streams(c);
    const auto list = entries(c, slot);
    const std::string& picked = lists.resolution.text();

    // Frame rate: full rate selected; a code outside the names, or a missing limit, ends it.
    auto& f = lists.detail[kFps];
    // The last matching entry decides. With "640x480,1640x480" on mpeg4 both entries match, and
    // the second one's range 3 to 4 gives "10", "15", "FULL".
    for (size_t r = 0; r < list.size(); ++r) {
        if (!matches(slot, picked, GetPrimaryValue(list[r])))
            continue;
        const Bounds b = boundsAt(s.FPSRange[sl], r);
        // A missing pair returns at once, leaving frame rate as it was and bit rate untouched.
        if (!b.known)
            return;
        f.clear();
        for (int32_t k = b.lower; k <= b.upper; ++k) {
            const std::string* name = nameOf(FPSNameList(), k);
            // A code without a name returns with a partial list and skips every later step.
            if (!name)
                return;
            f.add(*name);
            if (k == 0)
                f.select(static_cast<int>(f.items.size()) - 1);
        }
        // With "FULL" added for a range above 0, full rate ends up selected whatever value was
        // stored.
        if (b.lower > 0) {
            f.add("FULL");
            f.select(static_cast<int>(f.items.size()) - 1);
        }
    }
    f.selectFirstWhenNone();

    // Bit rate, by slot and rate control.
    auto& bl = lists.detail[kBitrate];
    const std::string& rate = lists.detail[kRateCtrl].text();
    // Appends one entry's named codes without clearing; each caller decides whether to clear
    // first.
    const auto addRange = [&](size_t r) {
        const Bounds b = boundsAt(s.BPSRange[sl], r);
        if (!b.known)
            return false;
        for (int32_t k = b.lower; k <= b.upper; ++k) {
            const std::string* name = nameOf(BitrateNameList(), k);
            if (!name)
                return false;
            bl.add(*name);
            if (k == 0)
                bl.select(-b.lower);
        }
        return true;
    };
    // mpeg4 clears once before the loop, so the ranges of all matching entries add up: 1 to 2 and
    // 5 to 6 give "64k", "128k", "768k", "1024k".
    if (slot == 1) {
        bl.clear();
        if (rate == "VBR") {
            bl.add("N/A");
            bl.selectFirstWhenNone();
            return;
        }
    }
    for (size_t r = 0; r < list.size(); ++r) {
        if (!matches(slot, picked, list[r]))
            continue;
        // For jpeg the last matching entry decides, and with no match the old items stay.
        if (slot == 0) {
            bl.clear();
            if (!addRange(r))
                return;
        } else if (slot == 1) {
            if (!addRange(r))
                return;
        } else {
            // For h264 only CBR lists a range; VBR and N/A give "N/A".
            bl.clear();
            if (rate == "CBR") {
                if (!addRange(r))
                    return;
            } else {
                bl.add("N/A");
                bl.select(0);
            }
        }
    }
    bl.selectFirstWhenNone();
}

void FormatPickedXml(StreamLists& lists, const XmlChannel& c, bool detected)
{
    auto& res = lists.resolution;
    res.clear();
    const std::string word = lists.format.text();
    if (knownWord(word)) {
        const auto& stored = c.kdt.sSub_CH_Resolution[static_cast<size_t>(c.ch)];
        for (auto& e : entries(c, CodecSlot(word))) {
            // Entries are added raw with no deduplication, and the stored resolution must equal a
            // whole entry.
            res.add(e);
            if (e == stored)
                res.select(static_cast<int>(res.items.size()) - 1);
        }
        // The selection by code raises the resolution list's own pick.
        if (res.hasSelection())
            ChangeResolutionToUpdateFPSBPS(lists, c);
    }
    // The whole fill rebuilds the resolution list again, deduplicated, and keeps the picked format
    // because it is the one shown.
    ShowCameraInfo(lists, c, detected);
}

void RateControlPicked(StreamLists& lists, const XmlChannel* c)
{
    // Ignores the picks made by ShowCameraInfo itself.
    if (lists.filling)
        return;
    // Row 2 is fixed here. A code other than 0 or 1 leaves both lists hidden.
    lists.camDetailRow = 2;
    lists.hide(kQuality);
    lists.hide(kBitrate);
    const int code = rateCode(lists.detail[kRateCtrl].text());
    if (code == 0) {
        lists.place(kQuality);
        // Without a channel, the placed list keeps its old items.
        if (c)
            UpdateQualityCombo(lists, *c);
    } else if (code == 1) {
        lists.place(kBitrate);
        if (c)
            UpdateRateCtrlCombo(lists, *c);
    }
}

} // namespace setup::nvr::profiles
