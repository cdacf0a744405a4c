#pragma once
// Preset thumbnails: the kernel's snapshot of the live picture, scaled to 135 x 97 and kept
// as a JPEG beside it under the slot's picture name; the snapshot itself is deleted.
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

namespace common::jpeg {
class JpegEncoder;
}

namespace setup::nvr::presets {

inline constexpr int kThumbnailWidth = 135;
inline constexpr int kThumbnailHeight = 97;

// "Images/PresetImage" under the application folder.
std::filesystem::path PresetPictureFolder(const std::filesystem::path& appFolder);

// Only the page's own snapshots are turned into thumbnails (and deleted): an
// "imgPreset_<s>_<c>_<n>_<k>.bmp" file directly inside the picture folder.
bool IsPresetSnapshot(const std::filesystem::path& folder, const std::filesystem::path& reported);

// The thumbnail's path: the snapshot's with "jpg" for "bmp".
std::filesystem::path ThumbnailPathOf(const std::filesystem::path& snapshot);

// The picture file slot `file` shows: none (the placeholder) when the name is empty or no
// such file is in the folder.
std::optional<std::filesystem::path> SlotPictureFile(
    const std::filesystem::path& folder, const std::string& file);

// The placeholder ("NoImage") of a slot without a usable picture, 135 x 97, drawn here so no
// picture file has to ship with the program.
QImage NoImagePicture();

// Scales the snapshot, writes the thumbnail and deletes the snapshot; false with `error`
// when the snapshot cannot be read or the thumbnail not written (the snapshot is deleted
// all the same: the slot then shows the placeholder).
bool MakePresetThumbnail(
    const std::filesystem::path& snapshot, common::jpeg::JpegEncoder& encoder, std::string& error);

} // namespace setup::nvr::presets
