/*
 * Builds the preset page of one recorder channel: a live video with a PTZ pad and a speed bar, the
 * list of preset slots with thumbnails, and the slot editor with OK and Cancel. SetPresetPoint
 * runs each time the page is shown: it resets the widgets, checks the login, connects the video
 * and, for the XML families, syncs the list from the recorder. Picking a row fills the editor and
 * sends the camera to that preset. OK stores the preset on the recorder, asks for a snapshot and
 * updates the channel's slots in context_.edit.current, and the snapshot's arrival rebuilds the
 * thumbnails.
 */
#include "setup/nvr/presets/PresetPage.h"

#include "common/devicecmd/ModuleCGI.h"
#include "common/jpeg/JpegFile.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/util/PadPictures.h"
#include "platform/quillon/Quillon.h"
#include "platform/tessaline/Tessaline.h"
#include "setup/nvr/presets/PresetCgi.h"
#include "setup/nvr/presets/PresetExchange.h"
#include "setup/nvr/presets/PresetPadSender.h"
#include "setup/nvr/presets/PresetStore.h"
#include "setup/nvr/presets/PresetSync.h"
#include "setup/nvr/presets/PresetThumbnail.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace setup::nvr::presets {

namespace {

using Module_PublicFunction::GetLangText;

// The brand number of two-lens cameras; it shows the lens choice and adds the lens to pad presses
// and stores.
constexpr int kMobotix = 20;

// The pad's images: place in the 5 x 5 pad grid, by table entry (up, down, left, right, the
// four diagonals, home, zoom in, zoom out).
struct PadPlace {
    int row, column;
};
// Entry 0 sits top middle and entry 1 bottom middle, home one row below the top, and the zooms in
// row 3; the grid's centre stays empty.
constexpr std::array<PadPlace, kPadImages> kPadLayout { {
    { 0, 2 },
    { 4, 2 },
    { 2, 0 },
    { 2, 4 },
    { 0, 0 },
    { 0, 4 },
    { 4, 0 },
    { 4, 4 },
    { 1, 2 },
    { 3, 1 },
    { 3, 3 },
} };

// Any mouse button presses and releases a pad image; the pointer entering it highlights it.
class PadButton : public QToolButton {
public:
    PadButton(QWidget* parent, std::function<void()> press, std::function<void()> release,
        std::function<void()> enter)
        : QToolButton(parent)
        , press_(std::move(press))
        , release_(std::move(release))
        , enter_(std::move(enter))
    {
    }

protected:
    // Runs the highlight first; the base handler then keeps autoRaise's own hover look.
    void enterEvent(QEnterEvent* event) override
    {
        enter_();
        QToolButton::enterEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The base handler is skipped, so no clicked signal fires: the press callback runs on
        // button down, and setDown keeps the sunken look by hand.
        setDown(true);
        press_();
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt hands the release to the widget that took the press, so dragging off the image still
        // ends the motion.
        setDown(false);
        release_();
        event->accept();
    }

private:
    std::function<void()> press_, release_, enter_;
};

// The pad's background and its frame: the pointer moving over them puts every image at rest.
class PadBackground : public QWidget {
public:
    PadBackground(QWidget* parent, std::function<void()> move)
        : QWidget(parent)
        , move_(std::move(move))
    {
        // Without tracking, move events would arrive only while a button is held.
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        move_();
        event->accept();
    }

private:
    std::function<void()> move_;
};

// The speed bar answers a click by its position.
class SpeedBarWidget : public QProgressBar {
public:
    SpeedBarWidget(QWidget* parent, std::function<void(int x)> click)
        : QProgressBar(parent)
        , click_(std::move(click))
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The x position in the bar's own coordinates, cut to whole pixels.
        click_(static_cast<int>(event->position().x()));
        event->accept();
    }

private:
    std::function<void(int)> click_;
};

