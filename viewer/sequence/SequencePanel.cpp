#include "viewer/sequence/SequencePanel.h"

#include "common/lang/LangText.h"
#include "common/views/ViewGlobals.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/main/FormLayout.h"
#include "viewer/sequence/SequenceRules.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace viewer::sequence {
namespace {

using Module_PublicFunction::GetLangText;

constexpr int kTextStart = 117;
constexpr int kTextStop = 118;

using viewer::main::BoundControl;

} // namespace

SequencePanel::SequencePanel(QWidget& page, viewer::live::LiveGrid& grid)
    : QObject(&page)
    , grid_(grid)
{
    for (int i = 0; i < 2; ++i)
        frames_[static_cast<size_t>(i)] = BoundControl<QGroupBox>(page, QStringLiteral("frameSEQ_%1").arg(i));
    for (int i = 0; i < 3; ++i)
        modes_[static_cast<size_t>(i)]
            = BoundControl<QRadioButton>(page, QStringLiteral("optSEQMode_%1").arg(i));
    modes_[0]->setChecked(true);
    dwell_ = BoundControl<QLineEdit>(page, QStringLiteral("txtSEQ"));
    start_ = BoundControl<QPushButton>(page, QStringLiteral("cmdSEQ"));
    timer_ = new QTimer(this);
    timer_->setObjectName("timeSEQ");
    timer_->setInterval(kTimer_ms);
}

bool SequencePanel::running() const
{
    return timer_->isActive();
}

void SequencePanel::Enter()
{
    dwell_->setEnabled(true);
    grid_.enterSequence();
    modes_[0]->setChecked(true);
}

void SequencePanel::Leave(bool kept)
{
    timer_->stop();
    frames_[0]->setEnabled(true);
    frames_[1]->setEnabled(true);
    start_->setText(GetLangText(kTextStart));
    start_->setToolTip(GetLangText(kTextStart));
    if (Module_DB_Access::DefaultStartInfo().iFixDisplayMode != 2)
        dwell_->setText(QStringLiteral("10"));
    dwell_->setText(ClampDwell(dwell_->text()));
    // The grid takes the kept layout back, which clears its sequence flag with it.
    if (kept) {
        int32_t start = 0;
        grid_.ChangeSplitMode(3, true, start, grid_.layout().returnSplit());
    }
    grid_.leaveSequence();
}

void SequencePanel::ChangeLanguage()
{
    const int id = running() ? kTextStop : kTextStart;
    start_->setText(GetLangText(id));
    start_->setToolTip(GetLangText(id));
    modes_[1]->setText(QStringLiteral("NVR ") + GetLangText(121));
}

} // namespace viewer::sequence
