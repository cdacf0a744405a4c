#include "platform/zephyrix/Zephyrix.h"

#include "common/xml/SafeXml.h"
#include "platform/zephyrix/Session.h"

#include <QDateTime>
#include <QHostAddress>

namespace platform::zephyrix {
namespace {

// The host part must name a host and nothing else (it also goes into an HTTP Host line).
bool usableAddress(const QString& address)
{
    if (address.isEmpty() || address.size() > 253)
        return false;
    if (QHostAddress probe; probe.setAddress(address))
        return true;
    for (QChar ch : address) {
        const char16_t c = ch.unicode();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                || c == '.'))
            return false;
    }
    return true;
}

} // namespace

Zephyrix::Zephyrix(QObject* parent)
    : QObject(parent)
{
}

Zephyrix::~Zephyrix()
{
    for (auto& [id, session] : sessions_)
        session->shutdown();
}

void Zephyrix::setTimeout(int seconds)
{
    timeoutSeconds_ = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

int Zephyrix::Connect(const QString& address, int port, const QString& user, const QString& password,
    const QString& application, int flag)
{
    if (!usableAddress(address) || port <= 0 || port > 65535)
        return -1;
    int id = 0;
    for (const auto& [used, session] : sessions_) {
        if (used != id)
            break;
        ++id;
    }
    if (id >= kMaxSessions)
        return -2;
    auto* session = new Session(this, id,
        Session::Target { address, port, user, password, application, flag }, timeoutSeconds_ * 1000);
    sessions_[id] = session;
    session->start();
    return id;
}

int Zephyrix::Disconnect(int id)
{
    auto it = sessions_.find(id);
    if (it == sessions_.end())
        return -1;
    Session* session = it->second;
    sessions_.erase(it);
    session->shutdown();
    session->deleteLater();
    return 0;
}

int Zephyrix::SendCommand(int id, bool /*flag*/, const QString& commandText)
{
    auto it = sessions_.find(id);
    if (it == sessions_.end() || !it->second->ready())
        return -1;
    const QByteArray text = commandText.toUtf8();
    pugi::xml_document doc;
    if (!common::xml::loadSafeXml(doc, std::string_view(text.constData(), text.size())))
        return -4;
    return it->second->send(text) ? 0 : -1;
}

int Zephyrix::RequestSnapshot(int id, PictureTarget target, int channel, qint64 timeUtc, int requestId)
{
    auto it = sessions_.find(id);
    if (it == sessions_.end() || !it->second->ready() || channel < 1 || channel > 64)
        return -1;
    pugi::xml_document doc;
    auto node = doc.append_child("SnapshotRequest");
    node.append_attribute("ID") = requestId;
    node.append_attribute("CH") = channel;
    node.append_attribute("Time") = static_cast<long long>(timeUtc);
    if (!it->second->send(QByteArray::fromStdString(common::xml::xmlText(doc))))
        return -1;
    snapshotTargets_[requestId] = std::move(target);
    return 0;
}

void Zephyrix::snapshotDone(int requestId, int result, const QByteArray& jpeg)
{
    auto it = snapshotTargets_.find(requestId);
    if (it == snapshotTargets_.end())
        return;
    PictureTarget target = std::move(it->second);
    snapshotTargets_.erase(it);
    if (result >= 0 && !jpeg.isEmpty() && target)
        target(jpeg);
    else if (result >= 0)
        result = -1; // a success without a picture is none
    emit OnRequestSnapshot(requestId, result);
}

QString Zephyrix::TimeToText(qint64 seconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

} // namespace platform::zephyrix
