#pragma once
// The schema of every database file, built into the program from common/db/schema.sql.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace common::db {

// The whole schema text.
std::string_view SchemaText();
// The names of the files the schema describes ("Database.mdb", "SystemLog.mdb").
std::vector<std::string> SchemaFiles();
// The SQL of one file's section; throws std::out_of_range for an unknown file.
std::string SchemaFor(std::string_view fileName);
// Creates a new database file (it must not exist) with that section's tables and rows,
// keyed with key.
void CreateDatabase(const std::filesystem::path& file, std::string_view fileName, std::string_view key);

} // namespace common::db
