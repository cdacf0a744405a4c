/*
 * Keeps one reference-counted table, shared by the whole process, that maps each row index to the
 * display sinks bound to it. Every operation takes the one recursive mutex, finds the row with
 * openRow and the entry with find, and then calls the displays while still holding the lock. Each
 * call on a display goes through guarded, so an exception lands on a fallback value. Init must
 * come before OpenRow, which returns -1 until the table has been started. Each overlay id a
 * display returns is stored per entry and tag, so it can be removed later when the item is
 * replaced, the display is unbound or the tag is cleared.
 */
#include "kernel/stream/DisplayTable.h"

#include "kernel/mct/MessageFramework.h"

#include <utility>

namespace kernel::stream {

namespace {

// A display that throws must not take the lock or the other displays of the row with it.
template <class F> auto guarded(F&& f, decltype(f()) fallback) noexcept -> decltype(f())
{
    // The fallback has the lambda's own return type, so callers pick the value that stands for
    // failure, such as -1 for overlay ids or 0 for pane sizes.
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

// A default-built entry holds zeros in overlayIds, but "no item" is -1, so each new entry and each
// freed entry is reset through this.
void emptyIds(DisplayEntry& e)
{
    e.overlayIds.fill(-1);
}

} // namespace

DisplayTable::DisplayTable() = default;

int32_t DisplayTable::Init()
{
    std::lock_guard g(mutex_);
    // Only the first reference starts the message library and empties the rows. Later calls just
    // count, so a second Init keeps every open row.
    if (references_++ == 0) {
        mct::MCT_InitLibrary();
        rows_.clear();
        rows_.reserve(kReservedRows);
        started_ = true;
    }
    return 0;
}

int32_t DisplayTable::Release()
{
    std::lock_guard g(mutex_);
    // An unmatched Release is refused, so the count never goes below zero and the library is never
    // shut down twice.
    if (references_ <= 0)
        return -1;
    if (--references_ == 0) {
        // The rows are emptied before the library shuts down, and their memory is given back. A
        // later Init starts again from row 0.
        rows_.clear();
        rows_.shrink_to_fit();
        started_ = false;
        mct::MCT_ShutdownLibrary();
    }
    return 0;
}

int32_t DisplayTable::references() const
{
    std::lock_guard g(mutex_);
    return references_;
}

DisplayTable::Row* DisplayTable::openRow(int32_t row)
{
    // Callers already hold the mutex. Negative indexes, indexes past the end and closed rows all
    // give nullptr, so every public operation can reject a bad row with one test.
    if (row < 0 || std::size_t(row) >= rows_.size() || !rows_[std::size_t(row)].open)
        return nullptr;
    return &rows_[std::size_t(row)];
}

const DisplayTable::Row* DisplayTable::openRow(int32_t row) const
{
    // The non-const overload only reads, so sharing its body keeps the bounds rule in one place.
    return const_cast<DisplayTable*>(this)->openRow(row);
}

DisplayEntry* DisplayTable::find(Row& r, const DisplaySink* display)
{
    // A null display is rejected here, so free slots, whose key is null, are never returned as a
    // match.
    if (!display)
        return nullptr;
    for (auto& e : r.entries)
        if (e.key == display)
            return &e;
    return nullptr;
}

void DisplayTable::removeOverlays(DisplayEntry& e)
{
    for (std::size_t tag = 0; tag < kOverlayTags; ++tag) {
        const int32_t id = e.overlayIds[tag];
        if (id == -1)
            continue;
        // Tag 0 is the threat item and every other tag is a region item, so the kind passed to the
        // display follows from the tag.
        const auto kind = tag == std::size_t(kOverlayTagThreat) ? DisplayOverlayKind::Threat
                                                                : DisplayOverlayKind::LostRegion;
        guarded([&] { return e.key->RemoveOverlay(kind, id); }, -1);
        // The id is cleared even when the display threw, so the entry never keeps an id it may no
        // longer hold.
        e.overlayIds[tag] = -1;
    }
}

int32_t DisplayTable::OpenRow()
{
    std::lock_guard g(mutex_);
    if (!started_)
        return -1;
    // The lowest closed index is reused first: with rows 0, 1 and 2, where 1 is closed, the next
    // OpenRow returns 1.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].open) {
            rows_[i].open = true;
            rows_[i].entries.clear();
            return int32_t(i);
        }
    }
    // Only when every row is open does the table grow, and the new row's index is size minus one.
    rows_.push_back(Row { true, {} });
    return int32_t(rows_.size() - 1);
}

