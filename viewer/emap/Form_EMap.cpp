/*
 * The e-map window: a frameless Qt widget that reads the tables once at construction, keeps an
 * EMapState and leaves every decision to the pure state functions. Mouse handlers call the state's
 * navigation and click functions; a 150 ms timer runs Tick, grows the pool of VideoFrame widgets
 * to the record count, carries out the connect and disconnect actions against the live kernel,
 * lays frames out in applyFrames and repaints. Geometry is computed in twips by LayOutEMap and
 * turned into pixels only for drawing and hit tests. unload runs once, from close or destruction,
 * and releases every video control.
 */
#include "viewer/emap/Form_EMap.h"

#include "common/db/CheckPrivilege.h"
#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/mappicture/MapPictures.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/emap/EMapArt.h"
#include "viewer/emap/EMapEventTypes.h"
#include "viewer/emap/EMapLoad.h"
#include "viewer/emap/VideoFrame.h"
#include "viewer/live/LiveKernel.h"
#include "viewer/live/PaneAssignment.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace viewer::emap {
namespace {

using Module_PublicFunction::GetLangText;

// Indexed by the value of EMapNodeType: Home 0, Map 1, Recorder 2, CameraGroup 3; any other value
// gives an empty key.
constexpr const char* kIconKeys[] = { "Home", "Group", "Nvr", "CamGroup" };

QString nodeIconKey(EMapNodeType t)
{
    const int i = static_cast<int>(t);
    return i >= 0 && i < 4 ? QString::fromLatin1(kIconKeys[i]) : QString();
}

const QPixmap& icon(const QString& key)
{
    // Each key's pixmap is built once per thread; the returned reference stays valid because
    // std::map does not move its elements.
    static thread_local std::map<QString, QPixmap> cache;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, EMapArt::Icon(key.toStdString())).first;
    return it->second;
}

QString channelName(const EMapCameraNode& c)
{
    const auto& list = Module_DB_Access::KDTList();
    // A recorder past the loaded list, or a channel outside 1-64, gives an empty name instead of
    // an out-of-range index.
    if (c.iKDT < 1 || c.iKDT > static_cast<int>(list.size()) || c.iChannel < 1
        || c.iChannel > kChannelsPerRecorder)
        return {};
    return QString::fromStdString(
        list[static_cast<size_t>(c.iKDT - 1)].sSub_CH_Name[static_cast<size_t>(c.iChannel - 1)]);
}

QFont verdana(double points)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(points);
    return f;
}

} // namespace

