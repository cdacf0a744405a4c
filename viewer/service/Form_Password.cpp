/*
 * Asks for the logged-in user's password in a modal dialog and, when it matches, runs the unlock
 * callback and closes. Cmd_OK_Click rejects an empty field, then checks the typed text through
 * CheckUnlockPassword against the user list. On success it sets unlocked_, clears the field and
 * calls unlock_ before accept(). Each failure shows an information box and returns focus to the
 * field, whose text the event filter selects on every focus-in.
 */
#include "viewer/service/Form_Password.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/login/LoginCheck.h"
#include "common/login/MessageBoxSink.h"
#include "viewer/service/SessionGlobals.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace viewer::service {

using Module_PublicFunction::GetLangText;

Form_Password::Form_Password(
    common::login::MessageBoxSink& messages, std::function<void()> unlock, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , messages_(messages)
    , unlock_(std::move(unlock))
{
    setObjectName("Form_Password");
    setWindowTitle("Password Input");
    setModal(true);
    setFixedSize(238, 61);
    setStyleSheet("QDialog { background: white; }");
    lbLogin_ = new QLabel(this);
    lbLogin_->setObjectName("lbLogin");
    lbLogin_->setGeometry(16, 8, 65, 25);
    lbLogin_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Tag property holding the caption key for this widget, read by the caption loader in
    // ChangeLanguage.
    lbLogin_->setProperty(Module_PublicFunction::kTagProperty, "Caption:41");
    txtLogin_ = new QLineEdit(this);
    txtLogin_->setObjectName("txtLogin");
    txtLogin_->setGeometry(88, 8, 136, 19);
    txtLogin_->setEchoMode(QLineEdit::Password);
    txtLogin_->installEventFilter(this);
    cmdOK_ = new QPushButton(this);
    cmdOK_->setObjectName("Cmd_OK");
    cmdOK_->setGeometry(16, 32, 209, 25);
    cmdOK_->setProperty(Module_PublicFunction::kTagProperty, "Caption:396");
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &Form_Password::Cmd_OK_Click);
    // Called last so every tagged widget exists when captions load; it also replaces the literal
    // title above with language text 41.
    ChangeLanguage();
}

void Form_Password::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(GetLangText(41));
}

void Form_Password::Cmd_OK_Click()
{
    const std::string typed = txtLogin_->text().toStdString();
    const QString title = GetLangText(570);
    // An empty field is refused before any user lookup.
    if (typed.empty()) {
        messages_.Show(this, GetLangText(43), title, InfoBoxStyle());
        txtLogin_->setFocus();
        return;
    }
    const bool ok = common::login::CheckUnlockPassword(Module_DB_Access::UserList(),
        common::app::LoginUserName(), typed,
        [](std::size_t i, std::string_view p) { return Module_DB_Access::CheckUserPassword(i, p); });
    if (!ok) {
        messages_.Show(this, GetLangText(44), title, InfoBoxStyle());
        txtLogin_->setFocus();
        // Selecting the wrong text lets the next keystrokes replace it.
        txtLogin_->selectAll();
        return;
    }
    // The field is cleared before the callback runs, so the password does not stay in the widget
    // after unlocking.
    unlocked_ = true;
    txtLogin_->clear();
    if (unlock_)
        unlock_();
    accept();
}

bool Form_Password::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtLogin_ && e->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(txtLogin_, &QLineEdit::selectAll, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, e);
}

} // namespace viewer::service
