#pragma once
// The unlock dialog: the logged-in user's password unlocks the viewer's windows.
#include <QDialog>

#include <functional>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

namespace common::login {
class MessageBoxSink;
}

namespace viewer::service {

class Form_Password : public QDialog {
    Q_OBJECT
public:
    // unlock: run on a correct password, before the dialog closes.
    Form_Password(
        common::login::MessageBoxSink& messages, std::function<void()> unlock, QWidget* owner = nullptr);

    void Cmd_OK_Click();
    Q_INVOKABLE void ChangeLanguage();
    QLineEdit* passwordField() const { return txtLogin_; }
    bool unlocked() const { return unlocked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    common::login::MessageBoxSink& messages_;
    std::function<void()> unlock_;
    QLabel* lbLogin_ = nullptr;
    QLineEdit* txtLogin_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    bool unlocked_ = false;
};

} // namespace viewer::service
