/*
 * Implements the control: it checks arguments, hands out session ids, and keeps maps of sessions,
 * pending snapshot targets and displays showing video. Sessions call back through snapshotDone,
 * videoMessage and sessionEnded, which route pictures and results to their targets and displays.
 * Displays are held by address together with a weak lifetime token, so a link whose display has
 * gone is skipped or dropped instead of used.
 */
#include "platform/zephyrix/Zephyrix.h"

#include "common/xml/SafeXml.h"
#include "platform/zephyrix/Session.h"
#include "platform/zephyrix/VideoDisplay.h"
#include "platform/zephyrix/VideoFrame.h"

#include <QDateTime>
#include <QHostAddress>

#include <algorithm>
#include <string_view>

namespace platform::zephyrix {
namespace {

// The host part must name a host and nothing else (it also goes into an HTTP Host line).
bool usableAddress(const QString& address)
{
    // 253 characters is the longest host name. An IP literal passes as it is; anything else may
    // hold only letters, digits, hyphens and dots, which keeps spaces, colons and line breaks out
    // of the Host line.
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
    // Sessions are shut down without events, and displays that are still alive lose their picture.
    for (auto& [id, session] : sessions_)
        session->shutdown();
    for (auto& [display, link] : videos_) {
        if (!link.alive.expired())
            link.display->DetachPicture();
    }
}

void Zephyrix::setTimeout(int seconds)
{
    // Zero or a negative count restores the default of 60 seconds; sessions already started keep
    // their own time-out.
    timeoutSeconds_ = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

int Zephyrix::Connect(const QString& address, int port, const QString& user, const QString& password,
    const QString& application, int flag)
{
    if (!usableAddress(address) || port <= 0 || port > 65535)
        return -1;
    // Keys are sorted, so the first key that differs from its position marks the lowest free id:
    // with 0, 1 and 3 in use, the result is 2.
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
    // Erased before shutdown and deleted later, since Disconnect may be called from a handler of
    // that session's own event; no status event follows.
    sessions_.erase(it);
    session->shutdown();
    session->deleteLater();
    sessionEnded(id);
    return 0;
}

int Zephyrix::SendCommand(int id, bool /*flag*/, const QString& commandText)
{
    auto it = sessions_.find(id);
    if (it == sessions_.end() || !it->second->ready())
        return -1;
    const QByteArray text = commandText.toUtf8();
    pugi::xml_document doc;
    // The text is only checked here and is sent unchanged.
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
    // Stored only once the request went out; a repeated requestId replaces the earlier target.
    snapshotTargets_[requestId] = std::move(target);
    return 0;
}

void Zephyrix::snapshotDone(int requestId, int result, const QByteArray& jpeg)
{
    auto it = snapshotTargets_.find(requestId);
    if (it == snapshotTargets_.end())
        return;
    // Removed before the target runs, so a target that issues a new request under the same id does
    // not lose it.
    PictureTarget target = std::move(it->second);
    snapshotTargets_.erase(it);
    // A failure code from the device is passed on; a success without a picture, or without a
    // target, is reported as -1.
    if (result >= 0 && !jpeg.isEmpty() && target)
        target(jpeg);
    else if (result >= 0)
        result = -1; // a success without a picture is none
    emit OnRequestSnapshot(requestId, result);
}

int Zephyrix::AttachVideo(VideoDisplay& display, int id, int channel, int /*stream*/)
{
    // Any earlier video of the display is stopped even when this attach then fails.
    DetachVideo(display);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || !it->second->ready())
        return -1;
    if (channel < 1 || channel > 64)
        return -2;
    const int videoId = nextVideoId_++;
    if (nextVideoId_ <= 0)
        nextVideoId_ = 1;
    pugi::xml_document doc;
    auto node = doc.append_child("VideoStart");
    node.append_attribute("ID") = videoId;
    node.append_attribute("CH") = channel;
    if (!it->second->send(QByteArray::fromStdString(common::xml::xmlText(doc))))
        return -1;
    // State 0 holds until the first picture arrives.
    videos_[&display] = VideoLink { &display, display.lifetime(), id, videoId, 0, {} };
    return 0;
}

int Zephyrix::DetachVideo(VideoDisplay& display)
{
    auto it = videos_.find(&display);
    if (it == videos_.end())
        return -1;
    const VideoLink link = it->second;
    videos_.erase(it);
    stopVideo(link);
    // The stop still goes to the device; only DetachPicture is skipped.
    if (link.alive.expired())
        return -1; // another display that lived at this address
    display.DetachPicture();
    return 0;
}

int Zephyrix::VideoState(const VideoDisplay& display) const
{
    const VideoLink* link = videoOf(display);
    return link ? link->state : -1;
}

QString Zephyrix::VideoSize(const VideoDisplay& display) const
{
    const VideoLink* link = videoOf(display);
    if (!link || link->size.isEmpty())
        return {};
    return QStringLiteral("%1,%2").arg(link->size.width()).arg(link->size.height());
}

const Zephyrix::VideoLink* Zephyrix::videoOf(const VideoDisplay& display) const
{
    auto it = videos_.find(&display);
    if (it == videos_.end() || it->second.alive.expired())
        return nullptr;
    return &it->second;
}

void Zephyrix::stopVideo(const VideoLink& link)
{
    auto session = sessions_.find(link.session);
    // An ended video, or one whose session is no longer held, gets no VideoStop.
    if (link.session < 0 || session == sessions_.end())
        return;
    pugi::xml_document doc;
    doc.append_child("VideoStop").append_attribute("ID") = link.videoId;
    session->second->send(QByteArray::fromStdString(common::xml::xmlText(doc)));
}

void Zephyrix::videoMessage(int sessionId, const pugi::xml_node& root)
{
    const int videoId = root.attribute("ID").as_int(-1);
    auto it = std::find_if(videos_.begin(), videos_.end(), [&](const auto& entry) {
        return entry.second.session == sessionId && entry.second.videoId == videoId;
    });
    if (it == videos_.end())
        return; // a stopped video's last pictures still on their way
    VideoLink& link = it->second;
    // The display has gone since the attach, so the device is told to stop and the link is
    // dropped.
    if (link.alive.expired()) {
        stopVideo(link);
        videos_.erase(it);
        return;
    }
    if (std::string_view(root.name()) == "VideoResult") {
        // A missing RET reads as -1; a refused channel ends the link, and session -1 keeps
        // stopVideo from sending for it.
        if (root.attribute("RET").as_int(-1) < 0) {
            link.state = -1;
            link.session = -1;
        }
        return;
    }
    // A damaged picture is skipped: the next one may be whole, and the session is sound.
    VideoFrameRead frame = readVideoFrame(root);
    if (frame.picture.isNull())
        return;
    // Only a decoded picture sets state 1 and the size that VideoSize reports.
    link.state = 1;
    link.size = frame.picture.size();
    link.display->AttachPicture(std::move(frame.picture));
}

void Zephyrix::sessionEnded(int sessionId)
{
    // Links stay in the map marked as ended, so VideoState answers -1 until the display is
    // attached or detached again.
    for (auto& [display, link] : videos_) {
        if (link.session != sessionId)
            continue;
        link.session = -1;
        link.state = -1;
        link.size = {};
        if (!link.alive.expired())
            link.display->DetachPicture();
    }
}

QString Zephyrix::TimeToText(qint64 seconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Fields have no leading zeros: 9:05 local time gives 9 for the hour and 5 for the minute.
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

} // namespace platform::zephyrix
