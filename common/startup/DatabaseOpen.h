#pragma once
// The start-up's opening of the configuration and system-log databases. A file that is
// only busy (another program holds a lock on it) is never replaced: restoring from a
// back-up is for a missing or damaged file.
#include "common/db/Module_DB_Access.h"

#include <string>

namespace common::startup {

struct DatabaseOpenResult {
    bool opened = false;
    Module_DB_Access::RestoredFrom restoredFrom = Module_DB_Access::RestoredFrom::Nothing;
    std::string reason; // why it did not open
};

// True when the file exists but another connection holds it locked.
bool DatabaseIsBusy(const std::filesystem::path& file);

DatabaseOpenResult OpenConfigurationDatabase();

} // namespace common::startup
