#pragma once
// The user-and-password prompt of the decoder set-up: it only collects the two texts.
// OK (or Enter in the password box) confirms; closing leaves the login as it was.
#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace setup::users {

// The decoder set-up's login for the unit being added.
struct DecoderLogin {
    std::string sKDVLoginUser;
    std::string sKDVLoginPSWD;
    bool bUserPassOK = false;
};

class Form_UserPass : public QDialog {
    Q_OBJECT
public:
    Form_UserPass(DecoderLogin& login, QWidget* owner = nullptr);

    void lbOK_Click();
    Q_INVOKABLE void ChangeLanguage();
    QLineEdit* userBox() const { return text1_; }
    QLineEdit* passwordBox() const { return text2_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    DecoderLogin& login_;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The caller's side: clears the confirmation, shows a fresh prompt modally and tells
// whether it was confirmed.
bool AskDecoderLogin(DecoderLogin& login, QWidget* owner);

} // namespace setup::users
