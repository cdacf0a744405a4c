/*
 * Two-page group rights dialog held in a stacked widget. Page 0 shows one group's right boxes and
 * its recorder list. Page 1 shows that group's channel rights on a single recorder, opened by
 * clicking column 2 of a recorder row. Page 0 opens from the saved groups, while page 1 reads and
 * writes the working groups and then updates page 0's live-all box to match. Both OK buttons write
 * into the working copy and call the save-check port; only page 0's OK closes the dialog.
 */
#include "setup/users/Form_GroupPrivilege.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "setup/nvr/Artwork.h"
#include "setup/users/UsersGrids.h"
#include "setup/users/UsersLayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace setup::users {

using Module_PublicFunction::GetLangText;
using platform::flexgrid::FlexGrid;
namespace L = Layout::GroupPrivilege;
namespace db = Module_DB_Access;

namespace {

// The pointing cursor marks the label as clickable; auto-default is off so Enter does not press
// it.
QPushButton* labelButton(QWidget* parent, const Layout::Control& c)
{
    auto* b = Layout::Make<QPushButton>(parent, c);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}

} // namespace

Form_GroupPrivilege::Form_GroupPrivilege(GroupPrivilegePorts ports, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , ports_(std::move(ports))
{
    setObjectName(QStringLiteral("Form_GroupPrivilege"));
    setModal(true);
    setFixedSize(Layout::SizeOf(L::Window));
    pages_ = new QStackedWidget(this);
    Layout::Place(*pages_, L::Page0);

    // Page 0 is added first and page 1 second, so stack indexes 0 and 1 match `LoadFrame`.
    auto* page0 = new QWidget;
    Layout::Make<QLabel>(page0, L::Title0);
    Layout::Make<QLabel>(page0, L::GroupCaption);
    groupName_ = Layout::Make<QLabel>(page0, L::GroupName);
    groupName_->setFrameShape(QFrame::Box);
    // The array order gives each box its index, used both as `rights_.boxes[i]` and as the box
    // number passed to `ClickRightBox`.
    const std::array<const Layout::Control*, kRightBoxes> boxPlaces { &L::SettingBox, &L::ExportBox,
        &L::LiveBox, &L::AllBox, &L::KDVBox };
    for (int i = 0; i < kRightBoxes; ++i) {
        boxes_[i] = Layout::Make<QCheckBox>(page0, *boxPlaces[i]);
        connect(boxes_[i], &QCheckBox::clicked, this,
            [this, i](bool ticked) { Chk_GroupPrivilege_Click(i, ticked); });
    }
    // `ChangeLanguage` sets this again after loading captions, so the box keeps this fixed text.
    boxes_[BoxKDV]->setText(QStringLiteral("KDV"));
    Layout::Make<QLabel>(page0, L::RecorderCaption);
    recorders_ = Layout::Make<FlexGrid>(page0, L::Recorders);
    connect(recorders_, &FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 1)
            Grid_NVRList_Click(recorders_->MouseRow(), recorders_->MouseCol());
    });
    ok0_ = labelButton(page0, L::Ok0);
    connect(ok0_, &QPushButton::clicked, this, [this] { lbGroupPrivilege_Click(0); });
    connect(
        labelButton(page0, L::Cancel0), &QPushButton::clicked, this, [this] { lbGroupPrivilege_Click(1); });
    pages_->addWidget(page0);

    auto* page1 = new QWidget;
    Layout::Make<QLabel>(page1, L::Title1);
    Layout::Make<QLabel>(page1, L::IdCaption);
    recorderId_ = Layout::Make<QLabel>(page1, L::Id);
    Layout::Make<QLabel>(page1, L::NameCaption);
    recorderName_ = Layout::Make<QLabel>(page1, L::Name);
    for (QLabel* l : { recorderId_, recorderName_ })
        l->setFrameShape(QFrame::Box);
    Layout::Make<QLabel>(page1, L::ChannelCaption);
    channelAll_ = Layout::Make<QCheckBox>(page1, L::ChannelAll);
    connect(channelAll_, &QCheckBox::clicked, this, &Form_GroupPrivilege::Chk_NVRPrivilege_Click);
    channelGrid_ = Layout::Make<FlexGrid>(page1, L::Channels);
    connect(channelGrid_, &FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 1)
            Grid_ChannelPrivilege_Click(channelGrid_->MouseRow(), channelGrid_->MouseCol());
    });
    // The legend of a channel's four columns.
    const std::array<int, 4> legend { 187, 431, 102, 150 };
    // Four disabled boxes, 2400 units apart from the grid's left edge, serve only as captions for
    // a channel's four columns.
    for (int i = 0; i < 4; ++i) {
        auto* demo = Layout::Make<QCheckBox>(
            page1, { "Chk_Demo", { L::Channels.rect.left + i * 2400, L::kLegendTop, 2300, 300 }, legend[i] });
        demo->setObjectName(QStringLiteral("Chk_Demo_%1").arg(i));
        demo->setEnabled(false);
    }
    ok1_ = labelButton(page1, L::Ok1);
    connect(ok1_, &QPushButton::clicked, this, [this] { lbNVRPrivilege_Click(0); });
    connect(labelButton(page1, L::Cancel1), &QPushButton::clicked, this, [this] { lbNVRPrivilege_Click(1); });
    pages_->addWidget(page1);

    // Drawn once with default rights; `SetGroup` redraws it once a group is chosen.
    Grid_NVRList_Draw();
    ChangeLanguage();
}