// text is a language-text id.
QPushButton* button(int text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(GetLangText(text), parent);
    b->setObjectName(name);
    return b;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

PresetPage::PresetPage(QWidget* parent, RecorderPageContext& context, common::login::MessageBoxSink* messages,
    PresetPagePorts ports)
    : QWidget(parent)
    , context_(context)
    , messages_(messages)
    , ports_(std::move(ports))
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(GetLangText(153), this);
    title->setObjectName(QStringLiteral("lbTitle6"));
    layout->addWidget(title);

    auto* frmVideo = new PadBackground(this, [this] { ImgPTZ_MouseMove(-1); });
    frmVideo->setObjectName(QStringLiteral("frmVideo"));
    frmVideo->setToolTip(GetLangText(395));
    auto* videoRow = new QHBoxLayout(frmVideo);
    video_ = new platform::tessaline::Tessaline(frmVideo);
    video_->setObjectName(QStringLiteral("VideoPreset"));
    video_->setMinimumSize(320, 240);
    videoRow->addWidget(video_, 1);
    // Both the frame and the pad box take the reset, so leaving an image over either one clears
    // its highlight.
    auto* padBox = new PadBackground(frmVideo, [this] { ImgPTZ_MouseMove(-1); });
    padBox->setObjectName(QStringLiteral("ImgPtzBG"));
    auto* padGrid = new QGridLayout(padBox);
    for (int i = 0; i < kPadImages; ++i) {
        // Image i presses pad entry i, so only entries 0-10 can be pressed from this page.
        auto* b = new PadButton(
            padBox, [this, i] { imgPTZ_Click(i); }, [this] { ImgPTZ_MouseUp(); },
            [this, i] { ImgPTZ_MouseMove(i); });
        b->setObjectName(QStringLiteral("ImgPTZ%1").arg(i));
        b->setAutoRaise(true);
        b->setIconSize(QSize(common::util::kPadPictureSize, common::util::kPadPictureSize));
        padGrid->addWidget(
            b, kPadLayout[static_cast<size_t>(i)].row, kPadLayout[static_cast<size_t>(i)].column);
        pad_[static_cast<size_t>(i)] = b;
    }
    videoRow->addWidget(padBox);
    // Runs the hover logic once, with no image under the pointer, to set the starting pictures.
    ImgPTZ_MouseMove(-1);
    auto* side = new QVBoxLayout;
    lbSpeed_ = new QLabel(GetLangText(203), frmVideo);
    lbSpeed_->setObjectName(QStringLiteral("lbSpeed"));
    prgSpeed_ = new SpeedBarWidget(frmVideo, [this](int x) { prgSpeed_MouseDown(x); });
    prgSpeed_->setObjectName(QStringLiteral("prgSpeed"));
    prgSpeed_->setTextVisible(true);
    // Shows the current value instead of a percentage.
    prgSpeed_->setFormat(QStringLiteral("%v"));
    lbLens_ = new QLabel(GetLangText(767), frmVideo);
    lbLens_->setObjectName(QStringLiteral("lb_LensMode"));
    lens_ = new QComboBox(frmVideo);
    lens_->setObjectName(QStringLiteral("Cmb_LensMode"));
    // padChannel and ProcessPreset take the left lens exactly when the text is "L".
    lens_->addItems({ QStringLiteral("L"), QStringLiteral("R") });
    fishFrame_ = new QWidget(frmVideo);
    fishFrame_->setObjectName(QStringLiteral("frmFishEyeVideoID"));
    auto* fishRow = new QHBoxLayout(fishFrame_);
    fishRow->addWidget(new QLabel(QStringLiteral("ID:"), fishFrame_));
    videoId_ = new QComboBox(fishFrame_);
    videoId_->setObjectName(QStringLiteral("cmbVideoID"));
    // Item n is view index n - 1, set through the activated handler.
    videoId_->addItems(
        { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4") });
    fishRow->addWidget(videoId_);
    // SetPresetPoint shows it again only when the channel's fisheye mode is "quad".
    fishFrame_->hide();
    for (QWidget* w : { static_cast<QWidget*>(lbSpeed_), static_cast<QWidget*>(prgSpeed_),
             static_cast<QWidget*>(lbLens_), static_cast<QWidget*>(lens_), fishFrame_ })
        side->addWidget(w);
    side->addStretch();
    videoRow->addLayout(side);
    layout->addWidget(frmVideo);

    sync_ = button(286, QStringLiteral("cmdSyncKDT"), this);
    layout->addWidget(sync_);
    lstPreset_ = new QListWidget(this);
    lstPreset_->setObjectName(QStringLiteral("lstPreset"));
    lstPreset_->setIconSize(QSize(kThumbnailWidth, kThumbnailHeight));
    layout->addWidget(lstPreset_);
    edit_ = new QWidget(this);
    edit_->setObjectName(QStringLiteral("fra_PresetEdit"));
    auto* grid = new QGridLayout(edit_);
    grid->addWidget(new QLabel(GetLangText(393), edit_), 0, 0);
    lbPresetNo_ = new QLabel(edit_);
    lbPresetNo_->setObjectName(QStringLiteral("lbPresetNo"));
    grid->addWidget(lbPresetNo_, 0, 1);
    grid->addWidget(new QLabel(GetLangText(394), edit_), 1, 0);
    txtPresetName_ = new QLineEdit(edit_);
    txtPresetName_->setObjectName(QStringLiteral("txtPresetName"));
    // Typing and pasting are bounded alike.
    txtPresetName_->setMaxLength(kPresetNameMax);
    grid->addWidget(txtPresetName_, 1, 1);
    auto* hint = new QLabel(GetLangText(704), edit_);
    hint->setStyleSheet(QStringLiteral("color: red"));
    grid->addWidget(hint, 2, 1);
    layout->addWidget(edit_);
    ok_ = button(755, QStringLiteral("lbPresetApply0"), this);
    cancel_ = button(475, QStringLiteral("lbPresetApply1"), this);
    layout->addWidget(ok_);
    layout->addWidget(cancel_);

    // Every change is checked, pasted text included: an edit that breaks the rule is undone.
    connect(txtPresetName_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // PresetNameAfterEdit gets the last kept text and the new one. When it keeps something
        // else, setText fires this handler again with that text, which then matches and goes on.
        const std::string kept = PresetNameAfterEdit(name_.toStdString(), text.toStdString());
        name_ = QString::fromStdString(kept);
        if (name_ != text) {
            txtPresetName_->setText(name_);
            return;
        }
        // This handler only turns OK on; turning it off is left to the other handlers.
        if (!name_.isEmpty() && !viewOnly())
            ok_->setEnabled(true);
    });
    connect(lstPreset_, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { lstPreset_ItemClick(lstPreset_->row(item)); });
    connect(sync_, &QPushButton::clicked, this, [this] { cmdSyncKDT_Click(); });
    connect(ok_, &QPushButton::clicked, this, [this] { lbPresetApply_Click(0); });
    connect(cancel_, &QPushButton::clicked, this, [this] { lbPresetApply_Click(1); });
    // activated fires only on a user's choice, so SetPresetPoint sets viewIndex_ itself after
    // setCurrentIndex.
    connect(videoId_, &QComboBox::activated, this, [this](int index) { viewIndex_ = index; });
    // Applies speed_'s starting values to the bar.
    showSpeed();
}

PresetPage::~PresetPage()
{
    if (PresetVideo* video = ports_.video()) {
        // The handler captures this, so it is cleared before the page goes, and the video is
        // detached from video_.
        video->SetSnapshotHandler({});
        video->Disconnect(*video_);
    }
}

void PresetPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing reloads the page from the current channel.
    SetPresetPoint();
}