int32_t DisplayTable::CloseRow(int32_t row)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r)
        return -1;
    // Closing lets go of every display: none of them is matched or called again.
    r->entries.clear();
    // Once open is false, openRow rejects the index until OpenRow hands it out again.
    r->open = false;
    return 0;
}

int32_t DisplayTable::AddDisplay(int32_t row, DisplaySink* display, int32_t channelCode, int32_t status)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r || !display)
        return -1;
    DisplayEntry* e = find(*r, display);
    if (!e) {
        // A display not yet bound takes the first free slot left by RemoveDisplay or
        // ForgetDisplay. The vector grows only when no slot is free.
        for (auto& slot : r->entries)
            if (!slot.key) {
                e = &slot;
                break;
            }
        if (!e)
            e = &r->entries.emplace_back();
        e->key = display;
        // Only a new entry has its ids reset. A display bound again keeps its overlay ids and only
        // gets its source type reset.
        emptyIds(*e);
    }
    e->sourceType = kSourceDecoded;
    // The channel and status are set even on a second binding, and an exception here does not undo
    // the binding. The result is still 0.
    guarded(
        [&] {
            display->set_lCurrentChannel(channelCode);
            return 0;
        },
        0);
    guarded(
        [&] {
            display->set_lConnectStatus(status);
            return 0;
        },
        0);
    return 0;
}

int32_t DisplayTable::RemoveDisplay(int32_t row, DisplaySink* display)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r)
        return -1;
    DisplayEntry* e = find(*r, display);
    if (!e)
        return -1;
    // Overlay items are removed while the display is still bound, before it is detached and its
    // channel and status are set to -1.
    removeOverlays(*e);
    guarded([&] { return display->DetachStream(); }, -1);
    guarded(
        [&] {
            display->set_lCurrentChannel(-1);
            return 0;
        },
        0);
    guarded(
        [&] {
            display->set_lConnectStatus(-1);
            return 0;
        },
        0);
    // The slot is freed rather than erased, so the other entries keep their places and AddDisplay
    // can reuse it.
    e->key = nullptr;
    e->sourceType = kSourceDecoded;
    emptyIds(*e);
    return 0;
}

int32_t DisplayTable::CountDisplays(int32_t row) const
{
    std::lock_guard g(mutex_);
    const Row* r = openRow(row);
    if (!r)
        return -1;
    int32_t n = 0;
    for (const auto& e : r->entries)
        n += e.key ? 1 : 0;
    return n;
}

int32_t DisplayTable::SetSourceType(int32_t row, DisplaySink* display, int32_t sourceType)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    DisplayEntry* e = r ? find(*r, display) : nullptr;
    if (!e)
        return -1;
    // The value is not checked against the known source kinds. Any number is kept, and only
    // RenderFrame calls with that same number reach the display.
    e->sourceType = sourceType;
    return 0;
}

int32_t DisplayTable::GetSourceType(int32_t row, const DisplaySink* display) const
{
    std::lock_guard g(mutex_);
    // find needs a mutable row, and the entry is only read here.
    Row* r = const_cast<DisplayTable*>(this)->openRow(row);
    DisplayEntry* e = r ? find(*r, display) : nullptr;
    return e ? e->sourceType : -1;
}

int32_t DisplayTable::ClearSourceTypes(int32_t row)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r)
        return -1;
    for (auto& e : r->entries)
        e.sourceType = kSourceDecoded;
    return 0;
}

int32_t DisplayTable::RenderFrame(
    int32_t row, int32_t sourceType, const uint8_t* picture, int32_t width, int32_t height)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r)
        return -1;
    if (!picture || width <= 0 || height <= 0)
        return -1;
    // A call where no bound display has this source type still returns 0.
    for (auto& e : r->entries)
        if (e.key && e.sourceType == sourceType)
            guarded(
                [&] {
                    // The stride is three bytes per pixel: a 640-wide picture gives rows of 1920
                    // bytes.
                    e.key->DrawPicture(picture, width, height, width * 3);
                    return 0;
                },
                0);
    return 0;
}

int32_t DisplayTable::RenderPicture(
    int32_t row, const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r || !picture)
        return -1;
    // Only displays of the decoded source get the shared picture. Displays set to another type are
    // drawn only through RenderFrame.
    for (auto& e : r->entries)
        if (e.key && e.sourceType == kSourceDecoded)
            guarded(
                [&] {
                    e.key->DrawFrame(picture);
                    return 0;
                },
                0);
    return 0;
}