Form_EMap::Form_EMap(EMapContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , context_(std::move(context))
    , intake_(state_, *context_.clock)
{
    setObjectName(QStringLiteral("form_EMap"));
    // Qt does not delete the widget on close; its owner frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(false);
    // The events reach this window besides the control host.
    if (context_.events)
        context_.events->add(intake_);
    try {
        if (context_.systemLog)
            context_.systemLog(QStringLiteral("Open E-Map Monitor"));
    } catch (const std::exception& e) {
        log("proFormReg", e);
    }
    ChangeLanguage();
    // A file that fails to open gives empty tables, so the window shows an empty map area under
    // the home caption.
    const EMapTables tables = ReadEMapTables(context_.database, context_.databaseKey);
    state_.nodes = BuildNodes(tables.groups, tables.icons);
    // One picture slot per map, decoded by mapPicture the first time it is drawn.
    pictures_.assign(state_.nodes.groups.size(), QImage());
    pictureLoaded_.assign(state_.nodes.groups.size(), false);
    // Each skin piece is loaded from Images/Skin under the application folder, or drawn by EMapArt
    // at its design size when the file is missing or unreadable.
    for (int n = 1; n <= EMapArt::kSkinPieceCount; ++n) {
        QPixmap p(QString::fromStdString(
            (context_.appFolder / "Images" / "Skin" / EMapArt::SkinFileName(n).toStdString()).string()));
        if (p.isNull())
            p = QPixmap::fromImage(EMapArt::SkinPiece(n, EMapArt::SkinPieceSize(n)));
        skin_[static_cast<size_t>(n - 1)] = p;
    }
    // An empty monitor rectangle falls back to a fixed size given in twips.
    const QRect screen = context_.monitor.isEmpty()
        ? QRect(0, 0, 15360 / kTwipsPerPixel, 11505 / kTwipsPerPixel)
        : context_.monitor;
    setGeometry(screen);
    layOut();
    state_.currentGroup = 0;
    // groupChanged makes the first tick build the home map's records.
    state_.groupChanged = true;
    timer_.setInterval(150);
    connect(&timer_, &QTimer::timeout, this, &Form_EMap::Timer150_Timer);
    timer_.start();
}

Form_EMap::~Form_EMap()
{
    unload();
}

void Form_EMap::log(const char* procedure, const std::exception& e) const
{
    Module_Log::LogError(std::string("Form_EMap - ") + procedure, e.what());
}

void Form_EMap::ChangeLanguage()
{
    setWindowTitle(GetLangText(kWindowTitleText));
    update();
}

QString Form_EMap::caption() const
{
    // The caption text and a colon, then the home-map text for index 0, the shown map's padded
    // name for any other valid index, and nothing more otherwise.
    QString s = GetLangText(kCaption.textId) + QStringLiteral(":");
    if (state_.currentGroup == 0)
        return s + GetLangText(kTopMapText);
    if (state_.currentGroup > 0 && state_.currentGroup < static_cast<int>(state_.nodes.groups.size()))
        return s
            + QString::fromStdString(state_.nodes.groups[static_cast<size_t>(state_.currentGroup)].sName);
    return s;
}

void Form_EMap::layOut()
{
    std::array<RectT, 9> sizes;
    for (size_t i = 0; i < 9; ++i)
        sizes[i] = { 0, 0, static_cast<double>(skin_[i].width() * kTwipsPerPixel),
            static_cast<double>(skin_[i].height() * kTwipsPerPixel) };
    // The caption gets three times its text width; all widths use the same Verdana 11.25 pt
    // metrics that paintEvent draws with.
    const QFontMetrics fm(verdana(11.25));
    auto textTwips
        = [&](int id) { return static_cast<double>(fm.horizontalAdvance(GetLangText(id)) * kTwipsPerPixel); };
    geometry_ = LayOutEMap(width() * kTwipsPerPixel, height() * kTwipsPerPixel, sizes,
        textTwips(kCaption.textId) * 3, textTwips(kAutoLabel.textId), textTwips(kMaxLabel.textId));
    // The laid-out map area becomes the state's area, so every fraction-to-twips conversion in
    // EMapState uses it.
    state_.areaWidth = geometry_.map.width;
    state_.areaHeight = geometry_.map.height;
}

QRect Form_EMap::px(const RectT& t) const
{
    // Each field is divided separately and truncated toward zero.
    return QRect(static_cast<int>(t.left / kTwipsPerPixel), static_cast<int>(t.top / kTwipsPerPixel),
        static_cast<int>(t.width / kTwipsPerPixel), static_cast<int>(t.height / kTwipsPerPixel));
}

QRect Form_EMap::mapPx(const RectT& t) const
{
    // Map-area rectangles are relative to the area, so the area's origin is added before the
    // conversion.
    return px({ t.left + geometry_.map.left, t.top + geometry_.map.top, t.width, t.height });
}

const QImage& Form_EMap::mapPicture(int group)
{
    static const QImage none;
    if (group < 0 || group >= static_cast<int>(pictures_.size()))
        return none;
    const auto g = static_cast<size_t>(group);
    // The flag is set before loading, so a picture that fails to load is not tried again on every
    // paint.
    if (!pictureLoaded_[g]) {
        pictureLoaded_[g] = true;
        pictures_[g] = common::mappicture::LoadMapPicture(state_.nodes.groups[g].sMap_Path,
            context_.appFolder, px(geometry_.map).size(), "Form_EMap - LoadMapPicture");
    }
    return pictures_[g];
}

QRect Form_EMap::cameraIconRect(int slot) const
{
    return mapPx(state_.cameraRecords[static_cast<size_t>(slot)].icon);
}

QRect Form_EMap::groupIconRect(int slot) const
{
    const PointT c = GroupIconCentre(state_, slot);
    return mapPx({ c.x - kIconSize / 2, c.y - kIconSize / 2, kIconSize, kIconSize });
}

QRect Form_EMap::smallMapRect() const
{
    if (state_.currentGroup <= 0 || state_.currentGroup >= static_cast<int>(state_.nodes.groups.size()))
        return {};
    const auto& n = state_.nodes.groups[static_cast<size_t>(state_.currentGroup)];
    return mapPx(
        { n.dSubMapX - kSubMapWidth / 2, n.dSubMapY - kSubMapHeight / 2, kSubMapWidth, kSubMapHeight });
}

QRect Form_EMap::homeRect() const
{
    return px(kHome.twips);
}

QRect Form_EMap::switchRect(int index) const
{
    return px(index == 0 ? geometry_.autoSwitch : geometry_.maxSwitch);
}

QRect Form_EMap::closeRect() const
{
    return px(geometry_.closeButton);
}

VideoFrame* Form_EMap::frame(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(frames_.size()) ? frames_[static_cast<size_t>(slot)].get()
                                                                : nullptr;
}

void Form_EMap::ensureFrames(size_t count)
{
    // Frames are only ever added, one per record slot, so a slot keeps its widget across map
    // changes; frames past the current record count are hidden on a rebuild.
    while (frames_.size() < count) {
        const int slot = static_cast<int>(frames_.size());
        auto f = std::make_unique<VideoFrame>(slot, this);
        connect(f.get(), &VideoFrame::dockClicked, this, [this](int s) {
            DockClick(state_, s);
            if (auto* fr = frame(s))
                fr->dock().setIcon(
                    icon(state_.cameraRecords[static_cast<size_t>(s)].docked ? "Icon_Dock" : "Icon_DockOff"));
        });
        auto& v = f->video();
        connect(&v, &platform::tessaline::Tessaline::OnConnectionStatus, this,
            [this](int index, int, int status) {
                if (auto* fr = frame(index))
                    fr->showStatus(status);
            });
        connect(&v, &platform::tessaline::Tessaline::DblClick, this, [this](int index, int, float, float) {
            VideoDoubleClick(state_, index, context_.clock->monotonicMs());
        });
        connect(
            &v, &platform::tessaline::Tessaline::MouseUp, this, [this](int index, int, int, float, float) {
                const size_t s = static_cast<size_t>(index);
                // A click on a normal-sized frame brings it in front of the other frames;
                // maximised frames stay as laid out.
                if (s < state_.cameraRecords.size() && !state_.cameraRecords[s].shownMaximised
                    && !state_.maxVideo)
                    if (auto* fr = frame(index))
                        fr->raise();
            });
        frames_.push_back(std::move(f));
    }
}

void Form_EMap::connectVideo(int slot)
{
    VideoFrame* f = frame(slot);
    const auto& r = state_.cameraRecords[static_cast<size_t>(slot)];
    if (!f || r.node < 0)
        return;
    const auto& c = state_.nodes.cameras[static_cast<size_t>(r.node)];
    // Any earlier stream on this control is dropped before the new connect.
    disconnectVideo(slot);
    // The privilege check and the recorder list use zero-based recorder and channel numbers.
    const int16_t server = static_cast<int16_t>(c.iKDT - 1), channel = static_cast<int16_t>(c.iChannel - 1);
    if (!Module_PublicFunction::CheckPrivilege(context_.loginGroup, server, channel, 0)) {
        f->showRefusal();
        return;
    }
    auto& v = f->video();
    v.set_sOsdString({});
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(server)];
    const auto req = viewer::live::LiveConnectRequest(kdt, c.iChannelCode);
    auto* kernel = context_.kernel ? context_.kernel() : nullptr;
    // Without a kernel the result is -1 and is handled like a refused connect.
    const int32_t result = kernel ? kernel->Connect(req, v) : -1;
    // A refused connect sends no status: say so at once instead of a black frame.
    if (result <= 0)
        f->showStatus(-1);
}