bool PresetPage::viewOnly() const
{
    // OrlaqPro channels are only viewed: the editor and OK stay off, and lbPresetApply_Click
    // stores nothing.
    return context_.edit.current.sKDT_DeviceType == "OrlaqPro";
}

bool PresetPage::xmlFamily() const
{
    const auto& type = context_.edit.current.sKDT_DeviceType;
    // Every other type, KDT included, takes the plain-CGI path.
    return type == "OrlaqPro" || type == "KDT856";
}

bool PresetPage::validChannel() const
{
    // Checked before any per-channel array is indexed by context_.channel.
    return context_.channel >= 0 && context_.channel < Module_DB_Access::kMaxChannel;
}

ModuleCGI::CgiTarget PresetPage::target() const
{
    const auto& k = context_.edit.current;
    return { k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password };
}

PadChannel PresetPage::padChannel() const
{
    const auto& k = context_.edit.current;
    // Built anew for each press and release, so the lens, view and capabilities are those shown at
    // that moment.
    const auto c = static_cast<size_t>(context_.channel);
    PadChannel p;
    p.xmlFamily = xmlFamily();
    // XML commands number channels from 1.
    p.channelNo = static_cast<int16_t>(context_.channel + 1);
    p.mobotix = k.iSub_CH_Brand[c] == kMobotix;
    p.lensLeft = lens_->currentText() == QLatin1String("L");
    p.fisheye = !k.sSub_CH_MD_FishEyeModeList[c].empty();
    p.viewIndex = viewIndex_;
    p.moveCont = k.iCH_PTZ_MoveContCap[c] == 1;
    p.zoomCont = k.iCH_PTZ_ZoomContCap[c] == 1;
    // The picture size is read only for plain-CGI two-lens cameras; other channels keep -1.
    if (PresetVideo* video = ports_.video(); video && p.mobotix && !p.xmlFamily) {
        p.videoWidth = video->VideoWidth(*video_);
        p.videoHeight = video->VideoHeight(*video_);
    }
    return p;
}

