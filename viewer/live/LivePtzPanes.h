#pragma once
// The live grid's panes as the PTZ mode reads and marks them: the PTZ icon's picture and
// tooltip, the display control's PTZ and digital-PTZ modes, its frame and its tag.
#include "viewer/ptz/PtzPanes.h"

namespace viewer::live {

class LiveGrid;

class LivePtzPanes final : public ptz::PtzPanes {
public:
    explicit LivePtzPanes(LiveGrid& grid)
        : grid_(grid)
    {
    }
    int PaneCount() const override;
    int32_t PaneChannel(int pane) const override;
    bool PaneInPtzMode(int pane) const override;
    void ShowMark(int pane, const ptz::PaneMarkLook& look) override;
    void BlackenFrame(int pane) override;

private:
    LiveGrid& grid_;
};

} // namespace viewer::live
