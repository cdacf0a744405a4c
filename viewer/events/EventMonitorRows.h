#pragma once
// What the event monitor's grids and info panel show, as plain values: the rows of both
// event lists (current events and search results share one layout), the info panel's
// labels and values, and the times the panel and the play-time row read.
#include "viewer/device/DeviceRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Module_DB_Access {
struct KDTInfo;
}

namespace viewer::events::EventMonitorRows {

using device::CurrentEventRec;

inline constexpr int kListCols = 11;
inline constexpr int kRowHeightTwips = 360;
inline constexpr int kColItem = 0, kColEventId = 1, kColTime = 3, kColNvr = 4, kColCh = 5, kColMode = 6,
                     kColProcess = 7, kColOnline = 8, kColName = 9, kColType = 10;
// Column widths in twips; column 9 takes the rest of the grid's width.
inline constexpr std::array<int, kListCols> kColWidths { 650, 2200, 0, 2950, 850, 600, 1300, 1500, 1500, 0,
    0 };
int NameColumnWidth(int gridWidthPx);

// One event row; texts by column (column 6 shows the type's picture, no text).
struct EventRow {
    std::array<std::string, kListCols> cells;
    int16_t eventType = 0;
};

// The row of an event: row number, "SSSCCC-time", time text, recorder, channel, on-line
// state of the slot at drawing time, channel name, type code. Events outside 16 kdts or
// 64 channels give no row.
std::optional<EventRow> RowOf(
    int number, const CurrentEventRec& e, std::span<const Module_DB_Access::KDTInfo> kdts);
// The rows of a list in order, entries with a time below 1 skipped, at most maxRows.
std::vector<EventRow> RowsOf(std::span<const CurrentEventRec> list,
    std::span<const Module_DB_Access::KDTInfo> kdts, size_t maxRows = SIZE_MAX);

// What a clicked row gives the pane.
struct RowEvent {
    int server = 0; // slot index
    int channel = 0; // channel index
    int16_t eventType = 0;
    int64_t time = 0;
    bool online = false;
};
std::optional<RowEvent> EventOfRow(const std::array<std::string, kListCols>& cells);

// "yyyy/MM/dd HH:mm:ss" of the local reading at the instant, "(DST)" directly after it
// when daylight saving is in force at that instant.
std::string LocalTimeWithDst(int64_t utc);
// The grids' "System Time": the local reading at the instant, without the mark.
std::string ListTimeText(int64_t utc);

// The info panel: text numbers of the kinds, labels and values.
int KindTextNumber(int16_t eventType);
inline constexpr int kPanelRows = 9;
std::array<std::string, kPanelRows> PanelLabels();
struct Contact {
    std::string user, phone;
};
// ChangeInfo's column 1 (server and channel 1-based); nullopt outside 1-16 and 1-64.
std::optional<std::array<std::string, kPanelRows>> PanelValues(int server, int channel, int16_t eventType,
    int64_t eventTime, std::span<const Module_DB_Access::KDTInfo> kdts,
    const std::optional<Contact>& contact);
// ClearChannelDetail's column 1.
std::array<std::string, kPanelRows> ClearedPanel(const std::optional<Contact>& contact);

} // namespace viewer::events::EventMonitorRows