void PresetPage::info(int text)
{
    // Without a message sink nothing is shown; 570 is the box's title text.
    if (messages_)
        messages_->Show(this, GetLangText(text), GetLangText(570), common::login::kBoxInformationIcon);
}

void PresetPage::list(const std::vector<std::string>& items)
{
    lstPreset_->clear();
    for (size_t i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(q(items[i]), lstPreset_);
        // Icons follow row numbers, so rows past the thumbnails get none; before loadThumbnails
        // that is every row.
        if (i < thumbnails_.size())
            item->setIcon(thumbnails_[i]);
    }
}

// Slot k's picture when its file is there, else the placeholder.
void PresetPage::loadThumbnails()
{
    // Reset to one empty icon per slot even when the channel is invalid, so old pictures never
    // carry over.
    thumbnails_.assign(Module_DB_Access::kMaxPreset, QIcon());
    if (!validChannel())
        return;
    const auto& p = context_.edit.current.Sub_CH_Presets[static_cast<size_t>(context_.channel)];
    // Made once and shared by every slot without a picture.
    const QIcon none(QPixmap::fromImage(NoImagePicture()));
    for (int k = 0; k < Module_DB_Access::kMaxPreset; ++k) {
        const auto file
            = SlotPictureFile(ports_.pictureFolder, p.sSub_CH_PresetImage[static_cast<size_t>(k)]);
        thumbnails_[static_cast<size_t>(k)] = file ? QIcon(q(file->string())) : none;
    }
}

std::vector<std::string> PresetPage::slotItems() const
{
    std::vector<std::string> items;
    const auto& p = context_.edit.current.Sub_CH_Presets[static_cast<size_t>(context_.channel)];
    // Row k shows slot k, from 1 to kMaxPreset, in the words SlotItemText gives.
    for (int k = 1; k <= Module_DB_Access::kMaxPreset; ++k)
        items.push_back(SlotItemText(p, k));
    return items;
}

void PresetPage::showSpeed()
{
    // The range's bounds and value are cut to int for the bar, so fractional speeds show
    // truncated.
    prgSpeed_->setRange(static_cast<int>(speed_.min), static_cast<int>(speed_.max));
    prgSpeed_->setValue(static_cast<int>(speed_.value));
    // A hidden bar is also disabled, so no click changes speed_ then.
    prgSpeed_->setEnabled(speed_.shown);
    prgSpeed_->setVisible(speed_.shown);
    lbSpeed_->setVisible(speed_.shown);
}

