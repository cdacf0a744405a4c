/*
 * Runs a simulated device's servers on a thread of their own and forwards calls to them. The
 * constructor layers the handlers into the shared DeviceState. start moves a DeviceWorker to a new
 * thread and waits while it binds the HTTP, session and optional SSDP sockets. Each later session
 * call is posted to that thread and waited on, so the sockets are only used on the thread that
 * owns them.
 */
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/devicehttp/PaneToolHandlers.h"
#include "tools/simulator/devicehttp/PtzHandlers.h"

#include "tools/simulator/devicehttp/EventHandlers.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"
#include "tools/simulator/devicehttp/DeviceHttpServer.h"
#include "tools/simulator/devicehttp/SessionServer.h"
#include "tools/simulator/devicehttp/SsdpResponder.h"

#include <QThread>

namespace simulator::devicehttp {

// The servers, created and used on the device's thread.
class DeviceWorker : public QObject {
public:
    explicit DeviceWorker(std::shared_ptr<DeviceState> state)
        : state_(std::move(state))
    {
    }

    // Runs on the device thread. The session server is created first because the HTTP server's
    // callback hands sockets to it. When a bind fails, the servers already made stay children of
    // the worker, and stop deletes them along with it.
    bool listen()
    {
        const DeviceConfig config = state_->config();
        sessions_ = new SessionServer(state_, this);
        http_ = new DeviceHttpServer(
            state_, [this](QTcpSocket* socket) { sessions_->adopt(socket); }, this);
        if (!http_->listen(config.address, config.httpPort)
            || !sessions_->listen(config.address, config.sessionPort))
            return false;
        quint16 ssdpPort = 0;
        if (config.ssdp) {
            ssdp_ = new SsdpResponder(state_, this);
            if (!ssdp_->listen(config.ssdpAddress, config.ssdpPort, config.joinMulticast))
                return false;
            ssdpPort = ssdp_->port();
        }
        // Publishes the ports actually bound; these differ from the configured ones when a
        // configured port is 0. The SSDP port stays 0 when SSDP is off.
        state_->setPorts(http_->port(), sessions_->port(), ssdpPort);
        return true;
    }

    SessionServer* sessions() const { return sessions_; }

private:
    std::shared_ptr<DeviceState> state_;
    DeviceHttpServer* http_ = nullptr;
    SessionServer* sessions_ = nullptr;
    SsdpResponder* ssdp_ = nullptr;
};

SimulatedDevice::SimulatedDevice(DeviceConfig config)
    : state_(std::make_shared<DeviceState>(std::move(config)))
{
    // Order matters here: each later install sits on top of the ones before it.
    installDefaultHandlers(*state_);
    installEventHandlers(*state_);
    // Manual recording's page with the channels' keep-alive times replaces the plain one.
    installPaneToolHandlers(*state_);
    // PTZ on top: command 6 without PTZ parameters still reaches the pane tools.
    ptz_ = installPtzHandlers(*state_);
}

SimulatedDevice::~SimulatedDevice()
{
    stop();
}

bool SimulatedDevice::start()
{
    // A second start while already running binds nothing and reports success.
    if (thread_)
        return true;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("DeviceSim"));
    worker_ = new DeviceWorker(state_);
    worker_->moveToThread(thread_);
    thread_->start();
    bool ok = false;
    DeviceWorker* worker = worker_;
    // The blocking queued call makes this thread wait until listen has run on the device thread,
    // so ok is written before it is read and the reference to it stays valid.
    QMetaObject::invokeMethod(
        worker, [worker, &ok] { ok = worker->listen(); }, Qt::BlockingQueuedConnection);
    // Tears down the half-started thread, so a later start begins from nothing.
    if (!ok)
        stop();
    return ok;
}

void SimulatedDevice::stop()
{
    if (!thread_)
        return;
    // The thread deletes the worker when its loop ends, on the thread that owns its sockets.
    worker_->deleteLater();
    thread_->quit();
    thread_->wait();
    // Clearing both pointers is what makes broadcast, dropSessions and loggedInSessions return
    // early after a stop.
    delete thread_;
    thread_ = nullptr;
    worker_ = nullptr;
}

void SimulatedDevice::broadcast(const QByteArray& document)
{
    // Does nothing before start or after stop. The document is captured by value so it is still
    // valid on the device thread.
    if (!worker_)
        return;
    DeviceWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, document] { worker->sessions()->broadcast(document); },
        Qt::BlockingQueuedConnection);
}

void SimulatedDevice::pushNotifyEvent(int channel, qint64 timeUtc, int type, int index)
{
    // Channel 2, time 100, type 1, index 0 gives <NOTIFY><Event CH="2" Time="100" Type="1"
    // Index="0"/></NOTIFY>.
    broadcast("<NOTIFY><Event CH=\"" + QByteArray::number(channel) + "\" Time=\""
        + QByteArray::number(timeUtc) + "\" Type=\"" + QByteArray::number(type) + "\" Index=\""
        + QByteArray::number(index) + "\"/></NOTIFY>");
}

void SimulatedDevice::pushNotifyDocument(const QByteArray& document)
{
    broadcast(document);
}

void SimulatedDevice::pushChannelStatus(int channel, int status)
{
    broadcast("<ChannelStatus CH=\"" + QByteArray::number(channel) + "\" Status=\""
        + QByteArray::number(status) + "\"/>");
}

void SimulatedDevice::pushServiceStatus(int status)
{
    broadcast("<ServiceStatus Status=\"" + QByteArray::number(status) + "\"/>");
}

void SimulatedDevice::dropSessions()
{
    if (!worker_)
        return;
    DeviceWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->sessions()->dropAll(); }, Qt::BlockingQueuedConnection);
}

int SimulatedDevice::loggedInSessions() const
{
    // Returns 0 while stopped; otherwise it returns the count read on the device thread.
    if (!worker_)
        return 0;
    int n = 0;
    DeviceWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, &n] { n = worker->sessions()->loggedIn(); }, Qt::BlockingQueuedConnection);
    return n;
}

} // namespace simulator::devicehttp
