/*
 * Builds the System page's widgets and ties them to SystemPageState. SystemControl_Frame_Set fills
 * the controls from the working record through the edit port, and any edit enables OK and Cancel.
 * OK runs ApplySystemPage, writes the result back, switches language and charset, refills the
 * controls and calls the applied port. The ready_ flag mutes change signals during refills, a
 * one-second timer keeps the clock label current, and an event filter on the name box drops
 * refused keys.
 */
#include "setup/shell/SystemPage.h"

#include "common/app/AppGlobals.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/time/Clock.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace setup::shell {
namespace {

// Each caption label carries a Caption:<text number> tag property beside its translated text, the
// same tag form the radio buttons and push buttons get.
QLabel* tagged(int text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(text));
    label->setText(Module_PublicFunction::GetLangText(text));
    return label;
}

} // namespace

SystemPage::SystemPage(SystemPagePorts ports, QWidget* parent)
    : QFrame(parent)
    , ports_(std::move(ports))
{
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(tagged(301, this));
    auto* form = new QFormLayout;
    outer->addLayout(form);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Text1_fm0"));
    // This cap matches the one ApplySystemPage applies, so both typed and stored names stop at 50
    // characters.
    name_->setMaxLength(kSystemNameMaxLength);
    // The page's own eventFilter now sees every key press aimed at the name box.
    name_->installEventFilter(this);
    form->addRow(tagged(331, this), name_);
    form->addRow(tagged(829, this), new QLabel(QStringLiteral("NoBrand"), this));
    form->addRow(tagged(281, this), new QLabel(QString::fromUtf8(common::app::kAppName), this));
    form->addRow(tagged(332, this), new QLabel(QStringLiteral("2.0.0.1"), this));
    language_ = new QComboBox(this);
    language_->setObjectName(QStringLiteral("ImageCombo1"));
    // Items are the numbers 1-14 at indices 0-13, so index + 1 is the language number that
    // controls() reports.
    for (int16_t l = 1; l <= kLanguageCount; ++l)
        language_->addItem(QString::number(l));
    form->addRow(tagged(333, this), language_);
    snap_ = new QComboBox(this);
    snap_->setObjectName(QStringLiteral("Cmb_Snap"));
    form->addRow(tagged(336, this), snap_);
    auto* options = new QVBoxLayout;
    // The three radio buttons map to startupOption 0-2 by their array position.
    const int optionText[] = { 32, 352, 353 };
    for (int i = 0; i < 3; ++i) {
        startup_[i] = new QRadioButton(Module_PublicFunction::GetLangText(optionText[i]), this);
        startup_[i]->setObjectName(QStringLiteral("optStartUp%1").arg(i));
        startup_[i]->setProperty(
            Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(optionText[i]));
        options->addWidget(startup_[i]);
        // toggled fires for both the button turned on and the one turned off; changed() only
        // enables the buttons, so the second call changes nothing further.
        connect(startup_[i], &QRadioButton::toggled, this, [this] { changed(); });
    }
    form->addRow(tagged(334, this), options);
    outer->addWidget(tagged(130, this));
    auto* info = new QFormLayout;
    outer->addLayout(info);
    info->addRow(tagged(343, this), new QLabel(ports_.osVersion(), this));
    info->addRow(tagged(346, this), new QLabel(ports_.computerName(), this));
    clock_ = new QLabel(this);
    clock_->setObjectName(QStringLiteral("lbSysContent6"));
    info->addRow(tagged(349, this), clock_);
    auto* buttons = new QHBoxLayout;
    const int buttonText[] = { 755, 475 };
    for (int i = 0; i < 2; ++i) {
        apply_[i] = new QPushButton(Module_PublicFunction::GetLangText(buttonText[i]), this);
        apply_[i]->setObjectName(QStringLiteral("lbSystemApply%1").arg(i));
        apply_[i]->setProperty(
            Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(buttonText[i]));
        buttons->addWidget(apply_[i]);
        // Index 0 is OK and index 1 is Cancel, as lbSystemApply_Click expects.
        connect(apply_[i], &QPushButton::clicked, this, [this, i] { lbSystemApply_Click(i); });
    }
    outer->addLayout(buttons);
    outer->addStretch();
    connect(name_, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(language_, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(snap_, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    // The timer must exist before SystemControl_Frame_Set runs, because that call starts it and
    // calls tick.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &SystemPage::tick);
    SystemControl_Frame_Set();
}

bool SystemPage::okEnabled() const
{
    // OK's enabled state is the page's record of unapplied edits: changed() sets it and each
    // refill clears it.
    return apply_[0]->isEnabled();
}

SystemPageControls SystemPage::controls() const
{
    SystemPageControls c;
    c.name = name_->text().toStdString();
    c.language = static_cast<int16_t>(language_->currentIndex() + 1);
    c.snapIndex = snap_->currentIndex();
    for (int i = 0; i < 3; ++i)
        if (startup_[i]->isChecked())
            c.startupOption = i;
    return c;
}

void SystemPage::setControls(const SystemPageControls& c)
{
    name_->setText(QString::fromStdString(c.name));
    // A language outside 1 to the item count leaves the combo's current choice as it was.
    if (c.language >= 1 && c.language <= language_->count())
        language_->setCurrentIndex(c.language - 1);
    // A snapIndex of -1 clears the selection, which ApplySystemPage later stores as a count of 1.
    snap_->setCurrentIndex(c.snapIndex);
    startup_[c.startupOption]->setChecked(true);
}

void SystemPage::SystemControl_Frame_Set()
{
    // ready_ stays false while the controls are refilled, so the signals fired by clear, addItems
    // and setControls do not enable OK and Cancel.
    ready_ = false;
    // Without an edit port the controls keep their built contents, and only the buttons, timer and
    // clock are reset.
    if (ports_.edit) {
        // Clearing before adding keeps the box at exactly three items on every refill.
        snap_->clear();
        snap_->addItems({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
        setControls(FillSystemPage(ports_.edit()));
    }
    apply_[0]->setEnabled(false);
    apply_[1]->setEnabled(false);
    timer_->start();
    tick();
    ready_ = true;
}

void SystemPage::lbSystemApply_Click(int index)
{
    if (!ports_.edit)
        return;
    // Cancel refills the controls from the unchanged working record, which drops the control
    // edits.
    if (index == 1) {
        SystemControl_Frame_Set();
        return;
    }
    const auto applied = ApplySystemPage(ports_.edit(), controls());
    // An empty name stores nothing and leaves OK enabled, with focus on the name box.
    if (!applied) {
        name_->setFocus();
        return;
    }
    ports_.edit() = *applied;
    // The new language is current before anything is written.
    Module_PublicFunction::SetCurrentLanguage(applied->iLanguage);
    Module_PublicFunction::SetCurrentCharset(Module_PublicFunction::CharsetOf(applied->iLanguage));
    // The refill runs before applied(), so OK and Cancel are already disabled when the save
    // starts.
    SystemControl_Frame_Set();
    ports_.applied();
}

void SystemPage::changed()
{
    // Ignored during refills; see SystemControl_Frame_Set.
    if (!ready_)
        return;
    apply_[0]->setEnabled(true);
    apply_[1]->setEnabled(true);
}

void SystemPage::tick()
{
    // Without a clock port the system clock is read.
    const auto now = ports_.clock ? ports_.clock->wallNow() : std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // fromMSecsSinceEpoch gives local time, shown as year/month/day and 24-hour time.
    clock_->setText(QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
}

bool SystemPage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == name_ && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const QString text = key->text();
        // Only the first character of the key's text is checked. Keys without text, such as
        // arrows, pass through. Returning true consumes the key before the box sees it.
        if (!text.isEmpty() && !NameKeyAllowed(text.at(0).unicode()))
            return true; // swallowed
    }
    return QFrame::eventFilter(watched, e);
}

} // namespace setup::shell
