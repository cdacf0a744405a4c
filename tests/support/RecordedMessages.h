#pragma once
// Message boxes as a test sees them: every text shown, in order, answered with `answer`.
#include "common/login/MessageBoxSink.h"

#include <vector>

namespace dv::test {

class RecordedMessages : public common::login::MessageBoxSink {
public:
    explicit RecordedMessages(int32_t answer = common::login::kAnswerOk)
        : answer(answer)
    {
    }
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t) override
    {
        shown.push_back(text);
        return answer;
    }
    std::vector<QString> shown;
    int32_t answer;
};

} // namespace dv::test
