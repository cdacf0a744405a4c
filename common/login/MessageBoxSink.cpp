/*
 * Turns a style bit set into a modal QMessageBox and its answer. The icon bits choose the icon,
 * kBoxYesNo gives Yes and No buttons and returns kAnswerYes or kAnswerNo, and otherwise an Ok box
 * returns kAnswerOk.
 */
#include "common/login/MessageBoxSink.h"

#include <QMessageBox>

namespace common::login {

int32_t InfoBoxStyleFor(int16_t language)
{
    // Language 14 adds kBoxRightAligned, so 0x40 becomes 0x80040.
    return kBoxInformationIcon | (language == 14 ? kBoxRightAligned : 0);
}

int32_t QuestionBoxStyleFor(int16_t language)
{
    return kBoxQuestionIcon | kBoxYesNo | (language == 14 ? kBoxRightAligned : 0);
}

int32_t QtMessageBoxSink::Show(QWidget* owner, const QString& text, const QString& title, int32_t style)
{
    QMessageBox box(owner);
    box.setWindowTitle(title);
    if (style & kBoxRightAligned) {
        // The text keeps its direction; only its alignment changes.
        box.setTextFormat(Qt::RichText);
        // Escaped first, so '<' or '&' in the text shows as written; newlines become <br> because
        // rich text would otherwise run them together.
        box.setText("<div align=\"right\">" + text.toHtmlEscaped().replace("\n", "<br>") + "</div>");
    } else {
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
    }
    // If both icon bits are set, Information is used.
    if (style & kBoxInformationIcon)
        box.setIcon(QMessageBox::Information);
    else if (style & kBoxQuestionIcon)
        box.setIcon(QMessageBox::Question);
    if (style & kBoxYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return kAnswerOk;
}

} // namespace common::login