void PresetPage::SetPresetPoint()
{
    PresetVideo* video = ports_.video();
    if (video) {
        // Drops any earlier connection before the one made below, and routes snapshots to this
        // page.
        video->Disconnect(*video_);
        video->SetSnapshotHandler([this](std::string_view path) { Drumvane_OnGetSnapshot(path); });
    }
    video_->CleanVideo();
    lstPreset_->clear();
    lbPresetNo_->clear();
    txtPresetName_->clear();
    ok_->setEnabled(false);
    // An invalid channel or a missing control leaves the page emptied, with OK off.
    if (!validChannel() || !context_.control)
        return;
    const auto& kdt = context_.edit.current;
    const int ch = context_.channel;
    const auto c = static_cast<size_t>(ch);
    const bool mobotix = kdt.iSub_CH_Brand[c] == kMobotix;
    lbLens_->setVisible(mobotix);
    lens_->setVisible(mobotix);
    if (mobotix)
        lens_->setCurrentIndex(0);
    // Thumbnails load before the login check, so they are ready even when the check fails.
    loadThumbnails();
    // GetGID is the login check made before each exchange on this page; on failure text 222 is
    // shown and the list stays empty.
    if (!ModuleCGI::GetGID(
            *context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password)) {
        info(222);
        return;
    }
    std::vector<std::string> items;
    // Rows start as "k:name" from the saved names; for the XML families the sync below replaces
    // them.
    for (int k = 1; k <= Module_DB_Access::kMaxPreset; ++k)
        items.push_back(
            std::to_string(k) + ":" + kdt.Sub_CH_Presets[c].sSub_CH_PresetName[static_cast<size_t>(k - 1)]);
    list(items);
    if (video) {
        // Example: recorder number 1, channel 5 gives code 5, and each number above 1 adds another
        // kMaxChannel. channelType is 0 for KDT and 5 for every other type.
        video->Connect({ .channelCode = (context_.edit.number - 1) * Module_DB_Access::kMaxChannel + ch,
                           .address = kdt.sKDT_IP,
                           .httpPort = kdt.iKDT_HttpPort,
                           .videoPort = kdt.iKDT_VideoPort,
                           .user = kdt.sKDT_UserName,
                           .password = kdt.sKDT_Password,
                           .cameraId = kdt.iSub_ChannelID[c],
                           .channelType = kdt.sKDT_DeviceType == "KDT" ? 0 : 5 },
            *video_);
    }
    if (xmlFamily())
        cmdSyncKDT_Click();
    edit_->setEnabled(!viewOnly());
    ok_->setEnabled(!viewOnly());
    // The speed bar is rebuilt from the channel's range text.
    speed_ = SpeedBarFromRange(kdt.sCH_PTZ_Speed_Range[c]);
    showSpeed();
    fishFrame_->hide();
    if (kdt.sSub_CH_MD_FishEyeModeList[c].empty())
        return;
    // Reads the mode fresh into the edited recorder before deciding whether the view ID shows.
    GetFishMode(ch);
    fishFrame_->setVisible(kdt.sSub_CH_FishEyeMode[c] == "quad");
    videoId_->setCurrentIndex(0);
    // The combo's programmatic reset does not fire activated, so the index is set here as well.
    viewIndex_ = 0;
}

void PresetPage::GetFishMode(int channel)
{
    auto& kdt = context_.edit.current;
    const auto c = static_cast<size_t>(channel);
    // The XML families ask by channel number; plain CGI asks the PTZ command's fisheye result by
    // camera ID, and a failed query leaves the mode empty.
    if (xmlFamily())
        kdt.sSub_CH_FishEyeMode[c]
            = ReadXmlFisheyeMode(*context_.control, target(), static_cast<int16_t>(channel + 1));
    else
        kdt.sSub_CH_FishEyeMode[c]
            = QueryCgiResult(*context_.control, target(), kPtzCommand, kdt.iSub_ChannelID[c], kFisheyeResult)
                  .answer;
}

void PresetPage::ImgPTZ_MouseMove(int hovered)
{
    const auto pictures = PadPicturesOver(hovered);
    for (size_t i = 0; i < pad_.size(); ++i) {
        // Only pictures that changed are replaced, so moving within one image sets no icon.
        if (pictures[i] == padPictures_[i])
            continue;
        padPictures_[i] = pictures[i];
        pad_[i]->setIcon(QIcon(common::util::PadListPicture(pictures[i])));
    }
}

void PresetPage::cmdSyncKDT_Click()
{
    // The list and editor are cleared before the checks, so a failed sync leaves them empty.
    lstPreset_->clear();
    lbPresetNo_->clear();
    txtPresetName_->clear();
    ok_->setEnabled(false);
    auto& kdt = context_.edit.current;
    const int ch = context_.channel;
    if (!validChannel() || !context_.control)
        return;
    if (!ModuleCGI::GetGID(
            *context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password)) {
        info(222);
        return;
    }
    // A reference: the sync answers update the edited recorder's slots in place.
    auto& channelSlots = kdt.Sub_CH_Presets[static_cast<size_t>(ch)];
    if (!xmlFamily()) {
        const auto answer = QueryCgiResult(*context_.control, target(), kPresetCommand,
            kdt.iSub_ChannelID[static_cast<size_t>(ch)], kPresetListResult);
        // A refused query leaves the list empty and the slots as they were.
        if (answer.ok())
            list(SyncCgiAnswer(channelSlots, answer.answer));
        return;
    }
    const auto presets = ReadXmlPresets(*context_.control, target(), static_cast<int16_t>(ch + 1));
    // No presets, from a refusal or a failed parse, leaves the list empty.
    if (!presets)
        return;
    list(SyncXmlAnswer(channelSlots, *presets, static_cast<int16_t>(ch + 1)));
}

