#pragma once
// The writers of the e-map tables: every map of EMapGroupList, and an icon row for every
// configured channel (placed on a map or not).
namespace Module_DB_Access {

// Each replaces its whole table in one transaction; false (table unchanged, one error
// record) after a failure.
bool SaveEMapGroup();
bool SaveEMapIcon();

} // namespace Module_DB_Access
