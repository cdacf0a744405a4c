/*
 * Builds the frameless login dialog in code with fixed pixel geometry and tags each caption and
 * tooltip for the caption loading, then passes the typed name and password to CheckCredentials. A
 * refused check shows the outcome's text through the injected message sink, then moves focus and
 * clears fields according to the outcome. A match stores the user index and name, clears the
 * password and accepts. The loggedIn_ and exited_ flags let OK and Exit take effect once; after
 * either, OK only returns the earlier result. Dragging anywhere on the dialog moves it, since it
 * has no title bar.
 */
#include "common/login/Form_Login.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

namespace common::login {
namespace {

// Text number of the message boxes' title, fetched through GetLangText.
constexpr int kTextTitle = 570;

// Right-aligned caption label; its tag, such as "Caption:40", is stored under kTagProperty before
// the constructor calls ChangeLanguage.
QLabel* makeLabel(QWidget* parent, const char* name, QRect geometry, const char* tag)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setProperty(Module_PublicFunction::kTagProperty, tag);
    return l;
}

} // namespace

Form_Login::Form_Login(MessageBoxSink& messages, QWidget* parent, PasswordCheck passwordMatches)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , messages_(messages)
    , passwordMatches_(std::move(passwordMatches))
{
    // An empty check falls back to Module_DB_Access::CheckUserPassword; tests pass their own.
    if (!passwordMatches_)
        passwordMatches_ = [](std::size_t i, std::string_view typed) {
            return Module_DB_Access::CheckUserPassword(i, typed);
        };
    setObjectName("Form_Login");
    setWindowTitle("Login");
    setModal(true);
    setFixedSize(400, 300);

    image1_ = new QLabel(this);
    image1_->setObjectName("Image1");
    image1_->setGeometry(16, 8, 200, 200);
    for (int i = 0; i < 2; ++i) {
        label1_[i] = new QLabel("Lumadesk", this);
        label1_[i]->setObjectName(QString("Label1_%1").arg(i));
    }
    // The two title labels sit one pixel apart; UpdatingLogo hides both straight after.
    label1_[1]->move(67, 76);
    label1_[0]->move(68, 77);
    lbLogin_[0] = makeLabel(this, "lbLogin_0", QRect(40, 128, 49, 25), "Caption:40");
    lbLogin_[1] = makeLabel(this, "lbLogin_1", QRect(24, 152, 65, 25), "Caption:41");
    txtLogin_[0] = new QLineEdit(this);
    txtLogin_[0]->setObjectName("txtLogin_0");
    txtLogin_[0]->setGeometry(97, 128, 80, 19);
    txtLogin_[1] = new QLineEdit(this);
    txtLogin_[1]->setObjectName("txtLogin_1");
    txtLogin_[1]->setGeometry(96, 152, 80, 19);
    txtLogin_[1]->setEchoMode(QLineEdit::Password);
    // Both fields select their whole text when they gain focus, through eventFilter.
    for (auto* t : txtLogin_)
        t->installEventFilter(this);

    imgBtnOK_ = new QToolButton(this);
    imgBtnOK_->setObjectName("imgBtn_OK");
    imgBtnOK_->setGeometry(272, 222, 50, 50);
    imgBtnOK_->setText("OK");
    imgBtnOK_->setProperty(Module_PublicFunction::kTagProperty, "ToolTip:396");
    imgBtnExit_ = new QToolButton(this);
    imgBtnExit_->setObjectName("imgBtn_Exit");
    imgBtnExit_->setGeometry(328, 222, 50, 50);
    imgBtnExit_->setText("X");
    imgBtnExit_->setProperty(Module_PublicFunction::kTagProperty, "ToolTip:475");
    connect(imgBtnOK_, &QToolButton::clicked, this, [this] { imgBtn_OK_Click(); });
    connect(imgBtnExit_, &QToolButton::clicked, this, [this] { imgBtn_Exit_Click(); });
    // Enter in the password field is OK; in the name field it does nothing.
    connect(txtLogin_[1], &QLineEdit::returnPressed, this, [this] { imgBtn_OK_Click(); });

    UpdatingLogo();
    ChangeLanguage();
    // Centres the fixed 400x300 dialog on the primary screen; with no screen, the default position
    // stays.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// Both title labels are hidden first, so they stay hidden even when the logo fails to load; then
// the error is logged and Image1 stays empty. Width is limited first, then height: a 738x100 logo
// becomes 369x50 and is not cut further, since 50 is within 89.
void Form_Login::UpdatingLogo()
{
    // This build carries no brand of its own: the generic logo, no title.
    const auto file = common::app::AppFolder() / "Images" / "Velmora_icon.gif";
    for (auto* l : label1_)
        l->hide();
    QPixmap logo;
    if (!logo.load(QString::fromStdString(file.string()))) {
        Module_Log::LogError("Form_Login - UpdatingLogo", "cannot load " + file.string());
        return;
    }
    if (logo.width() > kLogoMaxWidth_px)
        logo = logo.scaledToWidth(kLogoMaxWidth_px, Qt::SmoothTransformation);
    if (logo.height() > kLogoMaxHeight_px)
        logo = logo.scaledToHeight(kLogoMaxHeight_px, Qt::SmoothTransformation);
    image1_->setPixmap(logo);
    image1_->resize(logo.size());
}

void Form_Login::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
}

