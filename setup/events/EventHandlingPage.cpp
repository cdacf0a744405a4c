/*
 * Builds the event-handling frame and ties its controls to the working event-handling record. The
 * constructor lays out four trigger ticks, the action ticks with their text boxes and three Test
 * buttons, then OK and Cancel, and ends by loading the record. Any user edit enables both buttons.
 * OK checks the form with CheckEventHandling, stores it, reloads the controls and calls the save
 * routine; Cancel only reloads. Each Test button checks the form and the server setup before
 * queueing a test notification through the ports.
 */
#include "setup/events/EventHandlingPage.h"

#include "common/db/Globals.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/grids/NotificationTests.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace setup::events {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;

namespace {

// The tag property holds the text number as "Caption:n".
QString caption(int16_t text)
{
    return QStringLiteral("Caption:%1").arg(text);
}

// The check boxes in their order, with their captions (0: a fixed caption).
struct TickSpec {
    const char* name;
    // Text number; 0 shows the fixed caption instead and sets no tag.
    int16_t text;
    const char* fixed;
};
// The entries must follow the order of EventHandlingForm::triggerBy and ::actions, because the
// page copies them by index; the text numbers themselves are not in order.
constexpr TickSpec kTriggerBy[] = { { "ChkTriggerBy0", 448, "" }, { "ChkTriggerBy1", 789, "" },
    { "ChkTriggerBy2", 790, "" }, { "ChkTriggerBy3", 791, "" } };
constexpr TickSpec kActions[]
    = { { "ChkTriggerAction0", 459, "" }, { "ChkTriggerAction1", 460, "" }, { "ChkTriggerAction2", 462, "" },
          { "ChkTriggerAction3", 461, "" }, { "ChkTriggerAction4", 0, "Attach snapshot picture" } };

QCheckBox* tick(const TickSpec& s, QWidget* parent)
{
    auto* box = new QCheckBox(s.text ? GetLangText(s.text) : QString::fromLatin1(s.fixed), parent);
    box->setObjectName(QString::fromLatin1(s.name));
    if (s.text)
        box->setProperty(Module_PublicFunction::kTagProperty, caption(s.text));
    return box;
}

QLineEdit* textBox(const char* name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

QLabel* label(int16_t text, QWidget* parent)
{
    auto* l = new QLabel(GetLangText(text), parent);
    l->setProperty(Module_PublicFunction::kTagProperty, caption(text));
    return l;
}

} // namespace

EventHandlingPage::EventHandlingPage(EventPorts& ports, QWidget* parent)
    : QFrame(parent)
    , ports_(ports)
{
    setObjectName(QStringLiteral("Frame_Setting4"));
    auto* body = new QVBoxLayout(this);
    body->addWidget(label(309, this));
    body->addWidget(label(788, this));
    // The loops assume triggerBy_ and actions_ have as many entries as kTriggerBy and kActions,
    // four and five.
    for (size_t i = 0; i < triggerBy_.size(); ++i) {
        triggerBy_[i] = tick(kTriggerBy[i], this);
        body->addWidget(triggerBy_[i]);
    }
    body->addWidget(label(792, this));
    for (size_t i = 0; i < actions_.size(); ++i)
        actions_[i] = tick(kActions[i], this);
    addresses_ = textBox("TextAddresses", 255, this);
    uploadPath_ = textBox("TextUploadPath", 255, this);
    uploadPath_->setToolTip(QStringLiteral("ex:/Folder"));
    content_ = textBox("TextContent", 255, this);
    contentMsg_ = textBox("TextContentMsg", 32767, this);
    auto* grid = new QGridLayout;
    // Button index n runs CheckEventTest(n): 0 mail, 1 FTP, 2 message, matching the rows the
    // buttons sit on.
    const auto testButton = [this](int index) {
        auto* b = new QPushButton(GetLangText(474), this);
        b->setObjectName(QStringLiteral("CmdTest%1").arg(index));
        b->setToolTip(GetLangText(474));
        connect(b, &QPushButton::clicked, this, [this, index] { CmdTest_Click(index); });
        return b;
    };
    grid->addWidget(actions_[0], 0, 0);
    grid->addWidget(label(793, this), 0, 1);
    grid->addWidget(addresses_, 0, 2);
    grid->addWidget(testButton(0), 0, 3);
    grid->addWidget(actions_[1], 1, 0);
    grid->addWidget(label(434, this), 1, 1);
    grid->addWidget(uploadPath_, 1, 2);
    grid->addWidget(testButton(1), 1, 3);
    // The sound tick has row 2 to itself, with no text box or test button.
    grid->addWidget(actions_[2], 2, 0);
    grid->addWidget(actions_[3], 3, 0);
    grid->addWidget(label(794, this), 3, 1);
    grid->addWidget(content_, 3, 2);
    grid->addWidget(testButton(2), 3, 3);
    body->addLayout(grid);
    // Stored only: nothing shows them.
    actions_[4]->hide();
    contentMsg_->hide();
    // Only clicked and textEdited are connected, and Qt emits these for user actions but not for
    // setChecked and setText, so loading the record does not re-enable OK and Cancel.
    for (auto* box : triggerBy_)
        connect(box, &QCheckBox::clicked, this, [this] { edited(); });
    for (auto* box : actions_)
        connect(box, &QCheckBox::clicked, this, [this] { edited(); });
    for (auto* e : { addresses_, uploadPath_, content_, contentMsg_ })
        connect(e, &QLineEdit::textEdited, this, [this] { edited(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Button 0 is OK and button 1 is Cancel, as lbEventHandlingApply_Click reads them.
    const int16_t applyTexts[2] = { 755, 475 };
    for (int i = 0; i < 2; ++i) {
        apply_[i] = new QPushButton(GetLangText(applyTexts[i]), this);
        apply_[i]->setObjectName(QStringLiteral("lbEventHandlingApply%1").arg(i));
        apply_[i]->setProperty(Module_PublicFunction::kTagProperty, caption(applyTexts[i]));
        apply_[i]->setCursor(Qt::PointingHandCursor);
        connect(apply_[i], &QPushButton::clicked, this, [this, i] { lbEventHandlingApply_Click(i); });
        buttons->addWidget(apply_[i]);
    }
    body->addLayout(buttons);
    body->addStretch(1);
    // Loads the record and leaves both buttons disabled until the first edit.
    SetEventHandlingInfo();
}

void EventHandlingPage::edited()
{
    // Both buttons are enabled and disabled together, so either one tells whether edits are
    // pending.
    for (auto* b : apply_)
        b->setEnabled(true);
}

bool EventHandlingPage::okEnabled() const
{
    // OK's state stands for both buttons.
    return apply_[0]->isEnabled();
}

EventHandlingForm EventHandlingPage::form() const
{
    EventHandlingForm f;
    for (size_t i = 0; i < triggerBy_.size(); ++i)
        f.triggerBy[i] = triggerBy_[i]->isChecked();
    for (size_t i = 0; i < actions_.size(); ++i)
        f.actions[i] = actions_[i]->isChecked();
    f.addresses = addresses_->text().toStdString();
    f.uploadPath = uploadPath_->text().toStdString();
    f.content = content_->text().toStdString();
    f.contentMsg = contentMsg_->text().toStdString();
    return f;
}

void EventHandlingPage::SetEventHandlingInfo()
{
    // Reads the working copy, so values stored by OK but not yet saved reappear.
    const EventHandlingForm f = FormFrom(db::EventHandlingEdit());
    for (size_t i = 0; i < triggerBy_.size(); ++i)
        triggerBy_[i]->setChecked(f.triggerBy[i]);
    for (size_t i = 0; i < actions_.size(); ++i)
        actions_[i]->setChecked(f.actions[i]);
    addresses_->setText(QString::fromStdString(f.addresses));
    uploadPath_->setText(QString::fromStdString(f.uploadPath));
    content_->setText(QString::fromStdString(f.content));
    contentMsg_->setText(QString::fromStdString(f.contentMsg));
    for (auto* b : apply_)
        b->setEnabled(false);
}

// Any value other than UploadPath and Content, Addresses included, gives the address box.
QLineEdit* EventHandlingPage::boxOf(EventBox box) const
{
    switch (box) {
    case EventBox::UploadPath:
        return uploadPath_;
    case EventBox::Content:
        return content_;
    case EventBox::Addresses:
        break;
    }
    return addresses_;
}

void EventHandlingPage::tell(int16_t text)
{
    // Without a message sink the text is dropped silently; 570 is the box title.
    if (ports_.messages)
        ports_.messages->Show(this, GetLangText(text), GetLangText(570),
            common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
}

void EventHandlingPage::lbEventHandlingApply_Click(int index)
{
    // A disabled button ignores the click, so applyEdits does nothing when nothing was edited.
    if (!apply_[static_cast<size_t>(index)]->isEnabled())
        return;
    // Any index but 0 is Cancel: the controls are reloaded and the edits dropped.
    if (index != 0) {
        SetEventHandlingInfo();
        return;
    }
    const EventHandlingForm f = form();
    if (const auto refusal = CheckEventHandling(f)) {
        tell(refusal->text);
        // A refusal leaves the record and the buttons untouched and focuses the box to fix.
        boxOf(refusal->focus)->setFocus();
        return;
    }
    StoreEventHandling(f, db::EventHandlingEdit());
    // Reloading after storing disables both buttons before the save routine runs.
    SetEventHandlingInfo();
    ports_.saveCheck();
}

void EventHandlingPage::CmdTest_Click(int index)
{
    // The checks come in order: first the form's boxes, then a server of the needed kind in the
    // listen-server working list, and only then the queueing.
    const auto checked = CheckEventTest(index, form());
    if (const auto* refusal = std::get_if<Refusal>(&checked)) {
        tell(refusal->text);
        boxOf(refusal->focus)->setFocus();
        return;
    }
    const auto& test = std::get<EventTest>(checked);
    if (!CheckListenSetup(test.serverKind, db::ListenServerEditList())) {
        tell(836);
        return;
    }
    // With no queues nothing is sent, yet text 835 is still shown below.
    if (auto* queues = ports_.queues()) {
        const grids::TestSource source { db::ListenServerList(), db::BasicDefaultInfo().sSystemName,
            ports_.clock ? grids::LocalSecondsNow(*ports_.clock) : 0, [this, &test](std::string_view suffix) {
                return ports_.writeMessageFile ? ports_.writeMessageFile(test.title, suffix)
                                               : std::filesystem::path {};
            } };
        grids::SendEventTest(*queues, test.kind, test.text, test.title, true, source);
    }
    tell(835);
}

void EventHandlingPage::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // Only a show the program causes, such as switching pages, reloads the record and drops
    // unsaved edits; a spontaneous show from the window system keeps them.
    if (!e->spontaneous())
        SetEventHandlingInfo();
}

} // namespace setup::events
