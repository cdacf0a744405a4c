#pragma once
// Answers SSDP M-SEARCH requests for the simulated device with a unicast reply whose
// LOCATION is the device's description on its own web server. Device thread only.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QObject>

#include <memory>

class QUdpSocket;

namespace simulator::devicehttp {

class SsdpResponder : public QObject {
    Q_OBJECT
public:
    explicit SsdpResponder(std::shared_ptr<DeviceState> state, QObject* parent = nullptr);
    // joinMulticast joins 239.255.255.250 for a real segment; tests answer on loopback only.
    bool listen(const QHostAddress& address, quint16 port, bool joinMulticast);
    quint16 port() const;

private:
    void onReadyRead();

    std::shared_ptr<DeviceState> state_;
    QUdpSocket* socket_ = nullptr;
};

} // namespace simulator::devicehttp
