#pragma once
// Paths of picture files and the wide-text fields that carry them in kernel messages.
// The programs give a folder (their choice) and a file name; the name must stay a name:
// separators and control characters in it become '_', so a name never leaves the folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kernel::stream::pictures {

// The name with '/', '\\' and control characters replaced by '_'; "", "." and ".."
// become "_".
std::string sanitiseFileName(std::string_view name);

// A folder as the programs write it: back-slashes become '/'.
std::filesystem::path folderPath(std::string_view folder);

// folder / sanitised name + extension (extension with its dot).
std::filesystem::path pictureFile(std::string_view folder, std::string_view name, std::string_view extension);

// Number of UTF-16 units of UTF-8 text (invalid bytes count as one unit each).
std::size_t utf16Length(std::string_view utf8);

// Writes UTF-8 text as little-endian UTF-16 into a zero-filled field that keeps room
// for its terminating 0. False (field left all zero) when the text does not fit.
bool putWideField(std::span<uint8_t> field, std::string_view utf8);

// Reads such a field back into UTF-8, up to the first 0 unit.
std::string getWideField(std::span<const uint8_t> field);

} // namespace kernel::stream::pictures