void Form_GroupPrivilege::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    boxes_[BoxKDV]->setText(QStringLiteral("KDV"));
}

int Form_GroupPrivilege::page() const
{
    return pages_->currentIndex();
}

void Form_GroupPrivilege::LoadFrame(int page)
{
    if (page == 0 || page == 1)
        pages_->setCurrentIndex(page);
}

void Form_GroupPrivilege::SetGroup(int16_t group)
{
    // Needs the saved groups port and a group index within `kGroupCount`; otherwise the dialog
    // keeps its current rights.
    if (!ports_.saved || group < 0 || group >= db::kGroupCount)
        return;
    const db::GroupInfo& saved = (*ports_.saved)[group];
    groupName_->setText(QString::fromStdString(saved.Name));
    // The right boxes start from the saved copy of the group, not from the working copy.
    rights_ = OpenGroupRights(saved, group);
    showRights();
}

void Form_GroupPrivilege::showRights()
{
    for (int i = 0; i < kRightBoxes; ++i) {
        boxes_[i]->setChecked(rights_.boxes[i]);
        boxes_[i]->setEnabled(!rights_.locked);
    }
    ok0_->setEnabled(rights_.okEnabled);
    Grid_NVRList_Draw();
}

void Form_GroupPrivilege::Grid_NVRList_Draw()
{
    if (!ports_.recorders)
        return;
    const bool locked = RecorderListLocked(rights_);
    // A locked list is drawn in its locked form and disabled, so its clicks never reach
    // `Grid_NVRList_Click`.
    grids::FillGrid(*recorders_, RecorderListGrid(*ports_.recorders, L::Recorders.rect.width, locked),
        &setup::nvr::RecorderArtwork);
    recorders_->setEnabled(!locked);
}

void Form_GroupPrivilege::Chk_GroupPrivilege_Click(int box, bool ticked)
{
    if (rights_.locked)
        return;
    ClickRightBox(rights_, box, ticked);
    showRights();
}

void Form_GroupPrivilege::Grid_NVRList_Click(int row, int col)
{
    if (RecorderListLocked(rights_) || row < 1 || row >= recorders_->Rows() || col != 2)
        return;
    // Column 0 holds the recorder number, counted from 1; for example "3" gives slot 2. Text that
    // is not a number converts to 0, giving -1, which is rejected.
    const int slot = recorders_->TextMatrix(row, 0).toInt() - 1;
    if (slot < 0 || slot >= db::kMaxKDT)
        return;
    // Order matters: show page 1, load the recorder's state, draw the grid, then leave OK off
    // until a mark changes.
    LoadFrame(1);
    SetNVR(static_cast<int16_t>(slot));
    Grid_ChannelPrivilege_Draw();
    ok1_->setEnabled(false);
}

void Form_GroupPrivilege::SetNVR(int16_t slot)
{
    if (!ports_.recorders || !ports_.working)
        return;
    const db::KDTInfo& recorder = (*ports_.recorders)[slot];
    recorderId_->setText(QString::number(recorder.iKDT_Num));
    recorderName_->setText(QString::fromStdString(recorder.sKDT_Name));
    // Channel rights come from the working group, so a recorder edited earlier in this dialog
    // shows its unsaved text.
    channels_ = OpenChannelPrivilege((*ports_.working)[rights_.group], rights_.group, recorder, slot);
    channelAll_->setEnabled(!channels_.locked);
    channelGrid_->setEnabled(!channels_.locked);
}

