#pragma once
// Reads the e-map tables for the e-map window through a read-only connection of its own,
// both tables in one read transaction, so a save in the set-up program never shows half.
#include "viewer/emap/EMapNodes.h"

#include <filesystem>
#include <string_view>

namespace viewer::emap {

struct EMapTables {
    std::vector<GroupRow> groups; // ordered by kind, then number
    std::vector<IconRow> icons; // table order
    int skippedRows = 0; // bad rows, each logged once
    bool opened = false; // false: the file did not open (logged); both lists empty
};

inline constexpr size_t kMaxRowsPerTable = 32767;

// A row with a Null or out-of-range number, or a camera outside recorders 1-16 or
// channels 1-64, is logged and skipped; the rest of both tables is still read.
EMapTables ReadEMapTables(const std::filesystem::path& database, std::string_view key);

} // namespace viewer::emap
