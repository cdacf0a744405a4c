#pragma once
// The 22 PTZ actions and what each sends to a recorder, on the XML route (a CMD document)
// or on the command route (command 6's numbered parameters), with the continuous kinds
// that a stop must end. Shared by every window that steers a camera.
#include "common/util/PtzActionIndex.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devicecmd {

using Module_PublicFunction::kPtzActions;
using Module_PublicFunction::PtzActionIndex;
using enum Module_PublicFunction::PtzActionIndex;

// Continuous kinds, the index of each in the continuous flags.
inline constexpr int kPtzKindNone = -1;
inline constexpr int kPtzKindMove = 0;
inline constexpr int kPtzKindZoom = 1;
inline constexpr int kPtzKindFocus = 2;
inline constexpr int kPtzKindIris = 3;
inline constexpr int kPtzKinds = 4;
using PtzContinuousFlags = std::array<bool, kPtzKinds>;

// Command 6 of the command route, and its parameter codes.
inline constexpr int kPtzCommandCode = 6;
inline constexpr int kPtzParamSpeed = 8;
inline constexpr int kPtzParamLens = 21;
inline constexpr int kPtzParamHalfWidth = 22;
inline constexpr int kPtzParamHalfHeight = 23;
inline constexpr int kPtzParamFisheyeLens = 26;
inline constexpr std::array<int, kPtzKinds> kPtzParamContinuous = { 27, 28, 29, 30 };
inline constexpr std::array<int16_t, kPtzKinds> kPtzKindCommand = { 12289, 12290, 12291, 12292 };

struct PtzCommandEntry {
    int16_t xmlCommand = 0; // 0: nothing on the XML route
    int16_t xmlDirection = 0;
    int16_t param = 0; // 0: nothing on the command route
    std::string_view value; // empty: the speed
    int kind = kPtzKindNone;
};

const std::array<PtzCommandEntry, kPtzActions>& PtzCommandMap();

// What the dispatch of one action needs to know of its channel and window.
struct PtzTarget {
    bool xmlRoute = false; // "OrlaqPro" and "KDT856"
    int16_t channelIndex = 0; // 0-63
    bool dualLens = false; // camera brand 20
    bool fisheye = false; // a fisheye mode list
    std::array<int16_t, kPtzKinds> continuousCaps {};
    std::vector<std::string> lensEntries; // the lens list
    int lensSelected = -1;
    std::string viewText; // command route, dual-lens cameras: "both" adds the lens and picture
    int32_t pictureWidth = 0, pictureHeight = 0;
};

struct PtzPlan {
    bool send = false;
    std::string xmlBody; // XML route: "type=action&xml=" and the document
    std::vector<std::pair<int, std::string>> params; // command route, in sending order
};

// One action; raises the continuous flags of the motion it starts.
PtzPlan PlanPtzAction(int16_t action, int16_t speed, const PtzTarget& target, PtzContinuousFlags& flags);
// The stops of the raised kinds: one XML body per kind, or one parameter list.
std::vector<std::string> PlanXmlStops(const PtzContinuousFlags& flags, int16_t channelIndex);
std::vector<std::pair<int, std::string>> PlanCommandStops(const PtzContinuousFlags& flags);

// A number as the recorders read it: C locale, no trailing zeros ("4.5", "320").
std::string PtzNumberText(double value);

} // namespace devicecmd
