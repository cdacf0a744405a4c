/*
 * Loads and stores the login user's video-wall window states in VideoWallList. Each wall is tied
 * to a monitor through ScreenLayoutInfo.Form_VideoWall, and its VideoWall row is keyed by that
 * monitor number minus 2, so GetScreenLayout has to fill the layout first. GetVideoWall sizes the
 * list with VideoWallCount and reads each wall's first row. It uses defaults() instead when the
 * wall has no monitor, the query fails or no row exists. SaveVideoWall makes sure the row exists,
 * then in one transaction updates the layout columns only when asked and the other settings
 * always.
 */
#include "common/views/VideoWall.h"

#include "common/app/AppGlobals.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/viewformats/ChannelCodeList.h"
#include "common/viewformats/ScreenPosition.h"
#include "common/views/Edition.h"
#include "common/views/FullScreen.h"
#include "common/views/ViewDb.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

namespace Module_DB_Access {
namespace {

// Defaults for wall `wall`: split and last split kDefaultWallSplit, position equal to the wall
// index, no channels and OSD size 1; other fields stay as VideoWallInfo{} leaves them.
VideoWallInfo defaults(size_t wall)
{
    VideoWallInfo w;
    w.iSplit = kDefaultWallSplit;
    w.iLastSplit = kDefaultWallSplit;
    w.iVideoWallPosition = static_cast<int16_t>(wall);
    w.Channel.fill(common::viewformats::kNoChannel);
    w.OSD_Size.fill(kDefaultOSDSize);
    return w;
}

// The wall's monitor as GetScreenLayout stored it, or -1 when the layout has no entry for that
// index.
int16_t wallMonitor(size_t wall)
{
    const auto& walls = ScreenLayoutInfo().Form_VideoWall;
    return wall < walls.size() ? walls[wall] : int16_t(-1);
}

} // namespace

void GetVideoWall()
{
    GetVideoWall(Module_GetMonitorInfo::MonitorCount(), kVideoWallEdition);
}

void GetVideoWall(int16_t monitors, bool edition)
{
    const auto label = detail::Label("GetVideoWall");
    auto& list = VideoWallList();
    list.assign(static_cast<size_t>(VideoWallCount(monitors, edition)), VideoWallInfo {});
    for (size_t w = 0; w < list.size(); ++w) {
        auto& e = list[w];
        const int16_t monitor = wallMonitor(w);
        platform::db::Recordset rs;
        // A wall without a monitor is not queried. The key is monitor - 2, so a wall on monitor 2
        // reads VideoWallIndex 0 and one on monitor 3 reads index 1.
        const bool queried = monitor != -1 && detail::step(label, [&] {
            rs.openQuery(detail::Database(),
                "SELECT * FROM VideoWall WHERE sLoginUser = ? AND VideoWallIndex = ? ORDER BY rowid LIMIT 1",
                { common::app::LoginUserName(), monitor - 2 });
        });
        if (!queried || rs.eof()) {
            e = defaults(w);
            continue;
        }
        detail::read(label, rs, "iSplit", e.iSplit);
        detail::read(label, rs, "iLastSplit", e.iLastSplit);
        detail::read(label, rs, "iVideoWallPosition", e.iVideoWallPosition);
        detail::read(label, rs, "sSEQPatternList", e.sSEQPatternList);
        detail::read(label, rs, "iDS_DisplayMode", e.iDS_DisplayMode);
        detail::read(label, rs, "iDS_FixDisplayMode", e.iDS_FixDisplayMode);
        detail::read(label, rs, "sDS_Pattern", e.sDS_Pattern);
        std::string text;
        // An empty or unreadable position keeps Left, Top, Width and Height from VideoWallInfo{}.
        // A position that fails to parse is logged and still assigns whatever ParseScreenPosition
        // returned.
        if (detail::read(label, rs, "sScreenPosition", text) && !text.empty()) {
            const auto p = common::viewformats::ParseScreenPosition(text);
            if (!p.ok())
                Module_Log::LogError(label, p.problem);
            e.Left = p.value.left;
            e.Top = p.value.top;
            e.Width = p.value.width;
            e.Height = p.value.height;
        }
        text.clear();
        // Channels are reset before reading, so an empty or unreadable column leaves no channel in
        // any pane rather than VideoWallInfo{}'s values.
        e.Channel.fill(common::viewformats::kNoChannel);
        if (detail::read(label, rs, "Channel", text) && !text.empty()) {
            const auto parsed = common::viewformats::ParseChannelCodeList(text);
            e.Channel = parsed.codes;
            if (!parsed.complete())
                Module_Log::LogError(label, "Channel: " + parsed.problem());
        }
        // Pane states and OSD settings are not columns this file reads or writes, so they start
        // fresh on every load.
        e.iPaneState.fill(0);
        e.OSD_Size.fill(kDefaultOSDSize);
        e.OSD_Color.fill(0);
    }
}

void SaveVideoWall(int16_t wallIndex, bool lastSplit, bool withLayout)
{
    detail::step(detail::Label("SaveVideoWall"), [&] {
        auto& list = VideoWallList();
        if (wallIndex < 0 || static_cast<size_t>(wallIndex) >= list.size())
            throw platform::db::DbError("no video wall " + std::to_string(wallIndex));
        const int16_t monitor = wallMonitor(static_cast<size_t>(wallIndex));
        // A wall whose layout monitor is below 2 has no row key; the throw fails the step before
        // the transaction opens.
        if (monitor < 2)
            throw platform::db::DbError("video wall " + std::to_string(wallIndex) + " has no monitor");
        const auto& w = list[static_cast<size_t>(wallIndex)];
        const auto& user = common::app::LoginUserName();
        const int key = monitor - 2;
        const auto& db = detail::Database();
        platform::db::Transaction t(db);
        auto rowid = db.scalar(
            "SELECT rowid FROM VideoWall WHERE sLoginUser = ? AND VideoWallIndex = ? ORDER BY rowid LIMIT 1",
            { user, key });
        // A missing row is first inserted with only its keys, and its rowid is taken from
        // lastInsertRowId, so both UPDATEs below can address it by rowid.
        if (rowid.isNull()) {
            db.execute("INSERT INTO VideoWall (sLoginUser, VideoWallIndex) VALUES (?, ?)", { user, key });
            rowid = platform::db::Value(static_cast<long long>(db.lastInsertRowId()));
        }
        if (withLayout) {
            const auto channels = common::viewformats::WriteChannelCodeList(w.Channel);
            // lastSplit chooses whether the split goes into iLastSplit or iSplit; the channels are
            // written either way.
            if (lastSplit)
                db.execute("UPDATE VideoWall SET iLastSplit = ?, Channel = ? WHERE rowid = ?",
                    { static_cast<int>(w.iLastSplit), channels, rowid });
            else
                db.execute("UPDATE VideoWall SET iSplit = ?, Channel = ? WHERE rowid = ?",
                    { static_cast<int>(w.iSplit), channels, rowid });
        }
        const auto position = common::viewformats::WriteScreenPosition({ w.Left, w.Top, w.Width, w.Height });
        // Written on every save, with or without the layout.
        db.execute("UPDATE VideoWall SET sSEQPatternList = ?, iDS_DisplayMode = ?, iDS_FixDisplayMode = ?,"
                   " sDS_Pattern = ?, sScreenPosition = ? WHERE rowid = ?",
            { w.sSEQPatternList, static_cast<int>(w.iDS_DisplayMode), static_cast<int>(w.iDS_FixDisplayMode),
                w.sDS_Pattern, position, rowid });
        t.commit();
    });
}

} // namespace Module_DB_Access
