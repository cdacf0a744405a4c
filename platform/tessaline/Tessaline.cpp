/*
 * A video pane widget that the kernel feeds from its own threads and that paints on the
 * user-interface thread. Kernel-side calls only store atomics, lock the overlay list or put into
 * the FrameMailbox; everything else is posted as queued calls. takePicture moves the mailbox's
 * picture into picture_ and bumps pictureSerial_. paintEvent works out the shown region and its
 * device-pixel rectangle. It then renders either straight into the window's backing image or into
 * a kept buffer, rendering_, which is reused until the picture, region, size or enhancement
 * changes. Mouse, wheel and drag events drive the digital zoom and are re-emitted as signals with
 * positions in twips.
 */
#include "platform/tessaline/Tessaline.h"

#include "platform/tessaline/ImageEnhance.h"
#include "platform/tessaline/PackedPicture.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace platform::tessaline {

using drumvane_nb::DisplayNotifyKind;
using drumvane_nb::DisplayOverlayKind;

namespace {

// The largest on-screen text, in pixels; a larger lOsdSize is a caller's slip.
constexpr int kMaxOsdSizePx = 512;
// Rows of the paint buffer start on cache lines: the converter's stores stay aligned.
constexpr int kRowAlignment = 64;

int alignedStride(int width)
{
    // Four bytes per pixel, rounded up to a multiple of 64: a width of 100 needs 400 bytes and
    // gets a stride of 448.
    return (width * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

drumvane_nb::DisplayRegion regionOf(const QRectF& r)
{
    return { r.x(), r.y(), r.width(), r.height() };
}

int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int buttonsCode(Qt::MouseButtons buttons)
{
    // Left, right and middle are 1, 2 and 4, the same values buttonCode gives one at a time, so
    // several held buttons combine.
    return ((buttons & Qt::LeftButton) ? 1 : 0) | ((buttons & Qt::RightButton) ? 2 : 0)
        | ((buttons & Qt::MiddleButton) ? 4 : 0);
}

int shiftCode(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0)
        | ((modifiers & Qt::AltModifier) ? 4 : 0);
}

float twips(double pixels)
{
    return static_cast<float>(pixels * kTwipsPerPixel);
}

int colourComponent(int v)
{
    return std::clamp(v, 0, 255);
}

// A 32-bit word of a kernel message, in the machine's byte order; 0 past its end.
int32_t wordAt(std::span<const std::byte> payload, std::size_t offset)
{
    int32_t v = 0;
    // A payload too short for the word gives 0 instead of reading past its end.
    if (payload.size() >= offset + sizeof v)
        std::memcpy(&v, payload.data() + offset, sizeof v);
    return v;
}

Qt::Alignment osdAlignment(int position)
{
    // A position outside the range falls back to top-left.
    if (position < OsdTopLeft || position > OsdBottomRight)
        position = OsdTopLeft;
    static constexpr Qt::Alignment columns[] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
    static constexpr Qt::Alignment rows[] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };
    // position % 3 picks the column and position / 3 the row: 5, for instance, gives AlignRight |
    // AlignVCenter.
    return columns[position % 3] | rows[position / 3];
}

} // namespace

Tessaline::Tessaline(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent covers every pixel itself, with the picture, black bars, text and border, so Qt
    // can skip clearing the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse tracking makes MouseMove fire even when no button is held.
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    updatePaneSize();
}

Tessaline::~Tessaline() = default;

template <class Fn> void Tessaline::post(Fn&& fn)
{
    // Queued even on this thread: the kernel calls while holding its display lock, and a
    // handler that called back into the kernel then would wait on that lock.
    QMetaObject::invokeMethod(this, std::forward<Fn>(fn), Qt::QueuedConnection);
}

// ---- members of the windows ----