// The user list is read again on each check. A refusal shows the outcome's text under title 570 in
// the current language's box style. Disabled and UnknownUser both fall into the default branch,
// which empties both fields.
bool Form_Login::bIsUser()
{
    const auto& users = Module_DB_Access::UserList();
    const std::string name = txtLogin_[0]->text().toStdString();
    const std::string password = txtLogin_[1]->text().toStdString();
    const LoginResult r = CheckCredentials(users, name, password, passwordMatches_);
    if (r.outcome == LoginOutcome::Accepted) {
        userIndex_ = r.userIndex;
        return true;
    }
    const int32_t style = InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage());
    messages_.Show(this, Module_PublicFunction::GetLangText(TextOf(r.outcome)),
        Module_PublicFunction::GetLangText(kTextTitle), style);
    switch (r.outcome) {
    case LoginOutcome::BlankUser:
        txtLogin_[0]->setFocus();
        break;
    case LoginOutcome::BlankPassword:
        txtLogin_[1]->setFocus();
        break;
    case LoginOutcome::WrongPassword:
        txtLogin_[1]->clear();
        txtLogin_[1]->setFocus();
        break;
    default:
        txtLogin_[0]->clear();
        txtLogin_[1]->clear();
        txtLogin_[0]->setFocus();
        break;
    }
    return false;
}

bool Form_Login::imgBtn_OK_Click()
{
    // After login or Exit, the dialog's state no longer changes; the earlier result is returned,
    // so a late click or Enter does nothing.
    if (loggedIn_ || exited_)
        return loggedIn_;
    if (!bIsUser())
        return false;
    loggedIn_ = true;
    userName_ = txtLogin_[0]->text().toStdString();
    txtLogin_[1]->clear(); // the typed password does not outlive the check
    // Closes with Accepted only after the flags and name are set, so the caller can read them at
    // once.
    accept();
    return true;
}

// Calls QDialog::reject directly because the overridden reject() routes here, and calling it would
// loop.
void Form_Login::imgBtn_Exit_Click()
{
    exited_ = true;
    txtLogin_[1]->clear();
    QDialog::reject();
}

// Escape and any other reject go through Exit, so exited_ is set and the password is cleared
// either way.
void Form_Login::reject()
{
    imgBtn_Exit_Click();
}

void Form_Login::mousePressEvent(QMouseEvent* e)
{
    dragging_ = true;
    // The cursor's offset from the frame's top-left, kept while dragging so the window moves with
    // the cursor.
    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Form_Login::mouseMoveEvent(QMouseEvent* e)
{
    if (dragging_)
        move(e->globalPosition().toPoint() - dragOffset_);
}

void Form_Login::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

// The selection is queued so it happens after the focus event, including a click's cursor
// placement, has been handled. The base filter still runs and the event still reaches the field.
bool Form_Login::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, e);
}

} // namespace common::login