void Form_GroupPrivilege::Grid_ChannelPrivilege_Draw()
{
    auto& g = *channelGrid_;
    // Redraw stays off while the whole grid is rebuilt and is switched on once at the end.
    g.setRedraw(false);
    g.Clear();
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setAppearance(0);
    g.setAllowUserResizing(1);
    g.setSelectionMode(0);
    g.setHighLight(0);
    g.setFocusRect(0);
    g.setScrollBars(0);
    g.setCols(kGridCols);
    g.setRows(kGridRows);
    const int rowHeight = L::Channels.rect.height / kGridRows;
    const int colWidth = L::Channels.rect.width / kGridCols;
    for (int r = 0; r < kGridRows; ++r)
        g.setRowHeight(r, rowHeight);
    for (int c = 0; c < kGridCols; ++c)
        g.setColWidth(c, colWidth);
    const QString blank = QStringLiteral(" ");
    // All 70 places are laid out; places past the recorder's channel count get a blank text and
    // the window background.
    for (int channel = 0; channel < kChannelPlaces; ++channel) {
        const GridPlace place = PlaceOf(channel);
        const bool used = channel < channels_.channels;
        for (int k = 0; k < 4; ++k) {
            for (int r : { place.numberRow, place.numberRow + 1 }) {
                g.setRow(r);
                g.setCol(place.firstCol + k);
                g.setCellAlignment(platform::flexgrid::flexAlignCenterCenter);
                if (!used) {
                    g.setText(blank);
                    g.setCellBackColor(platform::flexgrid::kSysWindowBackground);
                }
            }
            // The number row carries the channel number in each of its four columns; the row merge
            // set up below lets those equal texts show as one cell.
            g.setRow(place.numberRow);
            g.setCol(place.firstCol + k);
            g.setCellFontBold(true);
            g.setCellFontSize(11);
            if (used)
                g.setText(QString::number(channel + 1));
        }
    }
    g.setMergeCells(1);
    for (int r = 0; r < kGridRows; ++r)
        g.setMergeRow(r, true);
    // Size is set to whole cells, so the integer division above leaves no partial column or row.
    g.setWidth(colWidth * kGridCols);
    g.setHeight(rowHeight * kGridRows);
    showChannelMarks();
    g.setRedraw(true);
}

void Form_GroupPrivilege::showChannelMarks()
{
    auto& g = *channelGrid_;
    // The caller's redraw setting is restored at the end: off when called from the full draw, on
    // after a click.
    const bool redraw = g.Redraw();
    g.setRedraw(false);
    for (int channel = 0; channel < channels_.channels; ++channel) {
        if (!ShowsMarks(channels_, channel))
            continue;
        const GridPlace place = PlaceOf(channel);
        for (int k = 0; k < 4; ++k) {
            // Example: marks 12 (8 + 4) show Live and PTZ as granted and Playback and Audio as
            // denied.
            const bool granted = (channels_.marks[channel] & RightBit(static_cast<ChannelRight>(k))) != 0;
            g.setRow(place.numberRow + 1);
            g.setCol(place.firstCol + k);
            g.setCellPicture(setup::nvr::RecorderArtwork(
                granted ? grids::Picture::RightGranted : grids::Picture::RightDenied));
            g.setCellPictureAlignment(platform::flexgrid::flexAlignCenterCenter);
        }
    }
    channelAll_->setChecked(channels_.all);
    ok1_->setEnabled(channels_.okEnabled);
    g.setRedraw(redraw);
}

void Form_GroupPrivilege::Grid_ChannelPrivilege_Click(int row, int col)
{
    if (channels_.locked)
        return;
    ClickGrid(channels_, row, col);
    showChannelMarks();
}

void Form_GroupPrivilege::Chk_NVRPrivilege_Click(bool ticked)
{
    // No locked check is made here; for the first group the All box is disabled, so this path is
    // not reached.
    ClickAll(channels_, ticked);
    showChannelMarks();
}

void Form_GroupPrivilege::lbGroupPrivilege_Click(int index)
{
    if (index == 0) {
        if (!rights_.okEnabled || !ports_.working)
            return;
        // Rights go into the working copy; the save check decides what reaches the database.
        StoreGroupRights(rights_, (*ports_.working)[rights_.group]);
        if (ports_.saveCheck)
            ports_.saveCheck();
        accept();
    } else if (index == 1) {
        reject();
    }
}

void Form_GroupPrivilege::lbNVRPrivilege_Click(int index)
{
    if (index == 1) {
        // Cancel on page 1 returns to page 0 and writes nothing.
        LoadFrame(0);
        return;
    }
    if (index != 0 || !channels_.okEnabled || !ports_.working || !ports_.recorders)
        return;
    // Writes this recorder's text, recomputes the group's live-all over every recorder in use, and
    // marks the group modified.
    db::GroupInfo& group = (*ports_.working)[channels_.group];
    group.CHPrivilege[channels_.slot] = PrivilegeTextOf(channels_);
    group.Live_all = LiveAllOf(group, *ports_.recorders);
    group.bModified = true;
    if (ports_.saveCheck)
        ports_.saveCheck();
    const bool all = group.Live_all == 1;
    // Page 0's live-all box is moved through `ClickRightBox` only when it differs from the
    // recomputed value.
    if (rights_.boxes[BoxLiveAll] != all)
        ClickRightBox(rights_, BoxLiveAll, all);
    showRights();
    LoadFrame(0);
}

} // namespace setup::users