void Tessaline::Drag(int action)
{
    // vbCancel cancels a drag in progress. Only vbBeginDrag starts one, and any other action is
    // ignored.
    if (action == vbCancel) {
        QDrag::cancel();
        return;
    }
    if (action != vbBeginDrag)
        return;
    auto* drag = new QDrag(this); // Qt owns and deletes it after the drop
    auto* data = new QMimeData; // owned by the drag
    // The payload is "pane index,channel" as text, for example "3,17".
    data->setData(kPaneMimeType, QByteArray::number(index_) + ',' + QByteArray::number(lCurrentChannel()));
    drag->setMimeData(data);
    if (!dragIcon_.isNull())
        drag->setPixmap(dragIcon_);
    // exec runs a local event loop until the drop or the cancel, with move as the default action.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void Tessaline::set_lCurrentChannel(int32_t channelCode)
{
    currentChannel_.store(channelCode);
}

void Tessaline::set_lConnectStatus(int32_t status)
{
    // The status is stored at once for other threads. The signal goes out later on this widget's
    // thread, with the channel read now.
    connectStatus_.store(status);
    const int32_t channel = currentChannel_.load();
    post([this, channel, status] { emit OnConnectionStatus(index_, channel, status); });
}

void Tessaline::CleanVideo()
{
    // Clearing the mailbox first means a takePicture that was already posted finds nothing.
    // Zeroing the serial marks the kept render as out of date.
    mailbox_.clear();
    picture_.reset();
    rendering_.serial = 0;
    update();
}

void Tessaline::set_bPtzMode(bool on)
{
    ptzMode_ = on;
    if (on)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

void Tessaline::set_sOsdString(const QString& text)
{
    osdText_ = text;
    update();
}

void Tessaline::set_lOsdPosition(int position)
{
    osdPosition_ = position;
    update();
}

void Tessaline::set_lOsdSize(int size)
{
    osdSize_ = size;
    update();
}

void Tessaline::set_bOsdStatusStyle(bool on)
{
    osdStatusStyle_ = on;
    update();
}

void Tessaline::SetOsdColor(int red, int green, int blue, int shadowRed, int shadowGreen, int shadowBlue)
{
    // Each colour part is clamped to 0..255. Any negative shadow part turns the shadow off.
    osdColor_ = QColor(colourComponent(red), colourComponent(green), colourComponent(blue));
    if (shadowRed < 0 || shadowGreen < 0 || shadowBlue < 0)
        osdShadow_.reset();
    else
        osdShadow_
            = QColor(colourComponent(shadowRed), colourComponent(shadowGreen), colourComponent(shadowBlue));
    update();
}

void Tessaline::SetBorderColor(int red, int green, int blue)
{
    // Any negative part removes the border.
    if (red < 0 || green < 0 || blue < 0)
        border_.reset();
    else
        border_ = QColor(colourComponent(red), colourComponent(green), colourComponent(blue));
    update();
}

void Tessaline::set_bDigitalPTZ(bool on)
{
    digitalPtz_ = on;
    // Turning digital zoom off also resets it to the whole picture and ends any pan in progress.
    if (!on) {
        zoom_ = DigitalZoom {};
        panning_ = false;
    }
    update();
}

void Tessaline::set_bImageEnhance(bool on)
{
    if (imageEnhance_ == on)
        return;
    imageEnhance_ = on;
    update();
}

void Tessaline::set_bKeepRatio(bool on)
{
    keepRatio_ = on;
    update();
}

// ---- kernel side ----

void Tessaline::DrawPicture(const uint8_t* picture, int32_t width, int32_t height, int32_t stride)
{
    // Checked on the kernel's thread before copying. The stride must cover width * 3 bytes, and
    // each side must be at most kMaxPictureSide.
    if (picture == nullptr || width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide
        || stride < width * 3)
        return;
    // The rows are copied here, on the calling thread, so the mailbox holds a picture that the
    // pane owns.
    auto copy = PackedPicture::Copy(picture, width, height, stride);
    if (!copy)
        return; // out of memory: skip this picture, the next one may fit
    // Only a put that finds no wake-up pending posts takePicture. Later pictures just replace the
    // waiting one, and that single call collects the newest.
    if (mailbox_.put(std::move(copy)))
        post([this] { takePicture(); });
}

void Tessaline::DrawFrame(const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture)
{
    // Kept as decoded: converted when painted, so a picture replaced before costs nothing.
    if (!picture || picture->width() <= 0 || picture->height() <= 0 || picture->width() > kMaxPictureSide
        || picture->height() > kMaxPictureSide)
        return;
    if (mailbox_.put(picture))
        post([this] { takePicture(); });
}

void Tessaline::Notify(DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload)
{
    // The channel is read once, so each queued signal reports the channel current at notify time,
    // not at delivery.
    const int32_t channel = currentChannel_.load();
    switch (kind) {
    case DisplayNotifyKind::FrameRate:
        post([this, channel, value] { emit OnFrameRate(index_, channel, value); });
        break;
    case DisplayNotifyKind::ConnectionStatus:
        connectStatus_.store(value);
        post([this, channel, value] { emit OnConnectionStatus(index_, channel, value); });
        break;
    case DisplayNotifyKind::VideoLoss:
        post([this, channel] { emit OnVideoLoss(index_, channel); });
        break;
    case DisplayNotifyKind::VideoReturn:
        post([this, channel] { emit OnVideoReturn(index_, channel); });
        break;
    case DisplayNotifyKind::MotionAlarm: {
        // channel, peak, count, peak time, interval start
        const int32_t peak = wordAt(payload, 4), count = wordAt(payload, 8);
        const int32_t peakTime = wordAt(payload, 12), start = wordAt(payload, 16);
        post([this, channel, peak, count, peakTime, start] {
            emit OnIMDetect(index_, channel, 1, peak, peakTime, count, start);
        });
        break;
    }
    case DisplayNotifyKind::MotionStart: {
        const int32_t time = wordAt(payload, 16);
        post([this, channel, time] { emit OnIMDetectStart(index_, channel, 1, time); });
        break;
    }
    case DisplayNotifyKind::ThreatAlarm:
    case DisplayNotifyKind::ObjectLossAlarm:
    case DisplayNotifyKind::TripwireAlarm: {
        // Analytics alarms begin a detection: modes 2, 3 and 4.
        const int mode = static_cast<int>(kind) - 9;
        post([this, channel, mode] { emit OnIMDetectStart(index_, channel, mode, 0); });
        break;
    }
    case DisplayNotifyKind::ThreatReset:
    case DisplayNotifyKind::ObjectLossReset: {
        // A reset ends the detection, as a summary does (modes 5 and 6).
        const int mode = static_cast<int>(kind) - 9;
        post([this, channel, mode] { emit OnIMDetect(index_, channel, mode, 0, 0, 0, 0); });
        break;
    }
    default:
        // Bit rate, picture size and codec changes show nothing on the pane.
        break;
    }
}

int32_t Tessaline::AddOverlay(DisplayOverlayKind kind, std::span<const std::byte> data)
{
    Overlay item;
    item.kind = kind;
    if (kind == DisplayOverlayKind::LostRegion) {
        // A lost region needs a record of at least kOverlayRegionRecordSize bytes holding left,
        // top, right and bottom, and an inverted rectangle is refused with -1. A Threat overlay
        // carries no geometry and outlines the whole picture when painted. Any other kind is
        // refused.
        if (data.size() < drumvane_nb::kOverlayRegionRecordSize)
            return -1;
        const int32_t left = wordAt(data, 0), top = wordAt(data, 4);
        const int32_t right = wordAt(data, 8), bottom = wordAt(data, 12);
        if (right < left || bottom < top)
            return -1;
        item.region = QRectF(QPointF(left, top), QPointF(right, bottom));
    } else if (kind != DisplayOverlayKind::Threat) {
        return -1;
    }
    int32_t id = 0;
    {
        std::lock_guard lock(overlayMutex_);
        id = nextOverlayId_;
        // Ids wrap from INT32_MAX to 1 instead of overflowing.
        nextOverlayId_ = nextOverlayId_ == INT32_MAX ? 1 : nextOverlayId_ + 1;
        item.id = id;
        overlays_.push_back(item);
    }
    // The overlay list is edited under the mutex from any thread; only the repaint is posted to
    // this widget's thread.
    post([this] { update(); });
    return id;
}

int32_t Tessaline::RemoveOverlay(DisplayOverlayKind kind, int32_t itemId)
{
    {
        std::lock_guard lock(overlayMutex_);
        // Both id and kind must match. A wrong kind returns -1, the same as an unknown id.
        const auto it = std::find_if(overlays_.begin(), overlays_.end(),
            [&](const Overlay& o) { return o.id == itemId && o.kind == kind; });
        if (it == overlays_.end())
            return -1;
        overlays_.erase(it);
    }
    post([this] { update(); });
    return 0;
}

int32_t Tessaline::DetachStream()
{
    {
        std::lock_guard lock(overlayMutex_);
        // Detaching drops every overlay but keeps the current picture.
        overlays_.clear();
    }
    post([this] { update(); });
    return 0;
}

// ---- the picture on this thread ----

void Tessaline::takePicture()
{
    FrameMailbox::Picture next = mailbox_.take();
    if (!next)
        return; // cleared since it was announced
    // Counts a picture replaced before it was ever painted: neither the kept render nor an
    // in-place render used its serial.
    if (picture_ && rendering_.serial != pictureSerial_ && placedSerial_ != pictureSerial_)
        replacedUnpainted_.fetch_add(1);
    picture_ = std::move(next);
    ++pictureSerial_;
    update();
}

QSize Tessaline::pictureSize() const
{
    return picture_ ? QSize(picture_->width(), picture_->height()) : QSize();
}

bool Tessaline::renderingIsCurrent(const QRectF& source, QSize size) const
{
    const Rendering& r = rendering_;
    // The kept render is reused only when the picture, region, size and enhancement all match. The
    // device pixel ratio is not part of that check.
    return r.serial == pictureSerial_ && r.source == source && r.size == size && r.enhanced == imageEnhance_;
}

const QImage& Tessaline::rendered(const QRectF& source, QSize size, double ratio)
{
    Rendering& r = rendering_;
    if (renderingIsCurrent(source, size))
        return r.image;
    const int stride = alignedStride(size.width());
    const std::size_t needed = drumvane_nb::RenderTargetBytes(stride, size.height());
    // The buffer only grows. The QImage over it is dropped before a resize, because resizing may
    // move the bytes it points at.
    if (r.size != size || r.bytes.size() < needed) {
        r.image = QImage();
        if (r.bytes.size() < needed)
            r.bytes.resize(needed);
        r.image = QImage(r.bytes.data(), size.width(), size.height(), stride, QImage::Format_RGB32);
    }
    r.image.setDevicePixelRatio(ratio); // no copy: the image is not shared
    r.serial = pictureSerial_;
    r.source = source;
    r.size = size;
    r.enhanced = imageEnhance_;
    // The key is already set when a render fails, so the black fill is reused until something
    // changes.
    if (!picture_->Render(regionOf(source), r.bytes, size.width(), size.height(), stride,
            drumvane_nb::DisplayPixelFormat::Bgrx32, r.scaler)) {
        r.image.fill(Qt::black);
        return r.image;
    }
    // Enhancement runs on the rendered, scaled pixels, so its range comes from the shown region
    // only.
    if (imageEnhance_)
        EnhancePicture(r.bytes.data(), size.width(), size.height(), stride, 4);
    return r.image;
}

// Renders the picture straight into the window's backing image. This happens only when that image
// is a raster 32-bit image, the painter shifts by whole pixels only, and the target lies wholly
// inside the image and its system clip. Otherwise it returns false, and the caller draws the kept
// render instead.
bool Tessaline::renderInPlace(QPainter& painter, const QRectF& source, const QRect& device)
{
    // Only where drawing the image would copy it as it is.
    if (painter.opacity() < 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.hasClipping())
        return false;
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || engine->paintDevice() == nullptr
        || engine->paintDevice()->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform shift = painter.deviceTransform();
    if (shift.type() > QTransform::TxTranslate || shift.dx() != std::round(shift.dx())
        || shift.dy() != std::round(shift.dy()))
        return false;
    // device is in the widget's device pixels; the painter's whole-pixel offset moves it into the
    // backing image's coordinates.
    const QRect at = device.translated(int(shift.dx()), int(shift.dy()));
    const QRegion allowed = engine->systemClip();
    if (!image->rect().contains(at) || (!allowed.isEmpty() && !(QRegion(at) - allowed).isEmpty()))
        return false;
    // The engine's own pixels: bits() could detach the image from the engine.
    const qsizetype stride = image->bytesPerLine();
    auto* first = const_cast<uint8_t*>(std::as_const(*image).constBits()) + at.y() * stride + at.x() * 4;
    // The span runs from the first target pixel to the end of the image, so Render may write the
    // converter's padding past the target's rows.
    const std::span<uint8_t> target(first, std::size_t(image->sizeInBytes() - (first - image->constBits())));
    if (!picture_->Render(regionOf(source), target, at.width(), at.height(), int(stride),
            drumvane_nb::DisplayPixelFormat::Bgrx32, rendering_.scaler))
        return false;
    if (imageEnhance_)
        EnhancePicture(first, at.width(), at.height(), int(stride), 4);
    // Marks this picture as placed, so later repaints of it go through the kept render.
    placedSerial_ = pictureSerial_;
    return true;
}

QImage Tessaline::currentPicture() const
{
    if (!picture_)
        return {};
    const int w = picture_->width(), h = picture_->height();
    const int stride = alignedStride(w);
    // Rows enough below the picture for the converter's padding.
    const int extraRows = static_cast<int>(drumvane_nb::kDisplayRenderPadding / std::size_t(stride)) + 1;
    QImage tall(w, h + extraRows, QImage::Format_RGB32);
    if (tall.isNull() || tall.bytesPerLine() != stride)
        return {};
    drumvane_nb::DisplayScaler scaler;
    if (!picture_->Render({ 0, 0, double(w), double(h) }, { tall.bits(), std::size_t(tall.sizeInBytes()) }, w,
            h, stride, drumvane_nb::DisplayPixelFormat::Bgrx32, scaler))
        return {};
    // copy() keeps only the picture's rows and drops the padding rows below them.
    return tall.copy(0, 0, w, h);
}

void Tessaline::updatePaneSize()
{
    const double ratio = devicePixelRatioF();
    // Stored in device pixels: a pane 400 wide at ratio 1.5 gives 600.
    paneWidth_.store(static_cast<int32_t>(std::lround(width() * ratio)));
    paneHeight_.store(static_cast<int32_t>(std::lround(height() * ratio)));
}

void Tessaline::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePaneSize();
}

void Tessaline::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updatePaneSize();
}

