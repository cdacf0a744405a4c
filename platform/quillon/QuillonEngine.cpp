#include "platform/quillon/QuillonEngine.h"

#include "platform/quillon/HttpAuthHeader.h"
#include "platform/quillon/QuillonCodes.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace platform::quillon {

QuillonEngine::QuillonEngine(Completion done)
    : done_(std::move(done))
{
}

QuillonEngine::~QuillonEngine()
{
    cancelAll();
}

void QuillonEngine::start(HttpJob job)
{
    if (!nam_) {
        nam_ = new QNetworkAccessManager(this);
        // Device traffic never goes through a proxy: it would see the accounts.
        nam_->setProxy(QNetworkProxy::NoProxy);
        nam_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        clock_.start();
    }
    Running running;
    running.deadlineMs = clock_.elapsed() + job.timeoutMs;
    running.job = std::move(job);
    send(std::move(running));
}

void QuillonEngine::send(Running running)
{
    QNetworkRequest request(running.job.url);
    // Challenges are answered here, per request, never from credentials cached for the host.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Drumvane-CGI/1.0"));
    if (!running.authorization.isEmpty())
        request.setRawHeader("Authorization", running.authorization);

    QNetworkReply* reply = nullptr;
    if (running.job.body.isNull()) {
        reply = nam_->get(request);
    } else {
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = nam_->post(request, running.job.body);
    }
    running.timer = new QTimer(reply);
    running.timer->setSingleShot(true);
    connect(running.timer, &QTimer::timeout, this, [this, reply] { endEarly(reply, EndReason::TimedOut); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    const qint64 remaining = std::max<qint64>(1, running.deadlineMs - clock_.elapsed());
    QTimer* timer = running.timer;
    running.buffer.clear();
    running_.emplace(reply, std::move(running));
    timer->start(static_cast<int>(remaining));
}

void QuillonEngine::cancel(std::uint64_t id)
{
    for (auto& [reply, running] : running_) {
        if (running.job.id == id) {
            endEarly(reply, EndReason::Cancelled);
            return;
        }
    }
}

void QuillonEngine::cancelAll()
{
    std::vector<QNetworkReply*> replies;
    for (auto& [reply, running] : running_)
        replies.push_back(reply);
    for (QNetworkReply* reply : replies)
        endEarly(reply, EndReason::Cancelled);
}

void QuillonEngine::onReadyRead(QNetworkReply* reply)
{
    auto it = running_.find(reply);
    if (it == running_.end())
        return;
    Running& running = it->second;
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (declared > running.job.maxReplyBytes
        || running.buffer.size() + reply->bytesAvailable() > running.job.maxReplyBytes) {
        endEarly(reply, EndReason::TooLarge);
        return;
    }
    running.buffer.append(reply->readAll());
}

void QuillonEngine::endEarly(QNetworkReply* reply, EndReason reason)
{
    auto it = running_.find(reply);
    if (it == running_.end() || it->second.reason != EndReason::None)
        return;
    it->second.reason = reason;
    reply->abort(); // emits finished, which delivers the outcome
}

HttpOutcome QuillonEngine::outcomeOf(QNetworkReply* reply, const Running& running)
{
    HttpOutcome out;
    out.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (running.reason) {
    case EndReason::TimedOut:
        out.code = code::kTimedOut;
        return out;
    case EndReason::TooLarge:
        out.code = code::kReplyTooLarge;
        return out;
    case EndReason::Cancelled:
        out.code = code::kCancelled;
        return out;
    case EndReason::None:
        break;
    }
    const auto error = reply->error();
    if (out.httpStatus == 401 || error == QNetworkReply::AuthenticationRequiredError) {
        out.code = code::kLoginFailed;
    } else if (out.httpStatus == 404 || error == QNetworkReply::ContentNotFoundError) {
        out.code = code::kNotOnDevice;
    } else if (error == QNetworkReply::NoError && out.httpStatus >= 200 && out.httpStatus < 300) {
        out.code = code::kReplyReady;
        out.body = running.buffer;
    } else if (out.httpStatus >= 300) {
        out.code = code::kHttpError;
    } else if (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError
        || error == QNetworkReply::UnknownContentError
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (error == QNetworkReply::NoError && out.httpStatus == 0)) {
        out.code = code::kMalformedReply;
    } else {
        out.code = code::kConnectionFailed;
    }
    return out;
}

void QuillonEngine::onFinished(QNetworkReply* reply)
{
    auto it = running_.find(reply);
    if (it == running_.end())
        return;
    Running& running = it->second;
    running.timer->stop();
    if (running.reason == EndReason::None && reply->bytesAvailable() > 0) {
        if (running.buffer.size() + reply->bytesAvailable() > running.job.maxReplyBytes)
            running.reason = EndReason::TooLarge;
        else
            running.buffer.append(reply->readAll());
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (running.reason == EndReason::None && status == 401 && running.authorization.isEmpty()
        && !running.job.user.isEmpty()) {
        // The device asked for a login: answer its challenge once, with this request's account.
        const QByteArray method = running.job.body.isNull() ? QByteArray("GET") : QByteArray("POST");
        running.authorization = authorizationFor(reply->rawHeader("WWW-Authenticate"), method,
            running.job.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), running.job.user,
            running.job.password);
        if (!running.authorization.isEmpty()) {
            Running again = std::move(running);
            running_.erase(it);
            reply->deleteLater();
            send(std::move(again));
            return;
        }
    }
    HttpOutcome outcome = outcomeOf(reply, running);
    Running done = std::move(running);
    running_.erase(it);
    reply->deleteLater();
    deliver(done, std::move(outcome));
}

void QuillonEngine::deliver(Running& running, HttpOutcome outcome)
{
    running.job.password.fill(QChar(u'\0'));
    if (running.job.wait) {
        {
            std::lock_guard lock(running.job.wait->mutex);
            running.job.wait->outcome = std::move(outcome);
            running.job.wait->done = true;
        }
        running.job.wait->ready.notify_all();
        return;
    }
    if (done_)
        done_(running.job.id, std::move(outcome));
}

} // namespace platform::quillon
