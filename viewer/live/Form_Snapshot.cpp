/*
 * Modal tool dialog that shows one snapshot series. The constructor builds the widgets and shows
 * "Loading..." until OnGetSnapshot gets a result that the session says to show. Such a result
 * stores the series and folder, loads page 1, and sizes the window and scroll area from that
 * picture's layout. Paging goes through SnapshotPaging. An event filter on picView_ pans large
 * pictures and opens the right-click menu. Every close goes through UnloadSeries, which closes the
 * session and then saves, deletes or keeps the series.
 */
#include "viewer/live/Form_Snapshot.h"

#include "common/db/Globals.h"
#include "common/jpeg/JpegFile.h"
#include "common/lang/LangText.h"
#include "common/login/MessageBoxSink.h"
#include "common/time/Clock.h"
#include "common/time/Module_Time.h"
#include "viewer/live/SnapshotSave.h"
#include "viewer/live/SnapshotSession.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace viewer::live {

namespace {

using Module_PublicFunction::GetLangText;

constexpr int kTextSnapshotError = 61;
constexpr int kTextAskSave = 70;
constexpr int kTextTitle = 152;
constexpr int kTextInformation = 570;
// Layout sizes are in twips, 15 per pixel. The starting 11535 x 7380 twips becomes 769 x 492
// pixels.
constexpr int kTwips = 15;

int16_t Language()
{
    return Module_PublicFunction::CurrentLanguage();
}

} // namespace

