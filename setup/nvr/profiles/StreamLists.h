#pragma once
// The seven stream lists of the channel page as data: items, selection, enabled, shown, and
// the rows of the right-hand column. The fillers write this state; the page only draws it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace setup::nvr::profiles {

struct StreamCombo {
    std::vector<std::string> items;
    int selected = -1;
    bool enabled = true;
    bool visible = true;
    int top = 0; // twips
    bool labelVisible = true;
    int labelTop = 0;

    // The selected item's text; empty without a selection.
    const std::string& text() const;
    bool hasSelection() const { return selected >= 0 && selected < static_cast<int>(items.size()); }
    void clear();
    void add(std::string item) { items.push_back(std::move(item)); }
    // Out-of-range positions leave the selection as it was.
    void select(int position);
    // Selects the first item when nothing (or an empty text) is selected.
    void selectFirstWhenNone();
    // Position of the first item equal to text, -1 when none.
    int find(const std::string& text) const;
};

// The right-hand column, by its lists' indices.
enum Detail : int8_t { kFps = 0, kRateCtrl = 1, kQuality = 2, kBitrate = 3 };

inline constexpr int kRowTop = 2880, kLabelTop = 2955, kRowHeight = 480;

struct StreamLists {
    StreamCombo videoId, format, resolution;
    std::array<StreamCombo, 4> detail;
    int camDetailRow = 0;
    std::vector<std::string> resolutionEntries; // the whole entry behind each resolution item
    bool filling = false; // the lists' pick handlers do nothing while set

    // Hides the right-hand lists and their labels.
    void hideDetails();
    void hide(Detail d);
    // Puts list d in the next free row, shown with its label.
    void place(Detail d);
};

// The item texts of the frame-rate and bit-rate codes of the XML families' lists.
const std::vector<std::string>& FPSNameList();
const std::vector<std::string>& BitrateNameList();

// The part before the first "||", or the text itself.
std::string GetPrimaryValue(const std::string& text);

// Splits at every occurrence of sep; an empty text gives no piece.
std::vector<std::string> SplitText(const std::string& text, const std::string& sep);

// "A contains B" as the lists compare: an empty B is in every non-empty A, an empty A holds
// nothing.
bool Contains(const std::string& a, const std::string& b);

} // namespace setup::nvr::profiles
