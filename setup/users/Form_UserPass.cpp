/*
 * Shows a modal prompt with a user box and a masked password box, and on confirmation copies both
 * texts into the caller's DecoderLogin and sets its bUserPassOK flag. An event filter on both
 * boxes selects their text when they gain focus and makes Enter confirm only from the password
 * box. AskDecoderLogin clears the flag before showing the prompt, so its return value reflects
 * only this prompt.
 */
#include "setup/users/Form_UserPass.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "setup/users/UsersLayout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace setup::users {

using Module_PublicFunction::GetLangText;
namespace L = Layout::UserPass;

namespace {

// Caption labels are right-aligned so their text sits against the box each one names.
QLabel* caption(QWidget* parent, const Layout::Control& c)
{
    auto* label = Layout::Make<QLabel>(parent, c);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

Form_UserPass::Form_UserPass(DecoderLogin& login, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , login_(login)
{
    setObjectName(QStringLiteral("Form_UserPass"));
    setModal(true);
    setFixedSize(Layout::SizeOf(L::Window));
    caption(this, L::UserCaption);
    caption(this, L::PasswordCaption);
    const QFont font(QStringLiteral("Verdana"), 11);
    text1_ = new QLineEdit(this);
    Layout::Place(*text1_, L::User);
    text1_->setFont(font);
    text2_ = new QLineEdit(this);
    Layout::Place(*text2_, L::Password);
    text2_->setFont(font);
    text2_->setEchoMode(QLineEdit::Password);
    // The filter on each box lets eventFilter below see focus changes and Enter keys before the
    // line edits handle them.
    for (QLineEdit* box : { text1_, text2_ })
        box->installEventFilter(this);
    ok_ = Layout::Make<QPushButton>(this, L::Ok);
    ok_->setCursor(Qt::PointingHandCursor);
    // Enter confirms from the password box only, never through a default button.
    ok_->setAutoDefault(false);
    ok_->setDefault(false);
    connect(ok_, &QPushButton::clicked, this, &Form_UserPass::lbOK_Click);
    ChangeLanguage();
}

void Form_UserPass::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(GetLangText(660));
}

// Both texts are copied as typed, empty ones included; the caller reads only the flag, so closing
// the window without OK leaves it false.
void Form_UserPass::lbOK_Click()
{
    login_.sKDVLoginUser = text1_->text().toStdString();
    login_.sKDVLoginPSWD = text2_->text().toStdString();
    login_.bUserPassOK = true;
    accept();
}

bool Form_UserPass::eventFilter(QObject* watched, QEvent* e)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && e->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    if (box && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (box == text2_)
                lbOK_Click();
            // Enter is swallowed in both boxes; in the user box it does nothing at all.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool AskDecoderLogin(DecoderLogin& login, QWidget* owner)
{
    // Cleared first so a true left over from an earlier prompt can never be returned.
    login.bUserPassOK = false;
    Form_UserPass prompt(login, owner);
    prompt.exec();
    return login.bUserPassOK;
}

} // namespace setup::users
