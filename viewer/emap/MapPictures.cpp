/*
 * Resolves which picture file a map node shows and decodes it to the map area's size.
 * ChooseMapFile picks the stored path, or Main_Map.jpg under the application's MAP folder when
 * nothing is stored, or Sub_Map.jpg there when the stored file does not exist. LoadMapPicture
 * decodes that choice; if decoding fails, it logs the reason and tries Sub_Map.jpg once. A null
 * image means neither file could be used.
 */
#include "viewer/emap/MapPictures.h"

#include "common/log/Module_Log.h"

#include <QImageReader>

#include <string>
#include <system_error>

namespace viewer::emap {
namespace {

std::filesystem::path mapFolder(const std::filesystem::path& app)
{
    return app / "MAP";
}

// Paths written on other systems use backslashes.
std::filesystem::path storedPath(std::string_view stored)
{
    std::string s(stored);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

QImage decode(const std::filesystem::path& file, QSize area, std::string& why)
{
    std::error_code ec;
    // Directories and missing files stop here, before the size check, so a broken path is reported
    // as "not a file".
    if (!std::filesystem::is_regular_file(file, ec)) {
        why = "not a file";
        return {};
    }
    // If file_size fails, it sets ec and returns the all-ones value, so the file is rejected
    // either way.
    if (std::filesystem::file_size(file, ec) > kMaxMapFileBytes || ec) {
        why = "larger than 10 MB";
        return {};
    }
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAllocationLimit(kMapDecodeLimitMb);
    // An invalid or empty area decodes the picture at its own size.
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
    // A relative stored path is tested against the process's working directory.
    if (std::filesystem::exists(p, ec))
        return p;
    return mapFolder(appFolder) / "Sub_Map.jpg";
}

QImage LoadMapPicture(std::string_view stored, const std::filesystem::path& appFolder, QSize area)
{
    const auto first = ChooseMapFile(stored, appFolder);
    std::string why;
    QImage img = decode(first, area, why);
    if (!img.isNull())
        return img;
    Module_Log::LogError("Form_EMap - LoadMapPicture", first.string() + ": " + why);
    const auto fallback = mapFolder(appFolder) / "Sub_Map.jpg";
    // When the stored file was missing, the first choice already is Sub_Map.jpg, so it is not
    // decoded a second time and only one line is logged.
    if (first == fallback)
        return {};
    img = decode(fallback, area, why);
    if (img.isNull())
        Module_Log::LogError("Form_EMap - LoadMapPicture", fallback.string() + ": " + why);
    return img;
}

} // namespace viewer::emap
