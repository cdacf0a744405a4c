#pragma once
// One simulated recorder or decoder unit: its web server (CGI, XML commands, numbered
// commands, UPnP description), its protocol-session server and its SSDP responder, all
// running on a thread of their own so that a caller blocked on a request still gets
// its answer. Every member may be called from any thread.
#include "tools/simulator/devicehttp/DeviceState.h"
#include "tools/simulator/devicehttp/PtzHandlers.h"

#include <memory>

class QThread;

namespace simulator::devicehttp {

class DeviceWorker;

class SimulatedDevice {
public:
    explicit SimulatedDevice(DeviceConfig config = {});
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    // Starts listening (ports 0 are chosen by the system); false when a port cannot be bound.
    bool start();
    void stop();

    quint16 httpPort() const { return state_->httpPort(); }
    quint16 sessionPort() const { return state_->sessionPort(); }
    quint16 ssdpPort() const { return state_->ssdpPort(); }
    // Behaviour, handler tables and the log of received requests.
    DeviceState& state() { return *state_; }
    // What reached each camera's PTZ.
    PtzRecord& ptz() { return *ptz_; }

    // Protocol sessions: messages to every logged-in session.
    void pushNotifyEvent(int channel, qint64 timeUtc, int type, int index);
    // Any document, as sent (attribute orders the recorder's firmware may choose).
    void pushNotifyDocument(const QByteArray& document);
    void pushChannelStatus(int channel, int status);
    void pushServiceStatus(int status);
    void dropSessions();
    int loggedInSessions() const;

private:
    void broadcast(const QByteArray& document);

    std::shared_ptr<DeviceState> state_;
    std::shared_ptr<PtzRecord> ptz_;
    QThread* thread_ = nullptr;
    DeviceWorker* worker_ = nullptr;
};

} // namespace simulator::devicehttp
