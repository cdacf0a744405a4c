/*
 * Builds the overview frame from a caption, the recorder grid and an Add button, and routes grid
 * clicks to Modify or Remove. Every action ends by redrawing the grid from the saved recorder
 * table, while the limit test and the removal work on the edit copies. Add and Modify run the
 * recorder form modally, so the redraw comes only after the form closes.
 */
#include "setup/nvr/RecorderOverviewPage.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/views/ViewGlobals.h"
#include "platform/flexgrid/FlexGrid.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/grids/Overviews.h"
#include "setup/nvr/AfterRecorderChange.h"
#include "setup/nvr/Artwork.h"
#include "setup/nvr/Form_NVRSetting.h"
#include "setup/nvr/RecorderRemoval.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace setup::nvr {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;

namespace {
// Grid columns holding the modify and remove pictures.
constexpr int kModifyColumn = 6, kRemoveColumn = 7;
constexpr int kGridWidthTwips = 9825;
} // namespace

RecorderOverviewPage::RecorderOverviewPage(NvrPorts& ports, QWidget* parent)
    : QFrame(parent)
    , ports_(ports)
{
    setObjectName(QStringLiteral("Frame_Setting1"));
    auto* body = new QVBoxLayout(this);
    auto* title = new QLabel(GetLangText(748), this);
    title->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:748"));
    body->addWidget(title);
    grid_ = new platform::flexgrid::FlexGrid(this);
    grid_->setObjectName(QStringLiteral("Grid_KDTsList"));
    // Only pressed value 1 on a data row counts, since row 0 is the header; the recorder number is
    // read from column 0's text.
    connect(grid_, &platform::flexgrid::FlexGrid::MouseDown, this, [this](int pressed, int, int, int) {
        const int row = grid_->MouseRow();
        if (pressed != 1 || row < 1 || row >= grid_->Rows())
            return;
        const auto number = static_cast<int16_t>(grid_->TextMatrix(row, 0).toInt());
        if (grid_->MouseCol() == kModifyColumn)
            Modify(number);
        else if (grid_->MouseCol() == kRemoveColumn)
            Remove(number);
    });
    body->addWidget(grid_, 1);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(GetLangText(385), this);
    add->setObjectName(QStringLiteral("lbAdd"));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, [this] { lbAdd_Click(); });
    row->addStretch(1);
    row->addWidget(add);
    body->addLayout(row);
    Grid_KDTsList_Draw();
}

void RecorderOverviewPage::Grid_KDTsList_Draw()
{
    grids::FillGrid(*grid_, grids::RecorderOverview(db::KDTList(), kGridWidthTwips), &RecorderArtwork);
}

void RecorderOverviewPage::lbAdd_Click()
{
    // The limit is counted in the edit table. At the limit the message shows text 715 followed by
    // (16) and no form opens; without a message port the click does nothing visible.
    if (ConfiguredRecorders(db::KDTEditList()) >= kRecorderLimit) {
        if (ports_.messages)
            ports_.messages->Show(this, GetLangText(715) + QStringLiteral("(16)"), GetLangText(570),
                common::login::kBoxOk | common::login::kBoxInformationIcon);
        return;
    }
    Form_NVRSetting form(ports_, window());
    // Page 0 is the form's first page; Modify opens the form through SetNVR instead.
    form.LoadFrame(0);
    form.exec();
    Grid_KDTsList_Draw();
}

void RecorderOverviewPage::Modify(int16_t number)
{
    Form_NVRSetting form(ports_, window());
    form.SetNVR(number);
    form.exec();
    Grid_KDTsList_Draw();
}

void RecorderOverviewPage::Remove(int16_t number)
{
    // The grid stays disabled while the question is open and the removal runs, so no further click
    // reaches it.
    grid_->setEnabled(false);
    // Without a message port the answer counts as No and nothing is removed.
    const int32_t answer = ports_.messages ? ports_.messages->Show(this, GetLangText(483), GetLangText(570),
                               common::login::kBoxYesNo | common::login::kBoxQuestionIcon)
                                           : common::login::kAnswerNo;
    if (answer == common::login::kAnswerYes) {
        // The removal works on the edit copies of recorders, patterns and default start, the saved
        // pattern list, the full-screen row count and the default-start changed flag, along with
        // the database's full-screen rows.
        AfterRecorderChange after(
            { db::KDTEditList(), db::PatternEditList(), db::PatternList(), db::DefaultStartEdit(),
                static_cast<int>(db::ScreenLayoutEdit().Form_FullScreen.size()),
                &db::bDefaultStartChanged() },
            DatabaseFullscreenRows());
        RemoveKDT(number, after, { ports_.control(), ports_.saveCheck });
    }
    Grid_KDTsList_Draw();
    grid_->setEnabled(true);
}

} // namespace setup::nvr