void Form_EMap::disconnectVideo(int slot)
{
    auto* kernel = context_.kernel ? context_.kernel() : nullptr;
    if (VideoFrame* f = frame(slot); f && kernel)
        kernel->Disconnect(f->video());
}

void Form_EMap::Timer150_Timer()
{
    try {
        const TickResult t = Tick(state_, context_.clock->monotonicMs());
        // Frames must exist for every record slot before the actions name them.
        ensureFrames(state_.cameraRecords.size());
        // Actions run in Tick's order, so the old map's disconnects come before any connect for
        // the new map.
        for (const FrameAction& a : t.actions) {
            if (a.kind == FrameAction::Disconnect)
                disconnectVideo(a.slot);
            else
                connectVideo(a.slot);
        }
        // After a rebuild every frame is hidden first; applyFrames then shows only the visible
        // records of the new map.
        if (t.rebuilt)
            for (auto& f : frames_)
                f->hide();
        applyFrames();
        // circles_ holds this tick's rings until the next tick, so every repaint in between draws
        // them again.
        circles_ = t.circles;
        update();
    } catch (const std::exception& e) {
        log("Timer150_Timer", e);
    }
}

void Form_EMap::applyFrames()
{
    for (size_t b = 0; b < state_.cameraRecords.size() && b < frames_.size(); ++b) {
        const auto& r = state_.cameraRecords[b];
        VideoFrame& f = *frames_[b];
        if (r.node < 0 || !r.visible) {
            f.hide();
            continue;
        }
        const auto& c = state_.nodes.cameras[static_cast<size_t>(r.node)];
        f.setGeometry(mapPx(r.frame));
        f.layOutContents(r.shownMaximised);
        f.recorder().setText(QString::number(c.iKDT));
        f.description().setText(QStringLiteral("[%1] ").arg(c.iChannel) + channelName(c));
        f.dock().setIcon(icon(r.docked ? "Icon_Dock" : "Icon_DockOff"));
        // An event type without an icon key clears the picture; type 0 has no tooltip, and any
        // other type shows the event time in the local short format.
        const auto key = EventIconKey(c.lEventType);
        f.eventPicture().setPixmap(
            key.empty() ? QPixmap() : icon(QString::fromLatin1(key.data(), key.size())));
        f.eventPicture().setToolTip(c.lEventType == 0
                ? QString()
                : QLocale().toString(QDateTime::fromSecsSinceEpoch(c.lEventTime), QLocale::ShortFormat));
        if (!f.isVisible())
            f.show();
        // The selected camera's frame and maximised frames are raised on every tick, so they stay
        // above the others.
        if (static_cast<int>(b) == state_.selectedCamera || r.shownMaximised)
            f.raise();
    }
}

