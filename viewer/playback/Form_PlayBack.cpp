/*
 * Builds the playback window from PlaybackLayout and wires its controls to a PlaybackSession, a
 * PlaybackPlayer over four pane frames, a snapshot session, pane tools and the player's AVI
 * back-up. Widget signals call into those objects. The session's and player's changed signals come
 * back to redraw and redrawTransport, which repaint every widget from their state through
 * redrawPanes and redrawAvi. The order of construction matters: the session comes before the
 * player, and the player before the tools and buildAvi, which read them. A 500 ms timer advances
 * the panes' AVI icons, and closing or destroying the window stops it and unloads the player.
 */
#include "viewer/playback/Form_PlayBack.h"

#include "viewer/playback/PlaybackLayout.h"
#include "viewer/playback/PlaybackPaneFrame.h"
#include "viewer/playback/PlaybackViews.h"

#include "viewer/live/SnapshotSession.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/time/modTimeZone.h"

#include "platform/tessaline/Tessaline.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace viewer::playback {

namespace {

constexpr int kAviTickMs = 500;

QString lang(int n)
{
    return Module_PublicFunction::GetLangText(n);
}

} // namespace

Form_PlayBack::Form_PlayBack(
    SessionDeps deps, common::login::MessageBoxSink& boxes, PlaybackWindowDeps window, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , boxes_(boxes)
    , window_(std::move(window))
    , clock_(deps.engine.clock)
{
    setObjectName(QStringLiteral("Form_PlayBack"));
    resize(kWindowWidth, kWindowHeight);
    // Only six control names get custom views: the channel grid with 8 columns, the calendar and
    // day titles with 7, the hour row with 24, the hour bar and the event strip. For every other
    // name the factory returns nullptr and leaves the control to BuildControls.
    const auto controls = viewer::main::BuildControls(
        *this, PlaybackLayout(), [](const viewer::main::ControlSpec& row, QWidget* parent) -> QWidget* {
            const std::string_view n = row.name;
            if (n == "Grid_KDT_SubCH" || n == "Grid_DateShow" || n == "Grid_DayTitle")
                return new CellGridView(n == "Grid_KDT_SubCH" ? 8 : 7, parent);
            if (n == "Img_Hour")
                return new CellGridView(24, parent);
            if (n == "Img_PaintBar")
                return new HourBarView(parent);
            if (n == "Grid_EventPic")
                return new EventStripView(parent);
            return nullptr;
        });
    combo_ = controls.get<QComboBox>("Combo_KDT");
    recorderLabel_ = controls.get<QLabel>("lbPlayback_Info_res0");
    search_ = controls.get<QPushButton>("cmd_PBSearch");
    yearBar_ = controls.get<QLabel>("Label_YearBar");
    dayBar_ = controls.get<QLabel>("Label_DayBar");
    playTime_ = controls.get<QLabel>("lb_PlayTime_KDT");
    channels_ = controls.get<CellGridView>("Grid_KDT_SubCH");
    dayTitles_ = controls.get<CellGridView>("Grid_DayTitle");
    calendar_ = controls.get<CellGridView>("Grid_DateShow");
    hours_ = controls.get<CellGridView>("Img_Hour");
    hourBar_ = controls.get<HourBarView>("Img_PaintBar");
    strip_ = controls.get<EventStripView>("Grid_EventPic");
    stripFrame_ = controls.get<QWidget>("Frame_EventPICshow");
    yearBar_->setAlignment(Qt::AlignCenter);

    // The window itself receives the session's messages; it must be set in deps before the session
    // is built from them.
    deps.messages = this;
    session_ = std::make_unique<PlaybackSession>(std::move(deps));
    connect(session_.get(), &PlaybackSession::changed, this, &Form_PlayBack::redraw);

    videoArea_ = controls.get<QWidget>("Frame_Video");
    PlaybackPlayer::Panes panes {};
    for (size_t i = 0; i < 4; ++i) {
        // The four frames sit inside the video area, and their tessaline videos become the
        // player's and the tools' panes.
        frames_[i] = new PlaybackPaneFrame(static_cast<int>(i), videoArea_);
        panes[i] = &frames_[i]->video();
        connect(&frames_[i]->video(), &platform::tessaline::Tessaline::OnConnectionStatus, this,
            [this](
                int index, int channel, int status) { player_->onConnectionStatus(index, channel, status); });
        connect(frames_[i], &PlaybackPaneFrame::doubleClicked, this, &Form_PlayBack::paneDoubleClicked);
        // A tool click changes icon state in tools_, so the panes are redrawn at once.
        connect(frames_[i], &PlaybackPaneFrame::toolClicked, this, [this](int pane, PaneTool tool) {
            tools_->click(pane, tool);
            redrawPanes();
        });
    }
    placePanes(0);
    // The player needs the finished panes array and the session, so it is built after both.
    player_ = std::make_unique<PlaybackPlayer>(*session_, window_.playKernel, panes, window_.appFolder);
    connect(player_.get(), &PlaybackPlayer::changed, this, &Form_PlayBack::redrawTransport);
    snapshots_ = std::make_unique<viewer::live::SnapshotSession>(clock_, window_.appFolder);
    PaneToolsDeps tools;
    tools.session = session_.get();
    tools.player = player_.get();
    tools.panes = panes;
    tools.kernel = window_.toolKernel;
    tools.snapshots = snapshots_.get();
    tools.messages = this;
    tools.mayAudio = window_.mayAudio;
    tools.snapCount = window_.snapCount;
    tools.openSnapshotViewer = [this] { openSnapshotViewer(); };
    tools_ = std::make_unique<PlaybackPaneTools>(std::move(tools));
    // When the player resets its view, the tools' per-pane state is reset with it.
    connect(player_.get(), &PlaybackPlayer::viewReset, this, [this] { tools_->reset(); });
    aviTimer_ = new QTimer(this);
    aviTimer_->setInterval(kAviTickMs);
    connect(aviTimer_, &QTimer::timeout, this, &Form_PlayBack::aviTick);
    // The timer starts before buildAvi, but aviTick only needs player_->avi(), which exists from
    // the line above.
    aviTimer_->start();
    buildAvi(controls);
    // Six transport buttons, Img_PlayControl0 to Img_PlayControl5, each pass their index to the
    // player; redrawTransport bolds the one equal to t.running.
    for (int16_t a = 0; a < 6; ++a) {
        transport_[static_cast<size_t>(a)] = controls.get<QPushButton>("Img_PlayControl" + std::to_string(a));
        connect(transport_[static_cast<size_t>(a)], &QPushButton::clicked, this,
            [this, a] { player_->click(a); });
    }
    speed_ = controls.get<QLabel>("lbPlayback_Info_res3");
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        // Row 0 is the blank entry and maps to -1; any other row maps through comboRecorders_. For
        // example, with only recorders 0 and 2 addressed, comboRecorders_ is {-1, 0, 2}, so row 2
        // picks recorder 2.
        session_->chooseRecorder(index > 0 && index < static_cast<int>(comboRecorders_.size())
                ? static_cast<int16_t>(comboRecorders_[static_cast<size_t>(index)])
                : int16_t { -1 });
        // If the session ends up with no recorder, the combo goes back to the blank row.
        if (session_->state().iNVRIndex < 0)
            combo_->setCurrentIndex(0);
    });
    connect(channels_, &CellGridView::cellClicked, this,
        [this](int i) { session_->toggleChannel(static_cast<int16_t>(i)); });
    connect(search_, &QPushButton::clicked, this, [this] { session_->search(); });
    connect(controls.get<QPushButton>("ImageMonthCtl0"), &QPushButton::clicked, this,
        [this] { session_->moveMonth(-1); });
    connect(controls.get<QPushButton>("ImageMonthCtl1"), &QPushButton::clicked, this,
        [this] { session_->moveMonth(1); });
    connect(calendar_, &CellGridView::cellClicked, this, [this](int i) {
        // The cell index picks a day from CalendarDays for the month being shown.
        const auto days = CalendarDays(session_->showYear(), session_->showMonth());
        session_->clickDay(days[static_cast<size_t>(i)]);
    });
    connect(hours_, &CellGridView::cellClicked, this, [this](int h) { session_->clickHour(h); });
    connect(strip_, &EventStripView::pictureClicked, this, [this](int k) { session_->clickEventPicture(k); });
    connect(hourBar_, &HourBarView::released, this, [this](int x) { session_->releaseHourBar(x); });
    // The recorder list, captions and a first full draw come last, once every member they read
    // exists.
    fillRecorders();
    ChangeLanguage();
    redraw();
}

