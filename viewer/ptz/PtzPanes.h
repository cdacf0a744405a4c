#pragma once
// What the PTZ mode reads and marks of a video grid's panes; the grid that owns the panes
// implements it.
#include "viewer/ptz/PtzPaneMarks.h"

#include <cstdint>

namespace viewer::ptz {

class PtzPanes {
public:
    virtual ~PtzPanes() = default;
    virtual int PaneCount() const = 0;
    // The pane's channel code, -1 for none.
    virtual int32_t PaneChannel(int pane) const = 0;
    // Whether the pane's display control steers on clicks.
    virtual bool PaneInPtzMode(int pane) const = 0;
    virtual void ShowMark(int pane, const PaneMarkLook& look) = 0;
    // The pane's frame back to black after its PTZ icon was clicked.
    virtual void BlackenFrame(int pane) = 0;
};

} // namespace viewer::ptz