void PresetPage::lstPreset_ItemClick(int row)
{
    QListWidgetItem* item = lstPreset_->item(row);
    const int ch = context_.channel;
    if (!item || item->text().isEmpty() || !validChannel())
        return;
    // The slot number is taken from the first character of the row text, read as a digit.
    const int k = item->text().at(0).digitValue();
    if (k < 1 || k > Module_DB_Access::kMaxPreset)
        return;
    const auto& kdt = context_.edit.current;
    const auto& p = kdt.Sub_CH_Presets[static_cast<size_t>(ch)];
    const std::string& name = p.sSub_CH_PresetName[static_cast<size_t>(k - 1)];
    // An empty slot offers its number for a new store and moves the camera nowhere.
    if (name.empty()) {
        lbPresetNo_->setText(QString::number(k));
        txtPresetName_->clear();
    } else {
        const int16_t no = p.iSub_CH_PresetNo[static_cast<size_t>(k - 1)];
        // A stored preset number of 0 falls back to the row's slot.
        lbPresetNo_->setText(QString::number(no != 0 ? no : k));
        txtPresetName_->setText(q(name));
        // The go-to uses the number just shown and the bar's speed; the plain-CGI call also sends
        // the name.
        if (context_.control) {
            if (!ModuleCGI::GetGID(*context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName,
                    kdt.sKDT_Password)) {
                info(222);
            } else if (xmlFamily()) {
                GoToXmlPreset(*context_.control, target(), static_cast<int16_t>(ch + 1),
                    lbPresetNo_->text().toStdString(), speed_.value);
            } else {
                GoToCgiPreset(*context_.control, target(), kdt.iSub_ChannelID[static_cast<size_t>(ch)],
                    lbPresetNo_->text().toStdString(), speed_.value, txtPresetName_->text().toStdString());
            }
        }
    }
    // OK ends enabled only with a name and an editable family.
    ok_->setEnabled(!txtPresetName_->text().isEmpty() && !viewOnly());
}

void PresetPage::lbPresetApply_Click(int index)
{
    // Any index but 0 is Cancel, which goes to page 4 and stores nothing.
    if (index != 0) {
        context_.show(4);
        return;
    }
    // ProcessPreset also gives 1 after the login or the recorder refused, so only an unusable
    // channel or the page's own checks stop the commit here.
    if (viewOnly() || ProcessPreset() != 1)
        return;
    if (context_.commit)
        context_.commit();
    // With no message sink the answer counts as No, and the page leaves for page 4.
    const int32_t answer = messages_ ? messages_->Show(this, GetLangText(621), QStringLiteral("Notice"),
                               common::login::QuestionBoxStyleFor(Module_PublicFunction::CurrentLanguage()))
                                     : common::login::kAnswerNo;
    // Yes reloads this page for another store.
    if (answer == common::login::kAnswerYes)
        SetPresetPoint();
    else
        context_.show(4);
}

