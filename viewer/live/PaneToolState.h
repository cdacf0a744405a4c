#pragma once
// The pane tools' state as data: who holds the window's audio and in which state, and the
// per-channel switches of motion display, image enhancement and keep ratio (a switch
// belongs to the channel, so every pane that shows it shows it on). Pure; the service
// carries out the kernel calls these functions answer.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace viewer::live {

inline constexpr int kAudioNone = 2;
inline constexpr int kAudioOff = 3;
inline constexpr int kAudioListen = 4;
inline constexpr int kAudioTalk = 17;

struct AudioCall {
    enum Kind { Post, Play } kind = Play; // SetAudioPostEnable, SetAudioEnable
    int pane = 0;
    bool on = false;
};

class AudioState {
public:
    int audioPane() const { return audioPane_; } // 1-based, 0 none
    int state() const { return state_; }

    // A click on `pane` (0-based) of a channel with `capability` (iSub_CH_Audio); the
    // caller has checked the audio right. Answers the kernel calls in order.
    std::vector<AudioCall> Click(int pane, int capability);
    // The picture of a pane; `playing` is the kernel's current audio channel. The last pane
    // that shows the playing channel becomes the audio pane.
    int Picture(int pane, int32_t code, int capability, int32_t playing);
    void Reset() { audioPane_ = 0; }

private:
    int audioPane_ = 0;
    int state_ = kAudioOff;
};

// A per-channel switch kept in 64 pane slots.
class ChannelSwitch {
public:
    ChannelSwitch() { slots_.fill(-1); }
    bool On(int32_t code) const;
    // On for the pane's slot only (motion display).
    void OnForPane(int pane, int32_t code);
    // On in the slot of every pane that shows the channel, the clicked pane first.
    void OnForChannel(int pane, int32_t code, std::span<const int32_t> paneChannels);
    void Off(int32_t code);
    void Reset() { slots_.fill(-1); }

private:
    std::array<int32_t, 64> slots_ {};
};

} // namespace viewer::live
