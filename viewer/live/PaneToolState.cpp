/*
 * Pure state machines for the pane tools. AudioState turns a click into an ordered list of kernel
 * calls and tracks which pane holds the audio (stored 1-based, 0 for none) and its state.
 * ChannelSwitch stores one channel code per pane slot, and a channel counts as on while any slot
 * holds it.
 */
#include "viewer/live/PaneToolState.h"

#include <algorithm>

namespace viewer::live {

std::vector<AudioCall> AudioState::Click(int pane, int capability)
{
    std::vector<AudioCall> calls;
    if (capability < 1)
        return calls;
    // A click on a different pane moves the audio there. For example, while pane 2 is talking
    // (audioPane_ 3), a click on pane 5 gives: post off on 2, post off on 5, play on 5, and the
    // state becomes Listen.
    if (audioPane_ != pane + 1) {
        // The pane that talked keeps no microphone post once the audio has moved away.
        if (audioPane_ > 0 && state_ == kAudioTalk)
            calls.push_back({ AudioCall::Post, audioPane_ - 1, false });
        calls.push_back({ AudioCall::Post, pane, false });
        calls.push_back({ AudioCall::Play, pane, true });
        state_ = kAudioListen;
        audioPane_ = pane + 1;
        return calls;
    }
    switch (state_) {
    case kAudioOff:
        calls = { { AudioCall::Post, pane, false }, { AudioCall::Play, pane, true } };
        state_ = kAudioListen;
        break;
    case kAudioListen:
        // Capability 2 cycles Off, Listen, Talk, Off; any lower capability only toggles between
        // Off and Listen.
        if (capability == 2) {
            calls = { { AudioCall::Post, pane, true }, { AudioCall::Play, pane, true } };
            state_ = kAudioTalk;
        } else {
            calls = { { AudioCall::Post, pane, false }, { AudioCall::Play, pane, false } };
            state_ = kAudioOff;
        }
        break;
    case kAudioTalk:
        calls = { { AudioCall::Post, pane, false }, { AudioCall::Play, pane, false } };
        state_ = kAudioOff;
        break;
    default:
        break;
    }
    return calls;
}

int AudioState::Picture(int pane, int32_t code, int capability, int32_t playing)
{
    if (code < 0 || capability < 1)
        return kAudioNone;
    // Has a side effect. Called pane by pane, it leaves the last pane showing the playing channel
    // as the audio pane; other audio panes get the Off picture.
    if (code == playing) {
        audioPane_ = pane + 1;
        return state_;
    }
    return kAudioOff;
}

bool ChannelSwitch::On(int32_t code) const
{
    // A negative code is never on, even though empty slots hold -1.
    return code >= 0 && std::find(slots_.begin(), slots_.end(), code) != slots_.end();
}

void ChannelSwitch::OnForPane(int pane, int32_t code)
{
    // A pane outside 0..63 is ignored.
    if (pane >= 0 && pane < 64)
        slots_[static_cast<size_t>(pane)] = code;
}

void ChannelSwitch::OnForChannel(int pane, int32_t code, std::span<const int32_t> paneChannels)
{
    OnForPane(pane, code);
    // Compares only up to the shorter of the 64 slots and the span.
    for (size_t p = 0; p < slots_.size() && p < paneChannels.size(); ++p)
        if (paneChannels[p] == code)
            slots_[p] = code;
}

void ChannelSwitch::Off(int32_t code)
{
    // Clears every slot that holds the code, so the channel goes off in all panes at once.
    for (auto& s : slots_)
        if (s == code)
            s = -1;
}

} // namespace viewer::live
