/*
 * Builds the texts that name a channel: a pane title chosen from successively shorter forms until
 * one fits the free width, a drop title, the device-tree keys and captions, and the parser for
 * those keys. ComposeTitle measures text only through the caller's MeasurePx callback, in pixels,
 * and compares the result with twips at 15 per pixel.
 */
#include "viewer/live/PaneTitle.h"

#include <charconv>
#include <cstdio>

namespace viewer::live {

namespace {

std::string Num(int n)
{
    return std::to_string(n);
}

std::string Suffix(std::optional<int> rate)
{
    return rate ? " [" + Num(*rate) + "]" : std::string();
}

} // namespace

ComposedTitle ComposeTitle(
    const ChannelNames& n, int freeWidth, std::optional<int> frameRate, const MeasurePx& measure)
{
    // The test is strict: a text 100 pixels wide needs more than 1500 twips.
    const auto fits = [&](std::string_view t) { return freeWidth > kTwipsPerPixel * measure(t); };
    const std::string suffix = Suffix(frameRate);
    // For recorder 4, channel 6, name "Gate": shortForm is "NVR4:CH6", full is "NVR4:CH6-Gate" and
    // minimal is "4:6".
    const std::string shortForm = "NVR" + Num(n.recorderNumber) + ":CH" + Num(n.channelNumber);
    const std::string full = shortForm + "-" + n.channelName;
    // The fit test measures a wider spaced variant ("NVR4: CH:6-Gate") than the text it shows, so
    // the full form is used only with some room to spare.
    const std::string measured
        = "NVR" + Num(n.recorderNumber) + ": CH:" + Num(n.channelNumber) + "-" + n.channelName;
    const std::string minimal = Num(n.recorderNumber) + ":" + Num(n.channelNumber);

    ComposedTitle t;
    // The tooltip always holds the full form and the suffix, whatever the width.
    t.tooltip = full + suffix;
    if (fits(measured + suffix)) {
        t.text = full + suffix;
        return t;
    }
    // The name is cut back one character at a time and ended with "." or ".[f]". k runs down to 0,
    // which gives "NVR4:CH6-." with no rate. If no cut fits, the title stays shortForm plus the
    // suffix.
    if (fits(shortForm + suffix)) {
        t.text = shortForm + suffix;
        const std::string end = frameRate ? ".[" + Num(*frameRate) + "]" : std::string(".");
        for (size_t k = n.channelName.size(); k-- > 0;) {
            const std::string cut = shortForm + "-" + n.channelName.substr(0, k) + end;
            if (fits(cut)) {
                t.text = cut;
                break;
            }
        }
        return t;
    }
    if (fits(minimal + suffix)) {
        t.text = minimal + suffix;
        return t;
    }
    // Above 705 twips (47 pixels) the minimal form is shown without the suffix even if it was not
    // measured to fit.
    if (freeWidth > kMinimalFormFreeWidth_twips) {
        t.text = minimal;
        return t;
    }
    // minimal plus the suffix is trimmed from the end and ended with "."; k = 0 gives "." alone.
    // If nothing fits, text stays empty, so the pane keeps its old title.
    if (freeWidth > 0) {
        const std::string whole = minimal + suffix;
        for (size_t k = whole.size(); k-- > 0;) {
            const std::string cut = whole.substr(0, k) + ".";
            if (fits(cut)) {
                t.text = cut;
                break;
            }
        }
        return t;
    }
    // A zero or negative width sets the title to an empty string, which differs from leaving text
    // unset.
    t.text = std::string();
    return t;
}

std::string DropTitle(const ChannelNames& n)
{
    return "NVR" + Num(n.recorderNumber) + " CH " + Num(n.channelNumber) + "-" + n.channelName;
}

std::string ServerKey(int server)
{
    char buf[16];
    // The number is zero-padded to 4 digits, and larger numbers print in full; 16 bytes hold any
    // int with its prefix.
    std::snprintf(buf, sizeof buf, "S%04d", server);
    return buf;
}

std::string ChannelKey(int32_t code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "CH%04d", static_cast<int>(code));
    return buf;
}

std::string RecorderCaption(int recorderNumber, std::string_view name)
{
    return "NVR - " + Num(recorderNumber) + " " + std::string(name);
}

std::string ChannelCaption(int channelNumber, std::string_view name)
{
    return "CH:" + Num(channelNumber) + "-" + std::string(name);
}

TreeKey ParseTreeKey(std::string_view key)
{
    TreeKey k;
    if (key.empty())
        return k;
    // Accepts only a complete run of digits that parses to a non-negative value; a sign result
    // below zero, trailing characters or overflow give -1.
    const auto number = [](std::string_view digits) -> int32_t {
        int32_t v = -1;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        return (ec == std::errc() && ptr == digits.data() + digits.size() && v >= 0) ? v : -1;
    };
    switch (key.front()) {
    // Any key beginning with 'R' is the root, and its number stays -1.
    case 'R':
        k.kind = TreeKey::Root;
        break;
    case 'S':
        k.number = number(key.substr(1));
        k.kind = k.number >= 0 ? TreeKey::Server : TreeKey::None;
        break;
    case 'C':
        // Skips two characters before the digits; a key of only "C" or two characters gives None.
        k.number = key.size() > 2 ? number(key.substr(2)) : -1;
        k.kind = k.number >= 0 ? TreeKey::Channel : TreeKey::None;
        break;
    // Any other first character leaves the key as None.
    default:
        break;
    }
    return k;
}

} // namespace viewer::live
