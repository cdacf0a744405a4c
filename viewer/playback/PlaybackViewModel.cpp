/*
 * Builds the cell looks the playback window paints: channel cells from the recorder's channel
 * count and addresses with chosen and playable channels marked, calendar cells from CalendarDays
 * and DayRecorded, day-bar cells from RecordedHours, the hour-bar cursor unit, and the event
 * strip's captions. Each function reads only its arguments, so the widget can rebuild everything
 * from the session state on each change.
 */
#include "viewer/playback/PlaybackViewModel.h"

#include "platform/zephyrix/Zephyrix.h"

namespace viewer::playback {

std::vector<CellLook> ChannelCells(const Module_DB_Access::KDTInfo& recorder, const Slots& chosen,
    const std::function<bool(int16_t channel)>& mayPlay)
{
    // At least 16 cells appear, capped at kMaxChannel: a recorder with 8 channels still gets 16,
    // the last 8 blank.
    const int count = std::clamp<int>(recorder.iKDT_Maxchannel, 16, Module_DB_Access::kMaxChannel);
    std::vector<CellLook> cells(static_cast<size_t>(count));
    for (int ch = 0; ch < count; ++ch) {
        CellLook& c = cells[static_cast<size_t>(ch)];
        c.back = Qt::white;
        // Cells past the channel count or without a sub-channel address stay disabled, numberless
        // and faint.
        if (ch >= recorder.iKDT_Maxchannel || recorder.sSub_CH_IP[static_cast<size_t>(ch)].empty()) {
            c.fore = QColor(230, 230, 230);
            continue;
        }
        c.text = QString::number(ch + 1);
        c.enabled = true;
        // Without a rights callback every channel is drawn as playable; a refused channel keeps
        // its number and stays enabled, only greyed.
        c.fore = !mayPlay || mayPlay(static_cast<int16_t>(ch)) ? QColor(51, 51, 51) : QColor(217, 217, 217);
        // Free slots hold -1, which never matches a channel index.
        if (std::find(chosen.begin(), chosen.end(), ch) != chosen.end())
            c.back = QColor(190, 190, 190);
    }
    return cells;
}

std::vector<CellLook> CalendarCells(const SegmentBlock& month, int year, int monthNumber)
{
    const auto days = CalendarDays(year, monthNumber);
    std::vector<CellLook> cells(days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        CellLook& c = cells[i];
        // Columns 0 and 6 are Sunday and Saturday in CalendarDays' order; their numbers stay red
        // even on recorded days.
        const bool weekend = i % 7 == 0 || i % 7 == 6;
        c.fore = weekend ? QColor(255, 0, 0) : QColor(85, 85, 85);
        if (days[i] == 0)
            continue;
        c.text = QString::number(days[i]);
        c.enabled = true;
        if (DayRecorded(month, year, monthNumber, days[i])) {
            c.back = QColor(85, 85, 85);
            if (!weekend)
                c.fore = QColor(0, 255, 0);
        }
    }
    return cells;
}

std::vector<CellLook> DayBarCells(const SegmentBlock& day, int year, int month, int dayNumber)
{
    const auto hours = RecordedHours(day, year, month, dayNumber);
    std::vector<CellLook> cells(24);
    for (size_t h = 0; h < 24; ++h) {
        cells[h].enabled = hours[h];
        cells[h].back = hours[h] ? QColor(55, 55, 55) : QColor(128, 128, 128);
    }
    return cells;
}

int HourCursor(int64_t hourBegin, int64_t time)
{
    // 3595 s into the hour gives unit 359; a time not 1 to 3599 s after the start gives -1.
    if (time - hourBegin < 1 || time - hourBegin >= 3600)
        return -1;
    return static_cast<int>((time - hourBegin) / 10);
}

std::vector<StripItem> StripItems(const std::vector<PlaybackEventRec>& list, bool noPictureDevice)
{
    std::vector<StripItem> items;
    for (const PlaybackEventRec& e : list) {
        // Every event yields an item; one with a negative channel stays a "-" placeholder with the
        // default caption.
        StripItem item { QStringLiteral("-"), QStringLiteral("-"), {}, 152 };
        if (e.iCH >= 0) {
            item.channel = QStringLiteral("CH%1").arg(e.iCH + 1);
            if (e.lEventTime > 0) {
                // TimeToText is read as six comma-separated fields, field 0 unused; any other
                // count leaves the time "-".
                const QStringList f
                    = platform::zephyrix::Zephyrix::TimeToText(e.lEventTime).split(QLatin1Char(','));
                if (f.size() == 6)
                    item.time = QStringLiteral("%1/%2 %3:%4:%5")
                                    .arg(f[1].toInt(), 2, 10, QLatin1Char('0'))
                                    .arg(f[2].toInt(), 2, 10, QLatin1Char('0'))
                                    .arg(f[3].toInt(), 2, 10, QLatin1Char('0'))
                                    .arg(f[4].toInt(), 2, 10, QLatin1Char('0'))
                                    .arg(f[5].toInt(), 2, 10, QLatin1Char('0'));
            }
            item.picture = QString::fromStdString(e.sPicFile);
            // A caption text is chosen only when no picture came, picked by noPictureDevice; with
            // a picture the caption is 0.
            item.captionText = item.picture.isEmpty() ? (noPictureDevice ? 619 : 155) : 0;
        }
        items.push_back(item);
    }
    return items;
}

} // namespace viewer::playback
