#pragma once
// Where the programs' message boxes go: the real boxes, or a recorder in tests. Styles
// and answers are the values of the system's message-box flags.
#include <QString>

#include <cstdint>

class QWidget;

namespace common::login {

inline constexpr int32_t kBoxOk = 0x0;
inline constexpr int32_t kBoxYesNo = 0x4;
inline constexpr int32_t kBoxQuestionIcon = 0x20;
inline constexpr int32_t kBoxInformationIcon = 0x40;
inline constexpr int32_t kBoxRightAligned = 0x80000;

// Answers.
inline constexpr int32_t kAnswerOk = 1;
inline constexpr int32_t kAnswerYes = 6;
inline constexpr int32_t kAnswerNo = 7;

// The information and yes/no styles of a language: right-aligned text for Hebrew (14).
int32_t InfoBoxStyleFor(int16_t language);
int32_t QuestionBoxStyleFor(int16_t language);

class MessageBoxSink {
public:
    virtual ~MessageBoxSink() = default;
    // Shows a box owned by `owner` (may be null) and returns the answer.
    virtual int32_t Show(QWidget* owner, const QString& text, const QString& title, int32_t style) = 0;
};

// Modal QMessageBox.
class QtMessageBoxSink : public MessageBoxSink {
public:
    int32_t Show(QWidget* owner, const QString& text, const QString& title, int32_t style) override;
};

} // namespace common::login
