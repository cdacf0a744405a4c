#pragma once
// Alert-server requests through the CGI command control: a GET of the configured path with
// the server's account, 10 s, no reply wanted.
#include "common/notify/AlertSender.h"

#include <QObject>

#include <set>

namespace platform::quillon {
class Quillon;
}

namespace common::notify {

class QuillonAlertRequester final : public QObject, public AlertRequester {
    Q_OBJECT
public:
    explicit QuillonAlertRequester(platform::quillon::Quillon& control);
    void sendAlert(const AlertServerQueueItem& item) override;
    size_t pending() const { return handles_.size(); }

private:
    platform::quillon::Quillon& control_;
    std::set<int> handles_; // requests of ours whose answer has not come
};

} // namespace common::notify
