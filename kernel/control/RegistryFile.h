#pragma once
// The kernel's writer of the user's registry store. The programs keep that store with
// Qt's INI settings format (platform/registry); the kernel has no Qt, so this edits the
// same file format directly: "[Section]" groups, the rest of a key path joined with '\',
// values escaped the way that format reads them back. Lines it does not touch are kept.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::control {

// The store's file for the current user ($XDG_CONFIG_HOME/drumvane/registry.ini, else
// ~/.config/drumvane/registry.ini), the same rule as the programs'.
std::filesystem::path UserRegistryFile();

class RegistryFile {
public:
    explicit RegistryFile(std::filesystem::path file);

    // Reads the file (a missing file is empty); false when it exists but cannot be read.
    bool Load();
    // Writes through a temporary file and a rename; false on failure.
    bool Save() const;

    // `key` is a path "A/B/C" ('\' also separates); its first element is the section. Names
    // and key parts are letters, digits, '_', '-' and '.' only; others are refused.
    bool SetValue(std::string_view key, std::string_view name, std::string_view value);
    // Every value under the key (and its sub-keys).
    void DeleteKey(std::string_view key);
    // The raw stored text of a value as this writer wrote it, unescaped; empty when missing.
    std::string GetValue(std::string_view key, std::string_view name) const;

    // The format's escaping of a value; empty optional-like "" is valid. False for values
    // holding control characters.
    static bool EscapeValue(std::string_view value, std::string& out);

private:
    struct Section {
        std::string name;
        std::vector<std::string> lines; // the lines after the header, as read or written
    };
    Section& section(std::string_view name);
    static bool splitKey(std::string_view key, std::string& section, std::string& rest);

    std::filesystem::path file_;
    std::vector<std::string> preamble_;
    std::vector<Section> sections_;
};

} // namespace kernel::control
