#pragma once
// A new picture for the shown map: the chosen file is checked before its path is stored.
#include "setup/emap/EMapWorking.h"

#include <filesystem>

namespace setup::emap {

inline constexpr int kTextFileTooLarge = 640;
inline constexpr int kTextSelectImage = 643;
inline constexpr const char* kPicturePatterns = "*.bmp;*.jpg;*.gif;*.png";

enum class PictureOutcome : uint8_t {
    NoFile, // the chooser was cancelled
    Stored,
    TooLarge, // over 10,000,000 bytes: text 640, nothing stored
    Refused, // not a picture, not a regular file, length unreadable: logged, nothing stored
};

// Stores `file` as the picture of map row `row` when it is a usable picture; marks the row
// and enables OK and Cancel.
PictureOutcome ChooseMapPicture(
    const Working& w, int row, const std::filesystem::path& file, bool& applyEnabled);

} // namespace setup::emap
