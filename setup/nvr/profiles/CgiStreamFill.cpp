/*
 * Fills the page's stream lists from the capability record of the chosen video ID.
 * DisplayCameraSetting runs top down, through format, resolution and then the right-hand column,
 * because each lower list reads the format or resolution picked above it. CameraDetailVauleAssign
 * builds one list from a record's range or list text at the current format index.
 * CheckRelativeformat may instead rebuild the frame-rate or bit-rate list from the codes the
 * relative-format rule allows for the picked resolution. Both write the record's current value
 * back when it is not among the items.
 */
#include "setup/nvr/profiles/CgiStreamFill.h"

#include "common/log/Module_Log.h"
#include "setup/deviceproto/ChannelParams.h"
#include "setup/deviceproto/WholeNumber.h"

#include <optional>

namespace setup::nvr::profiles {

namespace {

using Module_XML::WholeNumber;

void logError(std::string_view procedure, std::string_view text)
{
    // Every message carries the page's procedure prefix.
    Module_Log::LogError("Form_CameraSetting - " + std::string(procedure), text);
}

int formatIndex(const std::string& text)
{
    // Anything else, including "MJPEG" and an empty text, is index 0, matching the per-format
    // slots of the record.
    if (text == "MPEG4")
        return 1;
    if (text == "H.264")
        return 2;
    return 0;
}

StreamCombo& listOf(StreamLists& lists, int kind)
{
    if (kind == kKindFormat)
        return lists.format;
    if (kind == kKindResolution)
        return lists.resolution;
    // Kinds from kKindFps on map to detail[kind - 2]. Kind and Detail list frame rate, rate
    // control, quality and bit rate in the same order, and both this and detailOf rely on that.
    return lists.detail[static_cast<size_t>(kind - kKindFps)];
}

Detail detailOf(int kind)
{
    return static_cast<Detail>(kind - kKindFps);
}

std::string* stateOf(DetectCamInfo& r, int kind)
{
    switch (kind) {
    case kKindFormat:
        return &r.videoformatstate;
    case kKindResolution:
        return &r.resolutionstate;
    case kKindFps:
        return &r.fpsstate;
    case kKindRateCtrl:
        return &r.ratectrlstate;
    case kKindQuality:
        return &r.qualitystate;
    default:
        // Any other kind, bit rate included, lands on the bit-rate field; CameraDetailVauleAssign
        // checks the kind range before calling.
        return &r.bitratestate;
    }
}

std::string* rangeOf(DetectCamInfo& r, int kind)
{
    switch (kind) {
    case kKindFormat:
        return &r.videoformatlist;
    case kKindResolution:
        return &r.resolutionlist;
    case kKindFps:
        return &r.fpsrange;
    case kKindRateCtrl:
        return &r.ratectrlrange;
    case kKindQuality:
        return &r.qualityrange;
    default:
        return &r.bitraterange;
    }
}

// Code to text (0) or text to code (1) of the coded kinds; other kinds pass the text.
std::string mapped(int kind, const std::string& text, int16_t direction)
{
    if (kind == kKindFps)
        return Module_PublicFunction::GetFPSMapping(text, direction);
    if (kind == kKindRateCtrl)
        return Module_PublicFunction::GetsRateControl(text, direction);
    if (kind == kKindBitrate)
        return Module_PublicFunction::GetsBitrate(text, direction);
    return text;
}

bool coded(int kind)
{
    return kind == kKindFps || kind == kKindRateCtrl || kind == kKindBitrate;
}

struct Triple {
    // The step defaults to 1. The texts keep the range ends as written, for the N/A comparison.
    int16_t min = 0, max = 0, step = 1;
    std::string minText, maxText;
};

std::optional<Triple> tripleOf(const std::string& text)
{
    // "1,30,1" gives min 1, max 30 and step 1. Fewer than three parts, or a part WholeNumber
    // cannot read as int16_t, gives nullopt.
    const auto parts = SplitText(text, ",");
    if (parts.size() < 3)
        return std::nullopt;
    const auto lo = WholeNumber<int16_t>(parts[0]), hi = WholeNumber<int16_t>(parts[1]),
               st = WholeNumber<int16_t>(parts[2]);
    if (!lo || !hi || !st)
        return std::nullopt;
    // A step of 0 or less would never reach the end.
    return Triple { *lo, *hi, *st > 0 ? *st : int16_t { 1 }, parts[0], parts[1] };
}

std::optional<std::string> partAt(const std::string& text, const std::string& sep, size_t index)
{
    const auto parts = SplitText(text, sep);
    if (index >= parts.size())
        return std::nullopt;
    return parts[index];
}

} // namespace

DetectCamInfo* RecordInUse(StreamLists& lists, CgiChannel& c)
{
    // Once detected, the video-ID list's text is a 1-based position into records. Text that is not
    // a number from 1 to the record count gives null.
    if (c.detected) {
        const auto n = WholeNumber<int>(lists.videoId.text());
        if (!n || *n < 1 || *n > static_cast<int>(c.records.size()))
            return nullptr;
        return &c.records[static_cast<size_t>(*n - 1)];
    }
    lists.videoId.clear();
    // Before detection the list is rebuilt to hold the stored ID alone, with a stored 0 shown as
    // 1.
    lists.videoId.add(std::to_string(c.storedVideoId >= 1 ? c.storedVideoId : c.storedVideoId + 1));
    lists.videoId.select(0);
    return c.records.empty() ? nullptr : &c.records[0];
}

void CameraDetailVauleAssign(StreamLists& lists, CgiChannel& c, int kind, bool onvif)
{
    DetectCamInfo* rec = RecordInUse(lists, c);
    // A missing record or an out-of-range kind returns before the list is cleared, so the list
    // keeps its contents.
    if (!rec || kind < kKindFormat || kind > kKindBitrate)
        return;
    // f is the format slot used to pick a part from every per-format value below.
    const auto f = static_cast<size_t>(formatIndex(lists.format.text()));
    StreamCombo& list = listOf(lists, kind);
    std::string& state = *stateOf(*rec, kind);
    list.clear();
    // Only the "KDT" family lists ranges; any other family shows just the current value.
    if (c.family == "KDT") {
        std::string& range = *rangeOf(*rec, kind);
        // A trailing ";" is removed from the record's range itself, so "a;b;" splits into two
        // parts rather than leaving an empty third.
        if (!range.empty() && range.back() == ';')
            range.pop_back();
        if (kind == kKindFormat) {
            for (const auto& code : SplitText(rec->videoformatlist, ",")) {
                list.add(Module_PublicFunction::GetFMTNameFromCode(code, 0));
                // The format state holds the name, so it is compared with the converted item
                // rather than with the code.
                if (list.items.back() == state)
                    list.select(static_cast<int>(list.items.size()) - 1);
            }
        } else if (kind == kKindResolution && !onvif) {
            lists.resolutionEntries.clear();
            // resolutionlist holds one ","-separated group per format, separated by ";". Each
            // entry is shown by its text before "||", the full entry goes to resolutionEntries at
            // the same position, and the selection matches the full entry.
            if (const auto group = partAt(rec->resolutionlist, ";", f)) {
                for (const auto& e : SplitText(*group, ",")) {
                    lists.resolutionEntries.push_back(e);
                    list.add(GetPrimaryValue(e));
                    if (e == state)
                        list.select(static_cast<int>(list.items.size()) - 1);
                }
            } else {
                logError("CameraDetailVauleAssign", "no resolution group for the format");
            }
        } else if (kind == kKindResolution) {
            lists.resolutionEntries.clear();
            // ONVIF resolutions are flattened, so every piece of every ";" group becomes an item.
            for (const auto& part : SplitText(rec->onvifresolution[f], ";"))
                for (const auto& piece : SplitText(part, ",")) {
                    list.add(piece);
                    lists.resolutionEntries.push_back(piece);
                }
            const int at = list.find(state);
            if (at >= 0)
                list.select(at);
        } else {
            std::optional<std::string> triple;
            // For ONVIF frame rate and quality, the triple is taken at the position of the first
            // resolution group that contains the wanted resolution, or position 0 if none does.
            // Frame rate matches the picked resolution, and quality matches the record's stored
            // one.
            if (onvif && (kind == kKindFps || kind == kKindQuality)) {
                const std::string& wanted = kind == kKindFps ? lists.resolution.text() : rec->resolutionstate;
                size_t k = 0;
                const auto res = SplitText(rec->onvifresolution[f], ";");
                for (size_t i = 0; i < res.size(); ++i)
                    if (res[i].find(wanted) != std::string::npos) {
                        k = i;
                        break;
                    }
                triple = partAt(kind == kKindFps ? rec->onviffpsrange[f] : rec->onvifqualityrange, ";", k);
            } else {
                // Otherwise the triple is the range's part at the format slot.
                triple = partAt(range, ";", f);
            }
            const auto t = triple ? tripleOf(*triple) : std::nullopt;
            if (!t) {
                logError("CameraDetailVauleAssign", "range without a triple of numbers for the format");
            } else if (t->maxText == t->minText) {
                list.add("N/A");
            } else {
                const auto current = WholeNumber<int32_t>(state);
                // Coded kinds get the item for code 0 ahead of min when the range does not begin
                // at 0.
                if (coded(kind) && t->min != 0)
                    list.add(mapped(kind, "0", 0));
                // Counting in int32_t cannot overflow past an int16 max. "5,25,5" lists 5, 10, 15,
                // 20 and 25 and selects the one equal to the numeric state.
                for (int32_t v = t->min; v <= t->max; v += t->step) {
                    list.add(coded(kind) ? mapped(kind, std::to_string(v), 0) : std::to_string(v));
                    if (current && *current == v)
                        list.select(static_cast<int>(list.items.size()) - 1);
                }
                // Only a list built from a range is placed in the right-hand column; an N/A list
                // is not.
                lists.place(detailOf(kind));
            }
        }
    } else {
        list.add(coded(kind) ? mapped(kind, state, 0) : state);
    }
    // Common end: the current value when nothing was listed, the first item when nothing fits.
    if (list.items.empty())
        list.add(coded(kind) ? mapped(kind, state, 0) : state);
    // With nothing selected, the first item is taken and the state is rewritten to match. Format
    // and resolution store the text, coded kinds store the code mapped back with direction 1, and
    // N/A stores "-1".
    if (!list.hasSelection()) {
        list.select(0);
        const std::string& t = list.text();
        if (kind == kKindFormat || kind == kKindResolution)
            state = t;
        else if (coded(kind))
            state = t == "N/A" ? "-1" : mapped(kind, t, 1);
        else
            state = t == "N/A" ? "-1" : t;
    }
}

bool CheckRelativeformat(StreamLists& lists, CgiChannel& c, int ruleKind)
{
    bool placed = false;
    DetectCamInfo* rec = RecordInUse(lists, c);
    if (!rec) {
        logError("CheckRelativeformat", "no capability record for the video ID");
        return false;
    }
    if (ruleKind != 0 && ruleKind != 1)
        return false;
    const std::string& rule = rec->relativeformat;
    // An empty rule or "{}{}{}" means there is no per-resolution restriction.
    if (rule.empty() || rule == "{}{}{}")
        return false;
    const auto f = static_cast<size_t>(formatIndex(lists.format.text()));
    // The rule holds one "{...}" block per format, so splitting at "}" and dropping "{" leaves
    // that format's items.
    const auto blocks = SplitText(rule, "}");
    if (f >= blocks.size() || blocks[f].empty())
        return false;
    std::string block = blocks[f];
    std::erase(block, '{');
    const Detail d = ruleKind == 0 ? kFps : kBitrate;
    StreamCombo& list = lists.detail[static_cast<size_t>(d)];
    std::string& state = ruleKind == 0 ? rec->fpsstate : rec->bitratestate;
    const int kind = ruleKind == 0 ? kKindFps : kKindBitrate;
    const std::string& picked = lists.resolution.text();
    for (const auto& item : SplitText(block, ",")) {
        // Only items whose text contains the picked resolution apply, and each such item rebuilds
        // the list from scratch.
        if (!Contains(item, picked))
            continue;
        // An item splits at "<" into the resolution and its lists, with part 1 for frame rate and
        // part 2 for bit rate. For "640x480<0|1><2|3>", frame rate gets "0|1>" and bit rate gets
        // "2|3>", and removing ">" leaves the "|"-separated codes.
        const auto piece = partAt(item, "<", static_cast<size_t>(ruleKind) + 1);
        if (!piece) {
            logError("CheckRelativeformat", "an item without the list asked for");
            continue;
        }
        // A bare ">" is an empty list and leaves the current one in place.
        if (*piece == ">")
            continue;
        std::string codes = *piece;
        std::erase(codes, '>');
        list.clear();
        for (const auto& code : SplitText(codes, "|")) {
            list.add(mapped(kind, code, 0));
            // Codes are shown as text and compared with the state after mapping back to a code.
            if (mapped(kind, list.items.back(), 1) == state)
                list.select(static_cast<int>(list.items.size()) - 1);
        }
        // A selected item whose text is empty counts as no selection here.
        if (list.text().empty()) {
            if (list.items.empty()) {
                logError("CheckRelativeformat", "a list without codes");
            } else {
                list.select(0);
                state = list.text() == "N/A" ? "-1" : mapped(kind, list.text(), 1);
            }
        }
        // Each applied item places the list and reports the rule as used, so the caller skips the
        // range-based fill.
        lists.place(d);
        placed = true;
    }
    return placed;
}

void DisplayCameraSetting(StreamLists& lists, CgiChannel& c, int firstLevel)
{
    // Row 0 makes the placed right-hand lists fill the column from the top. filling stays set
    // until each return, so the pick handlers ignore these changes.
    lists.camDetailRow = 0;
    lists.filling = true;
    DetectCamInfo* rec = RecordInUse(lists, c);
    // All four right-hand lists are hidden first, and only the ones placed below become visible.
    lists.hideDetails();
    // An empty address marks a record without capabilities, and all lists are emptied.
    if (!rec || rec->ipaddr.empty()) {
        lists.videoId.clear();
        lists.format.clear();
        lists.resolution.clear();
        for (auto& d : lists.detail)
            d.clear();
        lists.filling = false;
        return;
    }
    const bool onvif = rec->brand == kOnvifBrand;
    // firstLevel 0 refills format, 1 keeps format and refills resolution, and 2 refills only the
    // right-hand column.
    if (firstLevel < 1)
        CameraDetailVauleAssign(lists, c, kKindFormat, false);
    if (firstLevel < 2)
        CameraDetailVauleAssign(lists, c, kKindResolution, onvif);
    // ONVIF cameras show only frame rate and quality.
    if (onvif) {
        CameraDetailVauleAssign(lists, c, kKindFps, true);
        CameraDetailVauleAssign(lists, c, kKindQuality, true);
        lists.filling = false;
        return;
    }
    // The relative-format rule takes precedence over the plain range for frame rate.
    if (!CheckRelativeformat(lists, c, 0))
        CameraDetailVauleAssign(lists, c, kKindFps, false);
    const std::string format = lists.format.text();
    // MJPEG adds quality, and MPEG4 and H.264 add rate control, quality and bit rate. Any other
    // format shows frame rate alone.
    if (format == "MJPEG") {
        CameraDetailVauleAssign(lists, c, kKindQuality, false);
    } else if (format == "MPEG4" || format == "H.264") {
        CameraDetailVauleAssign(lists, c, kKindRateCtrl, false);
        CameraDetailVauleAssign(lists, c, kKindQuality, false);
        if (!CheckRelativeformat(lists, c, 1))
            CameraDetailVauleAssign(lists, c, kKindBitrate, false);
        const std::string code = Module_PublicFunction::GetsRateControl(lists.detail[kRateCtrl].text(), 1);
        // Rate-control codes 0 and 1 each keep one of quality and bit rate. Both are hidden, and
        // the kept one is placed at row 2, under frame rate and rate control.
        if (code == "0" || code == "1") {
            lists.hide(kQuality);
            lists.hide(kBitrate);
            lists.camDetailRow = 2;
            lists.place(code == "0" ? kQuality : kBitrate);
        }
    }
    lists.filling = false;
}

} // namespace setup::nvr::profiles