int32_t DisplayTable::Notify(
    int32_t row, DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r)
        return -1;
    // Only the kinds that carry a number or a message pass one on.
    int32_t v = 0;
    std::span<const std::byte> data;
    // A FrameRate call with value 25 passes 25 and an empty span, a MotionAlarm passes 0 and the
    // payload, and any kind not listed passes 0 and nothing.
    switch (kind) {
    case DisplayNotifyKind::FrameRate:
    case DisplayNotifyKind::BitRate:
    case DisplayNotifyKind::ConnectionStatus:
        v = value;
        break;
    case DisplayNotifyKind::MotionAlarm:
    case DisplayNotifyKind::MotionStart:
    case DisplayNotifyKind::VideoInfo:
    case DisplayNotifyKind::CodecChange:
        data = payload;
        break;
    default:
        break;
    }
    for (auto& e : r->entries)
        if (e.key)
            guarded(
                [&] {
                    e.key->Notify(kind, v, data);
                    return 0;
                },
                0);
    return 0;
}

int32_t DisplayTable::GetLargestSize(int32_t row, int32_t& width, int32_t& height) const
{
    std::lock_guard g(mutex_);
    // The outputs are zeroed before the row check, so a bad row also leaves 0 x 0.
    width = 0;
    height = 0;
    const Row* r = openRow(row);
    if (!r)
        return -1;
    int64_t best = 0;
    for (const auto& e : r->entries) {
        if (!e.key)
            continue;
        const int32_t w = guarded([&] { return e.key->GetPaneWidth(); }, 0);
        const int32_t h = guarded([&] { return e.key->GetPaneHeight(); }, 0);
        // The area is computed in 64 bits so large panes do not overflow. Because the test is
        // strict, 640x480 followed by 800x384 (both 307200) keeps 640x480. A pane that threw
        // reports 0 and is never chosen.
        if (int64_t(w) * h > best) {
            best = int64_t(w) * h;
            width = w;
            height = h;
        }
    }
    return 0;
}

int32_t DisplayTable::AddOverlay(
    int32_t row, DisplayOverlayKind kind, int32_t tag, std::span<const std::byte> data)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r || tag < 0 || std::size_t(tag) >= kOverlayTags)
        return -1;
    // The result stays 0 when no display is bound, and otherwise is the result of the last bound
    // display in slot order, which may be -1.
    int32_t last = 0;
    for (auto& e : r->entries) {
        if (!e.key)
            continue;
        // A newer item of the same tag replaces the older one on the display.
        if (e.overlayIds[std::size_t(tag)] != -1) {
            const int32_t old = e.overlayIds[std::size_t(tag)];
            // The older item is removed with the kind given to this call.
            guarded([&] { return e.key->RemoveOverlay(kind, old); }, -1);
        }
        last = guarded([&] { return e.key->AddOverlay(kind, data); }, -1);
        // Only positive ids are kept, so a refused add or a throw leaves the tag empty on that
        // display.
        e.overlayIds[std::size_t(tag)] = last > 0 ? last : -1;
    }
    return last;
}

int32_t DisplayTable::AddOverlayTo(
    int32_t row, DisplaySink* display, DisplayOverlayKind kind, int32_t tag, std::span<const std::byte> data)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    DisplayEntry* e = r ? find(*r, display) : nullptr;
    if (!e || tag < 0 || std::size_t(tag) >= kOverlayTags)
        return -1;
    // A pane bound after the item was made gets it here, replacing any item it already holds under
    // the same tag.
    if (e->overlayIds[std::size_t(tag)] != -1) {
        const int32_t old = e->overlayIds[std::size_t(tag)];
        guarded([&] { return e->key->RemoveOverlay(kind, old); }, -1);
    }
    const int32_t id = guarded([&] { return e->key->AddOverlay(kind, data); }, -1);
    e->overlayIds[std::size_t(tag)] = id > 0 ? id : -1;
    return id;
}

int32_t DisplayTable::RemoveOverlay(int32_t row, DisplayOverlayKind kind, int32_t tag)
{
    std::lock_guard g(mutex_);
    Row* r = openRow(row);
    if (!r || tag < 0 || std::size_t(tag) >= kOverlayTags)
        return -1;
    for (auto& e : r->entries) {
        // Displays that never received the item are skipped, so clearing a tag twice makes no
        // display call the second time.
        if (!e.key || e.overlayIds[std::size_t(tag)] == -1)
            continue;
        const int32_t id = e.overlayIds[std::size_t(tag)];
        guarded([&] { return e.key->RemoveOverlay(kind, id); }, -1);
        e.overlayIds[std::size_t(tag)] = -1;
    }
    return 0;
}

