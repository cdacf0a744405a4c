/*
 * Turns one PTZ action index into what a recorder should receive, using a fixed table looked up by
 * action. PlanPtzAction picks the XML route, which yields a whole CMD body, or the command route,
 * which yields numbered parameters. It raises the caller's per-kind flag whenever it starts a
 * continuous motion. The caller keeps those flags and later passes them to PlanXmlStops or
 * PlanCommandStops for one stop per raised kind; neither stop planner clears them.
 */
#include "common/devicecmd/PtzCommandMap.h"

#include "common/devicecmd/PtzCommands.h"
#include "common/devicecmd/XmlDocuments.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace devicecmd {

namespace {

using E = PtzCommandEntry;
// One entry per action, in action-index order. An entry whose xmlCommand and param are both 0
// plans nothing on either route.
constexpr std::array<PtzCommandEntry, kPtzActions> kMap = { {
    E { 12289, 3, 9, "3", kPtzKindMove },
    E { 12289, 4, 9, "4", kPtzKindMove },
    E { 12289, 1, 9, "1", kPtzKindMove },
    E { 12289, 2, 9, "2", kPtzKindMove },
    E { 12289, 5, 9, "5", kPtzKindMove },
    E { 12289, 6, 9, "6", kPtzKindMove },
    E { 12289, 7, 9, "7", kPtzKindMove },
    E { 12289, 8, 9, "8", kPtzKindMove },
    E { 12289, 0, 9, "0", kPtzKindNone },
    E { 12290, 0, 10, "0", kPtzKindZoom },
    E { 12290, 1, 10, "1", kPtzKindZoom },
    E { 12291, 2, 7, "1", kPtzKindNone },
    E { 12291, 1, 11, "1", kPtzKindFocus },
    E { 12291, 0, 11, "0", kPtzKindFocus },
    E { 12292, 2, 14, "1", kPtzKindNone },
    E { 12292, 1, 12, "1", kPtzKindIris },
    E { 12292, 0, 12, "0", kPtzKindIris },
    E { 0, 0, 0, {}, kPtzKindNone },
    E { 0, 0, 0, {}, kPtzKindNone },
    E { 12293, 0, 16, {}, kPtzKindNone },
    E { 12293, 1, 17, {}, kPtzKindNone },
    E { 12293, 2, 18, "OK", kPtzKindNone },
} };

bool autoPan(int16_t action)
{
    // Depends on the auto-pan actions being contiguous in PtzActionIndex.
    return action >= PtzAutoPanLeft && action <= PtzAutoPanStop;
}

const std::string* selectedLens(const PtzTarget& t)
{
    // No selection (-1) or an index past the list gives null, so callers never index out of range.
    if (t.lensSelected < 0 || static_cast<size_t>(t.lensSelected) >= t.lensEntries.size())
        return nullptr;
    return &t.lensEntries[static_cast<size_t>(t.lensSelected)];
}

// The fisheye lens of the lens list, counted from 0; none when it is no number.
std::optional<int> fisheyeLens(const PtzTarget& t)
{
    const std::string* lens = selectedLens(t);
    if (!lens)
        return std::nullopt;
    int n = 0;
    // The whole text must parse: "2" gives lens 1, while "2a" or "" give none.
    const auto r = std::from_chars(lens->data(), lens->data() + lens->size(), n);
    if (r.ec != std::errc() || r.ptr != lens->data() + lens->size())
        return std::nullopt;
    return n - 1;
}

std::string dualLensTarget(const PtzTarget& t)
{
    const std::string* lens = selectedLens(t);
    // Anything but a selected "L", including no selection, targets the right lens.
    return lens && *lens == "L" ? "left" : "right";
}

} // namespace

const std::array<PtzCommandEntry, kPtzActions>& PtzCommandMap()
{
    return kMap;
}