void Tessaline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRegion black(rect());
    if (picture_) {
        const QRectF source = ZoomSourceRect(pictureSize(), zoom_);
        const QRectF target = PictureTargetRect(size(), pictureSize(), keepRatio_);
        // Rendered at the device pixels it covers: painted without scaling again.
        const double ratio = devicePixelRatioF();
        // Each corner is rounded separately. One is taken off right and bottom because QRect's
        // right() and bottom() are inclusive.
        const QRect device(
            QPoint(int(std::lround(target.left() * ratio)), int(std::lround(target.top() * ratio))),
            QPoint(
                int(std::lround(target.right() * ratio)) - 1, int(std::lround(target.bottom() * ratio)) - 1));
        if (!device.isEmpty()) {
            const QPointF at = QPointF(device.topLeft()) / ratio;
            // The picture covers its rectangle: only the bars around it are filled.
            const QRectF covered(at, QSizeF(device.size()) / ratio);
            // Only whole logical pixels inside the covered area leave the black region, so a
            // partly covered edge pixel is filled black first, then painted over by the picture.
            black -= QRect(QPoint(int(std::ceil(covered.left())), int(std::ceil(covered.top()))),
                QPoint(int(std::floor(covered.right())) - 1, int(std::floor(covered.bottom())) - 1));
            for (const QRect& bar : black)
                painter.fillRect(bar, Qt::black);
            black = QRegion();
            // A new picture goes straight into the window's pixels, without a copy between;
            // repaints of the same one render it once more to keep, then copy that.
            if (placedSerial_ == pictureSerial_ || !renderInPlace(painter, source, device))
                painter.drawImage(at, rendered(source, device.size(), ratio));
        }
        paintOverlays(painter, source, target);
    }
    // With no picture, or one covering no device pixels, the whole pane is filled black.
    for (const QRect& bar : black)
        painter.fillRect(bar, Qt::black);
    paintOsd(painter);
    if (border_) {
        // The border width is capped by the pane's size, so a tiny pane is filled rather than
        // drawn outside.
        const int w = width(), h = height(), b = std::min({ kBorderWidthPx, w, h });
        painter.fillRect(0, 0, w, b, *border_);
        painter.fillRect(0, h - b, w, b, *border_);
        painter.fillRect(0, 0, b, h, *border_);
        painter.fillRect(w - b, 0, b, h, *border_);
    }
}

