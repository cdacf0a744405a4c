/*
 * Holds the list state that the fillers write and the page draws, together with the text helpers
 * they share for splitting range strings.
 */
#include "setup/nvr/profiles/StreamLists.h"

namespace setup::nvr::profiles {

const std::string& StreamCombo::text() const
{
    // A shared empty string lets text() return a reference even when nothing is selected.
    static const std::string none;
    return hasSelection() ? items[static_cast<size_t>(selected)] : none;
}

void StreamCombo::clear()
{
    items.clear();
    selected = -1;
}

void StreamCombo::select(int position)
{
    if (position >= 0 && position < static_cast<int>(items.size()))
        selected = position;
}

void StreamCombo::selectFirstWhenNone()
{
    // A selected item with empty text also counts as no selection.
    if (text().empty() && !items.empty())
        selected = 0;
}

int StreamCombo::find(const std::string& wanted) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == wanted)
            return static_cast<int>(i);
    return -1;
}

void StreamLists::hideDetails()
{
    for (int d = 0; d < 4; ++d)
        hide(static_cast<Detail>(d));
}

void StreamLists::hide(Detail d)
{
    detail[static_cast<size_t>(d)].visible = false;
    detail[static_cast<size_t>(d)].labelVisible = false;
}

void StreamLists::place(Detail d)
{
    auto& list = detail[static_cast<size_t>(d)];
    // Row 0 sits at 2880 twips and each row adds 480, so row 2 lands at 3840. The row counter then
    // advances for the next placed list.
    list.top = kRowTop + kRowHeight * camDetailRow;
    list.labelTop = kLabelTop + kRowHeight * camDetailRow;
    list.visible = list.labelVisible = true;
    ++camDetailRow;
}

const std::vector<std::string>& FPSNameList()
{
    static const std::vector<std::string> names { "Full", "1", "5", "10", "15", "20" };
    return names;
}

const std::vector<std::string>& BitrateNameList()
{
    static const std::vector<std::string> names { "Full", "64k", "128k", "256k", "512k", "768k", "1024k",
        "1536k", "2048k" };
    return names;
}

std::string GetPrimaryValue(const std::string& text)
{
    const auto at = text.find("||");
    return at == std::string::npos ? text : text.substr(0, at);
}

std::vector<std::string> SplitText(const std::string& text, const std::string& sep)
{
    std::vector<std::string> parts;
    // With ";", "a;;b" gives "a", "", "b" and "a;" gives "a", "". Only an empty text gives no
    // piece at all.
    if (text.empty())
        return parts;
    size_t from = 0;
    for (;;) {
        const auto at = text.find(sep, from);
        if (at == std::string::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + sep.size();
    }
}

bool Contains(const std::string& a, const std::string& b)
{
    return !a.empty() && a.find(b) != std::string::npos;
}

} // namespace setup::nvr::profiles
