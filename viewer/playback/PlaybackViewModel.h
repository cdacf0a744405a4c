#pragma once
// What the playback window's drawn parts show, computed from the session record: the
// channel cells, the calendar, the day bar, the hour bar's cursor and the event strip.
// Pure functions, tested without widgets.
#include "viewer/playback/PlaybackState.h"

#include "common/db/KDTInfo.h"

#include <QColor>
#include <QString>

#include <functional>
#include <vector>

namespace viewer::playback {

struct CellLook {
    QString text;
    QColor back = QColor(247, 247, 249);
    QColor fore = QColor(85, 85, 85);
    bool enabled = false;
};

// Cells 1-16 (more for larger recorders); a cell without a channel or address is blank.
std::vector<CellLook> ChannelCells(const Module_DB_Access::KDTInfo& recorder, const Slots& chosen,
    const std::function<bool(int16_t channel)>& mayPlay);
// 42 calendar cells of the shown month; recorded days dark with green (weekday) numbers.
std::vector<CellLook> CalendarCells(const SegmentBlock& month, int year, int monthNumber);
// 24 hours of the shown day; only recorded hours take clicks.
std::vector<CellLook> DayBarCells(const SegmentBlock& day, int year, int month, int dayNumber);
// The cursor's unit on the hour bar; -1 when the time is not in the hour.
int HourCursor(int64_t hourBegin, int64_t time);

struct StripItem {
    QString channel;
    QString time;
    QString picture; // file, empty when none
    int captionText = 152; // "Snapshot" until an event arrives
};
std::vector<StripItem> StripItems(const std::vector<PlaybackEventRec>& list, bool noPictureDevice);

} // namespace viewer::playback
