#pragma once
// The registry stand-in: a small key/value store in the user's configuration folder
// ($XDG_CONFIG_HOME/drumvane/registry.ini, else ~/.config/drumvane/registry.ini).
// Keys are paths such as "Controls/Drumvane"; each holds named text values.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::registry {

// The store's file for the current user, looked up on each call.
std::filesystem::path DefaultStoreFile();

class RegistryStore {
public:
    // The user's store.
    RegistryStore();
    // A store kept in another file (tests, or a store of another user).
    explicit RegistryStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> GetValue(std::string_view key, std::string_view name) const;
    // False when the file cannot be written.
    bool SetValue(std::string_view key, std::string_view name, std::string_view value);
    bool DeleteValue(std::string_view key, std::string_view name);
    bool DeleteKey(std::string_view key);

private:
    std::filesystem::path file_;
};

} // namespace platform::registry
