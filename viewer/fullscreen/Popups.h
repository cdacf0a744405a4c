#pragma once
// The event pop-ups: system mode's 16 hidden pop-ups, and their unload at shutdown.
namespace viewer::fullscreen {

class Popups {
public:
    virtual ~Popups() = default;
    virtual void LoadHiddenPopups() { }
    virtual void UnloadPopups() { }
};

} // namespace viewer::fullscreen
