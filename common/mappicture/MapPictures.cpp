/*
 * Finds and decodes the picture of a map. ChooseMapFile picks the stored path or a default under
 * the application's MAP folder. decode checks the file's type and length before QImageReader reads
 * it, scaled to the wanted area. LoadMapPicture tries once more with MAP/Sub_Map.jpg when the
 * first file fails, and MapFileProblem runs the same checks without scaling and keeps only the
 * reason.
 */
#include "common/mappicture/MapPictures.h"

#include "common/log/Module_Log.h"

#include <QImageReader>

#include <string>
#include <system_error>

namespace common::mappicture {
namespace {

std::filesystem::path mapFolder(const std::filesystem::path& app)
{
    return app / "MAP";
}

// Paths written on other systems use backslashes.
std::filesystem::path storedPath(std::string_view stored)
{
    // A stored "C:\maps\a.jpg" becomes "C:/maps/a.jpg"; forward slashes are left as they are.
    std::string s(stored);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

std::optional<std::string> sizeProblem(const std::filesystem::path& file)
{
    std::error_code ec;
    // File-system errors are reported through ec instead of thrown, so a missing file or an
    // unreadable entry lands here as "not a file".
    if (!std::filesystem::is_regular_file(file, ec))
        return "not a file";
    const auto bytes = std::filesystem::file_size(file, ec);
    if (ec)
        return "length unreadable: " + ec.message();
    // The limit is in bytes: a file of 10,000,001 bytes is refused, and one of exactly 10,000,000
    // passes.
    if (bytes > kMaxMapFileBytes)
        return "larger than 10 MB";
    return std::nullopt;
}

QImage decode(const std::filesystem::path& file, QSize area, std::string& why)
{
    if (auto problem = sizeProblem(file)) {
        why = std::move(*problem);
        return {};
    }
    QImageReader reader(QString::fromStdString(file.string()));
    // Caps the memory QImageReader may allocate for the decoded picture, in megabytes; a bigger
    // picture makes read() fail with an error string.
    reader.setAllocationLimit(kMapDecodeLimitMb);
    // An invalid or empty area, such as the QSize() that MapFileProblem passes, decodes at full
    // size.
    if (area.isValid() && !area.isEmpty())
        reader.setScaledSize(area);
    QImage img = reader.read();
    if (img.isNull()) {
        why = reader.errorString().toStdString();
        return {};
    }
    // Readers that cannot scale while decoding give the full picture.
    if (area.isValid() && !area.isEmpty() && img.size() != area)
        img = img.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

} // namespace

std::filesystem::path ChooseMapFile(std::string_view stored, const std::filesystem::path& appFolder)
{
    if (stored.empty())
        return mapFolder(appFolder) / "Main_Map.jpg";
    const auto p = storedPath(stored);
    std::error_code ec;
    // A failed existence check counts as absent and leads to Sub_Map.jpg.
    if (std::filesystem::exists(p, ec))
        return p;
    return mapFolder(appFolder) / "Sub_Map.jpg";
}

QImage LoadMapPicture(
    std::string_view stored, const std::filesystem::path& appFolder, QSize area, std::string_view logLabel)
{
    const auto first = ChooseMapFile(stored, appFolder);
    std::string why;
    QImage img = decode(first, area, why);
    if (!img.isNull())
        return img;
    Module_Log::LogError(logLabel, first.string() + ": " + why);
    const auto fallback = mapFolder(appFolder) / "Sub_Map.jpg";
    // When the first choice already was Sub_Map.jpg, as for a stored path naming no file, it is
    // not decoded or logged a second time.
    if (first == fallback)
        return {};
    img = decode(fallback, area, why);
    if (img.isNull())
        Module_Log::LogError(logLabel, fallback.string() + ": " + why);
    return img;
}

std::optional<std::string> MapFileProblem(const std::filesystem::path& file)
{
    std::string why;
    if (decode(file, QSize(), why).isNull())
        return why;
    return std::nullopt;
}

} // namespace common::mappicture
