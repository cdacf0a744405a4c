#pragma once
// The live grid's layout state: the split shown and the one to return to, the sequence and
// single-view flags with the kept channel list, the recorder chosen on the tree, the paging
// of the split buttons and the armed pane drag. Changed only through the named transitions
// below, so every change of the grid's state has a name and a test.
#include <cstdint>
#include <optional>
#include <string>

namespace viewer::live {

class LiveLayoutState {
public:
    int16_t currentSplit() const { return currentSplit_; }
    int16_t returnSplit() const { return returnSplit_; }
    bool seqEnter() const { return seqEnter_; }
    bool singleView() const { return singleView_; }
    const std::string& keptList() const { return keptList_; }
    int32_t selectedKdt() const { return selectedKdt_; }
    int32_t selectedKdtFirstChannel() const { return selectedKdtFirst_; }
    int32_t selectedKdtChannelCount() const { return selectedKdtCount_; }
    int32_t nextStartChannel() const { return nextStart_; }
    int32_t shownChannelCount() const { return shown_; }
    bool listLayout() const { return listLayout_; }
    int16_t sameSplitCount() const { return sameSplitCount_; }
    int16_t configuredChannelCount() const { return configured_; }
    int dragPane() const { return dragPane_; }
    float downX() const { return downX_; }
    float downY() const { return downY_; }

    // The window's set-up: no recorder chosen, the count of configured channels.
    void reset(int16_t configuredChannels);

    // ---- Splits ----
    // A split is shown; `record` makes it the one a single view returns to.
    void splitShown(int16_t split, bool record);
    // A stored layout (pattern, kept layout) is shown: current and return split alike.
    void layoutShown(int16_t split);

    // ---- Assignment (Video_Connect) ----
    // A sequential fill used `used` panes and goes on at `nextStart`.
    void sequentialFilled(int32_t nextStart, int32_t used);
    // A list mode (1 pattern, 2 recorder sequence, 3 kept list, 4 given list) filled the panes.
    void listFilled(int16_t mode);

    // ---- Sequence tab and single view ----
    // The sequence tab opens; the grid's channels are kept unless a single view keeps its own.
    void sequenceEntered(const std::string& kept);
    void sequenceLeft();
    // A double click shows one pane; `kept` is the layout it returns to.
    void singleViewEntered(const std::string& kept);

    // ---- Device tree ----
    void allRecordersChosen() { selectedKdt_ = -1; }
    void recorderChosen(int32_t kdt) { selectedKdt_ = kdt; }
    // The chosen recorder's first configured channel (none: the earlier one stays) and count.
    void recorderChannelsCounted(std::optional<int32_t> firstChannel, int32_t channelCount);

    // ---- Split buttons ----
    // Split button for `split` pressed: the start channel of the fill, or none when the same
    // split is pressed again with every channel already shown.
    std::optional<int32_t> splitButtonPressed(int16_t split);
    // After the fill: paging starts over once every channel has been shown.
    void pagingSettled();

    // ---- Pane drag ----
    // A press on `pane`: it may be dragged (else none); `at` is where, for a drag's threshold.
    void dragArmed(int pane, std::optional<std::pair<float, float>> at);
    void dragDisarmed() { dragPane_ = -1; }

private:
    int16_t currentSplit_ = 0;
    int16_t returnSplit_ = 0;
    bool seqEnter_ = false;
    bool singleView_ = false;
    std::string keptList_;
    int32_t selectedKdt_ = -1;
    int32_t selectedKdtFirst_ = 0;
    int32_t selectedKdtCount_ = 0;
    int32_t nextStart_ = 0;
    int32_t shown_ = 0;
    bool listLayout_ = false;
    int16_t sameSplitCount_ = 0;
    int16_t configured_ = 0;
    int dragPane_ = -1;
    float downX_ = 0;
    float downY_ = 0;
};

} // namespace viewer::live