Form_PlayBack::~Form_PlayBack()
{
    // The timer stops first so that aviTick cannot run during teardown. tools_ is released before
    // player_, since the tools were given a pointer to the player.
    aviTimer_->stop();
    snapshots_->Close();
    player_->unload();
    tools_.reset();
    player_.reset();
}

void Form_PlayBack::closeEvent(QCloseEvent* event)
{
    aviTimer_->stop();
    player_->unload();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- panes

void Form_PlayBack::placePanes(int pane)
{
    // VideoLocation gives four rectangles for the current split around the given pane; if it gives
    // none, the frames keep their places.
    const auto rects = VideoLocation(split_, pane, 0, 0, videoArea_->width(), videoArea_->height());
    if (!rects)
        return;
    for (size_t i = 0; i < 4; ++i) {
        const PaneRect& r = (*rects)[i];
        frames_[i]->setVisible(r.visible);
        if (r.visible)
            frames_[i]->setGeometry(QRectF(r.left, r.top, r.width, r.height).toRect());
    }
}

void Form_PlayBack::paneDoubleClicked(int pane)
{
    for (auto* f : frames_)
        f->video().CleanVideo();
    // A double click switches between four panes and one, with the clicked pane placed; every
    // video is cleaned first.
    split_ = split_ == 4 ? 1 : 4;
    placePanes(pane);
}

void Form_PlayBack::redrawPanes()
{
    const PlaybackState& s = session_->state();
    const auto& recorders = session_->engine().recorders();
    for (size_t i = 0; i < 4; ++i) {
        auto& f = *frames_[i];
        const int pane = static_cast<int>(i);
        QString title;
        // Reset titles win. Otherwise a pane with both a recorder and a channel shows the channel
        // title, and any other pane gets the free title built from the playback word and its
        // number.
        if (player_->titlesReset())
            title = QString::fromStdString(ResetPaneTitle(pane));
        else if (s.iNVRIndex >= 0 && s.iCH[i] >= 0)
            title = QString::fromStdString(
                ChannelPaneTitle(recorders[static_cast<size_t>(s.iNVRIndex)], s.iCH[i]));
        else
            title = QString::fromStdString(FreePaneTitle(lang(kTextPlaybackWord).toStdString(), pane));
        f.setTitle(title);
        f.setLamp(player_->lamps()[i]);
        PaneIcons icons;
        icons.audio = tools_->audioIcon(pane);
        icons.snapshot = tools_->snapshotIcon(pane);
        icons.enhance = tools_->displayIcon(pane, DisplayTool::Enhance);
        icons.keepRatio = tools_->displayIcon(pane, DisplayTool::KeepRatio);
        icons.zoom = tools_->displayIcon(pane, DisplayTool::DigitalZoom);
        // The AVI icon comes from aviIcons_, which only aviTick refreshes.
        icons.avi = aviIcons_[i];
        f.setIcons(icons);
    }
}

void Form_PlayBack::aviTick()
{
    // Each tick asks AviBackup::iconTick for every pane's current icon frame and then repaints the
    // panes.
    for (int i = 0; i < 4; ++i)
        aviIcons_[static_cast<size_t>(i)] = player_->avi().iconTick(i);
    redrawPanes();
}

void Form_PlayBack::openSnapshotViewer()
{
    viewer::live::SnapshotViewerContext c;
    c.session = snapshots_.get();
    // When no snapshot count is supplied, the viewer gets 1.
    c.snapCount = window_.snapCount ? window_.snapCount() : 1;
    c.clock = &clock_;
    c.osd = &snapshotOsd_;
    c.messages = &boxes_;
    c.closing = window_.closing;
    // The recorder number is 1-based, so no recorder (iNVRIndex -1) gives 0.
    c.playbackRecorderNumber = session_->state().iNVRIndex + 1;
    viewer::live::Form_Snapshot form(c, this);
    // snapshotForm_ points at the stack form only while exec runs, so onSnapshot forwards results
    // only while the viewer is open.
    snapshotForm_ = &form;
    form.exec();
    snapshotForm_ = nullptr;
}

void Form_PlayBack::onSnapshot(int32_t id, int32_t index, const std::string& path)
{
    if (snapshotForm_)
        snapshotForm_->OnGetSnapshot(id, index, path);
}

// ---------------------------------------------------------------- AVI back-up

void Form_PlayBack::buildAvi(const viewer::main::FormControls& controls)
{
    aviFrame_ = controls.get<QGroupBox>("Frame_AviConverter");
    startFrame_ = controls.get<QGroupBox>("FrameGetStartTime");
    cmdAvi_ = controls.get<QPushButton>("cmdAVI");
    aviProgress_ = controls.get<QProgressBar>("progressSviState");
    aviMinutes_ = controls.get<QLabel>("lbAviState1");
    aviMinutes_->setToolTip(QStringLiteral("Minute(s)"));
    timeStamp_ = controls.get<QLabel>("lbTimeStamp");
    durations_ = controls.get<QComboBox>("cmbAviConvert");
    // The combo is filled in kAviDurations order, so a combo index is the same number as
    // AviBackup's durationIndex.
    for (const auto d : kAviDurations)
        durations_->addItem(QString::fromLatin1(d.data(), static_cast<int>(d.size())));
    // The range 0 to 1 holds until a Convert click sets it from the back-up's length.
    aviProgress_->setRange(0, 1);
    aviProgress_->setValue(0);
    aviProgress_->setTextVisible(false);
    startFrame_->hide();
    auto& avi = player_->avi();
    for (size_t k = 0; k < 4; ++k) {
        aviChannels_[k] = controls.get<QPushButton>("lbAviCH" + std::to_string(k));
        // Each button's text, set by redrawAvi as a channel number or "-", is what chooseChannel
        // parses; "-" leaves the choice unchanged.
        connect(aviChannels_[k], &QPushButton::clicked, this, [this, k] {
            if (const auto m = player_->avi().chooseChannel(aviChannels_[k]->text().toStdString()))
                showText(m->text);
            redrawAvi();
        });
    }
    // avi refers to the player's AviBackup and stays valid as long as player_ lives. While a
    // back-up runs, the button asks before stopping it; otherwise it opens the start panel, and
    // only if the panel opened does it reset the duration, start time, minutes and bar.
    connect(cmdAvi_, &QPushButton::clicked, this, [this, &avi] {
        if (avi.state().bAVIStart) {
            const int32_t style
                = common::login::QuestionBoxStyleFor(Module_PublicFunction::CurrentLanguage());
            if (boxes_.Show(this, lang(kTextStopConversion), lang(kTextTitle), style)
                == common::login::kAnswerYes)
                avi.stop();
        } else {
            avi.openStart(player_->transport().lFollowTime);
            if (avi.startPanelOpen()) {
                durations_->setCurrentIndex(avi.durationIndex());
                // The start time is stored in UTC and shown in local time.
                const auto local
                    = modTimeZone::ConvertUTCToLocal(common::time::DateFromStored(avi.state().lAVIStartTime));
                timeStamp_->setText(QString::fromStdString(common::time::FormatDateTime(local)));
                aviMinutes_->setText(QStringLiteral("0"));
                aviProgress_->setValue(0);
            }
        }
        redrawAvi();
    });
    connect(controls.get<QPushButton>("cmdConvert"), &QPushButton::clicked, this, [this, &avi] {
        // The duration is read from the combo at click time, so a change made in the combo needs
        // no handler of its own.
        avi.setDuration(durations_->currentIndex());
        if (const auto m = avi.convert(session_->state().iNVRIndex, session_->state().bSearchReady))
            boxes_.Show(this,
                QString::fromStdString(AviMessageText(*m, m->text ? lang(m->text).toStdString() : "")),
                lang(kTextTitle), common::login::kBoxOk);
        // std::max keeps the range non-empty when no back-up started and barMaximum is still 0.
        aviProgress_->setRange(0, std::max(1, avi.barMaximum()));
        aviProgress_->setValue(0);
        redrawAvi();
    });
    connect(controls.get<QPushButton>("imgRetBtn1"), &QPushButton::clicked, this, [this, &avi] {
        avi.closeStartPanel();
        redrawAvi();
    });
    auto* open = controls.get<QPushButton>("Cmd_OpenAVI");
    open->setToolTip(QStringLiteral("Open Folder of AVI Files"));
    connect(open, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QString::fromStdString((window_.appFolder / "AVI").string())));
    });
}