void Form_EMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Paint order sets the stacking: background and skin, header, map picture, icons and labels,
    // connect lines, small parent map, then the rings on top.
    p.fillRect(rect(), QColor(30, 33, 40));
    for (size_t i = 0; i < 9; ++i)
        p.drawPixmap(px(geometry_.pieces[i]), skin_[i]);
    // Header.
    p.setPen(Qt::white);
    p.drawLine(closeRect().topLeft() + QPoint(4, 4), closeRect().bottomRight() - QPoint(4, 4));
    p.drawLine(closeRect().topRight() + QPoint(-4, 4), closeRect().bottomLeft() + QPoint(4, -4));
    p.drawPixmap(homeRect(), icon("Home"));
    p.setFont(verdana(11.25));
    p.drawText(px(geometry_.caption).adjusted(0, -4, 0, 4), Qt::AlignLeft | Qt::AlignVCenter, caption());
    p.drawPixmap(switchRect(0), icon(state_.autoSwitch ? "Sel_On" : "Sel_Off"));
    p.drawPixmap(switchRect(1), icon(state_.maxVideo ? "Sel_On" : "Sel_Off"));
    p.drawText(
        px(geometry_.autoLabel).adjusted(0, -4, 0, 4), Qt::AlignVCenter, GetLangText(kAutoLabel.textId));
    p.drawText(px(geometry_.maxLabel).adjusted(0, -4, 0, 4), Qt::AlignVCenter, GetLangText(kMaxLabel.textId));

    // The map area.
    const QRect area = px(geometry_.map);
    p.fillRect(area, Qt::black);
    const QImage& pic = mapPicture(state_.currentGroup);
    if (!pic.isNull())
        p.drawImage(area, pic);
    // Everything drawn from here on is clipped to the map area.
    p.setClipRect(area);
    p.setFont(verdana(11.25));
    const QFontMetrics fm(p.font());
    auto drawLabel = [&](const QRect& iconRect, const QString& text) {
        QRect l(0, 0, fm.horizontalAdvance(text) + 6, fm.height() + 2);
        // A label hangs centred under its icon and is kept 4 px inside the area sideways; when it
        // would run past the bottom it moves to the area's bottom minus the icon height minus 8
        // px.
        l.moveTopLeft(QPoint(iconRect.center().x() - l.width() / 2, iconRect.bottom()));
        l.moveLeft(
            std::clamp(l.left(), area.left() + 4, std::max(area.left() + 4, area.right() - l.width() - 4)));
        if (l.bottom() > area.bottom())
            l.moveTop(area.bottom() - iconRect.height() - 8);
        p.fillRect(l, QColor(255, 255, 255, 220));
        p.setPen(Qt::black);
        p.drawRect(l);
        p.drawText(l, Qt::AlignCenter, text);
    };
    for (size_t g = 0; g < state_.groupRecords.size(); ++g) {
        const int node = state_.groupRecords[g].node;
        if (node < 0)
            continue;
        const auto& n = state_.nodes.groups[static_cast<size_t>(node)];
        const QRect r = groupIconRect(static_cast<int>(g));
        p.drawPixmap(r, icon(nodeIconKey(n.iMap_Type)));
        drawLabel(r, QString::fromStdString(n.sName));
    }
    for (size_t b = 0; b < state_.cameraRecords.size(); ++b) {
        const auto& r = state_.cameraRecords[b];
        if (r.node < 0)
            continue;
        const auto& c = state_.nodes.cameras[static_cast<size_t>(r.node)];
        const QRect ir = cameraIconRect(static_cast<int>(b));
        p.drawPixmap(ir, icon(QStringLiteral("Cam")));
        drawLabel(ir, QStringLiteral(" ") + channelName(c) + QStringLiteral(" "));
        if (r.visible && !r.shownMaximised) {
            // The route is computed again from the node's frame centre rather than read from the
            // stored connect point.
            const auto route = RouteConnectLines(
                CameraIconCentre(state_, r), { c.dFrameCenterX, c.dFrameCenterY }, r.frame);
            p.setPen(QPen(Qt::red, 2));
            auto at = [&](double x, double y) {
                return QPointF(
                    (x + geometry_.map.left) / kTwipsPerPixel, (y + geometry_.map.top) / kTwipsPerPixel);
            };
            p.drawLine(at(route.hX1, route.hY), at(route.hX2, route.hY));
            p.drawLine(at(route.vX, route.vY1), at(route.vX, route.vY2));
        }
    }
    // Small parent map.
    if (const QRect sm = smallMapRect(); !sm.isNull()) {
        const auto& n = state_.nodes.groups[static_cast<size_t>(state_.currentGroup)];
        p.fillRect(sm, QColor(40, 40, 40));
        // A 255-twip strip for the parent's name tops the box, and the parent's picture fills the
        // rest.
        const QRect strip(sm.left(), sm.top(), sm.width(), 255 / kTwipsPerPixel);
        const QRect small(sm.left(), strip.bottom(), sm.width(), sm.height() - strip.height());
        // A map with no parent shows only the empty box and its border.
        if (n.iParentIndex >= 0) {
            p.setPen(Qt::white);
            p.setFont(verdana(8.25));
            p.drawText(strip, Qt::AlignCenter,
                QString::fromStdString(state_.nodes.groups[static_cast<size_t>(n.iParentIndex)].sName));
            const QImage& parentPic = mapPicture(n.iParentIndex);
            if (!parentPic.isNull())
                p.drawImage(small, parentPic);
            const int m = 600 / kTwipsPerPixel;
            // The current map's icon is marked on the parent's picture at its stored fraction.
            p.drawPixmap(QRect(small.left() + static_cast<int>(small.width() * n.dMapX) - m / 2,
                             small.top() + static_cast<int>(small.height() * n.dMapY) - m / 2, m, m),
                icon(nodeIconKey(n.iMap_Type)));
        }
        p.setPen(Qt::gray);
        p.drawRect(sm);
    }
    // Rings and connect marks.
    p.setPen(QPen(QColor(255, 0, 0), 3));
    p.setBrush(Qt::NoBrush);
    for (const Circle& c : circles_)
        p.drawEllipse(QPointF((c.centre.x + geometry_.map.left) / kTwipsPerPixel,
                          (c.centre.y + geometry_.map.top) / kTwipsPerPixel),
            c.radius / kTwipsPerPixel, c.radius / kTwipsPerPixel);
}