void Tessaline::paintOverlays(QPainter& painter, const QRectF& source, const QRectF& target)
{
    // The list is copied under the mutex and painted without it, so kernel threads adding overlays
    // never wait for painting.
    std::vector<Overlay> items;
    {
        std::lock_guard lock(overlayMutex_);
        items = overlays_;
    }
    if (items.empty())
        return;
    painter.save();
    // Clipped to the picture's rectangle. A lost region is mapped from picture pixels through the
    // shown region, so the zoom moves it along with the picture.
    painter.setClipRect(target);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 0, 0), kOverlayPenPx));
    // Insetting by half the pen keeps the whole stroke inside the rectangle.
    const double inset = kOverlayPenPx / 2.0;
    for (const Overlay& o : items) {
        QRectF r = target;
        if (o.kind == DisplayOverlayKind::LostRegion)
            r = QRectF(PictureToPane(o.region.topLeft(), source, target),
                PictureToPane(o.region.bottomRight(), source, target));
        painter.drawRect(r.adjusted(inset, inset, -inset, -inset));
    }
    painter.restore();
}

void Tessaline::paintOsd(QPainter& painter)
{
    if (osdText_.isEmpty() || osdSize_ <= 0)
        return;
    QFont f = font();
    // Sizes above 512 pixels are capped. A size of zero or less returned above and draws nothing.
    f.setPixelSize(std::min(osdSize_, kMaxOsdSizePx));
    f.setBold(osdStatusStyle_);
    painter.save();
    painter.setFont(f);
    const QRect area = rect().adjusted(kOsdMarginPx, kOsdMarginPx, -kOsdMarginPx, -kOsdMarginPx);
    const int flags = static_cast<int>(osdAlignment(osdPosition_)) | Qt::TextSingleLine;
    // The shadow is drawn first, one pixel down and right, so the text lies on top of it.
    if (osdShadow_) {
        painter.setPen(*osdShadow_);
        painter.drawText(area.translated(1, 1), flags, osdText_);
    }
    painter.setPen(osdColor_);
    painter.drawText(area, flags, osdText_);
    painter.restore();
}

