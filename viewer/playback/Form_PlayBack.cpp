#include "viewer/playback/Form_PlayBack.h"

#include "viewer/playback/PlaybackLayout.h"
#include "viewer/playback/PlaybackViews.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/time/modTimeZone.h"

#include "platform/tessaline/Tessaline.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace viewer::playback {

Form_PlayBack::Form_PlayBack(
    SessionDeps deps, common::login::MessageBoxSink& boxes, PlaybackKernel* playKernel, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , boxes_(boxes)
{
    setObjectName(QStringLiteral("Form_PlayBack"));
    resize(kWindowWidth, kWindowHeight);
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

    deps.messages = this;
    session_ = std::make_unique<PlaybackSession>(std::move(deps));
    connect(session_.get(), &PlaybackSession::changed, this, &Form_PlayBack::redraw);

    auto* video = controls.get<QWidget>("Frame_Video");
    PlaybackPlayer::Panes panes {};
    for (size_t i = 0; i < 4; ++i) {
        panes_[i] = std::make_unique<platform::tessaline::Tessaline>(video);
        panes_[i]->setIndex(static_cast<int>(i));
        panes[i] = panes_[i].get();
        const int w = video->width() / 2 - 1, h = video->height() / 2 - 1;
        panes_[i]->setGeometry(static_cast<int>(i % 2) * (w + 1), static_cast<int>(i / 2) * (h + 2), w, h);
        connect(panes_[i].get(), &platform::tessaline::Tessaline::OnConnectionStatus, this,
            [this](
                int index, int channel, int status) { player_->onConnectionStatus(index, channel, status); });
    }
    player_ = std::make_unique<PlaybackPlayer>(*session_, playKernel, panes);
    connect(player_.get(), &PlaybackPlayer::changed, this, &Form_PlayBack::redrawTransport);
    for (int16_t a = 0; a < 6; ++a) {
        transport_[static_cast<size_t>(a)] = controls.get<QPushButton>("Img_PlayControl" + std::to_string(a));
        connect(transport_[static_cast<size_t>(a)], &QPushButton::clicked, this,
            [this, a] { player_->click(a); });
    }
    speed_ = controls.get<QLabel>("lbPlayback_Info_res3");
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        session_->chooseRecorder(index > 0 && index < static_cast<int>(comboRecorders_.size())
                ? static_cast<int16_t>(comboRecorders_[static_cast<size_t>(index)])
                : int16_t { -1 });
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
        const auto days = CalendarDays(session_->showYear(), session_->showMonth());
        session_->clickDay(days[static_cast<size_t>(i)]);
    });
    connect(hours_, &CellGridView::cellClicked, this, [this](int h) { session_->clickHour(h); });
    connect(strip_, &EventStripView::pictureClicked, this, [this](int k) { session_->clickEventPicture(k); });
    connect(hourBar_, &HourBarView::released, this, [this](int x) { session_->releaseHourBar(x); });
    fillRecorders();
    ChangeLanguage();
    redraw();
}

Form_PlayBack::~Form_PlayBack()
{
    player_->unload();
    player_.reset();
}

void Form_PlayBack::closeEvent(QCloseEvent* event)
{
    player_->unload();
    QWidget::closeEvent(event);
}

void Form_PlayBack::redrawTransport()
{
    const TransportState& t = player_->transport();
    for (size_t a = 0; a < transport_.size(); ++a) {
        QFont f = transport_[a]->font();
        f.setBold(static_cast<int16_t>(a) == t.running);
        transport_[a]->setFont(f);
    }
    QString label = Module_PublicFunction::GetLangText(t.label.text);
    if (t.label.speed >= 0)
        label += QStringLiteral("x%1").arg(t.label.speed);
    speed_->setText(label);
    playTime_->setText(QString::fromStdString(player_->playTimeText()));
}

void Form_PlayBack::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(Module_PublicFunction::GetLangText(570));
    std::vector<CellLook> titles;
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
    comboRecorders_ = { -1 };
    combo_->addItem(QString());
    const auto& recorders = session_->engine().recorders();
    for (size_t i = 0; i < recorders.size(); ++i) {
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
        channels_->setCells(std::vector<CellLook>(16));
    }
    const int y = session_->showYear(), m = session_->showMonth(), d = session_->showDay();
    yearBar_->setText(QStringLiteral("%1/%2").arg(y).arg(m, 2, 10, QLatin1Char('0')));
    dayBar_->setText(
        QStringLiteral("%1/%2/%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')));
    calendar_->setCells(CalendarCells(s.MonthSeg, y, m));
    hours_->setCells(DayBarCells(s.DaySeg, y, m, d));
    std::array<std::array<bool, 360>, 4> units {};
    std::array<bool, 4> used {};
    for (size_t k = 0; k < 4; ++k) {
        units[k] = RecordedUnits(s.HourSeg, k);
        used[k] = s.iCH[k] >= 0;
    }
    hourBar_->setUnits(units, used, HourCursor(s.HourSeg.lBeginTime, s.lSetTime));
    if (s.lSetTime > 0 && !player_->transport().bPlaying) {
        const auto local = modTimeZone::ConvertUTCToLocal(common::time::DateFromStored(s.lSetTime));
        playTime_->setText(QString::fromStdString(common::time::FormatDateTime(local)));
    }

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
    const auto gap = StripGap(stripFrame_->width(), static_cast<int>(items.size()), 2055);
    if (!gap)
        items.clear(); // too narrow for one picture: an empty strip
    strip_->setItems(std::move(items), gap.value_or(0) / 15);
}

} // namespace viewer::playback
