#pragma once
// Lookups over the recorder records of other subsystems: the device array (one entry per
// recorder endpoint) and the 16 server slots. The records are passed in with a projection
// to the one field read, so these helpers do not depend on their full layout.
#include <cstdint>
#include <functional>
#include <ranges>
#include <string_view>

namespace Module_PublicFunction {

// The index of the first device-array entry whose server index equals `serverIndex`;
// 0 when none matches (the same as a match at index 0).
template <std::ranges::input_range R, class Proj = std::identity>
int16_t GetNVRArrayIndex(int16_t serverIndex, const R& deviceArray, Proj serverIndexOf = {})
{
    int16_t i = 0;
    for (const auto& entry : deviceArray) {
        if (std::invoke(serverIndexOf, entry) == serverIndex)
            return i;
        ++i;
    }
    return 0;
}

// Texts of the message shown when no recorder is configured.
inline constexpr int32_t kNoRecorderTextId = 92; // "Please add a NVR first!"
inline constexpr int32_t kInformationTitleId = 570; // "Information"

// True when no server slot has an address; `tellOperator(textId, titleId)` is then called
// once to show the information message over the caller's window. False, silently, as
// soon as one slot is configured.
template <std::ranges::input_range R, class Proj, class Tell>
bool CheckNoNVR(const R& kdtList, Proj addressOf, Tell&& tellOperator)
{
    for (const auto& slot : kdtList)
        if (!std::string_view(std::invoke(addressOf, slot)).empty())
            return false;
    std::invoke(tellOperator, kNoRecorderTextId, kInformationTitleId);
    return true;
}

} // namespace Module_PublicFunction
