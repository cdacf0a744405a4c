/*
 * Splits the built-in schema text into per-file sections and creates a database file from one
 * section. Each section starts at a line "-- @file <name>" and runs to the next marker or the end
 * of the text.
 */
#include "common/db/Schema.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <stdexcept>

namespace common::db {
namespace {

constexpr std::string_view kMarker = "-- @file ";

} // namespace

std::vector<std::string> SchemaFiles()
{
    std::vector<std::string> names;
    const auto text = SchemaText();
    // The name is the rest of the marker's line. A marker with no newline after it takes the rest
    // of the text.
    for (size_t at = text.find(kMarker); at != std::string_view::npos; at = text.find(kMarker, at + 1)) {
        const size_t start = at + kMarker.size();
        names.emplace_back(text.substr(start, text.find('\n', start) - start));
    }
    return names;
}

std::string SchemaFor(std::string_view fileName)
{
    const auto text = SchemaText();
    // Adding the newline makes the match exact, so a file name that begins another name is not
    // taken for it.
    const std::string marker = std::string(kMarker) + std::string(fileName) + "\n";
    const size_t at = text.find(marker);
    if (at == std::string_view::npos)
        throw std::out_of_range("the schema has no file " + std::string(fileName));
    const size_t start = at + marker.size();
    const size_t end = text.find(kMarker, start);
    return std::string(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void CreateDatabase(const std::filesystem::path& file, std::string_view fileName, std::string_view key)
{
    // An existing file is refused before any connection opens it.
    if (std::filesystem::exists(file))
        throw platform::db::DbError("the file exists already: " + file.string());
    const std::string sql = SchemaFor(fileName);
    platform::db::Connection c;
    c.open(file, key, platform::db::OpenMode::CreateIfMissing);
    c.executeScript("BEGIN;\n" + sql + "\nCOMMIT;");
}

} // namespace common::db
