#pragma once
// What the live grid asks of the pane tools (audio, motion display, image enhancement,
// aspect ratio, manual recording, fisheye) when panes change; nothing until they are built.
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
};

} // namespace viewer::live
