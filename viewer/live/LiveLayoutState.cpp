/*
 * Implements the named transitions of the live grid's layout state. Each method writes only the
 * fields its transition touches. The split buttons, fills and paging share nextStart_ and shown_:
 * a sequential fill advances them, and a list fill or a change of split resets them. pagingSettled
 * wraps them back once every channel of the grid, or of the chosen recorder, has been shown.
 */
#include "viewer/live/LiveLayoutState.h"

namespace viewer::live {

void LiveLayoutState::reset(int16_t configuredChannels)
{
    selectedKdt_ = -1;
    configured_ = configuredChannels;
}

void LiveLayoutState::splitShown(int16_t split, bool record)
{
    currentSplit_ = split;
    if (record)
        returnSplit_ = split;
}

void LiveLayoutState::layoutShown(int16_t split)
{
    currentSplit_ = returnSplit_ = split;
}

void LiveLayoutState::sequentialFilled(int32_t nextStart, int32_t used)
{
    listLayout_ = false;
    shown_ += used;
    nextStart_ = nextStart;
}

void LiveLayoutState::listFilled(int16_t mode)
{
    // Mode 2 (recorder sequence) is not a list layout and leaves paging as it was; every other
    // mode marks a list layout and restarts paging at channel 0.
    listLayout_ = mode != 2;
    if (mode == 1 || mode == 4)
        sameSplitCount_ = 0;
    if (mode == 3) {
        // The kept layout is back: neither single view nor sequence any more.
        singleView_ = false;
        seqEnter_ = false;
    }
    if (mode != 2)
        shown_ = nextStart_ = 0;
}

void LiveLayoutState::sequenceEntered(const std::string& kept)
{
    seqEnter_ = true;
    // A single view has already kept its own return layout, so that layout is not overwritten
    // here.
    if (!singleView_)
        keptList_ = kept;
}

void LiveLayoutState::sequenceLeft()
{
    seqEnter_ = false;
}

void LiveLayoutState::singleViewEntered(const std::string& kept)
{
    keptList_ = kept;
    singleView_ = true;
}

void LiveLayoutState::recorderChannelsCounted(std::optional<int32_t> firstChannel, int32_t channelCount)
{
    if (firstChannel)
        selectedKdtFirst_ = *firstChannel;
    selectedKdtCount_ = channelCount;
}

std::optional<int32_t> LiveLayoutState::splitButtonPressed(int16_t split)
{
    // With all recorders chosen, the limit is the configured channel count; with one recorder
    // chosen, it is that recorder's channel count.
    if (selectedKdt_ == -1) {
        // Pressing the shown split again pages on from nextStart_, unless the split holds every
        // channel. For example, 4 configured channels with split 4 raises sameSplitCount_ and
        // returns none, and later presses stay none until the count is reset. A list layout never
        // pages: it restarts at 0.
        if (split == currentSplit_ && !listLayout_) {
            if (configured_ <= currentSplit_)
                ++sameSplitCount_;
            if (sameSplitCount_ > 0)
                return std::nullopt;
            return nextStart_;
        }
        sameSplitCount_ = 0;
        shown_ = nextStart_ = 0;
        return 0;
    }
    // Same rule for the chosen recorder. A different split restarts at the recorder's first
    // channel, so first channel 8 gives start 8.
    if (split == currentSplit_) {
        if (selectedKdtCount_ <= currentSplit_)
            ++sameSplitCount_;
        if (sameSplitCount_ > 0)
            return std::nullopt;
        return nextStart_;
    }
    sameSplitCount_ = 0;
    shown_ = nextStart_ = selectedKdtFirst_;
    return selectedKdtFirst_;
}

void LiveLayoutState::pagingSettled()
{
    if (selectedKdt_ == -1) {
        // Example: 16 configured channels and four fills of 4 bring shown_ to 16, so the next page
        // starts at channel 0 again.
        if (shown_ >= configured_)
            shown_ = nextStart_ = 0;
    } else if (shown_ - selectedKdtFirst_ >= selectedKdtCount_) {
        // For a recorder, shown_ counts from its first channel: first 8 with count 8 wraps once
        // shown_ reaches 16.
        shown_ = nextStart_ = selectedKdtFirst_;
    }
}

void LiveLayoutState::dragArmed(int pane, std::optional<std::pair<float, float>> at)
{
    dragPane_ = pane;
    if (at) {
        downX_ = at->first;
        downY_ = at->second;
    }
}

} // namespace viewer::live