// ---- mouse ----

void Tessaline::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    // A pan starts only with digital zoom on, the left button pressed and a zoom above 1. The
    // press is reported either way.
    if (digitalPtz_ && event->button() == Qt::LeftButton && zoom_.scale > 1.0) {
        panning_ = true;
        panFrom_ = p;
    }
    emit MouseDown(
        index_, buttonCode(event->button()), shiftCode(event->modifiers()), twips(p.x()), twips(p.y()));
}

void Tessaline::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (panning_ && picture_) {
        const QRectF target = PictureTargetRect(size(), pictureSize(), keepRatio_);
        if (!target.isEmpty()) {
            const QPointF d = p - panFrom_;
            // The pointer's movement is turned into fractions of the picture's on-screen rectangle
            // before PanBy.
            zoom_ = PanBy(zoom_, QPointF(d.x() / target.width(), d.y() / target.height()));
            update();
        }
        // panFrom_ follows the pointer on every move, so each step pans by the movement since the
        // last event.
        panFrom_ = p;
    }
    emit MouseMove(
        index_, buttonsCode(event->buttons()), shiftCode(event->modifiers()), twips(p.x()), twips(p.y()));
}

void Tessaline::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        panning_ = false;
    const QPointF p = event->position();
    emit MouseUp(
        index_, buttonCode(event->button()), shiftCode(event->modifiers()), twips(p.x()), twips(p.y()));
}

