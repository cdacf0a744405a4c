/*
 * Builds a `PatternReferenceStore` over the logged-in user's global configuration records, which
 * `CheckPatternStatus` edits in place and writes back.
 */
#include "viewer/sequence/PatternReferences.h"

#include "common/app/AppGlobals.h"
#include "common/views/DefaultStart.h"
#include "common/views/Edition.h"
#include "common/views/FullscreenSEQ.h"
#include "common/views/VideoWall.h"
#include "common/views/ViewGlobals.h"

namespace viewer::sequence {

PatternReferenceStore DatabasePatternReferences(
    int monitors, std::function<void(int window)> reloadFullscreen)
{
    PatternReferenceStore store;
    store.videoWalls = Module_DB_Access::kVideoWallEdition && monitors > 1;
    // The wall and default start getters return the global records by reference, so the save calls
    // write the fixes made through them.
    store.walls
        = []() -> std::vector<Module_DB_Access::VideoWallInfo>& { return Module_DB_Access::VideoWallList(); };
    store.saveWall
        = [](int wall) { Module_DB_Access::SaveVideoWall(static_cast<int16_t>(wall), true, false); };
    // The window count is fixed when the store is built.
    store.fullscreenCount = static_cast<int>(Module_DB_Access::FullScreenList().size());
    store.readFullscreen = [](int window) {
        Module_DB_Access::FullscreenSEQInfo record;
        Module_DB_Access::GetMyFullscreenSEQByPattern(
            0, common::app::LoginUserName(), static_cast<int16_t>(window), record);
        return record;
    };
    store.saveFullscreen = [](const Module_DB_Access::FullscreenSEQInfo& record) {
        // Saved under the user name carried in the record that was read.
        Module_DB_Access::SaveFullscreenSEQByPattern(0, record.UserName, record);
    };
    store.defaultStart
        = []() -> Module_DB_Access::DefaultStartRecord& { return Module_DB_Access::DefaultStartInfo(); };
    store.saveDefaultStart = [] { Module_DB_Access::SaveDefaultStart(); };
    store.reloadFullscreen = std::move(reloadFullscreen);
    return store;
}

} // namespace viewer::sequence