void Form_PlayBack::redrawAvi()
{
    const AviBackup& avi = player_->avi();
    const PlaybackState& s = session_->state();
    const TransportState& t = player_->transport();
    for (size_t k = 0; k < 4; ++k) {
        auto* b = aviChannels_[k];
        // The label is the 1-based channel, or "-" if none: iCH[k] = 2 shows "3", drawn in red
        // when iAVIChannel is 3.
        b->setText(s.iCH[k] >= 0 ? QString::number(s.iCH[k] + 1) : QStringLiteral("-"));
        const bool chosen = s.iCH[k] >= 0 && s.iCH[k] + 1 == avi.state().iAVIChannel;
        b->setStyleSheet(chosen ? QStringLiteral("color: red") : QString());
    }
    // A running back-up can always be stopped.
    aviFrame_->setEnabled(t.statusTimer || avi.state().bAVIStart);
    cmdAvi_->setEnabled(avi.state().iAVIChannel >= 1 || avi.state().bAVIStart);
    cmdAvi_->setText(QString::fromStdString(
        CutCaption(lang(avi.state().bAVIStart ? kTextAviStop : kTextAviStart).toStdString())));
    startFrame_->setVisible(avi.startPanelOpen());
    // Only a full bar is set here; otherwise the bar keeps its current value.
    if (avi.barFull())
        aviProgress_->setValue(aviProgress_->maximum());
}

