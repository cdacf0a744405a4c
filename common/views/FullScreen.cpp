/*
 * Loads and stores the login user's full-screen window states in FullScreenList, one FullScreen
 * row per window keyed by sLoginUser and FullscreenIndex. GetFullScreen sizes the list with
 * FullScreenCount and fills each entry from its first row. It uses defaults() instead when the
 * query fails or finds no row. Channel codes and the OSD size and colour lists are stored as text
 * and parsed per pane. SaveFullScreen writes one entry back in a transaction, updating the first
 * matching row or inserting one.
 */
#include "common/views/FullScreen.h"

#include "common/app/AppGlobals.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/viewformats/ChannelCodeList.h"
#include "common/viewformats/NumberList.h"
#include "common/views/DefaultStart.h"
#include "common/views/Edition.h"
#include "common/views/ViewDb.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <limits>

namespace Module_DB_Access {
namespace {

// The entry for a window with no stored row: split 16, no channel in any pane, and OSD size 1 and
// colour 0 everywhere.
FullScreenInfo defaults()
{
    FullScreenInfo f;
    f.iSplit = kDefaultSplit;
    f.Channel.fill(common::viewformats::kNoChannel);
    f.OSD_Size.fill(kDefaultOSDSize);
    f.OSD_Color.fill(0);
    return f;
}

// Fills the panes from a number list; a missing or unreadable entry leaves the pane 0 and
// is logged once for the whole list.
void readShorts(std::string_view label, std::string_view column, const std::string& text, PaneShorts& out)
{
    const auto entries = common::viewformats::ParseNumberList(text);
    size_t bad = 0;
    for (size_t j = 0; j < out.size(); ++j) {
        // An entry counts only when it parsed and fits int16_t; 70000 or a word counts as bad.
        // Panes past the end of the list count as bad too, so a list of 10 numbers for 64 panes
        // logs 54.
        if (j < entries.size() && entries[j].value && *entries[j].value >= std::numeric_limits<int16_t>::min()
            && *entries[j].value <= std::numeric_limits<int16_t>::max())
            out[j] = static_cast<int16_t>(*entries[j].value);
        else
            ++bad;
    }
    if (bad)
        Module_Log::LogError(
            label, std::string(column) + ": " + std::to_string(bad) + " of 64 entries missing or unreadable");
}

} // namespace

void GetFullScreen()
{
    GetFullScreen(Module_GetMonitorInfo::MonitorCount(), kVideoWallEdition);
}

void GetFullScreen(int16_t monitors, bool edition)
{
    const auto label = detail::Label("GetFullScreen");
    auto& list = FullScreenList();
    // Example: 3 monitors without the edition give FullScreenCount 2, so windows 0 and 1 are
    // queried. Each window has its own step, so one failing window does not stop the others.
    list.assign(static_cast<size_t>(FullScreenCount(monitors, edition)), FullScreenInfo {});
    for (size_t k = 0; k < list.size(); ++k) {
        platform::db::Recordset rs;
        const bool queried = detail::step(label, [&] {
            rs.openQuery(detail::Database(),
                "SELECT * FROM FullScreen WHERE sLoginUser = ? AND FullscreenIndex = ? ORDER BY rowid LIMIT "
                "1",
                { common::app::LoginUserName(), static_cast<int>(k) });
        });
        auto& e = list[k];
        // A failed query and a missing row are treated alike: the window starts with defaults, and
        // nothing is written back here.
        if (!queried || rs.eof()) {
            e = defaults();
            continue;
        }
        detail::read(label, rs, "iSplit", e.iSplit);
        std::string text;
        // When the Channel column cannot be read, the panes get no channel; when it parses only in
        // part, the parsed codes are kept and the problem is logged.
        if (detail::read(label, rs, "Channel", text)) {
            const auto parsed = common::viewformats::ParseChannelCodeList(text);
            e.Channel = parsed.codes;
            if (!parsed.complete())
                Module_Log::LogError(label, "Channel: " + parsed.problem());
        } else {
            e.Channel.fill(common::viewformats::kNoChannel);
        }
        // A failed OSD read leaves those panes as FullScreenInfo{} set them, not at the defaults()
        // values.
        if (detail::read(label, rs, "OSD_Size", text))
            readShorts(label, "OSD_Size", text, e.OSD_Size);
        if (detail::read(label, rs, "OSD_Color", text))
            readShorts(label, "OSD_Color", text, e.OSD_Color);
    }
}

void SaveFullScreen(int16_t index)
{
    detail::step(detail::Label("SaveFullScreen"), [&] {
        auto& list = FullScreenList();
        // An index outside FullScreenList throws inside the step, so the step fails before the
        // transaction opens and nothing is written.
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            throw platform::db::DbError("no full-screen window " + std::to_string(index));
        const auto& e = list[static_cast<size_t>(index)];
        const auto channels = common::viewformats::WriteChannelCodeList(e.Channel);
        const auto sizes = common::viewformats::WriteNumberList(std::span<const int16_t>(e.OSD_Size));
        const auto colours = common::viewformats::WriteNumberList(std::span<const int16_t>(e.OSD_Color));
        const auto& user = common::app::LoginUserName();
        const auto& db = detail::Database();
        platform::db::Transaction t(db);
        const auto rowid = db.scalar("SELECT rowid FROM FullScreen WHERE sLoginUser = ? AND FullscreenIndex "
                                     "= ? ORDER BY rowid LIMIT 1",
            { user, static_cast<int>(index) });
        if (rowid.isNull()) {
            // OSD_Display is always written empty; rows for the user's other window indexes are
            // not touched.
            db.execute("INSERT INTO FullScreen (sLoginUser, FullscreenIndex, iSplit, Channel, OSD_Display, "
                       "OSD_Size, OSD_Color)"
                       " VALUES (?, ?, ?, ?, '', ?, ?)",
                { user, static_cast<int>(index), static_cast<int>(e.iSplit), channels, sizes, colours });
        } else {
            db.execute(
                "UPDATE FullScreen SET iSplit = ?, Channel = ?, OSD_Display = '', OSD_Size = ?, OSD_Color = ?"
                " WHERE rowid = ?",
                { static_cast<int>(e.iSplit), channels, sizes, colours, rowid });
        }
        t.commit();
    });
}

} // namespace Module_DB_Access
