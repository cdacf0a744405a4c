/*
 * Turns a folder and a file name given by a program into a picture path, and converts between
 * UTF-8 text and the zero-terminated little-endian UTF-16 fields of kernel messages. codePoints is
 * the shared decoder: utf16Length counts its output and putWideField encodes it, so the length
 * check and the writing treat invalid bytes the same way. getWideField goes back to UTF-8 through
 * appendUtf8. pictureFile joins folderPath and sanitiseFileName, so a name stays one path
 * component inside the folder.
 */
#include "kernel/stream/pictures/PictureFiles.h"

#include <algorithm>
#include <vector>

namespace kernel::stream::pictures {
namespace {

// Decodes UTF-8 into code points; an invalid byte stands for itself (Latin-1).
std::vector<char32_t> codePoints(std::string_view s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        // The lead byte gives the number of continuation bytes. 0x80 to 0xC1 and 0xF5 and above
        // give 0, so overlong two-byte forms and leads past the code range are kept as single
        // bytes.
        const std::size_t extra = c >= 0xF0 && c < 0xF5 ? 3
            : c >= 0xE0 && c < 0xF0                     ? 2
            : c >= 0xC2 && c < 0xE0                     ? 1
                                                        : 0;
        // Keeps only the payload bits of the lead: 0x1F for a two-byte lead, 0x0F for three bytes,
        // 0x07 for four.
        char32_t cp = c & (0x3F >> extra);
        // Requires every continuation byte to be inside the text. A sequence cut at the end
        // therefore falls back to one Latin-1 byte per byte.
        bool ok = extra > 0 && i + extra < s.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto d = static_cast<uint8_t>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Surrogates and values above 0x10FFFF are refused. The lead then stands for itself, and
        // the following bytes are decoded one by one on later passes. For example, "\xC3\xA9"
        // gives 0xE9, while a lone 0xA9 gives 0xA9.
        if (ok && cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000)) {
            out.push_back(cp);
            i += extra + 1;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp)
{
    // Chooses the shortest form for the value. For example, 0xE9 is at least 0x80 and below 0x800,
    // so it gives C3 A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string sanitiseFileName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Replaces both path separators, every control byte below 0x20 and DEL. Bytes of 0x80 and
        // above are kept, so UTF-8 names pass through unchanged.
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = '_';
    }
    // These names would still mean the folder itself or its parent. A longer name such as "../x"
    // has already become ".._x", which is an ordinary name.
    if (out.empty() || out == "." || out == "..")
        return "_";
    return out;
}

std::filesystem::path folderPath(std::string_view folder)
{
    std::string s(folder);
    // "C:\\Snap" becomes "C:/Snap", so folders written with back-slashes build the same path as
    // folders written with '/'.
    std::replace(s.begin(), s.end(), '\\', '/');
    return std::filesystem::path(s);
}

std::filesystem::path pictureFile(std::string_view folder, std::string_view name, std::string_view extension)
{
    return folderPath(folder) / (sanitiseFileName(name) + std::string(extension));
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t n = 0;
    // A code point of 0x10000 or above needs a surrogate pair, which is two units.
    for (char32_t cp : codePoints(utf8))
        n += cp >= 0x10000 ? 2 : 1;
    return n;
}

bool putWideField(std::span<uint8_t> field, std::string_view utf8)
{
    std::fill(field.begin(), field.end(), uint8_t { 0 });
    // One unit is kept for the terminating 0, so a 16-byte field holds 7 text units. The zero-fill
    // comes first, so refused text leaves an all-zero field that reads back as "".
    const std::size_t units = field.size() / 2;
    if (units == 0 || utf16Length(utf8) > units - 1)
        return false;
    std::size_t at = 0;
    auto put = [&](char16_t u) {
        field[at * 2] = static_cast<uint8_t>(u);
        field[at * 2 + 1] = static_cast<uint8_t>(u >> 8);
        ++at;
    };
    for (char32_t cp : codePoints(utf8)) {
        // Code points above 0xFFFF are split into a surrogate pair. For example, U+1F600 minus
        // 0x10000 is 0xF600, which gives D83D followed by DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return true;
}

std::string getWideField(std::span<const uint8_t> field)
{
    std::string out;
    // Stops at the first 0 unit. An odd trailing byte of the field is never read.
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
        char32_t u = static_cast<char32_t>(field[i] | (field[i + 1] << 8));
        if (u == 0)
            break;
        // A high surrogate is joined with the next unit only when that unit is a low surrogate
        // inside the field. Otherwise the lone unit is written out as its own value.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < field.size()) {
            const char32_t lo = static_cast<char32_t>(field[i + 2] | (field[i + 3] << 8));
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, u);
    }
    return out;
}

} // namespace kernel::stream::pictures
