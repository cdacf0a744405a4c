// A device on 127.0.0.1 that sends arbitrary bytes to a protocol session and closes: the
// upgrade reply (first byte odd), the framing and every message the session handles, live
// pictures too (a display is attached, video id 1, once the session is ready). The session
// must end with a status of its own and never hang.
#include "platform/zephyrix/VideoDisplay.h"
#include "platform/zephyrix/VideoFrame.h"
#include "platform/zephyrix/Zephyrix.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "zephyrix_session_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication instance(argc, argv);
    return instance;
}

QTcpServer& device()
{
    static QTcpServer server;
    if (!server.isListening() && !server.listen(QHostAddress::LocalHost, 0))
        __builtin_trap();
    return server;
}

class Display : public platform::zephyrix::VideoDisplay {
public:
    void AttachPicture(QImage picture) override
    {
        if (picture.isNull() || picture.width() > platform::zephyrix::kMaxVideoSide)
            __builtin_trap();
    }
    void DetachPicture() override { }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    app();
    QTcpServer& server = device();
    using namespace platform::zephyrix;
    Display display;
    Zephyrix control;
    control.setTimeout(5);
    bool ended = false;
    QObject::connect(&control, &Zephyrix::OnNotifyServiceStatus, [&](int id, int value) {
        if (value <= status::kClosed)
            ended = true;
        else if (value == status::kReady)
            control.AttachVideo(display, id, 1, 0);
    });
    const int flag = data[0] & 1;
    if (control.Connect(QStringLiteral("127.0.0.1"), server.serverPort(), QStringLiteral("admin"),
            QStringLiteral("pw"), QStringLiteral("fuzz"), flag)
        < 0)
        __builtin_trap();
    const QDeadlineTimer deadline(10000);
    std::unique_ptr<QTcpSocket> peer;
    while (!peer && !deadline.hasExpired()) {
        server.waitForNewConnection(10);
        peer.reset(server.nextPendingConnection());
    }
    if (!peer)
        __builtin_trap();
    peer->write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    peer->disconnectFromHost();
    while (!ended && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (peer->state() != QAbstractSocket::UnconnectedState)
            peer->waitForBytesWritten(1);
    }
    if (!ended)
        __builtin_trap(); // the session neither finished nor noticed the close
    return 0;
}