int32_t DisplayTable::IsRowClosed(int32_t row) const
{
    std::lock_guard g(mutex_);
    // An open row gives 0, and a closed, negative or out-of-range index gives -1.
    return openRow(row) ? 0 : -1;
}

int32_t DisplayTable::ForgetDisplay(const DisplaySink* display)
{
    // A null pointer returns before the lock is taken, since no entry can match it.
    if (!display)
        return 0;
    std::lock_guard g(mutex_);
    int32_t dropped = 0;
    for (auto& r : rows_) {
        for (auto& e : r.entries) {
            // Every row is scanned, so a display bound to rows 0 and 3 returns 2.
            if (e.key == display) {
                e.key = nullptr;
                e.sourceType = kSourceDecoded;
                emptyIds(e);
                ++dropped;
            }
        }
    }
    return dropped;
}

DisplayTable& processDisplayTable()
{
    // Built on first use, with the thread-safe initialisation of a function-local static, and
    // shared by every wrapper below.
    static DisplayTable table;
    return table;
}

int32_t DisplayTable_Init()
{
    return processDisplayTable().Init();
}
int32_t DisplayTable_Release()
{
    return processDisplayTable().Release();
}
int32_t DisplayTable_OpenRow()
{
    return processDisplayTable().OpenRow();
}
int32_t DisplayTable_CloseRow(int32_t row)
{
    return processDisplayTable().CloseRow(row);
}
int32_t DisplayTable_AddDisplay(int32_t row, DisplaySink* display, int32_t channelCode, int32_t status)
{
    return processDisplayTable().AddDisplay(row, display, channelCode, status);
}
int32_t DisplayTable_RemoveDisplay(int32_t row, DisplaySink* display)
{
    return processDisplayTable().RemoveDisplay(row, display);
}
int32_t DisplayTable_CountDisplays(int32_t row)
{
    return processDisplayTable().CountDisplays(row);
}
int32_t DisplayTable_SetSourceType(int32_t row, DisplaySink* display, int32_t sourceType)
{
    return processDisplayTable().SetSourceType(row, display, sourceType);
}
int32_t DisplayTable_GetSourceType(int32_t row, const DisplaySink* display)
{
    return processDisplayTable().GetSourceType(row, display);
}
int32_t DisplayTable_ClearSourceTypes(int32_t row)
{
    return processDisplayTable().ClearSourceTypes(row);
}
int32_t DisplayTable_RenderFrame(
    int32_t row, int32_t sourceType, const uint8_t* picture, int32_t width, int32_t height)
{
    return processDisplayTable().RenderFrame(row, sourceType, picture, width, height);
}
int32_t DisplayTable_RenderPicture(
    int32_t row, const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture)
{
    return processDisplayTable().RenderPicture(row, picture);
}
int32_t DisplayTable_Notify(
    int32_t row, DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload)
{
    return processDisplayTable().Notify(row, kind, value, payload);
}
int32_t DisplayTable_GetLargestSize(int32_t row, int32_t& width, int32_t& height)
{
    return processDisplayTable().GetLargestSize(row, width, height);
}
int32_t DisplayTable_IsRowClosed(int32_t row)
{
    return processDisplayTable().IsRowClosed(row);
}
int32_t DisplayTable_ForgetDisplay(const DisplaySink* display)
{
    return processDisplayTable().ForgetDisplay(display);
}
void DisplayTable_Lock()
{
    // The mutex is recursive, so the thread holding it can still call the operations above without
    // deadlocking itself.
    processDisplayTable().mutex().lock();
}
void DisplayTable_Unlock()
{
    processDisplayTable().mutex().unlock();
}

int32_t DisplayCtrl_NotifyConnection(DisplaySink* display, int32_t status)
{
    if (!display)
        return -1;
    // Taking the table's lock keeps this call from running at the same time as ForgetDisplay or
    // another display call. The display does not have to be in any row.
    std::lock_guard g(processDisplayTable().mutex());
    guarded(
        [&] {
            display->Notify(DisplayNotifyKind::ConnectionStatus, status, {});
            return 0;
        },
        0);
    return 0;
}

} // namespace kernel::stream
