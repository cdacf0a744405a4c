/*
 * Keeps named text values in an INI file through QSettings, one file per store. Every call opens
 * the file anew, so nothing is cached between calls, and separate instances see each other's
 * writes. Key and name are joined into one slash-separated QSettings entry. Each write ends with a
 * sync, whose status gives the bool result.
 */
#include "platform/registry/RegistryStore.h"

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <system_error>

namespace platform::registry {
namespace {

QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Keys and names may hold '/' as the path separator only; a '\' from a Windows-style
// key is read as the same separator.
QString entry(std::string_view key, std::string_view name)
{
    QString k = qs(key);
    k.replace('\\', '/');
    while (k.endsWith('/'))
        k.chop(1);
    return k.isEmpty() ? qs(name) : k + '/' + qs(name);
}

// Flushes to disk; any write or format error shows up in `status()`.
bool finish(QSettings& s)
{
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace

std::filesystem::path DefaultStoreFile()
{
    // Order: a non-empty XDG_CONFIG_HOME, else HOME plus ".config", else the system temp
    // directory.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        base = std::filesystem::temp_directory_path();
    return base / "drumvane" / "registry.ini";
}

RegistryStore::RegistryStore()
    : file_(DefaultStoreFile())
{
}

RegistryStore::RegistryStore(std::filesystem::path file)
    : file_(std::move(file))
{
}

std::optional<std::string> RegistryStore::GetValue(std::string_view key, std::string_view name) const
{
    QSettings s(QString::fromStdString(file_.string()), QSettings::IniFormat);
    const QVariant v = s.value(entry(key, name));
    // An absent entry gives no value; a present one is returned as its text.
    if (!v.isValid())
        return std::nullopt;
    return v.toString().toStdString();
}

bool RegistryStore::SetValue(std::string_view key, std::string_view name, std::string_view value)
{
    std::error_code ec;
    // A failure here is ignored; if the folder is still missing, the write fails and `finish`
    // returns false.
    std::filesystem::create_directories(file_.parent_path(), ec);
    QSettings s(QString::fromStdString(file_.string()), QSettings::IniFormat);
    s.setValue(entry(key, name), qs(value));
    return finish(s);
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view name)
{
    QSettings s(QString::fromStdString(file_.string()), QSettings::IniFormat);
    s.remove(entry(key, name));
    return finish(s);
}

bool RegistryStore::DeleteKey(std::string_view key)
{
    QSettings s(QString::fromStdString(file_.string()), QSettings::IniFormat);
    // Only backslashes are converted here; QSettings' `remove` drops the key and every entry under
    // it.
    QString k = qs(key);
    k.replace('\\', '/');
    s.remove(k);
    return finish(s);
}

} // namespace platform::registry
