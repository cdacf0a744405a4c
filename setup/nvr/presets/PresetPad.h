#pragma once
// The PTZ pad of the preset page: what a press and its release send. The continuous-motion
// flags are the pad's only state; a release stops what the press started.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace setup::nvr::presets {

inline constexpr int kPadEntries = 17; // 0-7 directions, 8 home, 9-10 zoom, 11-16 focus and iris
inline constexpr int kPadImages = 11; // entries 0-10 have images on the pad

// The picture of the pad's list each image shows with the pointer over image `hovered` (-1:
// over the pad's background): 2i + 2 under the pointer, 2i + 1 otherwise.
std::array<int, kPadImages> PadPicturesOver(int hovered);

struct PtzPadEntry {
    int16_t xmlCommand;
    int16_t direction;
    int16_t cgiCode; // 0: no plain-CGI parameter
};
const PtzPadEntry& PresetPtzCommandMap(int entry);

struct PtzContinuousFlags {
    bool move = false, zoom = false, focus = false, iris = false;
};

struct PadChannel {
    bool xmlFamily = false;
    int16_t channelNo = 1; // channel index + 1
    bool mobotix = false; // brand 20: two lenses
    bool lensLeft = true;
    bool fisheye = false; // the channel has fisheye modes
    int viewIndex = -1; // chosen quad view 0..3; -1 none chosen yet
    bool moveCont = false, zoomCont = false;
    // Plain-CGI dual-lens cameras: the lens query's answer and the picture size.
    std::string lensAnswer;
    double videoWidth = -1, videoHeight = -1;
};

using CgiParams = std::vector<std::pair<int16_t, std::string>>;

struct PadRequest {
    std::string xml; // XML families: the CMD to post
    CgiParams params; // plain-CGI: the prepared command's parameters
};

// A press of pad entry 0..16 at the bar's speed; sets the flag of a continuous motion.
PadRequest PadPress(PtzContinuousFlags& flags, int entry, const PadChannel& channel, double speed);
// The release: the stops of the flagged motions (none when nothing is flagged); clears them.
std::vector<PadRequest> PadRelease(PtzContinuousFlags& flags, const PadChannel& channel);

} // namespace setup::nvr::presets
