/*
 * Handles preset pictures on disk. `IsPresetSnapshot` decides which reported files are accepted;
 * `MakePresetThumbnail` reads such a snapshot, stretches it to 135 x 97, writes the JPEG at
 * `ThumbnailPathOf` and deletes the snapshot in every case. `SlotPictureFile` finds the file a
 * slot names inside the folder, and `NoImagePicture` paints the placeholder used when it finds
 * none.
 */
#include "setup/nvr/presets/PresetThumbnail.h"

#include "common/jpeg/JpegFile.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <system_error>

namespace setup::nvr::presets {

std::filesystem::path PresetPictureFolder(const std::filesystem::path& appFolder)
{
    return appFolder / "Images" / "PresetImage";
}

bool IsPresetSnapshot(const std::filesystem::path& folder, const std::filesystem::path& reported)
{
    // The whole file name must match, and the match is case-sensitive: "imgPreset_3_12_1_40.bmp"
    // passes, "imgPreset_3_123_1_40.bmp" or a ".BMP" ending does not.
    static const QRegularExpression name(QStringLiteral("^imgPreset_\\d{1,2}_\\d{1,2}_\\d_\\d+\\.bmp$"));
    // The folders are compared as text after normalising, so "a/./b" equals "a/b" but links are
    // not resolved; a file in a subfolder is rejected.
    if (reported.parent_path().lexically_normal() != folder.lexically_normal())
        return false;
    return name.match(QString::fromStdString(reported.filename().string())).hasMatch();
}

std::filesystem::path ThumbnailPathOf(const std::filesystem::path& snapshot)
{
    std::filesystem::path out = snapshot;
    // Works on a copy: "x.bmp" becomes "x.jpg".
    return out.replace_extension(".jpg");
}

std::optional<std::filesystem::path> SlotPictureFile(
    const std::filesystem::path& folder, const std::string& file)
{
    if (file.empty())
        return std::nullopt;
    // Only the final name component is kept, so "sub/a.jpg" is looked up as folder/a.jpg.
    const auto path = folder / std::filesystem::path(file).filename();
    std::error_code ec;
    // The error_code form turns a failed check into "no picture" instead of an exception.
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    return path;
}

QImage NoImagePicture()
{
    QImage picture(kThumbnailWidth, kThumbnailHeight, QImage::Format_RGB32);
    picture.fill(QColor(48, 52, 60));
    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);
    // A framed landscape (sun and hills), struck through: no picture here.
    const QRectF frame(37.5, 23.5, 60, 50);
    g.setPen(QPen(QColor(150, 156, 168), 2));
    g.setBrush(QColor(70, 76, 88));
    g.drawRect(frame);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(150, 156, 168));
    g.drawEllipse(QPointF(82, 36), 5, 5);
    const QPointF hills[] { { 39, 72 }, { 55, 50 }, { 67, 62 }, { 76, 54 }, { 96, 72 } };
    g.drawPolygon(hills, 5);
    g.setPen(QPen(QColor(200, 70, 60), 4, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(32, 82), QPointF(103, 15));
    return picture;
}

bool MakePresetThumbnail(
    const std::filesystem::path& snapshot, common::jpeg::JpegEncoder& encoder, std::string& error)
{
    // An unreadable or missing file gives a null image.
    const QImage picture(QString::fromStdString(snapshot.string()));
    bool made = false;
    if (picture.isNull()) {
        error = "cannot read " + snapshot.string();
    } else {
        // The aspect ratio is ignored, so every thumbnail is exactly 135 x 97.
        const QImage thumb = picture.scaled(
            kThumbnailWidth, kThumbnailHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        made = encoder.Encode(thumb, ThumbnailPathOf(snapshot), error);
    }
    // Removal runs on both branches; its error is ignored, so a snapshot that cannot be deleted
    // does not change the result.
    std::error_code ignored;
    std::filesystem::remove(snapshot, ignored);
    return made;
}

} // namespace setup::nvr::presets
