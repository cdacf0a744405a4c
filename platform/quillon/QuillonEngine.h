#pragma once
// The network side of the CGI command control. It lives on the control's worker thread
// and runs every HTTP request there, so a caller that waits for a reply blocks only its
// own thread and never runs event handlers while it waits.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace platform::quillon {

// What became of one request: code 1 with the reply body, or a negative failure code.
struct HttpOutcome {
    int code = 0;
    int httpStatus = 0;
    QByteArray body;
};

// A caller blocked on a request waits here; the engine fills it from its own thread.
struct SyncWait {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    HttpOutcome outcome;
};

struct HttpJob {
    std::uint64_t id = 0;
    QUrl url;
    QByteArray body; // posted when not null; a GET otherwise
    QString user;
    QString password; // kept only as long as the request runs; never logged
    int timeoutMs = 60000;
    qint64 maxReplyBytes = 0;
    std::shared_ptr<SyncWait> wait; // set for a blocking request
};

class QuillonEngine : public QObject {
    Q_OBJECT
public:
    // done runs on the engine's thread for requests that nobody waits for.
    using Completion = std::function<void(std::uint64_t id, HttpOutcome outcome)>;
    explicit QuillonEngine(Completion done);
    ~QuillonEngine() override;

    // Called on the engine's thread only.
    void start(HttpJob job);
    void cancel(std::uint64_t id);
    void cancelAll();

private:
    enum class EndReason { None, TimedOut, TooLarge, Cancelled };
    struct Running {
        HttpJob job;
        QByteArray buffer;
        QByteArray authorization; // the answer to the device's challenge, once there was one
        EndReason reason = EndReason::None;
        QTimer* timer = nullptr;
        qint64 deadlineMs = 0; // the time-out covers the challenge round as well
    };

    void onReadyRead(QNetworkReply* reply);
    void onFinished(QNetworkReply* reply);
    void send(Running running);
    void endEarly(QNetworkReply* reply, EndReason reason);
    void deliver(Running& running, HttpOutcome outcome);
    static HttpOutcome outcomeOf(QNetworkReply* reply, const Running& running);

    Completion done_;
    QNetworkAccessManager* nam_ = nullptr;
    QElapsedTimer clock_;
    std::map<QNetworkReply*, Running> running_;
};

} // namespace platform::quillon
