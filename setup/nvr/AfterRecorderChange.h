#pragma once
// After a recorder was removed or its channels changed: the live-view patterns, the
// start-up sequence lists and the full-screen sequence rows drop what no longer exists.
// CheckPatternAfterKDTChange runs first; its pattern snapshot is what mode 1 renumbers by.
#include "common/db/Globals.h"
#include "common/views/ViewRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace setup::nvr {

// The login user's lists the checks rewrite (the working copies and the saved patterns).
struct ViewLists {
    const Module_DB_Access::KDTArray& recorders; // the working server table
    std::vector<Module_DB_Access::PatternInfo>& patterns; // working
    std::vector<Module_DB_Access::PatternInfo>& savedPatterns;
    Module_DB_Access::DefaultStartRecord& defaultStart; // working
    int fullScreenWindows = 0;
    bool* defaultStartChanged = nullptr; // set when a check changed defaultStart
};

// The full-screen sequence rows of the login user, read and replaced per window.
struct FullscreenRows {
    std::function<Module_DB_Access::FullscreenSEQInfo(int16_t window)> readByChannel, readByRecorder,
        readByPattern;
    std::function<void(const Module_DB_Access::FullscreenSEQInfo&)> saveByChannel, saveByRecorder,
        saveByPattern;
};
// The rows of the database's full-screen sequence tables for the login user.
FullscreenRows DatabaseFullscreenRows();

// Filters a ","-joined list: keeps the entries `keep` accepts, in order; fewer than two left
// empties the list. True when the list was emptied that way.
bool FilterList(std::string& list, const std::function<bool(const std::string&)>& keep);

class AfterRecorderChange {
public:
    AfterRecorderChange(ViewLists lists, FullscreenRows rows);

    void CheckPatternAfterKDTChange();
    // 0 channel lists, 1 pattern lists, 2 recorder lists; any other mode does nothing.
    void CheckDefaultStartAfterKDTChange(int16_t mode);

private:
    void checkDefaultStart(int16_t mode);
    void RedimPattern();
    bool channelGone(int slot, int ch) const;
    int16_t& windowMode(int window);

    ViewLists lists_;
    FullscreenRows rows_;
    std::vector<Module_DB_Access::PatternInfo> snapshot_;
};

} // namespace setup::nvr
