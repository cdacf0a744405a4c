/*
 * Keeps an INI-style settings file in memory as a preamble plus named sections of raw lines, and
 * writes it back whole. A key path is split on slashes and backslashes: its first part names the
 * section, and the remaining parts, each followed by a backslash, prefix the value name in the
 * entry line. For example, key "A/B" and name "Port" become the line "B\Port=..." in section [A].
 * Load replaces everything in memory, SetValue and DeleteKey change only memory, and Save must be
 * called to persist the changes.
 */
#include "kernel/control/RegistryFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kernel::control {
namespace {

// Allows only ASCII letters, digits, underscore, hyphen and dot. An empty part is rejected, and so
// is one with a space, such as "a b".
bool plainPart(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// Strips only spaces, tabs and carriage returns.
std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

// The key of an entry line ("Drumvane\Path=..." gives "Drumvane\Path"), or empty.
std::string lineKey(const std::string& line)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return {};
    return trim(std::string_view(line).substr(0, eq));
}

} // namespace

// Uses XDG_CONFIG_HOME, else HOME/.config, else the temp directory, skipping variables that are
// set but empty. For example, HOME=/home/u with no XDG variable gives
// /home/u/.config/drumvane/registry.ini.
std::filesystem::path UserRegistryFile()
{
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        base = std::filesystem::temp_directory_path();
    return base / "drumvane" / "registry.ini";
}

RegistryFile::RegistryFile(std::filesystem::path file)
    : file_(std::move(file))
{
}

bool RegistryFile::Load()
{
    preamble_.clear();
    sections_.clear();
    std::error_code ec;
    // A missing file leaves both parts empty and counts as a successful load, unless the existence
    // check itself failed.
    if (!std::filesystem::exists(file_, ec))
        return !ec;
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    Section* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string t = trim(line);
        // Header detection uses the trimmed line, but entries are stored as read, minus a trailing
        // CR. A repeated header makes a second section with the same name; lookups by name only
        // ever find the first one.
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            sections_.push_back(Section { t.substr(1, t.size() - 2), {} });
            current = &sections_.back();
            continue;
        }
        if (t.empty())
            continue; // blank lines are written again between sections
        (current ? current->lines : preamble_).push_back(line);
    }
    // Reaching end of file is the normal way out, so only a stream in the bad state counts as a
    // failure.
    return !in.bad();
}

bool RegistryFile::Save() const
{
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::ostringstream out;
    for (const auto& l : preamble_)
        out << l << '\n';
    // Empty sections are left out. A blank line goes between sections, and before the first one
    // only when there is a preamble.
    bool first = preamble_.empty();
    for (const auto& s : sections_) {
        if (s.lines.empty())
            continue;
        if (!first)
            out << '\n';
        first = false;
        out << '[' << s.name << "]\n";
        for (const auto& l : s.lines)
            out << l << '\n';
    }
    // The text is written to a side file and then renamed over the target, so a failed write
    // leaves the old file as it was. If the rename fails, the side file is deleted.
    std::filesystem::path tmp = file_;
    tmp += ".kernel-tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        const std::string text = out.str();
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        f.flush();
        if (!f)
            return false;
    }
    std::filesystem::rename(tmp, file_, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool RegistryFile::splitKey(std::string_view key, std::string& section, std::string& rest)
{
    // Repeated or edge separators make no empty parts: "A//B\C\" gives section "A" and rest
    // "B\C\".
    std::vector<std::string> parts;
    std::string cur;
    for (char c : key) {
        if (c == '/' || c == '\\') {
            if (!cur.empty())
                parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(std::move(cur));
    if (parts.empty())
        return false;
    for (const auto& p : parts)
        if (!plainPart(p))
            return false;
    // The format keeps top-level values in a "General" section; a group of that name is
    // written differently, so it is not allowed here.
    if (parts.front() == "General")
        return false;
    section = parts.front();
    rest.clear();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        rest += parts[i];
        rest += '\\';
    }
    return true;
}

RegistryFile::Section& RegistryFile::section(std::string_view name)
{
    for (auto& s : sections_)
        if (s.name == name)
            return s;
    sections_.push_back(Section { std::string(name), {} });
    return sections_.back();
}

bool RegistryFile::EscapeValue(std::string_view value, std::string& out)
{
    // Rejects control characters. A leading '@' is doubled, quotes and backslashes get a
    // backslash, and the value is quoted when it has ';', ',', '=' or a space at either end. For
    // example, a;b is written as "a;b" with quotes, and @x as @@x.
    out.clear();
    if (!value.empty() && value.front() == '@')
        out += '@';
    bool quotes = false;
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
        if (c == ';' || c == ',' || c == '=')
            quotes = true;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
        quotes = true;
    if (quotes)
        out = '"' + out + '"';
    return true;
}

bool RegistryFile::SetValue(std::string_view key, std::string_view name, std::string_view value)
{
    std::string sec, rest, escaped;
    if (!splitKey(key, sec, rest) || !plainPart(name) || !EscapeValue(value, escaped))
        return false;
    // The first line in the section with this key is replaced; when there is none, the entry is
    // appended to the end of the section.
    const std::string entry = rest + std::string(name);
    Section& s = section(sec);
    for (auto& l : s.lines) {
        if (lineKey(l) == entry) {
            l = entry + '=' + escaped;
            return true;
        }
    }
    s.lines.push_back(entry + '=' + escaped);
    return true;
}

void RegistryFile::DeleteKey(std::string_view key)
{
    std::string sec, rest;
    if (!splitKey(key, sec, rest))
        return;
    for (auto& s : sections_) {
        if (s.name != sec)
            continue;
        // An empty rest clears the whole section; Save then leaves the section out. Otherwise
        // lines are matched by prefix: rest "B\" removes "B\Port" and "B\C\x", but not "BB\x",
        // because of the trailing backslash.
        std::erase_if(s.lines, [&](const std::string& l) {
            const std::string k = lineKey(l);
            return rest.empty() || k.starts_with(rest);
        });
    }
}

std::string RegistryFile::GetValue(std::string_view key, std::string_view name) const
{
    std::string sec, rest;
    if (!splitKey(key, sec, rest))
        return {};
    const std::string entry = rest + std::string(name);
    for (const auto& s : sections_) {
        if (s.name != sec)
            continue;
        for (const auto& l : s.lines) {
            if (lineKey(l) != entry)
                continue;
            // This reverses EscapeValue: the outer quotes are dropped, and a backslash keeps only
            // the character after it. So a stored "a\"b" reads back as a"b, and @@x reads back as
            // @x.
            std::string v = trim(std::string_view(l).substr(l.find('=') + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            std::string plain;
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (v[i] == '\\' && i + 1 < v.size())
                    ++i;
                plain += v[i];
            }
            if (plain.starts_with("@@"))
                plain.erase(0, 1);
            return plain;
        }
    }
    return {};
}

} // namespace kernel::control