int16_t PresetPage::ProcessPreset()
{
    auto& kdt = context_.edit.current;
    const int ch = context_.channel;
    // Returns -1 when the channel or control is missing or PresetStoreCheck refuses, and 1
    // otherwise, even after a failure message from the login or the recorder.
    if (!validChannel() || !context_.control)
        return -1;
    const auto c = static_cast<size_t>(ch);
    auto& presetSlots = kdt.Sub_CH_Presets[c];
    const int slot = lbPresetNo_->text().toInt();
    const std::string name = txtPresetName_->text().toStdString();
    if (const int16_t refused = PresetStoreCheck(presetSlots, slot, name); refused != 0) {
        info(refused);
        // For text 499 the name box is emptied as well.
        if (refused == 499)
            txtPresetName_->clear();
        return -1;
    }
    if (!ModuleCGI::GetGID(
            *context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password)) {
        info(222);
        return 1;
    }
    // The prefix names the snapshot request, and prefix + "_1.jpg" is the picture file recorded
    // for the slot.
    const std::string prefix = PresetImagePrefix(context_.edit.number - 1, ch, slot);
    const std::string image = prefix + "_1.jpg";
    PresetVideo* video = ports_.video();
    // KDT856 stores by XML with the channel's ABS flag; every other type reaching this point takes
    // the plain-CGI store.
    if (kdt.sKDT_DeviceType == "KDT856") {
        const PresetStoreResult r = StoreXmlPreset(*context_.control, target(), presetSlots, ch, slot, name,
            context_.edit.currentPro.bCH_Pro_ABS[c], image);
        // A message means the store failed, and the slots and the snapshot are left as they were.
        if (r.message != 0) {
            info(r.message);
            return 1;
        }
        // The snapshot is asked for only after the recorder accepted the store;
        // Drumvane_OnGetSnapshot handles its arrival.
        if (video)
            video->SnapshotToFile(*video_, ports_.pictureFolder.string(), prefix);
        // On success the slots are replaced by the result's copy.
        presetSlots = r.presets;
    } else {
        std::optional<LensView> lens;
        if (kdt.iSub_CH_Brand[c] == kMobotix)
            lens = LensView { lens_->currentText() == QLatin1String("L"),
                video ? static_cast<double>(video->VideoWidth(*video_)) : -1,
                video ? static_cast<double>(video->VideoHeight(*video_)) : -1 };
        if (!StoreCgiPreset(*context_.control, target(), kdt.iSub_ChannelID[c], slot, name, lens)) {
            info(722);
            return 1;
        }
        if (video)
            video->SnapshotToFile(*video_, ports_.pictureFolder.string(), prefix);
        // The plain-CGI store returns only success, so FinishStore works from the current slots
        // for both of its inputs.
        presetSlots = FinishStore(presetSlots, presetSlots, slot, name, image, true);
    }
    // Set only after a successful store.
    kdt.bSub_CH_Modified[c] = true;
    // The rows are rebuilt from the slots; the thumbnails follow when the snapshot arrives.
    list(slotItems());
    return 1;
}

void PresetPage::imgPTZ_Click(int entry)
{
    if (!validChannel() || !context_.control)
        return;
    // Made on the first press and kept, holding the control it was made with, so every press and
    // release shares one set of flags.
    if (!sender_)
        sender_ = std::make_unique<PresetPadSender>(*context_.control);
    sender_->press(target(), context_.edit.current.iSub_ChannelID[static_cast<size_t>(context_.channel)],
        entry, padChannel(), speed_.value);
}

void PresetPage::ImgPTZ_MouseUp()
{
    // No sender means no press yet, so there is nothing to stop.
    if (!sender_ || !validChannel())
        return;
    sender_->release(
        target(), context_.edit.current.iSub_ChannelID[static_cast<size_t>(context_.channel)], padChannel());
}

void PresetPage::prgSpeed_MouseDown(int x)
{
    // SpeedFromClick maps the click's x across the bar's width into speed_'s range.
    speed_.value = SpeedFromClick(x, prgSpeed_->width(), speed_);
    showSpeed();
}

void PresetPage::Drumvane_OnGetSnapshot(std::string_view fullFilePath)
{
    const std::filesystem::path path(fullFilePath);
    // Snapshots that IsPresetSnapshot does not accept for the picture folder are ignored.
    if (!IsPresetSnapshot(ports_.pictureFolder, path))
        return;
    common::jpeg::TurboJpegEncoder encoder;
    // A failed thumbnail is logged, and the list is refreshed all the same.
    if (std::string error; !MakePresetThumbnail(path, encoder, error))
        Module_Log::LogError("Form_NVRSetting - Drumvane_OnGetSnapshot", error);
    if (!validChannel())
        return;
    loadThumbnails();
    list(slotItems());
}

std::vector<RecorderPageEntry> PresetPageEntries(
    common::login::MessageBoxSink* messages, PresetPagePorts ports)
{
    // One entry: page 6 with title text 153. Each call of the factory makes a new page that shares
    // the captured sink and ports.
    return { RecorderPageEntry { 6, 153, [messages, ports](QWidget* parent, RecorderPageContext& context) {
                                    return static_cast<QWidget*>(
                                        new PresetPage(parent, context, messages, ports));
                                } } };
}

} // namespace setup::nvr::presets
