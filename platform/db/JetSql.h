#pragma once
// The few Jet SQL forms the programs write, turned into SQLite's, in one place:
//   DELETE * FROM t      -> DELETE FROM t
//   SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n
//   comparisons = True / = False / <> True / <> False -> <> 0 / = 0 / = 0 / <> 0
//   other True / False (SET b = True, VALUES (False)) -> 1 / 0
// String literals and quoted names are left alone. Everything else passes unchanged.
#include <string>
#include <string_view>

namespace platform::db {

std::string translateJetSql(std::string_view sql);

} // namespace platform::db
