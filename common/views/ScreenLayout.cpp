/*
 * Fills ScreenLayoutInfo from the first ScreenLayout row: the monitor number of each viewer kind,
 * of each full-screen window and of each video wall. It also sizes FullScreenPaneState and
 * VideoWallPaneState to match. Number lists are parsed entry by entry, so a bad entry is logged
 * and left at its prefilled value while the rest are still read. A final pass sends any number
 * beyond the monitor count back to a default and records in bScreenLayoutFixed whether it had to,
 * which GetDefaultStart reads.
 */
#include "common/views/ScreenLayout.h"

#include "common/system/Module_GetMonitorInfo.h"
#include "common/viewformats/NumberList.h"
#include "common/views/Edition.h"
#include "common/views/ViewDb.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/DbError.h"

#include <limits>

namespace Module_DB_Access {
namespace {

// Turns a parsed list entry into a monitor number. An unparsed or out-of-range entry throws, which
// fails only the step it runs in.
int16_t monitorNumber(const common::viewformats::NumberEntry& e, size_t index)
{
    if (!e.value || *e.value < std::numeric_limits<int16_t>::min()
        || *e.value > std::numeric_limits<int16_t>::max())
        throw platform::db::DbError(
            "monitor entry " + std::to_string(index) + " \"" + e.text + "\" is not a number");
    return static_cast<int16_t>(*e.value);
}

} // namespace

void GetScreenLayout()
{
    GetScreenLayout(Module_GetMonitorInfo::MonitorCount(), kVideoWallEdition);
}

void GetScreenLayout(int16_t monitors, bool edition)
{
    const auto label = detail::Label("GetScreenLayout");
    auto& info = ScreenLayoutInfo();
    // These one-entry lists of 0 are what remains when the table does not open; the pane-state
    // lists are then left as they were.
    info.Form_FullScreen.assign(1, 0);
    info.Form_VideoWall.assign(1, 0);

    if (detail::TableOpens("ScreenLayout")) {
        platform::db::Recordset rs;
        // A missing row is turned into a thrown error so it is logged like a failed query; haveRow
        // is then false and every read below is skipped.
        const bool haveRow = detail::step(label, [&] {
            rs.openQuery(detail::Database(), "SELECT * FROM ScreenLayout ORDER BY rowid LIMIT 1");
            if (rs.eof())
                throw platform::db::DbError("table ScreenLayout has no row");
        });
        const auto read = [&](const char* column, auto& field) {
            if (haveRow)
                detail::read(label, rs, column, field);
        };
        read("Form_MainViewer", info.Form_MainViewer);
        read("Form_EventMonitor", info.Form_EventMonitor);
        read("Form_EMapView", info.Form_EMapView);
        read("Form_PlayBack", info.Form_PlayBack);
        read("Form_Console", info.Form_Console);
        read("Form_KDVConsole", info.Form_KDVConsole);

        const int16_t n = FullScreenCount(monitors, edition);
        info.Form_FullScreen.assign(static_cast<size_t>(n), 0);
        FullScreenPaneState().assign(static_cast<size_t>(n), PaneStateRecord {});
        std::string text;
        if (haveRow && detail::read(label, rs, "Form_FullScreen", text)) {
            const auto entries = common::viewformats::ParseNumberList(text);
            for (size_t i = 0; i < info.Form_FullScreen.size(); ++i) {
                // A list shorter than the window count fills the rest with i + 1, so window 0 goes
                // on monitor 1 and window 1 on monitor 2. If the column cannot be read, all
                // entries stay 0.
                if (i >= entries.size())
                    info.Form_FullScreen[i] = static_cast<int16_t>(i + 1);
                else
                    detail::step(label, [&] { info.Form_FullScreen[i] = monitorNumber(entries[i], i); });
            }
        }

        const int16_t walls = VideoWallCount(monitors, edition);
        if (walls > 0) {
            // Walls start unassigned (-1), and entries past the stored list keep -1. Example with
            // 4 monitors and the edition: there are 3 walls, and a stored list "1,3" gives {-1, 3,
            // -1}.
            info.Form_VideoWall.assign(static_cast<size_t>(walls), -1);
            VideoWallPaneState().assign(static_cast<size_t>(walls), PaneStateRecord {});
            std::string wallText;
            if (haveRow && detail::read(label, rs, "Form_VideoWall", wallText)) {
                const auto entries = common::viewformats::ParseNumberList(wallText);
                for (size_t i = 0; i < entries.size() && i < info.Form_VideoWall.size(); ++i) {
                    detail::step(label, [&] {
                        const int16_t m = monitorNumber(entries[i], i);
                        // The first monitor carries the viewer, never a wall.
                        info.Form_VideoWall[i] = m < 2 ? int16_t(-1) : m;
                    });
                }
            }
        } else {
            // Without walls, a single -1 entry remains.
            info.Form_VideoWall.assign(1, -1);
        }
    }

    // Repair numbers of monitors that are gone; numbers of 0 or below are left alone.
    bool fixed = false;
    for (int16_t* kind : { &info.Form_MainViewer, &info.Form_EventMonitor, &info.Form_EMapView,
             &info.Form_PlayBack, &info.Form_Console, &info.Form_KDVConsole }) {
        // Example: with 2 monitors, a stored Form_PlayBack of 3 becomes 1 and sets fixed.
        // Likewise, full-screen window i on monitor 3 moves to i + 1, and a wall on monitor 3
        // becomes -1.
        if (*kind > monitors) {
            *kind = 1;
            fixed = true;
        }
    }
    for (size_t i = 0; i < info.Form_FullScreen.size(); ++i) {
        if (info.Form_FullScreen[i] > monitors) {
            info.Form_FullScreen[i] = static_cast<int16_t>(i + 1);
            fixed = true;
        }
    }
    for (auto& wall : info.Form_VideoWall) {
        if (wall > monitors) {
            wall = -1;
            fixed = true;
        }
    }
    // The flag is overwritten on each call, including to false when nothing needed repair.
    bScreenLayoutFixed() = fixed;
}

} // namespace Module_DB_Access