void Form_PlayBack::onAviResult(int32_t id, int32_t result)
{
    // The state is redrawn before the message box opens, so the window already shows the ended
    // back-up while the box waits.
    const AviMessage m = player_->avi().onResult(id, result);
    redrawAvi();
    boxes_.Show(this, QString::fromStdString(AviMessageText(m, m.text ? lang(m.text).toStdString() : "")),
        lang(kTextTitle), common::login::kBoxOk);
}

void Form_PlayBack::redrawTransport()
{
    const TransportState& t = player_->transport();
    for (size_t a = 0; a < transport_.size(); ++a) {
        QFont f = transport_[a]->font();
        // Only the button whose index equals t.running is bold.
        f.setBold(static_cast<int16_t>(a) == t.running);
        transport_[a]->setFont(f);
    }
    speed_->setText(QString::fromStdString(
        SpeedLabelText(t.label, Module_PublicFunction::GetLangText(t.label.text).toStdString())));
    playTime_->setText(QString::fromStdString(player_->playTimeText()));
    redrawPanes();
    redrawAvi();
}

void Form_PlayBack::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(Module_PublicFunction::GetLangText(102));
    for (auto* f : frames_)
        f->setToolTips();
    std::vector<CellLook> titles;
    // Texts 204 to 210 make the seven day titles, each white on grey.
    for (int n = 204; n <= 210; ++n)
        titles.push_back(
            CellLook { Module_PublicFunction::GetLangText(n), QColor(128, 128, 128), Qt::white, false });
    dayTitles_->setCells(std::move(titles));
}

