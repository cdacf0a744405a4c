/*
 * Pure helpers for the six fisheye modes. They map a mode word to its index and picture number,
 * turn a ";"-separated entry list into button places, expand a mode's lens range into list items,
 * and build the get and set XML commands. They also decide what a mode click does. None of them
 * keeps state between calls.
 */
#include "viewer/live/FisheyeModes.h"

namespace viewer::live {

namespace {

// Keeps empty pieces: "a;;b" gives "a", "", "b", and text with no separator gives one piece
// holding all of it.
std::vector<std::string_view> SplitOn(std::string_view text, char sep)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return out;
        start = at + 1;
    }
}

} // namespace

std::optional<int> FisheyeWordIndex(std::string_view word)
{
    for (size_t i = 0; i < kFisheyeWords.size(); ++i)
        if (kFisheyeWords[i] == word)
            return static_cast<int>(i);
    return std::nullopt;
}

int FisheyePicture(int wordIndex, bool on)
{
    // Two pictures per word, off then on. For example, index 2 ("quad") switched on gives 25 + 4 +
    // 1 = 30.
    return kFisheyePictureFirst + 2 * wordIndex + (on ? 1 : 0);
}

std::vector<FisheyeButtonPlace> FisheyeButtonPlaces(std::string_view list)
{
    std::vector<FisheyeButtonPlace> out;
    if (list.empty())
        return out;
    const auto parts = SplitOn(list, ';');
    // n counts every entry, including ones with unknown words, so those still take up a position
    // even though they place nothing.
    const int n = static_cast<int>(parts.size());
    for (int i = 0; i < n; ++i) {
        const std::string_view part = parts[static_cast<size_t>(i)];
        // The word is the text before the first ':'; with no ':' the whole entry is the word. For
        // "panorama:a;quad", panorama (i 0) goes 2 - 1 - 0 + 11 = 12 widths left and quad goes 11.
        if (const auto w = FisheyeWordIndex(part.substr(0, part.find(':'))))
            out.push_back({ *w, n - 1 - i + 11 });
    }
    return out;
}

std::vector<std::string> FisheyeLensItems(
    const std::vector<Module_DB_Access::FisheyeModeInfo>& entries, std::string_view mode)
{
    std::vector<std::string> items;
    for (const auto& e : entries) {
        if (e.sMode != mode)
            continue;
        // With a first lens of 0 the items run 1..count; otherwise they run first+1..count+1.
        // First 2 and count 4 give "3", "4", "5". Every entry of the mode appends its items in
        // turn.
        const int from = e.iFirstLens == 0 ? 1 : e.iFirstLens + 1;
        const int to = e.iFirstLens == 0 ? e.iLensCount : e.iLensCount + 1;
        for (int v = from; v <= to; ++v)
            items.push_back(std::to_string(v));
    }
    return items;
}

std::string GetFishEyeModeXml(int channelNumber)
{
    return "<CMD ID=\"12302\"><UserData>Tarvex</UserData><Param><CH>" + std::to_string(channelNumber)
        + "</CH></Param></CMD>";
}

std::string SetFishEyeModeXml(int channelNumber, std::string_view word)
{
    return "<CMD ID=\"12303\"><Param><CH>" + std::to_string(channelNumber) + "</CH><Mode4FishEye>"
        + std::string(word) + "</Mode4FishEye></Param></CMD>";
}

FisheyeSwitch DecideFisheyeSwitch(
    std::string_view currentMode, std::string_view word, bool xmlFamily, bool online)
{
    // The mode checks come first, so an unknown mode or word gives Nothing even for an offline
    // recorder.
    if (currentMode.empty() || !FisheyeWordIndex(word))
        return FisheyeSwitch::Nothing;
    if (xmlFamily && !online)
        return FisheyeSwitch::Offline;
    return FisheyeSwitch::Send;
}

} // namespace viewer::live
