#include "viewer/sequence/Patterns.h"

namespace viewer::sequence {

PatternNameCheck CheckPatternName(const PatternVector& list, std::string_view name, std::string_view oldName)
{
    if (name.empty())
        return PatternNameCheck::Empty;
    if (name.find(',') != std::string_view::npos)
        return PatternNameCheck::Comma;
    if (name.size() > kPatternNameMax)
        return PatternNameCheck::TooLong;
    if (name != oldName)
        for (const auto& p : list)
            if (p.sName == name)
                return PatternNameCheck::Repeat;
    return PatternNameCheck::Ok;
}

void RedimPattern(PatternVector& list)
{
    if (list.size() == 1 && list[0].sName.empty())
        return;
    PatternVector kept;
    for (auto& p : list)
        if (!p.sName.empty())
            kept.push_back(std::move(p));
    if (kept.empty()) {
        Module_DB_Access::PatternInfo none;
        none.iID = -1;
        kept.push_back(none);
    } else {
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i].iID = static_cast<int16_t>(i + 1);
    }
    list = std::move(kept);
}

std::string PatternChannels(std::span<const int32_t> paneChannels, int split)
{
    std::string out;
    for (int i = 0; i < split; ++i) {
        if (i > 0)
            out += ',';
        const int32_t code
            = static_cast<size_t>(i) < paneChannels.size() ? paneChannels[static_cast<size_t>(i)] : -1;
        out += std::to_string(code < 0 ? -1 : code);
    }
    return out;
}

void AddPattern(
    PatternVector& list, std::string_view owner, std::string_view name, int16_t split, std::string channels)
{
    Module_DB_Access::PatternInfo p;
    p.sOwner = owner;
    p.sName = name;
    p.iSplit = split;
    p.sCHSequence = std::move(channels);
    list.push_back(std::move(p));
    RedimPattern(list);
}

int NamedPatternCount(const PatternVector& list)
{
    int n = 0;
    for (const auto& p : list)
        n += p.sName.empty() ? 0 : 1;
    return n;
}

} // namespace viewer::sequence
