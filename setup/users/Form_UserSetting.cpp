/*
 * Edits one user over a UserSettingState. The constructor opens the state from the working user
 * list, fill copies it into eight line edits, the group combo and the photo, and readInput copies
 * the widgets back before every check. OK runs CheckUserInput, then StoreUser and the saveCheck
 * hook, then accepts; a refusal is logged, shown through the message sink, and the named box gets
 * focus. The filling_ flag keeps the widget updates made by fill from enabling OK, so OK lights
 * only after an edit by the operator. Photo files must pass a file-size check and a decode bounded
 * by kPhotoDecodeLimitMb before they are shown.
 */
#include "setup/users/Form_UserSetting.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "setup/users/UsersLayout.h"

#include <QComboBox>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace setup::users {

using Module_PublicFunction::GetLangText;
namespace L = Layout::UserSetting;

namespace {

constexpr const char* kLabel = "Form_UserSetting - ";
// A picture's decoded size is bounded, so a hostile file fails cleanly.
constexpr int kPhotoDecodeLimitMb = 256;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

Form_UserSetting::Form_UserSetting(UserSettingPorts ports, int16_t chosen, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ports_(std::move(ports))
{
    setObjectName(QStringLiteral("Form_UserSetting"));
    setModal(true);
    setFixedSize(Layout::SizeOf(L::Window));
    setStyleSheet(QStringLiteral("QDialog { background: #D5D5D5; }"));
    for (const auto* c :
        { &L::PhotoCaption, &L::NameCaption, &L::PasswordCaption, &L::ConfirmCaption, &L::GroupCaption,
            &L::CompanyCaption, &L::PhoneCaption, &L::MobileCaption, &L::Mail1Caption, &L::Mail2Caption })
        Layout::Make<QLabel>(this, *c);
    for (const auto* c : { &L::PhotoHint, &L::Necessary })
        Layout::Make<QLabel>(this, *c)->setStyleSheet(QStringLiteral("color: red;"));
    photo_ = Layout::Make<QLabel>(this, L::Photo);
    photo_->setFrameShape(QFrame::Box);
    photo_->setScaledContents(true);
    photo_->installEventFilter(this);
    // The txtUser array by index: 0 name, 1 password, 2-6 details, 7 confirmation.
    const std::array<const Layout::Control*, 8> places { &L::Name, &L::Password, &L::Company, &L::Phone,
        &L::Mail1, &L::Mail2, &L::Mobile, &L::Confirm };
    for (size_t i = 0; i < places.size(); ++i) {
        auto* box = Layout::Make<QLineEdit>(this, *places[i]);
        // The name box gets kNameLength, the password and confirmation boxes (indexes 1 and 7)
        // kPasswordLength, and the five detail boxes kDetailLength.
        box->setMaxLength(i == 0 ? kNameLength : (i == 1 || i == 7) ? kPasswordLength : kDetailLength);
        box->installEventFilter(this);
        // Any text change made outside fill enables OK.
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (!filling_)
                ok_->setEnabled(true);
        });
        boxes_[i] = box;
    }
    boxes_[1]->setEchoMode(QLineEdit::Password);
    boxes_[7]->setEchoMode(QLineEdit::Password);
    group_ = Layout::Make<QComboBox>(this, L::Group);
    // A choice in the group list counts as an edit too, again only while fill is not running.
    connect(group_, &QComboBox::activated, this, [this] {
        if (!filling_)
            ok_->setEnabled(true);
    });
    auto* check = Layout::Make<QPushButton>(this, L::NameCheck);
    connect(check, &QPushButton::clicked, this, &Form_UserSetting::lbUserCheck_Click);
    ok_ = Layout::Make<QPushButton>(this, L::Ok);
    auto* cancel = Layout::Make<QPushButton>(this, L::Cancel);
    connect(ok_, &QPushButton::clicked, this, [this] { lbUserApply_Click(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { lbUserApply_Click(1); });
    for (QPushButton* b : { check, ok_, cancel }) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
    }
    // Without a user list the state stays default-constructed and the boxes open empty.
    if (ports_.users)
        state_ = OpenUserSetting(*ports_.users, chosen);
    fill();
    ChangeLanguage();
}

void Form_UserSetting::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(GetLangText(645));
}

