/*
 * Adapts the live grid to the PTZ mode's pane interface. Reads go to the grid's channel table and
 * to each pane's display control. ShowMark applies only the parts of a mark look that are set.
 */
#include "viewer/live/LivePtzPanes.h"

#include "viewer/live/LiveGrid.h"

#include "common/lang/LangText.h"

namespace viewer::live {

int LivePtzPanes::PaneCount() const
{
    return kPaneCount;
}

int32_t LivePtzPanes::PaneChannel(int pane) const
{
    return grid_.lCurrentChannel(pane);
}

bool LivePtzPanes::PaneInPtzMode(int pane) const
{
    return grid_.pane(pane).Video().bPtzMode();
}

void LivePtzPanes::ShowMark(int pane, const ptz::PaneMarkLook& look)
{
    auto& p = grid_.pane(pane);
    auto& video = p.Video();
    p.icon(IconPTZ).setToolTip(Module_PublicFunction::GetLangText(look.tooltip));
    // Picture 0 keeps the icon's current picture. Each optional below is applied only when
    // present, so a look can change one aspect alone.
    if (look.picture != 0)
        p.setIconPicture(IconPTZ, look.picture);
    if (look.ptzMode)
        video.set_bPtzMode(*look.ptzMode);
    if (look.digitalPtz)
        video.set_bDigitalPTZ(*look.digitalPtz);
    if (look.blueFrame) {
        // When on, the border is set to blue; when off, -1 is passed for each colour component.
        if (*look.blueFrame)
            video.SetBorderColor(0, 0, 255);
        else
            video.SetBorderColor(-1, -1, -1);
    }
    // The tag is "1" while marked and empty otherwise.
    if (look.ptzTag)
        video.setTag(*look.ptzTag ? QStringLiteral("1") : QString());
}

void LivePtzPanes::BlackenFrame(int pane)
{
    auto& p = grid_.pane(pane);
    QPalette pal = p.palette();
    pal.setColor(QPalette::Window, Qt::black);
    p.setPalette(pal);
}

} // namespace viewer::live