std::string PtzNumberText(double value)
{
    char text[32];
    // Locale-independent shortest form, so 640/2.0 gives "320" and 9/2.0 gives "4.5"; 32
    // characters hold any double.
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

PtzPlan PlanPtzAction(int16_t action, int16_t speed, const PtzTarget& t, PtzContinuousFlags& flags)
{
    PtzPlan plan;
    // An out-of-range action returns a plan with send false.
    if (action < 0 || action >= kPtzActions)
        return plan;
    const PtzCommandEntry& e = kMap[static_cast<size_t>(action)];
    // A motion counts as started only when the action has a kind whose continuous capability is
    // exactly 1.
    const bool starts = e.kind != kPtzKindNone && t.continuousCaps[static_cast<size_t>(e.kind)] == 1;
    if (t.xmlRoute) {
        if (e.xmlCommand == 0)
            return plan;
        std::string target;
        int16_t cont = 0;
        // Auto-pan actions carry neither a target nor Cont 1.
        if (!autoPan(action)) {
            // A lens target takes precedence: on this route dual-lens and fisheye cameras never
            // raise a flag or send Cont 1.
            if (t.dualLens) {
                target = dualLensTarget(t);
            } else if (t.fisheye && !t.lensEntries.empty()) {
                if (const auto lens = fisheyeLens(t))
                    target = std::to_string(*lens);
            } else if (starts) {
                flags[static_cast<size_t>(e.kind)] = true;
                // Only the action that starts a motion runs on; a step after it stays a step.
                cont = 1;
            }
        }
        // The channel is sent 1-based: channelIndex 0 goes out as CH 1.
        plan.xmlBody = std::string(Module_XML::kActionXmlPrefix)
            + Module_XML::Get_PTZ_XML_String(
                e.xmlCommand, static_cast<int16_t>(t.channelIndex + 1), e.xmlDirection, speed, cont, target);
        plan.send = true;
        return plan;
    }
    if (e.param == 0)
        return plan;
    // Example: a 640x480 picture adds the lens, "320" and "240".
    if (t.dualLens && t.viewText == "both") {
        plan.params.emplace_back(kPtzParamLens, dualLensTarget(t));
        plan.params.emplace_back(kPtzParamHalfWidth, PtzNumberText(t.pictureWidth / 2.0));
        plan.params.emplace_back(kPtzParamHalfHeight, PtzNumberText(t.pictureHeight / 2.0));
    }
    if (t.fisheye && !t.lensEntries.empty())
        if (const auto lens = fisheyeLens(t))
            plan.params.emplace_back(kPtzParamFisheyeLens, std::to_string(*lens));
    // Unlike the XML route, lens parameters do not suppress the continuous parameter here.
    if (starts) {
        flags[static_cast<size_t>(e.kind)] = true;
        plan.params.emplace_back(kPtzParamContinuous[static_cast<size_t>(e.kind)], "1");
    }
    // Speed always precedes the action parameter; an entry without a value sends the speed again
    // as the action's value.
    plan.params.emplace_back(kPtzParamSpeed, std::to_string(speed));
    plan.params.emplace_back(e.param, e.value.empty() ? std::to_string(speed) : std::string(e.value));
    plan.send = true;
    return plan;
}

std::vector<std::string> PlanXmlStops(const PtzContinuousFlags& flags, int16_t channelIndex)
{
    std::vector<std::string> bodies;
    // Each raised kind gets its command with direction 1, speed 1 and Cont 2, in the order move,
    // zoom, focus, iris.
    for (int k = 0; k < kPtzKinds; ++k)
        if (flags[static_cast<size_t>(k)])
            bodies.push_back(std::string(Module_XML::kActionXmlPrefix)
                + Module_XML::Get_PTZ_XML_String(kPtzKindCommand[static_cast<size_t>(k)],
                    static_cast<int16_t>(channelIndex + 1), 1, 1, 2, {}));
    return bodies;
}

std::vector<std::pair<int, std::string>> PlanCommandStops(const PtzContinuousFlags& flags)
{
    std::vector<std::pair<int, std::string>> params;
    // Each raised kind gets its continuous parameter set to "0"; the flags stay raised.
    for (int k = 0; k < kPtzKinds; ++k)
        if (flags[static_cast<size_t>(k)])
            params.emplace_back(kPtzParamContinuous[static_cast<size_t>(k)], "0");
    return params;
}

} // namespace devicecmd
