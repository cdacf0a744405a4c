// Stream-setting converters of the video group (2): the brands whose parameters the
// template alone cannot turn into the common value slots, and back.
#include "kernel/cgi/ConverterText.h"
#include "kernel/cgi/Interpreter.h"

#include <algorithm>
#include <cstdio>

namespace kernel::cgi {
namespace {

using namespace conv;

// Turns a frame rate into a rate code: 1 to 4 give 1, and 5 to 24 give fps/5+1 (5 gives 2, 10
// gives 3, 24 gives 5). Every other value, including 0 and 25 or more, gives 0.
int actiRateCode(int fps)
{
    if (fps >= 1 && fps <= 4)
        return 1;
    if (fps >= 5 && fps <= 24)
        return fps / 5 + 1;
    return 0;
}

// The codec words a text holds, in the order jpeg, mpeg4, h264.
std::vector<std::string> codecWords(std::string_view text)
{
    std::vector<std::string> out;
    // The output order is fixed whatever order the text uses, and each word is added once however
    // many of its spellings appear.
    if (has(text, "MJPG") || has(text, "mjpg") || has(text, "MJPEG") || has(text, "jpeg"))
        out.push_back("jpeg");
    if (has(text, "MPEG4") || has(text, "mpeg4"))
        out.push_back("mpeg4");
    if (has(text, "H264") || has(text, "h264"))
        out.push_back("h264");
    return out;
}

void actiParse(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    // Slot 2 is filled only while it is still empty and param 8 holds no ';'.
    if (!has(p[8].value, ";") && s[2].empty())
        s[2] = cutAt(p[8].value, ",N160x112");
    if (!p[17].value.empty()) {
        if (const auto comma = p[17].value.find(','); comma != std::string::npos) {
            // The rate is the number after the first comma of param 17. For example, "x,15" gives
            // f=15, so code 15/5+1=4, and 1280x960 in param 1 forces that case to 0.
            const int f = leadingNumber(std::string_view(p[17].value).substr(comma + 1));
            int code = actiRateCode(f);
            if (f == 15 && has(p[1].value, "1280x960"))
                code = 0;
            const std::string text = std::to_string(code);
            // The same code goes to every codec slot whose word param 0 holds, so several slots
            // can be set at once.
            if (has(p[0].value, "MJPEG"))
                s[11] = text;
            if (has(p[0].value, "MPEG4"))
                s[12] = text;
            if (has(p[0].value, "H264"))
                s[13] = text;
        }
    }
    // The first prefix that matches wins, and no match leaves code 0. For example, "384K" gives 3
    // and "1.2M" gives 6.
    static const std::pair<const char*, int> kCodes[]
        = { { "28K", 1 }, { "56K", 1 }, { "128K", 2 }, { "256K", 3 }, { "384K", 3 }, { "500K", 4 },
              { "750K", 5 }, { "1.2M", 6 }, { "1.5M", 7 }, { "1M", 6 }, { "2M", 8 } };
    int code = 0;
    for (const auto& [text, value] : kCodes) {
        if (p[7].value.starts_with(text)) {
            code = value;
            break;
        }
    }
    if (has(p[0].value, "MPEG4"))
        s[24] = std::to_string(code);
    if (has(p[0].value, "H264"))
        s[25] = std::to_string(code);
}

// Reverses actiParse. When slot 1 names several codecs, the last test that matches wins, so h264
// beats mpeg4 and mpeg4 beats jpeg. With no codec, code starts at 5.
void actiCompose(Command& c)
{
    auto& s = c.slots;
    int code = 5;
    if (has(s[1], "jpeg"))
        code = leadingNumber(s[11]);
    if (has(s[1], "mpeg4"))
        code = leadingNumber(s[12]);
    if (has(s[1], "h264"))
        code = leadingNumber(s[13]);
    const int full = has(s[6], "1280x960") ? 15 : 30;
    // Code 1 gives 1 fps and codes 2 to 5 give 5*code-5 (5, 10, 15, 20); any other code means the
    // full rate. This round-trips actiRateCode, where 10 fps becomes 3 and 3 becomes 10 again.
    const int fps = code == 1 ? 1 : (code >= 2 && code <= 5) ? 5 * code - 5 : full;
    // The rate is a whole-number percent of the full rate, raised by one when below 100. For
    // example, 10 of 30 gives 1000/30=33 and then 34, and the full rate gives 100.
    int rate = fps * 100 / full;
    if (rate < 100)
        ++rate;
    c.params[17].value = std::to_string(rate);
    // Indexed by the single-digit bitrate code. Several parse texts share a code, so 28K comes
    // back as "56K", 384K as "256K" and 1.2M as "1M".
    static constexpr const char* kRates[]
        = { "UNLIMITED", "56K", "128K", "256K", "500K", "750K", "1M", "1.5M", "2M" };
    const std::string* bitrate = has(s[1], "mpeg4") ? &s[24] : has(s[1], "h264") ? &s[25] : nullptr;
    // Only a single digit from 0 to 8 is accepted; any other text leaves param 7 as it was.
    if (bitrate && bitrate->size() == 1 && (*bitrate)[0] >= '0' && (*bitrate)[0] <= '8')
        c.params[7].value = kRates[(*bitrate)[0] - '0'];
}

void avtechParse(Command& c)
{
    auto& s = c.slots;
    // Two cases are handled. When slot 1 already has text, both slots are reduced to comma-joined
    // codec words. Otherwise slot 0's codecs are joined with "-" as one combined choice, for
    // example "MJPEG+H264" becomes "jpeg-h264", and copied into slot 1.
    if (!s[1].empty()) {
        s[0] = join(codecWords(s[0]), ",");
        s[1] = join(codecWords(s[1]), ",");
        return;
    }
    std::vector<std::string> words;
    if (has(s[0], "MJPG") || has(s[0], "MJPEG"))
        words.push_back("jpeg");
    if (has(s[0], "MPEG4"))
        words.push_back("mpeg4");
    if (has(s[0], "H264"))
        words.push_back("h264");
    s[0] = join(words, "-");
    s[1] = s[0];
}

std::optional<std::string> sonyWidth(std::string_view text)
{
    static const std::pair<int, const char*> kWidths[] = { { 160, "160x120" }, { 256, "256x192" },
        { 320, "320x240" }, { 384, "384x288" }, { 480, "480x360" }, { 640, "640x480" }, { 768, "768x576" },
        { 960, "960x720" }, { 1280, "1280x960" } };
    // Only an exact width in the table matches. For example, "640,0" gives "640x480", and 1024
    // gives nothing, which leaves the slot as it was.
    const int w = leadingNumber(text);
    for (const auto& [width, res] : kWidths)
        if (w == width)
            return res;
    return std::nullopt;
}

void sonyParse(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    s[1] = p[1].value;
    s[13] = p[2].value;
    s[12] = p[3].value;
    s[11] = p[4].value;
    // The parameter text "9" is stored as "3", and sonyCompose does not turn it back.
    s[24] = p[5].value == "9" ? "3" : p[5].value;
    s[25] = p[6].value == "9" ? "3" : p[6].value;
    const std::pair<int, int> widths[] = { { 9, 8 }, { 8, 10 }, { 7, 12 }, { 6, 14 } };
    for (const auto& [slot, param] : widths)
        if (const auto r = sonyWidth(p[param].value))
            s[slot] = *r;
    s[20] = p[15].value;
    s[21] = p[16].value;
    struct Group {
        std::vector<const char*> models;
        int kind;
    };
    static const Group kGroups[] = {
        { { "CS10", "CS11", "DF40", "DF70", "P1", "P5", "RZ25" }, 0 },
        { { "RZ50", "RX550", "CS50", "DF50", "DF80", "DF85", "RX530" }, 1 },
        { { "RX570", "DM110", "DM160" }, 2 },
        { { "CM120", "DS10", "DS60", "CS20" }, 3 },
    };
    // Only the first group with any model text found in param 0 applies. With no match, the lists
    // set by the template stay. Kinds 2 and 3 also fold a combined jpeg/mpeg4 choice in slot 1
    // down to "jpeg".
    for (const auto& g : kGroups) {
        if (!std::any_of(g.models.begin(), g.models.end(), [&](const char* m) { return has(p[0].value, m); }))
            continue;
        switch (g.kind) {
        case 0:
            s[0] = "jpeg,mpeg4";
            s[2] = "640x480,480x360,384x288,320x240,256x192,160x120";
            break;
        case 1:
            s[0] = "jpeg,mpeg4,h264,jpeg-mpeg4,jpeg-h264";
            s[3] = s[4] = s[5] = "640x480,384x288,320x240,160x120";
            break;
        default:
            s[0] = "jpeg,mpeg4";
            if (s[1] == "jpeg-mpeg4" || s[1] == "mpeg4-jpeg")
                s[1] = "jpeg";
            s[3] = g.kind == 2 ? "1280x960,960x720,768x576,640x480,384x288,320x240"
                               : "640x480,384x288,320x240";
            s[4] = g.kind == 2 ? "640x480,384x288,320x240" : "768x576,640x480,384x288";
            break;
        }
        return;
    }
}

void sonyCompose(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    // These pairs invert the direct copies in sonyParse, and each width param gets "<width>,0", so
    // "640x480" becomes "640,0".
    const std::pair<int, int> direct[]
        = { { 1, 1 }, { 2, 13 }, { 3, 12 }, { 4, 11 }, { 5, 24 }, { 6, 25 }, { 15, 20 }, { 16, 21 } };
    for (const auto& [param, slot] : direct)
        p[param].value = s[slot];
    auto width = [](const std::string& res) { return res.substr(0, res.find('x')) + ",0"; };
    const std::pair<int, int> widths[] = { { 8, 9 }, { 10, 8 }, { 12, 7 }, { 14, 6 } };
    for (const auto& [param, slot] : widths)
        if (!s[slot].empty())
            p[param].value = width(s[slot]);
    // An empty slot 7 leaves params 17 and 18 unchanged. "1280x960" sets 17 to "0", and any other
    // size sets it to "1" with 18 set to "auto".
    if (s[7] == "1280x960") {
        p[17].value = "0";
    } else if (!s[7].empty()) {
        p[17].value = "1";
        p[18].value = "auto";
    }
}

void etrovisionParse(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    std::vector<std::string> words;
    if (has(p[0].value, "MJPEG"))
        words.push_back("jpeg");
    // mpeg4 is left out whenever param 1 holds 1280x1024.
    if (has(p[0].value, "MPEG4") && !has(p[1].value, "1280x1024"))
        words.push_back("mpeg4");
    if (has(p[0].value, "H264"))
        words.push_back("h264");
    s[0] = join(words, ",");
    // The list is chosen from the first item of param 2. An item from neither set leaves slot 2 as
    // it was.
    const std::string first = split(p[2].value, ",")[0];
    for (const char* ntsc : { "176x120", "176x128", "352x240", "720x480" })
        if (first == ntsc)
            s[2] = "720x480,352x240,176x128";
    for (const char* pal : { "176x144", "352x288", "720x576" })
        if (first == pal)
            s[2] = "720x576,352x288,176x144";
}

void rapidMaxParse(Command& c)
{
    auto& p = c.params;
    if (has(p[0].value, "H264"))
        return;
    // Slots 3 and 4 are rebuilt around the two large sizes, and empty items are dropped. For
    // example, "640x480,1280x1024" gives slot 3 "1280x1024,1024x768,640x480" and slot 4
    // "1024x768,640x480".
    std::vector<std::string> sizes = split(p[2].value, ",");
    std::vector<std::string> rest;
    for (const auto& sz : sizes)
        if (sz != "1280x1024" && sz != "1024x768" && !sz.empty())
            rest.push_back(sz);
    std::vector<std::string> three { "1280x1024", "1024x768" };
    three.insert(three.end(), rest.begin(), rest.end());
    std::vector<std::string> four { "1024x768" };
    four.insert(four.end(), rest.begin(), rest.end());
    c.slots[3] = join(three, ",");
    c.slots[4] = join(four, ",");
}

void amtkParse(Command& c)
{
    auto& s = c.slots;
    s[0] = join(codecWords(s[0]), "-");
    // Two cases are handled. With "sxga" and mpeg4, slot 2's list moves to slots 3 to 5 (slot 4
    // without the first "sxga,") and current size 6 moves to slots 7 to 9. With both large sizes
    // and no h264, each stream loses the other's size and keeps the current size only if it fits.
    // In both cases slots 2 and 6 are cleared, and otherwise nothing changes.
    if (has(s[2], "sxga") && has(s[0], "mpeg4")) {
        s[3] = s[5] = s[2];
        s[4] = s[2];
        if (const auto at = s[4].find("sxga,"); at != std::string::npos)
            s[4].erase(at, 5);
        s[7] = s[8] = s[9] = s[6];
        s[2].clear();
        s[6].clear();
    } else if (has(s[2], "1280x1024") && has(s[2], "1024x768") && !has(s[0], "264")) {
        s[3] = removeItem(s[2], "1024x768");
        s[4] = removeItem(s[2], "1280x1024");
        dropLastComma(s[4]);
        s[7] = s[6] == "1024x768" ? "" : s[6];
        s[8] = s[6] == "1280x1024" ? "" : s[6];
        s[2].clear();
        s[6].clear();
    }
}

void mobotixParse(Command& c)
{
    // Expects "name=current # choices". For example, "x=640x480 # 640x480, 320x240, customize"
    // gives slot 6 "640x480" and slot 2 "640x480,320x240". It returns early without '=', without a
    // later '#', or when '#' is the last character.
    const std::string& v = c.params[1].value;
    const auto eq = v.find('=');
    const auto hash = v.find('#', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || hash == std::string::npos || hash + 2 > v.size())
        return;
    std::string current = v.substr(eq + 1, hash - eq - 1);
    while (!current.empty() && current.back() == ' ')
        current.pop_back();
    c.slots[6] = current;
    std::vector<std::string> choices;
    std::string rest = v.substr(hash + 2);
    rest.erase(0, rest.find_first_not_of(' '));
    for (auto& item : split(rest, ", "))
        if (!item.starts_with("customize") && !item.empty())
            choices.push_back(item);
    c.slots[2] = join(choices, ",");
}

std::string sercommSize(std::string_view size, std::string_view list)
{
    auto firstOf = [&](std::initializer_list<const char*> options, const char* otherwise) {
        for (const char* o : options)
            if (has(list, o))
                return std::string(o);
        return std::string(otherwise);
    };
    // Classes 1 to 3 take the first candidate the list holds and otherwise fall back to a default.
    // Class 4 has no fallback, and unknown classes give empty text.
    if (size == "1")
        return firstOf({ "160*120", "160*128", "176*144", "176*120" }, "160*120");
    if (size == "2")
        return firstOf({ "320*240", "352*240", "325*288" }, "320*240");
    if (size == "3")
        return firstOf({ "640*480", "704*480", "704*576" }, "640*480");
    if (size == "4") {
        if (has(list, "1280*960"))
            return "1280*960";
        if (has(list, "1280*720"))
            return "1280*720";
    }
    return {};
}

void sercommParse(Command& c)
{
    auto& p = c.params;
    auto put = [&](int slot, const std::string& cls) {
        // An empty size leaves the slot unchanged. Slot 8 can be set from param 3 and then
        // overwritten from param 13.
        if (const auto size = sercommSize(cls, p[1].value); !size.empty())
            c.slots[slot] = size;
    };
    put(7, p[2].value);
    put(8, p[3].value);
    if (!p[1].value.empty())
        put(8, p[13].value);
    put(9, p[20].value);
}

void nadatelParse(Command& c)
{
    static constexpr const char* kSizes[] = { "720x480", "720x240", "352x480", "352x240", "720x576",
        "720x288", "352x576", "352x288", "640x480", "800x600", "1024x768", "1280x960", "1280x1024",
        "1440x900", "1600x900", "1680x1050", "1280x720", "1920x1080" };
    const bool ntsc = has(c.params[12].value, "1");
    auto list = [&](const std::string& hex, int bits) {
        uint32_t mask = 0;
        // Characters that are not hex digits are skipped, and each digit shifts the mask four bits
        // left, so only the last eight digits count.
        for (char ch : hex) {
            const int d = ch >= '0' && ch <= '9' ? ch - '0'
                : ch >= 'a' && ch <= 'f'         ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F'         ? ch - 'A' + 10
                                                 : -1;
            if (d < 0)
                continue;
            mask = mask << 4 | static_cast<uint32_t>(d);
        }
        std::vector<std::string> out;
        // Bits 0 to 3 name the interlaced sizes and are kept only when param 12 holds "1". For
        // example, "0x0105" gives mask bits 0, 2 and 8, so "720x480,352x480,640x480", or "640x480"
        // without that flag.
        for (int b = 0; b < bits; ++b)
            if (mask >> b & 1 && (b > 3 || ntsc))
                out.push_back(kSizes[b]);
        return join(out, ",");
    };
    std::string hex14 = c.params[14].value, hex11 = c.params[11].value;
    for (auto* h : { &hex14, &hex11 })
        if (h->starts_with("0x") || h->starts_with("0X"))
            h->erase(0, 2);
    c.slots[3] = list(hex14, 11);
    c.slots[5] = list(hex11, 18);
}

void panasonicParse(Command& c)
{
    auto& p = c.params;
    const bool ready = !p[2].value.empty() && !p[4].value.empty() && !p[17].value.empty()
        && !p[23].value.empty() && (!p[3].value.empty() || p[55].value.empty())
        && (!p[8].value.empty() || !p[5].value.empty()) && !has(p[48].value, "d1");
    if (!ready)
        return;
    int a = 0, b = 0;
    // The ratio is read from text such as "16_9". Without it, heights become "0".
    const bool ratio = std::sscanf(p[0].value.c_str(), "%d_%d", &a, &b) == 2 && a > 0;
    auto resolution = [&](const std::string& w, const std::string& list) {
        const int width = leadingNumber(w);
        // The height is width/a*b in integer arithmetic, so 1280 at 16_9 gives 1280/16*9=720. When
        // the list lacks that text but holds the width, the list item starting at the width's
        // first occurrence is used instead.
        std::string res = w + "x" + (ratio ? std::to_string(width / a * b) : std::string("0"));
        if (!has(list, res) && has(list, w)) {
            const auto at = list.find(w);
            res = list.substr(at, list.find(',', at) - at);
        }
        return res;
    };
    c.slots[7] = resolution(p[8].value.empty() ? p[5].value : p[8].value, p[2].value);
    if (!p[55].value.empty())
        c.slots[8] = resolution(p[17].value, p[3].value);
    c.slots[9] = resolution(p[23].value, p[4].value);
}

void solvitekCompose(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    if (!has(s[1], "mpeg4") && !has(s[1], "h264"))
        return;
    // Codes 0 to 8 index bit-rate values, and any larger number is used as the value itself.
    static constexpr int kBits[] = { 4096, 64, 128, 256, 512, 768, 1024, 1536, 2048 };
    const bool mega = has(s[8], "1280x1024") || has(s[9], "1280x1024");
    // With a 1280x1024 stream, frame codes map 1, 2 and 3 to 1, 5 and 10 fps, and anything else to
    // 15. Otherwise 0 to 5 map to 30, 1, 5, 10, 15 and 20, and other numbers pass through.
    auto megaFps = [](int code) { return code == 1 ? 1 : code == 2 ? 5 : code == 3 ? 10 : 15; };
    auto fps = [](int code) {
        static constexpr int kFps[] = { 30, 1, 5, 10, 15, 20 };
        return code >= 0 && code <= 5 ? kFps[code] : code;
    };
    // Param 13 is turned from a code into fps only when slot 26 is empty.
    if (s[26].empty())
        p[13].value
            = std::to_string(mega ? megaFps(leadingNumber(p[13].value)) : fps(leadingNumber(p[13].value)));
    const int kcode = leadingNumber(p[12].value);
    const int k = kcode >= 0 && kcode <= 8 ? kBits[kcode] : kcode;
    // For example, fps 15, code 6 (1024) and f 15 give 15*1024/15=1024. A zero f leaves param 12
    // as its code.
    const int f = mega ? megaFps(leadingNumber(p[8].value)) : fps(leadingNumber(p[7].value));
    if (f != 0)
        p[12].value = std::to_string(static_cast<uint16_t>(leadingNumber(p[13].value) * k / f));
}

void panasonicCompose(Command& c)
{
    for (const int slot : { 7, 8, 9 }) {
        const std::string& r = c.slots[slot];
        const auto x = r.find('x');
        if (x == std::string::npos)
            continue;
        const int w = leadingNumber(r.substr(0, x));
        const int h = leadingNumber(r.substr(x + 1));
        // The 4:3 test runs first, in integer division: 640x480 gives 160==160. For 1280x720 it
        // fails (320 vs 240), and then 80==80 gives "16_9". Later slots overwrite earlier ones,
        // and a size fitting neither leaves the value.
        if (w / 4 == h / 3)
            c.params[30].value = "4_3";
        else if (w / 16 == h / 9)
            c.params[30].value = "16_9";
    }
}

} // namespace

void streamParseFixups(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    // Brand ids without a case leave the command as the template filled it.
    switch (c.brandId) {
    case 4:
        avtechParse(c);
        break;
    case 6:
        sonyParse(c);
        break;
    case 7: {
        const int t = leadingNumber(p[0].value);
        // Values up to 5 are kept as they are, 6 to 10 become "1", and larger ones become "2".
        s[11] = t <= 5 ? p[0].value : t <= 10 ? "1" : "2";
        break;
    }
    case 8:
        s[0] = join(codecWords(s[0]), ",");
        s[1] = join(codecWords(s[1]), ",");
        break;
    case 9:
        actiParse(c);
        break;
    case 10:
        etrovisionParse(c);
        break;
    case 11:
        rapidMaxParse(c);
        break;
    case 15:
        if (has(p[12].value, "IP7138"))
            s[4] = removeItem(s[4], "1280x1024");
        if (has(p[12].value, "IP7130")) {
            s[3] = cutAt(s[3], ",800x600");
            s[4] = cutAt(s[4], ",800x600");
        }
        break;
    case 16:
        s[2] = removeItem(p[2].value, "HD1");
        break;
    case 18:
        amtkParse(c);
        break;
    case 20:
        mobotixParse(c);
        break;
    case 23:
        // For example, "1920" and "1080" give "1920x1080,960x540". Four ints fit the 64-byte
        // buffer.
        if (!p[0].value.empty() && !p[1].value.empty()) {
            const int w = leadingNumber(p[0].value), h = leadingNumber(p[1].value);
            char out[64];
            std::snprintf(out, sizeof out, "%dx%d,%dx%d", w, h, w / 2, h / 2);
            s[3] = out;
        }
        break;
    case 26:
        sercommParse(c);
        break;
    case 29:
        s[5] = cutAt(s[5], ",192x144");
        break;
    case 32:
        if (has(p[25].value, "M"))
            s[3] = s[4] = s[5] = "SXGA,VGA";
        break;
    case 35:
        nadatelParse(c);
        break;
    case 45:
        panasonicParse(c);
        break;
    default:
        break;
    }
}

void streamComposeFixups(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    switch (c.brandId) {
    case 4:
        // Unlike actiCompose, here the first codec in jpeg, mpeg4, h264 order wins.
        if (has(s[1], "jpeg"))
            p[12].value = "MJPG";
        else if (has(s[1], "mpeg4"))
            p[12].value = "MPEG4";
        else if (has(s[1], "h264"))
            p[12].value = "H264";
        break;
    case 6:
        sonyCompose(c);
        break;
    case 9:
        actiCompose(c);
        break;
    case 10:
        if (has(p[4].value, "h264") && p[2].value == "176x120")
            p[2].value = "176x128";
        break;
    case 30:
        // All eight listed params get the same 60000 ms delay.
        for (const int i : { 1, 2, 3, 4, 5, 6, 7, 10 })
            p[i].delayMs = 60000;
        break;
    case 32:
        if (has(s[7], "SXGA"))
            p[11].value = "10";
        if (has(s[8], "SXGA"))
            p[15].value = "10";
        if (has(s[9], "SXGA"))
            p[16].value = "10";
        break;
    case 33: {
        // These params get rising delays from 80000 to 86500 ms.
        const std::pair<int, int> delays[]
            = { { 3, 80000 }, { 7, 81500 }, { 8, 83000 }, { 9, 84500 }, { 16, 85500 }, { 17, 86500 } };
        for (const auto& [param, ms] : delays)
            p[param].delayMs = ms;
        break;
    }
    case 41:
        solvitekCompose(c);
        break;
    case 45:
        panasonicCompose(c);
        break;
    default:
        break;
    }
}

} // namespace kernel::cgi
