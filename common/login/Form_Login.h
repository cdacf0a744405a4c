#pragma once
// The login dialog both programs show at start: user name and password, checked against
// UserList by the stored hash. It reports its outcome; the caller decides what follows.
#include "common/login/LoginCheck.h"

#include <QDialog>
#include <QPoint>
#include <array>
#include <string>

class QLabel;
class QLineEdit;
class QToolButton;

namespace common::login {

class MessageBoxSink;

class Form_Login : public QDialog {
    Q_OBJECT
public:
    // Logo limits in pixels (5535 x 1335 twips).
    static constexpr int kLogoMaxWidth_px = 369;
    static constexpr int kLogoMaxHeight_px = 89;

    // passwordMatches defaults to Module_DB_Access::CheckUserPassword.
    explicit Form_Login(
        MessageBoxSink& messages, QWidget* parent = nullptr, PasswordCheck passwordMatches = {});

    // True after a successful check; the dialog then closed with Accepted.
    bool loggedIn() const { return loggedIn_; }
    // True after Exit; the dialog closed with Rejected.
    bool exited() const { return exited_; }
    std::ptrdiff_t LoginUserIndex() const { return userIndex_; }
    const std::string& LoginUserName() const { return userName_; }

    // OK: the checks with their messages; true after a match.
    bool imgBtn_OK_Click();
    void imgBtn_Exit_Click();
    Q_INVOKABLE void ChangeLanguage();

    QLineEdit* userField() const { return txtLogin_[0]; }
    QLineEdit* passwordField() const { return txtLogin_[1]; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void reject() override; // Escape acts as Exit
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void UpdatingLogo();
    bool bIsUser();

    MessageBoxSink& messages_;
    PasswordCheck passwordMatches_;
    QLabel* image1_ = nullptr;
    std::array<QLabel*, 2> label1_ {};
    std::array<QLabel*, 2> lbLogin_ {};
    std::array<QLineEdit*, 2> txtLogin_ {};
    QToolButton* imgBtnOK_ = nullptr;
    QToolButton* imgBtnExit_ = nullptr;
    bool dragging_ = false;
    QPoint dragOffset_;
    bool loggedIn_ = false;
    bool exited_ = false;
    std::ptrdiff_t userIndex_ = -1;
    std::string userName_;
};

} // namespace common::login
