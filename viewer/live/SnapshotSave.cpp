/*
 * Turns a snapshot series into JPEG files. SaveSeriesAsJpeg walks pictures 1..count by their BMP
 * names, draws the text from SnapshotOsdText onto each one through DrawOsd, and has the encoder
 * write a .jpg beside it. The BMP is deleted only after a successful encode. DeleteSeries discards
 * the BMPs instead.
 */
#include "viewer/live/SnapshotSave.h"

#include "common/jpeg/JpegFile.h"
#include "common/log/Module_Log.h"
#include "viewer/live/SnapshotSeries.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <system_error>

namespace viewer::live {

namespace {

constexpr std::string_view kLogLabel = "Form_Service - mnu_Snapshot_savetojpg_Click";

// Verdana 8.25 points, bold and underlined, in green from the top left, a line per entry.
void DrawOsd(QImage& picture, const std::string& text)
{
    if (text.empty())
        return;
    QPainter painter(&picture);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 255, 0));
    const QFontMetrics metrics(font);
    // Each line, empty ones included, moves the pen down one line height, so the leading blank
    // line of the roomy form puts the channel text one line lower. Text is placed by its baseline,
    // hence the added ascent.
    int y = 0;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            painter.drawText(0, y + metrics.ascent(), line);
        y += metrics.height();
    }
}

} // namespace

SnapshotSaveReport SaveSeriesAsJpeg(const SnapshotSaveRequest& request, JpegEncoder& encoder)
{
    SnapshotSaveReport report;
    std::error_code ec;
    // Errors go to ec and are ignored. A picture whose BMP is missing is skipped below and counts
    // as neither saved nor kept.
    std::filesystem::create_directories(request.folder, ec);
    for (int i = 1; i <= request.count; ++i) {
        const std::filesystem::path bmp = SnapshotPicture(request.folder, request.series, i);
        if (!std::filesystem::exists(bmp, ec))
            continue;
        QImage picture(QString::fromStdString(bmp.string()));
        if (picture.isNull()) {
            Module_Log::LogError(kLogLabel, "cannot read " + bmp.string());
            ++report.kept;
            continue;
        }
        // Converted before drawing, so the painter and the encoder get a 24-bit RGB picture
        // whatever the BMP's depth.
        picture = picture.convertToFormat(QImage::Format_RGB888);
        DrawOsd(picture,
            SnapshotOsdText(picture.width(), picture.height(), request.osdChannel, request.channelText,
                request.osdTime, request.timeText));
        std::filesystem::path jpg = bmp;
        jpg.replace_extension(".jpg");
        std::string error;
        if (!encoder.Encode(picture, jpg, error)) {
            Module_Log::LogError(kLogLabel, bmp.string() + ": " + error);
            ++report.kept;
            continue;
        }
        // A BMP that cannot be deleted is logged, but the picture still counts as saved because
        // its JPEG exists.
        std::filesystem::remove(bmp, ec);
        if (ec)
            Module_Log::LogError(kLogLabel, "cannot delete " + bmp.string());
        ++report.saved;
    }
    return report;
}

void DeleteSeries(const std::filesystem::path& folder, std::string_view series, int count)
{
    for (int i = 1; i <= count; ++i) {
        std::error_code ec;
        std::filesystem::remove(SnapshotPicture(folder, series, i), ec);
    }
}

} // namespace viewer::live
