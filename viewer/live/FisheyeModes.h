#pragma once
// The six fisheye view modes of a channel: the words and their buttons, where pane 0's
// title places them, the lens list a mode gives the PTZ panel, the XML documents, and what a
// switch sends and stores.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::live {

inline constexpr std::array<std::string_view, 6> kFisheyeWords { "original", "panorama", "quad",
    "quad_source", "double", "triple" };
inline constexpr int kFisheyeTooltipFirst = 760;
inline constexpr int kFisheyePictureFirst = 25; // off; on is one more, two per word

// The index of a word (exact match), nullopt for any other word.
std::optional<int> FisheyeWordIndex(std::string_view word);
int FisheyePicture(int wordIndex, bool on);

// Where each button goes: for the i-th of n entries, (n - 1 - i + 11) icon widths left of
// the title's right end. Entries whose word is not one of the six place nothing.
struct FisheyeButtonPlace {
    int wordIndex = 0;
    int iconWidthsFromRight = 0;
};
std::vector<FisheyeButtonPlace> FisheyeButtonPlaces(std::string_view list);

// The lens list items for the current mode ("1".."first", or "second+1".."first+1").
std::vector<std::string> FisheyeLensItems(
    const std::vector<Module_DB_Access::FisheyeModeInfo>& entries, std::string_view mode);

// The XML documents of the XML families (channel number = index + 1).
std::string GetFishEyeModeXml(int channelNumber);
std::string SetFishEyeModeXml(int channelNumber, std::string_view word);

// What a click on a mode button does, given the channel's current mode: nothing while the
// mode is unknown or the word is not one of the six; an offline recorder of the XML
// families is told (text 77) and nothing is stored or marked; otherwise the word is sent,
// stored as the current mode and marked.
enum class FisheyeSwitch { Nothing, Offline, Send };
FisheyeSwitch DecideFisheyeSwitch(
    std::string_view currentMode, std::string_view word, bool xmlFamily, bool online);

} // namespace viewer::live
