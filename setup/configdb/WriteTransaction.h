#pragma once
// Every table writer of the set-up program runs its deletes and inserts as one unit: a
// failure rolls everything back, writes one error record and reports false, so a table is
// never left empty, half written or doubled. Called inside another writer's unit it
// becomes a savepoint of that unit.
#include "platform/db/Connection.h"

#include <functional>
#include <string_view>

namespace Module_DB_Access {

bool InOneTransaction(
    std::string_view label, const std::function<void(const platform::db::Connection&)>& work);

} // namespace Module_DB_Access
