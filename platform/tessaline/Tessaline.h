#pragma once
// Our stand-in for the live-video display control that every video pane holds. The kernel
// renders into it through drumvane_nb::DisplaySink from its own threads; the windows drive
// it through the members below on the user-interface thread and get its events as Qt
// signals, each led by the pane index (Index) of the control in its window's array.
//
// Mouse positions are in twips (15 per pixel) from the control's top-left corner;
// buttons 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt.
#include "platform/tessaline/FrameMailbox.h"
#include "platform/tessaline/PictureView.h"

#include "drumvane_nb/DisplaySink.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <QMimeData>

namespace platform::tessaline {

inline constexpr int kTwipsPerPixel = 15;
// Largest picture side accepted from the kernel; anything larger is a corrupt call.
inline constexpr int kMaxPictureSide = 16384;
// Width of the pane frame of SetBorderColor, in pixels.
inline constexpr int kBorderWidthPx = 2;
// Width of the lines of analytics overlays, in pixels.
inline constexpr int kOverlayPenPx = 2;
// Distance of the on-screen text from the pane's edges, in pixels.
inline constexpr int kOsdMarginPx = 4;
// MIME type of a pane dragged with Drag(1): the pane index and channel code as text.
inline constexpr char kPaneMimeType[] = "application/x-dv-video-pane";

// lOsdPosition: 0 top left (the caption place) .. 8 bottom right, row by row; 4 centred.
enum OsdPosition : int {
    OsdTopLeft = 0,
    OsdTopCenter = 1,
    OsdTopRight = 2,
    OsdMiddleLeft = 3,
    OsdCenter = 4,
    OsdMiddleRight = 5,
    OsdBottomLeft = 6,
    OsdBottomCenter = 7,
    OsdBottomRight = 8,
};

// Drag(action) and the state of DragOver.
enum DragAction : int { vbCancel = 0, vbBeginDrag = 1, vbEndDrag = 2 };
enum DragState : int { vbEnter = 0, vbLeave = 1, vbOver = 2 };

class Tessaline : public QWidget, public drumvane_nb::DisplaySink {
    Q_OBJECT
public:
    explicit Tessaline(QWidget* parent = nullptr);
    ~Tessaline() override;

    // The control's place in its window's array; every event carries it first.
    int Index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    // Free text of the window (the pane in PTZ mode holds "1").
    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }
    // The picture under the pointer while this pane is dragged.
    QPixmap DragIcon() const { return dragIcon_; }
    void setDragIcon(const QPixmap& icon) { dragIcon_ = icon; }
    // 1 begins dragging the pane (returns when it is dropped or cancelled), 0 cancels a
    // running drag, 2 ends it.
    void Drag(int action);

    // lCurrentChannel (id 4): the channel code shown, -1 none. Windows and the kernel
    // write it; it reads back the last value written.
    int32_t lCurrentChannel() const { return currentChannel_.load(); }
    void set_lCurrentChannel(int32_t channelCode) override;
    // lConnectStatus (id 9): the last connection status the kernel reported.
    int32_t lConnectStatus() const { return connectStatus_.load(); }
    void set_lConnectStatus(int32_t status) override;

    // CleanVideo (id 5): the pane shows no picture until the next one arrives.
    void CleanVideo();

    // bPtzMode (id 8): clicks on the pane steer the camera; the pointer shows a cross.
    bool bPtzMode() const { return ptzMode_; }
    void set_bPtzMode(bool on);

    // On-screen text: sOsdString (id 10), lOsdPosition (id 11), lOsdSize (id 12, pixels),
    // bOsdStatusStyle (id 13, bold status text), SetOsdColor (id 14: the text colour,
    // then a shadow colour that -1s switch off).
    QString sOsdString() const { return osdText_; }
    void set_sOsdString(const QString& text);
    int lOsdPosition() const { return osdPosition_; }
    void set_lOsdPosition(int position);
    int lOsdSize() const { return osdSize_; }
    void set_lOsdSize(int size);
    bool bOsdStatusStyle() const { return osdStatusStyle_; }
    void set_bOsdStatusStyle(bool on);
    void SetOsdColor(int red, int green, int blue, int shadowRed, int shadowGreen, int shadowBlue);
    QColor osdColor() const { return osdColor_; }
    std::optional<QColor> osdShadowColor() const { return osdShadow_; }

    // SetBorderColor (id 15): a frame around the pane; any -1 removes it.
    void SetBorderColor(int red, int green, int blue);
    std::optional<QColor> borderColor() const { return border_; }

    // bDigitalPTZ (id 20): the wheel zooms within the picture and a left drag moves the
    // zoomed region; switching it off shows the whole picture again.
    bool bDigitalPTZ() const { return digitalPtz_; }
    void set_bDigitalPTZ(bool on);
    DigitalZoom digitalZoom() const { return zoom_; }
    // bImageEnhance (id 24): the picture's brightness range is stretched.
    bool bImageEnhance() const { return imageEnhance_; }
    void set_bImageEnhance(bool on);
    // bKeepRatio (id 29): the picture keeps its aspect ratio, black bars fill the rest.
    bool bKeepRatio() const { return keepRatio_; }
    void set_bKeepRatio(bool on);

