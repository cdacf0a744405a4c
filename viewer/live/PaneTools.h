#pragma once
// What the live grid asks of the pane tools (audio, motion display, image enhancement,
// aspect ratio, manual recording, fisheye) when panes change, and the icons' clicks.
namespace viewer::live {

class PaneTools {
public:
    virtual ~PaneTools() = default;
    virtual void AudioIconChange() { }
    virtual void MotionIconChange() { }
    virtual void ImgEnhanceIconChange() { }
    virtual void KeepRatioIconChange() { }
    virtual void ManualRecIconChange(int /*pane*/) { }
    virtual void CheckFishEye() { }
    // A click on a pane's tool icon (`PaneIcon`) and on fisheye button `wordIndex` of pane 0.
    virtual void IconClick(int /*pane*/, int /*icon*/) { }
    virtual void FisheyeClick(int /*wordIndex*/) { }
};

} // namespace viewer::live