void Tessaline::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Down, up, double-click, up: the second press is the double-click alone.
    const QPointF p = event->position();
    emit DblClick(index_, buttonCode(event->button()), twips(p.x()), twips(p.y()));
}

void Tessaline::wheelEvent(QWheelEvent* event)
{
    // The vertical turn is used, and the horizontal one only when there is no vertical turn.
    int turn = event->angleDelta().y();
    if (turn == 0)
        turn = event->angleDelta().x();
    // Clamped to the short range that the wheel signal carries.
    const auto delta = static_cast<short>(std::clamp(turn, SHRT_MIN, SHRT_MAX));
    const QPointF p = event->position();
    if (digitalPtz_ && delta != 0) {
        QRectF target = picture_ ? PictureTargetRect(size(), pictureSize(), keepRatio_) : QRectF(rect());
        if (!target.isEmpty()) {
            // The pointer as a fraction of the picture rectangle. ZoomAt clamps it to 0..1, so a
            // pointer over a bar zooms about the nearest edge.
            const QPointF at((p.x() - target.x()) / target.width(), (p.y() - target.y()) / target.height());
            // One notch of 120 multiplies the zoom by 1.25, and -240 divides it by 1.5625.
            zoom_ = ZoomAt(zoom_, std::pow(kZoomPerNotch, delta / 120.0), at);
            update();
        }
    }
    event->accept();
    emit OnMouseWheelEvent(index_, buttonsCode(event->buttons()), shiftCode(event->modifiers()), delta,
        twips(p.x()), twips(p.y()));
}

// ---- drag and drop ----

void Tessaline::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
    // Source and data are kept because dragLeaveEvent carries neither and still reports them.
    dragSource_ = event->source();
    dragData_ = event->mimeData();
    const QPointF p = event->position();
    emit DragOver(index_, dragSource_.data(), dragData_, twips(p.x()), twips(p.y()), vbEnter);
}

void Tessaline::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
    const QPointF p = event->position();
    emit DragOver(index_, event->source(), event->mimeData(), twips(p.x()), twips(p.y()), vbOver);
}

void Tessaline::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    // The leave event has no position, so the cursor's current place is used instead.
    const QPointF p = mapFromGlobal(QCursor::pos());
    QObject* source = dragSource_.data();
    const QMimeData* data = std::exchange(dragData_, nullptr);
    dragSource_.clear();
    emit DragOver(index_, source, data, twips(p.x()), twips(p.y()), vbLeave);
}

void Tessaline::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    dragSource_.clear();
    dragData_ = nullptr;
    const QPointF p = event->position();
    emit DragDrop(index_, event->source(), event->mimeData(), twips(p.x()), twips(p.y()));
}

} // namespace platform::tessaline
