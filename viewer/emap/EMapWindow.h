#pragma once
// The e-map monitor: its tables, loaded at start-up, and its window.
namespace viewer::emap {

class EMapWindow {
public:
    virtual ~EMapWindow() = default;
    virtual void LoadEMapGroups() { }
    virtual void LoadEMapIcons() { }
    virtual void OpenEMap() { }
};

} // namespace viewer::emap