void Form_PlayBack::showText(int textNumber)
{
    boxes_.Show(this, Module_PublicFunction::GetLangText(textNumber),
        Module_PublicFunction::GetLangText(kTextTitle), common::login::kBoxOk);
}

void Form_PlayBack::fillRecorders()
{
    combo_->clear();
    // comboRecorders_ runs parallel to the combo rows, with -1 for the blank first row.
    comboRecorders_ = { -1 };
    combo_->addItem(QString());
    const auto& recorders = session_->engine().recorders();
    for (size_t i = 0; i < recorders.size(); ++i) {
        // Recorders with no IP are left out, and the rest are labelled with their 1-based number,
        // e.g. index 2 as "3:" followed by its IP.
        if (recorders[i].sKDT_IP.empty())
            continue;
        combo_->addItem(QStringLiteral("%1:%2").arg(i + 1).arg(QString::fromStdString(recorders[i].sKDT_IP)));
        comboRecorders_.push_back(static_cast<int>(i));
    }
}

void Form_PlayBack::redraw()
{
    const PlaybackState& s = session_->state();
    const auto& recorders = session_->engine().recorders();
    search_->setEnabled(session_->searchEnabled());
    if (s.iNVRIndex >= 0) {
        const auto& r = recorders[static_cast<size_t>(s.iNVRIndex)];
        recorderLabel_->setText(
            QStringLiteral("%1 [ %2 ] ").arg(s.iNVRIndex + 1).arg(QString::fromStdString(r.sKDT_Name)));
        channels_->setCells(ChannelCells(r, s.iCH, session_->mayPlay()));
    } else {
        recorderLabel_->setText(QStringLiteral("-"));
        // With no recorder chosen, the channel grid shows 16 empty cells.
        channels_->setCells(std::vector<CellLook>(16));
    }
    const int y = session_->showYear(), m = session_->showMonth(), d = session_->showDay();
    // Month and day are padded to two digits, so month 3 shows as 03.
    yearBar_->setText(QStringLiteral("%1/%2").arg(y).arg(m, 2, 10, QLatin1Char('0')));
    dayBar_->setText(
        QStringLiteral("%1/%2/%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')));
    calendar_->setCells(CalendarCells(s.MonthSeg, y, m));
    hours_->setCells(DayBarCells(s.DaySeg, y, m, d));
    std::array<std::array<bool, 360>, 4> units {};
    std::array<bool, 4> used {};
    for (size_t k = 0; k < 4; ++k) {
        // Each pane gets 360 recorded flags for the hour bar; panes with no channel are marked
        // unused.
        units[k] = RecordedUnits(s.HourSeg, k);
        used[k] = s.iCH[k] >= 0;
    }
    hourBar_->setUnits(units, used, HourCursor(s.HourSeg.lBeginTime, s.lSetTime));
    // While playing, the play-time label belongs to redrawTransport, so the set time is shown only
    // when playback is stopped.
    if (s.lSetTime > 0 && !player_->transport().bPlaying) {
        const auto local = modTimeZone::ConvertUTCToLocal(common::time::DateFromStored(s.lSetTime));
        playTime_->setText(QString::fromStdString(common::time::FormatDateTime(local)));
    }

    // Recorders whose source type is "KDT400" get a strip without pictures.
    const bool noPictures
        = s.iNVRIndex >= 0 && recorders[static_cast<size_t>(s.iNVRIndex)].sKDT_DeviceTypeSource == "KDT400";
    std::vector<EventStripView::Item> items;
    for (const StripItem& it : StripItems(s.EventList, noPictures)) {
        EventStripView::Item item;
        item.channel = it.channel;
        item.time = it.time;
        if (!it.picture.isEmpty())
            item.picture = QImage(it.picture);
        if (item.picture.isNull())
            item.caption = Module_PublicFunction::GetLangText(it.captionText ? it.captionText : 155);
        items.push_back(std::move(item));
    }
    // The gap is computed from the full item count before the items may be cleared; its value,
    // divided by 15, goes to the view.
    const auto gap = StripGap(stripFrame_->width(), static_cast<int>(items.size()), 2055);
    if (!gap)
        items.clear(); // too narrow for one picture: an empty strip
    strip_->setItems(std::move(items), gap.value_or(0) / 15);
    // The panes and AVI controls are repainted too, since their titles and channel labels come
    // from the same session state.
    redrawPanes();
    redrawAvi();
}

} // namespace viewer::playback
