/*
 * Maps a pane mark to the look a pane takes, and reads the number of a recorder or channel item.
 */
#include "viewer/ptz/PtzPaneMarks.h"

#include <charconv>

namespace viewer::ptz {

PaneMarkLook LookOf(PaneMark mark, bool hasPtz)
{
    PaneMarkLook look;
    look.picture = MarkPicture(mark);
    switch (mark) {
    case PaneMark::NoChannel:
        look.blueFrame = false;
        break;
    case PaneMark::Target:
        look.ptzMode = true;
        look.blueFrame = true;
        look.ptzTag = true;
        break;
    case PaneMark::Digital:
        look.tooltip = kTextDigitalPtz;
        // A channel without PTZ leaves ptzMode unset, so its display control keeps what it shows.
        if (hasPtz)
            look.ptzMode = false;
        look.digitalPtz = true;
        look.blueFrame = false;
        look.ptzTag = false;
        break;
    case PaneMark::Plain:
        if (hasPtz)
            look.ptzMode = false;
        look.digitalPtz = false;
        look.blueFrame = false;
        look.ptzTag = false;
        break;
    // No optional field is set, so the pane keeps its look; the tooltip still holds its default.
    case PaneMark::Unchanged:
        break;
    }
    return look;
}

std::optional<int> ItemNumber(std::string_view item)
{
    const auto colon = item.find(':');
    // With no colon, substr takes the whole item, so "12" gives 12, while ":Gate" and "x:1" give
    // none.
    const std::string_view digits = item.substr(0, colon);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc {} || end != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

} // namespace viewer::ptz
