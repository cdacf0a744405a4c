#pragma once
// One protocol session of the protocol control: connect, optional upgrade of an HTTP
// connection, login by proof, then relaying of the device's messages as the control's
// events. Lives on the control's thread.
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

namespace pugi {
class xml_node;
}

namespace platform::zephyrix {

class Zephyrix;

class Session : public QObject {
    Q_OBJECT
public:
    struct Target {
        QString address;
        int port = 0;
        QString user;
        QString password;
        QString application;
        int flag = 0;
    };
    Session(Zephyrix* owner, int id, Target target, int timeoutMs);
    ~Session() override;

    void start();
    // Closes the connection without any event; the session is then dead.
    void shutdown();
    bool ready() const { return phase_ == Phase::Ready; }
    bool send(const QByteArray& document);

private:
    enum class Phase { Connecting, Upgrading, AwaitHello, LoggingIn, Ready, Closed };
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    bool handleUpgradeReply();
    void handleMessage(const QByteArray& text);
    void handleDocument(const pugi::xml_node& root, const QByteArray& text);
    void fail(int status);
    void wipePassword();

    Zephyrix* owner_;
    int id_;
    Target target_;
    int timeoutMs_;
    Phase phase_ = Phase::Connecting;
    QByteArray buffer_;
    QTcpSocket* socket_ = nullptr;
    QTimer* setupTimer_ = nullptr;
    QTimer* idleTimer_ = nullptr;
    QTimer* keepAliveTimer_ = nullptr;
};

} // namespace platform::zephyrix
