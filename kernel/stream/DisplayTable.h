#pragma once
// The display table: for each remote process module (one row each) the display sinks of
// the panes that show its stream. Decode threads draw through it for every picture; the
// control's thread binds, unbinds and notifies. One lock guards everything and is held
// during every call on a display, so after UnbindAll/ForgetDisplay returns no call on that
// display is running or will be made.
//
// Rows are never removed, only closed and reused; a row's index never changes. A removed
// entry leaves a free slot that the next binding of the row reuses.
#include "drumvane_nb/DisplaySink.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kernel::stream {

using drumvane_nb::DisplayNotifyKind;
using drumvane_nb::DisplayOverlayKind;
using drumvane_nb::DisplaySink;

// Which pictures a bound display wants.
inline constexpr int32_t kSourceDecoded = 0;
inline constexpr int32_t kSourceMotion = 1;

// Overlay items a module keeps on its panes: the threat item, and five region items.
inline constexpr int32_t kOverlayTagThreat = 0;
inline constexpr int32_t kOverlayTagRegionFirst = 1;
inline constexpr int32_t kOverlayRegionSlots = 5;
inline constexpr std::size_t kOverlayTags = 1 + kOverlayRegionSlots;

inline constexpr std::size_t kReservedRows = 48;

struct DisplayEntry {
    DisplaySink* key = nullptr; // null: free slot
    int32_t sourceType = kSourceDecoded;
    // The item id this display gave for each of the module's overlay items, -1 none. Each
    // display numbers its own items, so ids are kept per display.
    std::array<int32_t, kOverlayTags> overlayIds {};
};

class DisplayTable {
public:
    DisplayTable();
    DisplayTable(const DisplayTable&) = delete;
    DisplayTable& operator=(const DisplayTable&) = delete;

    // Reference counting of the table's life: 0; Release gives -1 when not started.
    int32_t Init();
    int32_t Release();
    int32_t references() const;

    // Row index, or -1 when the table is not started.
    int32_t OpenRow();
    // Releases every bound display of the row (no call is made on them) and closes it.
    int32_t CloseRow(int32_t row);
    // 0 bound (status and channel put on the display); -1 bad row or null display. A
    // display already bound to the row is not bound twice: its status is put again.
    int32_t AddDisplay(int32_t row, DisplaySink* display, int32_t channelCode, int32_t status);
    // Removes the display's overlay items, detaches it, puts channel and status -1.
    int32_t RemoveDisplay(int32_t row, DisplaySink* display);
    int32_t CountDisplays(int32_t row) const;
    int32_t SetSourceType(int32_t row, DisplaySink* display, int32_t sourceType);
    int32_t GetSourceType(int32_t row, const DisplaySink* display) const;
    int32_t ClearSourceTypes(int32_t row);
    // The display callback: draws on every bound display of that source type.
    int32_t RenderFrame(
        int32_t row, int32_t sourceType, const uint8_t* picture, int32_t width, int32_t height);
    // The decoded pictures: shared with every bound display of the decoded source.
    int32_t RenderPicture(int32_t row, const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture);
    int32_t Notify(
        int32_t row, DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload = {});
    // Largest pane area of the row (first one wins among equals); 0 x 0 with no pane.
    int32_t GetLargestSize(int32_t row, int32_t& width, int32_t& height) const;
    // Adds the item on every bound display; the id of the last bound one, 0 none bound, -1 bad row.
    int32_t AddOverlay(int32_t row, DisplayOverlayKind kind, int32_t tag, std::span<const std::byte> data);
    // Adds the item on one bound display only (a pane bound after the item was made).
    int32_t AddOverlayTo(int32_t row, DisplaySink* display, DisplayOverlayKind kind, int32_t tag,
        std::span<const std::byte> data);
    // Removes the item from every display that holds it; 0, -1 bad row or tag.
    int32_t RemoveOverlay(int32_t row, DisplayOverlayKind kind, int32_t tag);
    // -1 closed or missing, else 0.
    int32_t IsRowClosed(int32_t row) const;

    // Drops a display that is going away from every row, without calling it: its pointer
    // is never matched or called again, even when a new display is later made at the same
    // address. Returns the number of entries dropped.
    int32_t ForgetDisplay(const DisplaySink* display);

    std::recursive_mutex& mutex() const { return mutex_; }

private:
    struct Row {
        bool open = false;
        std::vector<DisplayEntry> entries;
    };
    Row* openRow(int32_t row);
    const Row* openRow(int32_t row) const;
    static DisplayEntry* find(Row& r, const DisplaySink* display);
    static void removeOverlays(DisplayEntry& e);

    mutable std::recursive_mutex mutex_;
    int32_t references_ = 0;
    bool started_ = false;
    std::vector<Row> rows_;
};

// The process's table and its operations.
DisplayTable& processDisplayTable();

int32_t DisplayTable_Init();
int32_t DisplayTable_Release();
int32_t DisplayTable_OpenRow();
int32_t DisplayTable_CloseRow(int32_t row);
int32_t DisplayTable_AddDisplay(int32_t row, DisplaySink* display, int32_t channelCode, int32_t status);
int32_t DisplayTable_RemoveDisplay(int32_t row, DisplaySink* display);
int32_t DisplayTable_CountDisplays(int32_t row);
int32_t DisplayTable_SetSourceType(int32_t row, DisplaySink* display, int32_t sourceType);
int32_t DisplayTable_GetSourceType(int32_t row, const DisplaySink* display);
int32_t DisplayTable_ClearSourceTypes(int32_t row);
int32_t DisplayTable_RenderFrame(
    int32_t row, int32_t sourceType, const uint8_t* picture, int32_t width, int32_t height);
int32_t DisplayTable_RenderPicture(
    int32_t row, const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture);
int32_t DisplayTable_Notify(
    int32_t row, DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload = {});
int32_t DisplayTable_GetLargestSize(int32_t row, int32_t& width, int32_t& height);
int32_t DisplayTable_IsRowClosed(int32_t row);
int32_t DisplayTable_ForgetDisplay(const DisplaySink* display);
// Take and release the table's lock, nothing else. While holding it, call no module
// operation that waits for a decode thread (a decode thread may be waiting for this lock).
void DisplayTable_Lock();
void DisplayTable_Unlock();
// Connection status on a display that need not be bound (kind 3 with the code).
int32_t DisplayCtrl_NotifyConnection(DisplaySink* display, int32_t status);

} // namespace kernel::stream
