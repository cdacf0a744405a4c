// Preset, account, stream-setting and other per-brand converters. Brands without a case
// pass through unchanged.
#include "kernel/cgi/Interpreter.h"
#include "kernel/cgi/PtzFrames.h"

#include <algorithm>
#include <vector>

namespace kernel::cgi {
namespace {

// An entry that would push the list past 511 characters is dropped whole, never cut; later,
// shorter entries can still fit.
constexpr std::size_t kListMax = 511;

// Splits at every occurrence of `by`, so the result always has at least one element and
// neighbouring separators give empty strings, e.g. "a,,b" gives "a", "", "b".
std::vector<std::string> splitText(std::string_view text, char by)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (auto end = text.find(by); end != std::string_view::npos; end = text.find(by, at)) {
        out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    out.emplace_back(text.substr(at));
    return out;
}

// "name,password": both parts, or nothing.
std::optional<std::pair<std::string, std::string>> account(const std::string& slot)
{
    // Splits at the first comma, so the password keeps any later commas; no comma, or an empty
    // name (leading comma), gives nothing, while an empty password is accepted.
    const auto comma = slot.find(',');
    if (comma == std::string::npos || comma == 0)
        return std::nullopt;
    return std::pair { slot.substr(0, comma), slot.substr(comma + 1) };
}

// Appends "name:flag," while the list stays within its limits.
void addEntry(std::string& list, std::string_view name, int flag)
{
    // The name is cut before the length check, so a 70-character name with flag 1 costs 63 + 3 =
    // 66 characters.
    const std::string entry = std::string(name.substr(0, 63)) + ":" + std::to_string(flag) + ",";
    if (list.size() + entry.size() <= kListMax)
        list += entry;
}

// The quoted names after `key` up to the line's end.
std::optional<std::vector<std::string>> quotedNames(
    std::string_view body, std::string_view key, std::string_view eol)
{
    // Only the first occurrence of `key` counts; without an `eol` after it the whole line is
    // rejected rather than read in part.
    const auto at = body.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto end = body.find(eol, at);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> names;
    // Every double quote is removed, not only enclosing ones; parts left empty, such as one after
    // a trailing comma, are skipped.
    for (auto& part : splitText(body.substr(at + key.size(), end - at - key.size()), ',')) {
        std::string n;
        for (char ch : part)
            if (ch != '"')
                n += ch;
        if (!n.empty())
            names.push_back(n);
    }
    return names;
}

// Admins get flag 1 and viewers 0. When the admin line is missing, or both the viewer= and axview=
// lines are, slot 4 keeps its previous value.
void axisAccounts(Command& c, std::string_view eol)
{
    const std::string_view body = c.bodyAreas[0];
    const auto admins = quotedNames(body, "admin=", eol);
    if (!admins)
        return;
    // viewer= wins when both viewer lines are present.
    auto viewers = quotedNames(body, "viewer=", eol);
    if (!viewers)
        viewers = quotedNames(body, "axview=", eol);
    if (!viewers)
        return;
    std::string list;
    for (const auto& a : *admins)
        addEntry(list, a, 1);
    for (const auto& v : *viewers) {
        // A viewer whose name begins with any admin name is left out as already listed; the test
        // is a prefix match, so an admin "root" also covers a viewer "rooter".
        const bool admin
            = std::any_of(admins->begin(), admins->end(), [&](const auto& a) { return v.starts_with(a); });
        if (!admin)
            addEntry(list, v, 0);
    }
    c.slots[4] = list;
}

void kdtAccounts(Command& c)
{
    const std::string_view body = c.bodyAreas[0];
    std::string list;
    for (std::size_t at = body.find("username="); at != std::string_view::npos;
         at = body.find("username=", at)) {
        // 9 is the length of "username="; the name runs from here to the next ';', and its flag
        // comes from the number after the next "group=": 7 gives 1, anything else 0.
        at += 9;
        const auto end = body.find(';', at);
        // The walk stops at the first name lacking a ';' or a later "group=", keeping entries
        // already added.
        if (end == std::string_view::npos)
            break;
        const auto name = body.substr(at, end - at);
        const auto group = body.find("group=", end);
        if (group == std::string_view::npos)
            break;
        addEntry(list, name, leadingNumber(body.substr(group + 6)) == 7 ? 1 : 0);
        at = end;
    }
    // Unlike axisAccounts, slots 4 and 5 are always overwritten, even with an empty list.
    c.slots[4] = list;
    c.slots[5] = "kovel";
}

// 1-4 fps give 1, 5-24 give fps / 5 + 1 (5 gives 2, 15 gives 4, 24 gives 5), and 0, negatives or
// 25 and above give 0.
int actiRateCode(int fps)
{
    if (fps >= 1 && fps <= 4)
        return 1;
    if (fps >= 5 && fps <= 24)
        return fps / 5 + 1;
    return 0;
}

} // namespace

void presetComposeFixups(Command& c)
{
    switch (c.brandId) {
    case 1:
        c.params[25].value = std::to_string(c.channel);
        break;
    // Each non-empty slot among 0, 3 and 4 becomes a hex Pelco frame that sets, goes to or clears
    // the preset numbered by that slot's leading digits.
    case 9: {
        auto presetOf = [](const std::string& s) { return leadingNumber(s); };
        if (!c.slots[0].empty())
            c.params[1].value = pelcoHex(pelcoFrame(PelcoOp::SetPreset, presetOf(c.slots[0])));
        if (!c.slots[3].empty())
            c.params[2].value = pelcoHex(pelcoFrame(PelcoOp::GotoPreset, presetOf(c.slots[3])));
        if (!c.slots[4].empty())
            c.params[3].value = pelcoHex(pelcoFrame(PelcoOp::ClearPreset, presetOf(c.slots[4])));
        break;
    }
    case 26:
        c.params[2].delayMs = c.params[3].delayMs = 1000;
        break;
    default:
        break;
    }
}

void presetParseFixups(Command&) { }

void accountComposeFixups(Command& c)
{
    if (c.brandId == 1) {
        // Parameter 6 takes the password only for an account whose name begins with "kovel";
        // otherwise it keeps its value.
        if (const auto a = account(c.slots[3]); a && a->first.starts_with("kovel"))
            c.params[6].value = a->second;
    } else if (c.brandId == 6 || c.brandId == 30) {
        // Parameter 0 is base64 of "name:password"; parameter 2 takes slot 2 even when slot 3
        // holds no account.
        if (const auto a = account(c.slots[3]))
            c.params[0].value = base64Encode(a->first + ":" + a->second);
        c.params[2].value = c.slots[2];
    }
}

void accountParseFixups(Command& c)
{
    switch (c.brandId) {
    case 1:
        kdtAccounts(c);
        break;
    case 2:
        axisAccounts(c, "\r\n");
        break;
    case 18:
    case 33:
        axisAccounts(c, "\n");
        break;
    default:
        break;
    }
}

void streamComposeFixups(Command& c)
{
    if (c.brandId != 9)
        return;
    auto& s = c.slots;
    int code = 5;
    // When slot 1 names several codecs the later test wins: h264 over mpeg4 over jpeg; none leaves
    // code 5.
    if (s[1].find("jpeg") != std::string::npos)
        code = leadingNumber(s[11]);
    if (s[1].find("mpeg4") != std::string::npos)
        code = leadingNumber(s[12]);
    if (s[1].find("h264") != std::string::npos)
        code = leadingNumber(s[13]);
    const int full = s[6].find("1280x960") != std::string::npos ? 15 : 30;
    // Code 1 is 1 fps, codes 2-5 are 5, 10, 15 and 20 fps, anything else the full rate.
    const int fps = code == 1 ? 1 : (code >= 2 && code <= 5) ? 5 * code - 5 : full;
    // The percentage is rounded up below 100: code 3 at a full rate of 30 gives 10 * 100 / 30 =
    // 33, raised to 34; code 4 at 1280x960 gives 100 and stays.
    int rate = fps * 100 / full;
    if (rate < 100)
        ++rate;
    c.params[17].value = std::to_string(rate);
    static constexpr const char* kRates[]
        = { "UNLIMITED", "56K", "128K", "256K", "500K", "750K", "1M", "1.5M", "2M" };
    // Only mpeg4 and h264 have a bitrate slot; a single digit picks the table entry ("4" gives
    // "500K"), and any other text leaves parameter 7 unchanged.
    const std::string* bitrate = s[1].find("mpeg4") != std::string::npos ? &s[24]
        : s[1].find("h264") != std::string::npos                         ? &s[25]
                                                                         : nullptr;
    if (bitrate && bitrate->size() == 1 && (*bitrate)[0] >= '0' && (*bitrate)[0] <= '8')
        c.params[7].value = kRates[(*bitrate)[0] - '0'];
}

void streamParseFixups(Command& c)
{
    if (c.brandId != 9)
        return;
    auto& s = c.slots;
    auto& p = c.params;
    // Parameter 8 is copied only when it has no ';' and slot 2 is still empty, with everything
    // from ",N160x112" on removed.
    if (p[8].value.find(';') == std::string::npos && s[2].empty()) {
        s[2] = p[8].value;
        if (const auto at = s[2].find(",N160x112"); at != std::string::npos)
            s[2].resize(at);
    }
    if (!p[17].value.empty()) {
        if (const auto comma = p[17].value.find(','); comma != std::string::npos) {
            // Parameter 17 is read as "x,fps"; 15 fps at 1280x960 is the full rate there, so it
            // maps to code 0 instead of 4, matching streamComposeFixups.
            const int f = leadingNumber(std::string_view(p[17].value).substr(comma + 1));
            int code = actiRateCode(f);
            if (f == 15 && p[1].value.find("1280x960") != std::string::npos)
                code = 0;
            const std::string text = std::to_string(code);
            if (p[0].value.find("MJPEG") != std::string::npos)
                s[11] = text;
            if (p[0].value.find("MPEG4") != std::string::npos)
                s[12] = text;
            if (p[0].value.find("H264") != std::string::npos)
                s[13] = text;
        }
    }
    static const std::pair<const char*, int> kCodes[]
        = { { "28K", 1 }, { "56K", 1 }, { "128K", 2 }, { "256K", 3 }, { "384K", 3 }, { "500K", 4 },
              { "750K", 5 }, { "1M", 6 }, { "1.2M", 6 }, { "1.5M", 7 }, { "2M", 8 } };
    int code = 0;
    // Every entry is tested and the last prefix match wins; "750K" gives 5, "1.2M" gives 6, and an
    // unmatched value gives 0.
    for (const auto& [text, value] : kCodes)
        if (p[7].value.starts_with(text))
            code = value;
    if (p[0].value.find("MPEG4") != std::string::npos)
        s[24] = std::to_string(code);
    if (p[0].value.find("H264") != std::string::npos)
        s[25] = std::to_string(code);
}

void otherParseFixups(Command& c)
{
    if (c.brandId == 35 && c.group == 5) {
        const auto& v = c.params[0].value;
        // Splits at the first space; with none, substr(0, npos) puts the whole value in slot 0 and
        // slot 1 is cleared.
        const auto blank = v.find(' ');
        c.slots[0] = v.substr(0, blank);
        c.slots[1] = blank == std::string::npos ? std::string() : v.substr(blank + 1);
    }
}

} // namespace kernel::cgi