    // Kernel side (drumvane_nb::DisplaySink); any thread, never waits for this thread.
    void DrawPicture(const uint8_t* picture, int32_t width, int32_t height, int32_t stride) override;
    void DrawFrame(const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture) override;
    void Notify(
        drumvane_nb::DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload) override;
    int32_t AddOverlay(drumvane_nb::DisplayOverlayKind kind, std::span<const std::byte> data) override;
    int32_t RemoveOverlay(drumvane_nb::DisplayOverlayKind kind, int32_t itemId) override;
    int32_t DetachStream() override;
    int32_t GetPaneWidth() override { return paneWidth_.load(); }
    int32_t GetPaneHeight() override { return paneHeight_.load(); }

    // The picture on show at its own size (before enhancement), rendered for the asking;
    // null when none.
    QImage currentPicture() const;
    bool hasPicture() const { return picture_ != nullptr; }
    // Pictures the kernel handed over, and those a newer one replaced before painting.
    uint64_t picturesReceived() const { return mailbox_.putCount(); }
    uint64_t picturesDropped() const { return mailbox_.droppedCount() + replacedUnpainted_.load(); }

signals:
    void MouseDown(int index, int button, int shift, float x, float y);
    void MouseMove(int index, int button, int shift, float x, float y);
    void MouseUp(int index, int button, int shift, float x, float y);
    void DblClick(int index, int button, float x, float y);
    // The wheel: buttons held, shift, the signed turn (120 a notch, positive away from
    // the operator), x, y.
    void OnMouseWheelEvent(int index, int button, int shift, short delta, float x, float y);

    void OnConnectionStatus(int index, int channel, int status);
    void OnFrameRate(int index, int channel, int frameRate);
    void OnVideoLoss(int index, int channel);
    void OnVideoReturn(int index, int channel);
    // A motion interval's summary: channel, mode 1, peak, peak time, count, start time.
    void OnIMDetect(int index, int channel, int mode, int peak, int peakTime, int count, int startTime);
    // A detection began: channel, mode (1 motion, 2-6 analytics alarms), time.
    void OnIMDetectStart(int index, int channel, int mode, int time);

    // Drag and drop onto the pane. `source` is the widget that started the drag inside
    // this program (a Tessaline for a dragged pane), null otherwise; state is DragState.
    void DragOver(int index, QObject* source, const QMimeData* data, float x, float y, int state);
    void DragDrop(int index, QObject* source, const QMimeData* data, float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Overlay {
        int32_t id = 0;
        drumvane_nb::DisplayOverlayKind kind {};
        QRectF region; // picture pixels; empty for the whole picture
    };

    void takePicture();
    // The picture's region `source` rendered at `size` device pixels, converted again only
    // when the picture, the region, the size or the enhancement changed.
    const QImage& rendered(const QRectF& source, QSize size, double ratio);
    bool renderingIsCurrent(const QRectF& source, QSize size) const;
    // Renders the picture's region `source` straight into the pixels under `device` (this
    // widget's device pixels) when the painter paints on a 32-bit image it only shifts and
    // may paint all of `device`; false when it cannot, and nothing was drawn.
    bool renderInPlace(QPainter& painter, const QRectF& source, const QRect& device);
    QSize pictureSize() const;
    void updatePaneSize();
    // Runs `fn` on this widget's thread later, whoever calls.
    template <class Fn> void post(Fn&& fn);
    void paintOverlays(QPainter& painter, const QRectF& source, const QRectF& target);
    void paintOsd(QPainter& painter);

    int index_ = 0;
    QString tag_;
    QPixmap dragIcon_;

    std::atomic<int32_t> currentChannel_ { -1 };
    std::atomic<int32_t> connectStatus_ { -1 };
    std::atomic<int32_t> paneWidth_ { 0 };
    std::atomic<int32_t> paneHeight_ { 0 };

    FrameMailbox mailbox_;
    FrameMailbox::Picture picture_; // the newest taken, as decoded
    uint64_t pictureSerial_ = 0; // counts the pictures taken
    std::atomic<uint64_t> replacedUnpainted_ { 0 };
    uint64_t placedSerial_ = 0; // the picture last rendered straight into the window's pixels

    // The last rendering, in buffers kept from paint to paint.
    struct Rendering {
        uint64_t serial = 0; // of the picture rendered; 0 none
        QRectF source;
        QSize size;
        bool enhanced = false;
        std::vector<uint8_t> bytes;
        QImage image; // over `bytes`
        drumvane_nb::DisplayScaler scaler;
    };
    Rendering rendering_;

    mutable std::mutex overlayMutex_;
    std::vector<Overlay> overlays_;
    int32_t nextOverlayId_ = 1;

    bool ptzMode_ = false;
    QString osdText_;
    int osdPosition_ = OsdTopLeft;
    int osdSize_ = 12;
    bool osdStatusStyle_ = false;
    QColor osdColor_ { 255, 255, 255 };
    std::optional<QColor> osdShadow_;
    std::optional<QColor> border_;
    bool digitalPtz_ = false;
    bool imageEnhance_ = false;
    bool keepRatio_ = false;
    DigitalZoom zoom_;

    // A left drag that moves the zoomed picture.
    bool panning_ = false;
    QPointF panFrom_;
    // The drag in progress over this pane, for its leave.
    QPointer<QObject> dragSource_;
    const QMimeData* dragData_ = nullptr;
};

} // namespace platform::tessaline
