#include "setup/nvr/presets/PresetThumbnail.h"

#include "common/jpeg/JpegFile.h"

#include <QImage>
#include <QRegularExpression>

#include <system_error>

namespace setup::nvr::presets {

std::filesystem::path PresetPictureFolder(const std::filesystem::path& appFolder)
{
    return appFolder / "Images" / "PresetImage";
}

bool IsPresetSnapshot(const std::filesystem::path& folder, const std::filesystem::path& reported)
{
    static const QRegularExpression name(QStringLiteral("^imgPreset_\\d{1,2}_\\d{1,2}_\\d_\\d+\\.bmp$"));
    if (reported.parent_path().lexically_normal() != folder.lexically_normal())
        return false;
    return name.match(QString::fromStdString(reported.filename().string())).hasMatch();
}

std::filesystem::path ThumbnailPathOf(const std::filesystem::path& snapshot)
{
    std::filesystem::path out = snapshot;
    return out.replace_extension(".jpg");
}

bool MakePresetThumbnail(
    const std::filesystem::path& snapshot, common::jpeg::JpegEncoder& encoder, std::string& error)
{
    const QImage picture(QString::fromStdString(snapshot.string()));
    bool made = false;
    if (picture.isNull()) {
        error = "cannot read " + snapshot.string();
    } else {
        const QImage thumb = picture.scaled(
            kThumbnailWidth, kThumbnailHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        made = encoder.Encode(thumb, ThumbnailPathOf(snapshot), error);
    }
    std::error_code ignored;
    std::filesystem::remove(snapshot, ignored);
    return made;
}

} // namespace setup::nvr::presets