void Form_EMap::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint at = e->position().toPoint();
    const int64_t now = context_.clock->monotonicMs();
    // Hit tests run in a fixed order, close, home, the two switches, then camera icons by slot,
    // and the first hit wins.
    if (closeRect().contains(at)) {
        // close() reaches closeEvent, which unloads the window and notifies its owner.
        close();
        return;
    }
    if (homeRect().contains(at)) {
        GoHome(state_);
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (switchRect(i).contains(at)) {
            SwitchClick(state_, i, now);
            // Only the switch picture is repainted here; every other change waits for the tick.
            update();
            return;
        }
    for (size_t b = 0; b < state_.cameraRecords.size(); ++b)
        if (state_.cameraRecords[b].node >= 0 && cameraIconRect(static_cast<int>(b)).contains(at)) {
            CameraClick(state_, static_cast<int>(b), now);
            return;
        }
}

void Form_EMap::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    if (smallMapRect().contains(at)) {
        GoUp(state_);
        return;
    }
    for (size_t g = 0; g < state_.groupRecords.size(); ++g)
        if (state_.groupRecords[g].node >= 0 && groupIconRect(static_cast<int>(g)).contains(at)) {
            EnterChildMap(state_, static_cast<int>(g));
            return;
        }
}

void Form_EMap::closeEvent(QCloseEvent* e)
{
    unload();
    e->accept();
}

void Form_EMap::unload()
{
    // unloaded_ makes the teardown run once, whether closeEvent or the destructor comes first.
    if (unloaded_)
        return;
    unloaded_ = true;
    timer_.stop();
    // Every display control is released, whatever its record says.
    try {
        for (size_t s = 0; s < frames_.size(); ++s)
            disconnectVideo(static_cast<int>(s));
    } catch (const std::exception& e) {
        log("Form_Unload", e);
    }
    // The intake is removed so that no event reaches state_ after the window is gone.
    if (context_.events)
        context_.events->remove(intake_);
    // closed is the owner's callback: in EMapMonitor it clears the open flag and frees a window
    // that closed itself.
    if (context_.closed)
        context_.closed();
}

} // namespace viewer::emap
