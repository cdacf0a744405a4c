#pragma once
// The map pictures of both programs: the file a map row names, or the defaults of the
// application's MAP folder; each decoded once, straight to the size of the map area.
#include <QImage>
#include <QSize>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace common::mappicture {

inline constexpr uintmax_t kMaxMapFileBytes = 10'000'000;
inline constexpr int kMapDecodeLimitMb = 256;

// The first choice for a stored path: an empty text gives MAP/Main_Map.jpg, a path that
// names no file MAP/Sub_Map.jpg, any other the file itself.
std::filesystem::path ChooseMapFile(std::string_view stored, const std::filesystem::path& appFolder);

// Decodes the chosen file scaled to `area`. A file that cannot be used (missing, not a
// regular file, over 10 MB, over the decoder's limit, undecodable) falls back to
// MAP/Sub_Map.jpg, then to none (a null picture); each fallback is logged once.
// `logLabel`: the label of the log records ("Form_EMap - LoadMapPicture").
QImage LoadMapPicture(
    std::string_view stored, const std::filesystem::path& appFolder, QSize area, std::string_view logLabel);

// Why a file cannot be a map picture (not a regular file, length unreadable, over 10 MB,
// over the decoder's limit, undecodable); none when it can. Reads at most the limit.
std::optional<std::string> MapFileProblem(const std::filesystem::path& file);

} // namespace common::mappicture
