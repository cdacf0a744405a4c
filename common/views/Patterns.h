#pragma once
// Table Pattern: the named split layouts each user keeps, keyed by owner and name.
#include <cstdint>
#include <string_view>

namespace Module_DB_Access {

// Mode 1: every owner's rows; any other mode: the rows of `owner`. Fills PatternList in
// stored order; a user without patterns gets the single entry with iID -1.
void GetMyPattern(int16_t mode, std::string_view owner);
// Replaces the stored rows (every row for mode 1, else the owner's) with the entries of
// PatternList that have a name, in one transaction: on failure the old rows stay.
bool SaveMyPattern(int16_t mode, std::string_view owner); // false after a failure (logged, rolled back)
// Deletes every row of that owner with that name.
void DelMyPattern(std::string_view owner, std::string_view name);

} // namespace Module_DB_Access
