#pragma once
// What the kernel calls on a pane's display control. The programs hand the kernel a
// DisplaySink (the viewer's display widget implements it); the kernel never sees more
// of the pane than this. The dispatch ids the programs know the members by are noted
// beside each member.
//
// Threads: every member may be called from any kernel thread (decode threads, the
// motion detector, the host's user-interface thread through the control), usually while
// the kernel holds its display-table lock. An implementation therefore never blocks on
// the host's user-interface thread and never calls back into the kernel; it copies what
// it needs and returns.
//
// Lifetime: the kernel keeps the pointer from binding until unbinding. The host unbinds
// (the control's Disconnect) before it destroys the display. A null pointer is a pane
// without this interface and cannot be bound.
#include "drumvane_nb/DisplayPicture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace drumvane_nb {

// First argument of Notify.
enum class DisplayNotifyKind : int32_t {
    FrameRate = 0, // value: measured frames per second
    BitRate = 1, // value: measured bit rate
    VideoLoss = 2, // the video-loss test found no video
    ConnectionStatus = 3, // value: the connection code (1, 3, 5, 257-261)
    MotionAlarm = 4, // payload: the 20-byte motion alarm summary
    MotionStart = 5, // payload: the 20-byte motion start record
    VideoInfo = 6, // payload: module, width, height, 4 bytes unused
    CodecChange = 7, // payload: module, 8 bytes unused, new stream type
    VideoReturn = 9, // video arrives again after a loss
    ThreatAlarm = 11, // analytics alarms, no value
    ObjectLossAlarm = 12,
    TripwireAlarm = 13,
    ThreatReset = 14,
    ObjectLossReset = 15,
};

// First argument of AddOverlay / RemoveOverlay.
enum class DisplayOverlayKind : int32_t {
    Threat = 11, // no data: the whole picture is marked
    LostRegion = 12, // data: one region record (below)
};

// The region record of a LostRegion overlay, little-endian, 20 bytes: left, top, right,
// bottom (32 bits each, in picture pixels), region number (16 bits), 2 bytes of 0.
inline constexpr std::size_t kOverlayRegionRecordSize = 20;

// Media status codes put into ConnectStatus.
inline constexpr int32_t kMediaStatusNotInUse = -1;
inline constexpr int32_t kMediaStatusStreamNoPicture = 1;
inline constexpr int32_t kMediaStatusConnectedNoStream = 3;
inline constexpr int32_t kMediaStatusVideoLost = 4;
inline constexpr int32_t kMediaStatusPicturesArriving = 5;

class DisplaySink {
public:
    DisplaySink() = default;
    DisplaySink(const DisplaySink&) = delete;
    DisplaySink& operator=(const DisplaySink&) = delete;

    // lCurrentChannel (id 4): the channel code on binding, -1 on unbinding.
    virtual void set_lCurrentChannel(int32_t channelCode) = 0;
    // lConnectStatus (id 9): the module's media status on binding, -1 on unbinding.
    virtual void set_lConnectStatus(int32_t status) = 0;

    // DrawPicture (id 18): one decoded picture, packed 24 bits per pixel in B, G, R byte
    // order, top row first, rows `stride` bytes apart (at least width * 3). The picture is
    // only valid during the call: the display copies it before returning.
    virtual void DrawPicture(const uint8_t* picture, int32_t width, int32_t height, int32_t stride) = 0;

    // A decoded picture of the stream (the motion view still comes through DrawPicture).
    // The display may keep the reference and render the picture when it paints, at its
    // own size and format. A display that wants packed pictures leaves this as it is:
    // the picture is rendered at full size and handed to DrawPicture.
    virtual void DrawFrame(const std::shared_ptr<const DisplayPicture>& picture)
    {
        if (!picture)
            return;
        DisplayScaler scaler;
        const std::vector<uint8_t> bgr = picture->PackedBgr(scaler);
        if (!bgr.empty())
            DrawPicture(bgr.data(), picture->width(), picture->height(), picture->width() * 3);
    }

    // Notify (id 19). `value` carries the number of the kinds that have one (frame rate,
    // bit rate, connection code), `payload` the message of the kinds that have one; both
    // are only valid during the call.
    virtual void Notify(DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload) = 0;

    // AddOverlay (id 26): an analytics item drawn over the picture; returns an item id
    // above 0 that RemoveOverlay accepts, -1 when the item is refused.
    virtual int32_t AddOverlay(DisplayOverlayKind kind, std::span<const std::byte> data) = 0;
    // RemoveOverlay (id 27): 0 removed, -1 no such item.
    virtual int32_t RemoveOverlay(DisplayOverlayKind kind, int32_t itemId) = 0;

    // DetachStream (id 28): the kernel lets go of the display; its items go away.
    virtual int32_t DetachStream() = 0;

    // GetPaneWidth (id 31), GetPaneHeight (id 32): the picture area in pixels, answered
    // without waiting for the host's user-interface thread.
    virtual int32_t GetPaneWidth() = 0;
    virtual int32_t GetPaneHeight() = 0;

protected:
    ~DisplaySink() = default;
};

} // namespace drumvane_nb