Form_Snapshot::Form_Snapshot(SnapshotViewerContext context, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , context_(std::move(context))
{
    setObjectName(QStringLiteral("Form_Snapshot"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog { background: black; }"));
    resize(11535 / kTwips, 7380 / kTwips);
    // Without a given sink the dialog makes and owns one. After this, context_.messages is never
    // null, and ask relies on that.
    if (!context_.messages) {
        ownMessages_ = std::make_unique<common::login::QtMessageBoxSink>();
        context_.messages = ownMessages_.get();
    }
    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("Picture1"));
    area_->setStyleSheet(QStringLiteral("background: black;"));
    area_->setAlignment(Qt::AlignCenter);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->horizontalScrollBar()->setPageStep(50);
    area_->verticalScrollBar()->setPageStep(50);
    // The label is created without a parent; setWidget hands it to the scroll area, which then
    // owns it.
    picView_ = new QLabel;
    picView_->setObjectName(QStringLiteral("picView"));
    // The filter gives this dialog the label's mouse events for panning and the menu.
    picView_->installEventFilter(this);
    area_->setWidget(picView_);
    picView_->hide();
    loading_ = new QLabel(QStringLiteral("Loading..."), this);
    loading_->setObjectName(QStringLiteral("TxtLoading"));
    loading_->setStyleSheet(QStringLiteral("color: white; background: black; font: 15.75pt Verdana;"));
    loading_->adjustSize();
    // The label is centred for the starting size only; it is hidden once a result is shown, so it
    // is never moved again.
    loading_->move(width() / 2 - loading_->width() / 2, height() / 2 - loading_->height() / 2);
    previous_ = new QPushButton(QStringLiteral("<"), this);
    previous_->setObjectName(QStringLiteral("Cmd_Ctrl_0"));
    previous_->setToolTip(QStringLiteral("Preceding Snapshot"));
    next_ = new QPushButton(QStringLiteral(">"), this);
    next_->setObjectName(QStringLiteral("Cmd_Ctrl_1"));
    next_->setToolTip(QStringLiteral("Next Snapshot"));
    page_ = new QLineEdit(this);
    page_->setObjectName(QStringLiteral("txtPage"));
    page_->setEnabled(false);
    page_->setAlignment(Qt::AlignCenter);
    page_->setFixedWidth(60);
    connect(previous_, &QPushButton::clicked, this, [this] { Cmd_Ctrl_Click(0); });
    connect(next_, &QPushButton::clicked, this, [this] { Cmd_Ctrl_Click(1); });
    // At least one page, so a snapCount of 0 or less still yields a valid paging state before any
    // result.
    paging_ = { 1, std::max(1, context_.snapCount) };
    previous_->setVisible(paging_.previousShown());
    next_->setVisible(paging_.nextShown());
    page_->setText(QString::fromStdString(paging_.pageText()));
    // The bottom 60 pixels are left for the paging row.
    area_->setGeometry(0, 0, width(), height() - 60);
    ChangeLanguage();
}

Form_Snapshot::~Form_Snapshot() = default;

bool Form_Snapshot::loading() const
{
    return !loading_->isHidden();
}

QString Form_Snapshot::pageText() const
{
    return page_->text();
}

bool Form_Snapshot::previousShown() const
{
    return !previous_->isHidden();
}

bool Form_Snapshot::nextShown() const
{
    return !next_->isHidden();
}

bool Form_Snapshot::scrollBarsShown() const
{
    return area_->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

void Form_Snapshot::ChangeLanguage()
{
    setWindowTitle(GetLangText(kTextTitle));
}

int Form_Snapshot::ask(int textId, int32_t style)
{
    return context_.messages->Show(this, GetLangText(textId), GetLangText(kTextInformation), style);
}

void Form_Snapshot::OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath)
{
    // An empty closing function counts as not shutting down. context_.session must be set: it is
    // dereferenced here and in UnloadSeries without a check.
    const bool closing = context_.closing && context_.closing();
    const SnapshotResult r = context_.session->OnResult(closing, id, index, fullFilePath, context_.snapCount);
    if (r.action == SnapshotResultAction::Ignore)
        return;
    if (r.action == SnapshotResultAction::ShowError) {
        // close() runs closeEvent and so UnloadSeries. If no series was stored yet, that only
        // closes the session.
        ask(kTextSnapshotError, common::login::InfoBoxStyleFor(Language()));
        close();
        return;
    }
    series_ = r.series;
    folder_ = r.folder;
    // Recorder and channel names are looked up only for a valid source; otherwise both stay empty
    // for the caption.
    const SnapshotSource source = SnapshotSourceOf(id, context_.playbackRecorderNumber);
    std::string recorder;
    std::string channel;
    if (source.valid) {
        const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(source.slot)];
        recorder = kdt.sKDT_Name;
        channel = kdt.sSub_CH_Name[static_cast<size_t>(source.channel)];
    }
    channelText_ = QString::fromStdString(SnapshotChannelText(source));
    pathText_ = GetLangText(56) + QStringLiteral(":[") + QString::fromStdString(folder_.string())
        + QStringLiteral("/");
    setWindowTitle(QString::fromStdString(
        SnapshotCaption(GetLangText(kTextTitle).toStdString(), source, recorder, channel)));
    // Each shown result starts again at page 1, whatever page was on screen.
    paging_.page = 1;
    ShowPicture();
    // The layout comes from the picture ShowPicture just loaded, which is page 1. A file that
    // fails to load gives 0 x 0.
    const QSize size = picView_->pixmap().size();
    const SnapshotLayout layout = SnapshotLayoutFor(size.width(), size.height());
    large_ = layout.size == SnapshotSize::Large;
    resize(layout.windowWidth_twips / kTwips, layout.windowHeight_twips / kTwips);
    // The area gets 17 extra pixels for the scroll bars of a large picture and 2 otherwise.
    area_->setGeometry(layout.areaLeft, layout.areaTop, layout.areaWidth + (large_ ? 17 : 2),
        layout.areaHeight + (large_ ? 17 : 2));
    const Qt::ScrollBarPolicy bars = large_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    area_->setHorizontalScrollBarPolicy(bars);
    area_->setVerticalScrollBarPolicy(bars);
    // Centring comes after the geometry and bar policy are set, so the maxima match the new
    // viewport.
    if (large_) {
        // The view starts at the middle of the picture.
        area_->horizontalScrollBar()->setValue(area_->horizontalScrollBar()->maximum() / 2);
        area_->verticalScrollBar()->setValue(area_->verticalScrollBar()->maximum() / 2);
    }
    // The buttons sit two button heights plus 4 pixels above the bottom of the resized window.
    const int buttonTop = height() - 2 * previous_->height() - 4;
    previous_->move(previous_->width(), buttonTop);
    next_->move(width() - 2 * next_->width(), buttonTop);
    page_->move(width() / 2 - page_->width() / 2, buttonTop);
    // Hidden last, so loading() stays true until a result has been fully laid out.
    loading_->hide();
}

void Form_Snapshot::ShowPicture()
{
    // The file is found from the folder, series and current page. A missing file leaves an empty
    // pixmap and a 0 x 0 label.
    const QPixmap picture(QString::fromStdString(SnapshotPicture(folder_, series_, paging_.page).string()));
    picView_->setPixmap(picture);
    picView_->resize(picture.size());
    picView_->show();
    previous_->setVisible(paging_.previousShown());
    next_->setVisible(paging_.nextShown());
    page_->setText(QString::fromStdString(paging_.pageText()));
}

void Form_Snapshot::Cmd_Ctrl_Click(int index)
{
    // Paging does nothing before the first shown result.
    if (series_.empty())
        return;
    const SnapshotPaging next = paging_.clicked(index);
    // An unchanged page means the click was at an end of the series, so the picture is not
    // reloaded.
    if (next.page == paging_.page)
        return;
    paging_ = next;
    ShowPicture();
}

bool Form_Snapshot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != picView_)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only a left press on a large picture starts a pan. Every press on the label is consumed
        // either way.
        dragging_ = large_ && e->button() == Qt::LeftButton;
        dragAt_ = e->globalPosition().toPoint();
        if (dragging_)
            picView_->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove: {
        // Returning false when not panning lets the label handle the move itself.
        if (!dragging_)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // The picture follows the mouse; a step past an edge is lost.
        for (auto [bar, d] : { std::pair { area_->horizontalScrollBar(), dragAt_.x() - at.x() },
                 std::pair { area_->verticalScrollBar(), dragAt_.y() - at.y() } }) {
            // Moving the pointer 5 pixels right lowers the horizontal value by 5. A value that
            // would fall outside the range is dropped rather than clamped: at 98 with maximum 100,
            // a step of 5 leaves 98.
            const int v = bar->value() + d;
            if (v >= bar->minimum() && v <= bar->maximum())
                bar->setValue(v);
        }
        dragAt_ = at;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        dragging_ = false;
        // The open hand shows after a release that the picture can be panned.
        picView_->setCursor(large_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
        if (e->button() == Qt::RightButton)
            popupMenu(e->globalPosition().toPoint());
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void Form_Snapshot::popupMenu(const QPoint& at)
{
    // exec blocks until a choice or dismissal, and the menu is destroyed on return. A dismissal
    // returns null, which matches none of the actions.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnu_Snapshot"));
    menu.addAction(channelText_)->setObjectName(QStringLiteral("mnu_Snapshot_CH"));
    menu.addAction(pathText_)->setObjectName(QStringLiteral("mnu_Snapshot_Path"));
    QAction* osdCh = menu.addAction(GetLangText(57));
    osdCh->setCheckable(true);
    // Without an OSD choice both marks show unchecked and toggling them does nothing.
    osdCh->setChecked(context_.osd && context_.osd->channel);
    QAction* osdTime = menu.addAction(GetLangText(58));
    osdTime->setCheckable(true);
    osdTime->setChecked(context_.osd && context_.osd->time);
    QAction* save = menu.addAction(GetLangText(59));
    QAction* exit = menu.addAction(GetLangText(51));
    QAction* chosen = menu.exec(at);
    if (chosen == osdCh && context_.osd)
        context_.osd->channel = !context_.osd->channel;
    else if (chosen == osdTime && context_.osd)
        context_.osd->time = !context_.osd->time;
    else if (chosen == save)
        SaveToJpeg();
    else if (chosen == exit)
        close();
}

void Form_Snapshot::SaveToJpeg()
{
    if (series_.empty())
        return;
    SnapshotSaveRequest request;
    request.folder = folder_;
    request.series = series_;
    request.count = context_.snapCount;
    // With no OSD choice the save includes both texts, even though the menu shows them unchecked.
    request.osdChannel = !context_.osd || context_.osd->channel;
    request.osdTime = !context_.osd || context_.osd->time;
    request.channelText = channelText_.toStdString();
    // A clock given in the context is used for the time text; otherwise the system clock is.
    const common::time::Clock& clock = context_.clock ? *context_.clock : common::time::TheSystemClock();
    request.timeText = SnapshotSaveTime(
        Module_Time::UTCToLocal(common::time::DateTime { std::chrono::seconds(clock.wallSeconds()) }));
    common::jpeg::TurboJpegEncoder own;
    SaveSeriesAsJpeg(request, context_.encoder ? *context_.encoder : own);
}

void Form_Snapshot::UnloadSeries()
{
    // The session is closed before any question, even when there is nothing to save.
    context_.session->Close();
    // No question when nothing was shown or page 1's file no longer exists.
    if (series_.empty() || !std::filesystem::exists(SnapshotPicture(folder_, series_, 1)))
        return;
    const int answer = ask(kTextAskSave, common::login::QuestionBoxStyleFor(Language()));
    // Only No deletes the series; any other answer goes on to save.
    if (answer == common::login::kAnswerNo) {
        DeleteSeries(folder_, series_, context_.snapCount);
        return;
    }
    // While the viewer shuts down, a series that was not refused is kept as captured, without JPEG
    // copies.
    if (context_.closing && context_.closing())
        return;
    SaveToJpeg();
}

void Form_Snapshot::closeEvent(QCloseEvent* event)
{
    // UnloadSeries runs before the base handler on every close: the window button, the menu's exit
    // and the error path.
    UnloadSeries();
    QDialog::closeEvent(event);
}

} // namespace viewer::live