void Form_UserSetting::fill()
{
    filling_ = true;
    group_->clear();
    std::vector<std::string> names(Module_DB_Access::kGroupCount);
    // names starts as kGroupCount empty strings, which stay as they are when no group array is
    // given.
    if (ports_.groups)
        grids::MyGroup_GetList(names, *ports_.groups);
    for (const auto& name : names)
        group_->addItem(q(name));
    const auto& in = state_.input;
    const std::array<const std::string*, 8> texts { &in.name, &in.password, &in.company, &in.phone, &in.mail1,
        &in.mail2, &in.mobile, &in.confirm };
    for (size_t i = 0; i < texts.size(); ++i)
        boxes_[i]->setText(q(*texts[i]));
    // OpenUserSetting has clamped this index to 0..kGroupCount-1.
    group_->setCurrentIndex(in.group);
    group_->setEnabled(state_.groupEnabled);
    boxes_[0]->setEnabled(state_.nameEnabled);
    // OK is disabled after every box is filled, so the dialog always opens with OK off.
    ok_->setEnabled(false);
    filling_ = false;
    // A stored photo that is too large or fails to decode just leaves the frame empty, with no
    // message.
    if (!state_.photoPath.empty()) {
        const QString stored = q(state_.photoPath);
        if (!PhotoSizeRefusal(stored.toStdString())) {
            QImageReader reader(stored);
            reader.setAllocationLimit(kPhotoDecodeLimitMb);
            const QImage img = reader.read();
            if (!img.isNull())
                photo_->setPixmap(QPixmap::fromImage(img));
        }
    }
}

void Form_UserSetting::readInput()
{
    auto& in = state_.input;
    const std::array<std::string*, 8> texts { &in.name, &in.password, &in.company, &in.phone, &in.mail1,
        &in.mail2, &in.mobile, &in.confirm };
    for (size_t i = 0; i < texts.size(); ++i)
        *texts[i] = boxes_[i]->text().toStdString();
    // currentIndex is -1 when nothing is selected; std::max turns that into group 0.
    in.group = static_cast<int16_t>(std::max(0, group_->currentIndex()));
}

void Form_UserSetting::inform(int16_t text)
{
    if (ports_.messages)
        ports_.messages->Show(this, GetLangText(text), GetLangText(570),
            common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
}

void Form_UserSetting::focus(UserBox box)
{
    // Maps the refusal's box to the txtUser index: Name gives 0, Password 1, and any other value
    // the confirmation box at 7.
    boxes_[box == UserBox::Name ? 0 : box == UserBox::Password ? 1 : 7]->setFocus();
}

void Form_UserSetting::lbUserCheck_Click()
{
    readInput();
    if (!ports_.users)
        return;
    const auto text = NameCheckText(state_, *ports_.users);
    if (!text)
        return;
    inform(*text);
    // 653 is the text NameCheckText returns for a reserved or already taken name, and only in that
    // case does the name box get focus again.
    if (*text == 653)
        boxes_[0]->setFocus();
}

void Form_UserSetting::lbUserApply_Click(int index)
{
    if (index == 1) {
        reject();
        return;
    }
    // Any index other than 0 or 1 does nothing, and so does OK when the working or loaded list is
    // missing.
    if (index != 0 || !ports_.users || !ports_.loaded)
        return;
    readInput();
    if (const auto refusal = CheckUserInput(state_, *ports_.users)) {
        Module_Log::LogSave("init", 2, "user", "Form_UserSetting - lbUserApply_Click", refusal->logText);
        // Of the refusals CheckUserInput returns, only the empty-name one sets clearPasswords, so
        // only then do both password boxes empty.
        if (refusal->clearPasswords) {
            boxes_[1]->clear();
            boxes_[7]->clear();
        }
        inform(refusal->message);
        focus(refusal->focus);
        return;
    }
    // A store that throws is only logged; the passwords are still cleared, saveCheck still runs
    // and the dialog still closes.
    try {
        StoreUser(state_, *ports_.users, *ports_.loaded);
    } catch (const std::exception& e) {
        Module_Log::LogError(std::string(kLabel) + "lbUserApply_Click", e.what());
    }
    boxes_[1]->clear();
    boxes_[7]->clear();
    if (ports_.saveCheck)
        ports_.saveCheck();
    accept();
}

void Form_UserSetting::Image1_DblClick()
{
    if (!ports_.choosePhoto)
        return;
    // An empty path (the chooser cancelled) leaves the current photo as it was.
    const QString path = ports_.choosePhoto(this);
    if (!path.isEmpty())
        SetPhoto(path);
}

void Form_UserSetting::SetPhoto(const QString& path)
{
    if (PhotoSizeRefusal(path.toStdString())) {
        inform(640);
        return;
    }
    QImageReader reader(path);
    reader.setAllocationLimit(kPhotoDecodeLimitMb);
    const QImage img = reader.read();
    // A file that fails to decode is logged, but its path is still remembered below, so StoreUser
    // saves it with the user.
    if (img.isNull())
        Module_Log::LogError(std::string(kLabel) + "Image1_DblClick",
            path.toStdString() + ": " + reader.errorString().toStdString());
    else
        photo_->setPixmap(QPixmap::fromImage(img));
    state_.photoPath = path.toStdString();
}

bool Form_UserSetting::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == photo_ && e->type() == QEvent::MouseButtonDblClick) {
        Image1_DblClick();
        // Returning true keeps the double-click from reaching the label.
        return true;
    }
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && e->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, e);
}

} // namespace setup::users
