#include "viewer/live/FisheyeModes.h"

#include <charconv>

namespace viewer::live {

namespace {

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

int ReadInt(std::string_view s)
{
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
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
    return kFisheyePictureFirst + 2 * wordIndex + (on ? 1 : 0);
}

std::vector<FisheyeModeEntry> ParseFisheyeModeList(std::string_view list)
{
    std::vector<FisheyeModeEntry> out;
    if (list.empty())
        return out;
    for (const std::string_view part : SplitOn(list, ';')) {
        FisheyeModeEntry e;
        const size_t colon = part.find(':');
        e.word = std::string(part.substr(0, colon));
        if (colon != std::string_view::npos) {
            const auto numbers = SplitOn(part.substr(colon + 1), ',');
            if (!numbers.empty())
                e.first = static_cast<int16_t>(ReadInt(numbers[0]));
            if (numbers.size() > 1)
                e.second = static_cast<int16_t>(ReadInt(numbers[1]));
            if (numbers.size() > 2) {
                const int bits = ReadInt(numbers[2]);
                for (size_t b = 0; b < e.flags.size(); ++b)
                    e.flags[b] = (bits >> b) & 1;
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<FisheyeButtonPlace> FisheyeButtonPlaces(std::string_view list)
{
    std::vector<FisheyeButtonPlace> out;
    if (list.empty())
        return out;
    const auto parts = SplitOn(list, ';');
    const int n = static_cast<int>(parts.size());
    for (int i = 0; i < n; ++i) {
        const std::string_view part = parts[static_cast<size_t>(i)];
        if (const auto w = FisheyeWordIndex(part.substr(0, part.find(':'))))
            out.push_back({ *w, n - 1 - i + 11 });
    }
    return out;
}

std::vector<std::string> FisheyeLensItems(const std::vector<FisheyeModeEntry>& entries, std::string_view mode)
{
    std::vector<std::string> items;
    for (const auto& e : entries) {
        if (e.word != mode)
            continue;
        const int from = e.second == 0 ? 1 : e.second + 1;
        const int to = e.second == 0 ? e.first : e.first + 1;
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

const std::string& FisheyeModeStore::Mode(int32_t code) const
{
    static const std::string kNone;
    const auto it = modes_.find(code);
    return it == modes_.end() ? kNone : it->second;
}

FisheyeModeStore::Switch FisheyeModeStore::Decide(
    int32_t code, std::string_view word, bool xmlFamily, bool online) const
{
    if (code < 0 || Mode(code).empty() || !FisheyeWordIndex(word))
        return Switch::Nothing;
    if (xmlFamily && !online)
        return Switch::Offline;
    return Switch::Send;
}

} // namespace viewer::live
