#pragma once
// The settings page's live session over the control host's protocol control.
#include "setup/analytics/LiveSessionPort.h"

#include <QMetaObject>

#include <cstdint>
#include <vector>

namespace platform::zephyrix {
class Zephyrix;
}

namespace setup::analytics {

class ZephyrixLiveSession final : public LiveSessionPort {
public:
    // statusTable: the control host's service-status table, given an entry for each session
    // opened here so the host files its statuses instead of logging them as unknown.
    explicit ZephyrixLiveSession(
        platform::zephyrix::Zephyrix& control, std::vector<int16_t>* statusTable = nullptr);
    ~ZephyrixLiveSession() override;
    ZephyrixLiveSession(const ZephyrixLiveSession&) = delete;
    ZephyrixLiveSession& operator=(const ZephyrixLiveSession&) = delete;

    int Connect(const QString& address, int port, const QString& user, const QString& password,
        const QString& application, int flag) override;
    int Disconnect(int id) override;
    int AttachVideo(platform::glimmerpen::Glimmerpen& control, int session, int channel, int flag) override;
    void DetachVideo(platform::glimmerpen::Glimmerpen& control) override;
    int VideoState(platform::glimmerpen::Glimmerpen& control) override;
    QString VideoSize(platform::glimmerpen::Glimmerpen& control) override;
    void setStatusListener(StatusListener listener) override;

private:
    platform::zephyrix::Zephyrix& control_;
    std::vector<int16_t>* statusTable_;
    QMetaObject::Connection statuses_;
};

} // namespace setup::analytics
