/*
 * Turns the channel page's decisions into pure functions of the five box texts, the recorder
 * family, the stored recorder records and callbacks for name resolution and the recorder answer.
 * Each returns either a flag set or a message number with the box to focus, where 0 means the step
 * passes. CheckApply reuses Number, EmptyFieldCheck and CountCameras, so OK's empty-field messages
 * match Detect's.
 */
#include "setup/nvr/channels/ChannelRules.h"

#include "common/devicecmd/EscapeText.h"
#include "common/text/AddressText.h"

#include <charconv>

namespace setup::nvr::channels {

namespace db = Module_DB_Access;

namespace {

constexpr size_t kNameEscapedMax = 62;
constexpr size_t kPortMax = 5;
// Indexed by box position: an empty name gives 603, an empty password (box 4) gives 607.
constexpr int16_t kEmptyTexts[] = { 603, 604, 605, 606, 607 };

} // namespace

// from_chars takes no leading space or '+', so "80" gives 80, while "80a", " 80", "" and values
// beyond int32 give nothing.
std::optional<int32_t> Number(const std::string& text)
{
    int32_t value = 0;
    const auto* end = text.data() + text.size();
    // Structured bindings keep ec and the stop position; both must be checked, since from_chars
    // alone accepts a number followed by other text.
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc {} || at != end)
        return std::nullopt;
    return value;
}

bool NeedsRecorderCheck(bool configured, const std::string& family)
{
    return family == "KDT856" || (configured && family == "KDT");
}

// The order of the tests decides the result: an unconfigured KDT channel skips the answer check,
// an unconfigured KDT856 channel that answers gets the same enables, and OK and preset open only
// for a configured channel of an answering recorder.
PageEnables FamilyRules(bool configured, const std::string& family, bool answers, bool ptz)
{
    if (family == "OrlaqPro")
        return {};
    if (family != "KDT" && family != "KDT856")
        return { .unchanged = true };
    // Positional order is detect, search, ok, preset, fields.
    if (!configured && family == "KDT")
        return { true, true, false, false, true };
    if (!answers)
        return {};
    if (!configured)
        return { true, true, false, false, true };
    return { true, true, true, ptz, true };
}

bool NameTextValid(const std::string& text)
{
    return text.find(',') == std::string::npos
        && Module_PublicFunction::Escape(text).size() <= kNameEscapedMax;
}

bool PortTextValid(const std::string& text)
{
    // An empty box passes here; only the empty-field checks catch it. "65536" also passes, since
    // only the length and the digits are checked.
    if (text.size() > kPortMax)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool NameKeyPasses(const std::string& current, const std::string& typed)
{
    // A typed key always lands at the end in this check, so the whole resulting text must still
    // escape to 62 characters or fewer.
    return NameTextValid(current + typed);
}

bool PortKeyPasses(const std::string& typed)
{
    // Only one digit per call passes; a multi-character insert is refused here and left to
    // PortTextValid.
    return typed.size() == 1 && typed[0] >= '0' && typed[0] <= '9';
}

FieldCheck EmptyFieldCheck(const CameraFields& fields)
{
    // Only the first empty box is reported, so the focus goes to the earliest one.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].empty())
            return { kEmptyTexts[i], static_cast<int>(i) };
    return {};
}

FieldCheck DetectFieldCheck(const CameraFields& fields,
    const std::function<std::string(const std::string&)>& resolve, const std::function<bool()>& answers)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty())
            return { kEmptyTexts[i], static_cast<int>(i) };
        // The other boxes only need text; the address box also has to resolve and the recorder has
        // to answer.
        if (i != 1)
            continue;
        // An address that is not an IP literal must resolve to something, so resolve is called
        // only for host names.
        if (!Module_PublicFunction::CheckIP(fields[1]) && resolve(fields[1]).empty())
            return { 554, 1 };
        // answers() runs at most once, and only after the address passes, so a bad address never
        // costs the recorder check.
        if (!answers())
            return { 609, 1 };
    }
    return {};
}

bool FieldsEqualStored(const CameraFields& f, const db::KDTInfo& k, int c)
{
    const auto ch = static_cast<size_t>(c);
    const auto port = Number(f[2]);
    // The port compares as a number, so "080" equals a stored 80 and a non-numeric port never
    // matches.
    return f[0] == k.sSub_CH_Name[ch] && f[1] == k.sSub_CH_IP[ch] && port && *port == k.iSub_CH_HttpPort[ch]
        && f[3] == k.sSub_CH_UserName[ch] && f[4] == k.sSub_CH_Password[ch];
}

int CountCameras(std::span<const db::KDTInfo> saved, int16_t skipRecorder, int skipChannel)
{
    int count = 0;
    // A recorder with no address counts as unsaved; recorder numbers are one-based, so slot s is
    // recorder s + 1.
    for (size_t s = 0; s < saved.size(); ++s) {
        if (saved[s].sKDT_IP.empty())
            continue;
        for (int ch = 0; ch < db::kMaxChannel; ++ch)
            if (!saved[s].sSub_CH_IP[static_cast<size_t>(ch)].empty()
                && !(static_cast<int>(s) + 1 == skipRecorder && ch == skipChannel))
                ++count;
    }
    return count;
}

ApplyCheck CheckApply(const CameraFields& f, const db::KDTInfo& k, int c, bool detected,
    std::span<const db::KDTInfo> saved, int16_t recorderNumber)
{
    const auto ch = static_cast<size_t>(c);
    // For a channel that already has a camera, changing the address, port, user or password
    // without a new Detect is refused; a name change alone passes.
    if (!k.sSub_CH_IP[ch].empty() && !detected) {
        const auto port = Number(f[2]);
        const bool changed = f[1] != k.sSub_CH_IP[ch] || f[3] != k.sSub_CH_UserName[ch]
            || f[4] != k.sSub_CH_Password[ch] || !port || *port != k.iSub_CH_HttpPort[ch];
        if (changed)
            return { 616, -1, false };
    }
    // Boxes emptied after a detection are not applied.
    if (const auto empty = EmptyFieldCheck(f); empty.text != 0)
        return { empty.text, empty.focus, true };
    // The edited channel counts once, whether or not it already has a camera.
    if (CountCameras(saved, recorderNumber, c) + 1 > kTotalChannels)
        return { 716, -1, true };
    return {};
}

} // namespace setup::nvr::channels
