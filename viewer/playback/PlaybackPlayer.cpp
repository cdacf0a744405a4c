/*
 * Runs the four playback panes against the recorder's play group. Transport clicks go through
 * PlanCommand and FinishCommand on the TransportState t_ and are sent as XML or as a command,
 * depending on the device type. The session's state is read through session_ and written back
 * through its setters. Two timers drive the rest: status_ runs only while t_.statusTimer asks and
 * feeds play time to the session, and reconnect_ runs from construction to unload and serves the
 * marks_ that onConnectionStatus sets. The object registers itself as the session's pane port for
 * its lifetime, and each visible change ends in changed().
 */
#include "viewer/playback/PlaybackPlayer.h"

#include "platform/quillon/Quillon.h"
#include "platform/tessaline/Tessaline.h"

#include "common/devicecmd/PlaybackCommands.h"
#include "common/lang/LangText.h"

#include <QTimer>

namespace viewer::playback {
namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

PlaybackPlayer::PlaybackPlayer(PlaybackSession& session, PlaybackKernel* kernel, Panes panes,
    std::filesystem::path appFolder, QObject* parent)
    : QObject(parent)
    , session_(session)
    , kernel_(kernel)
    , panes_(panes)
    , avi_(kernel, session.engine().recorders(), std::move(appFolder))
    , status_(new QTimer(this))
    , reconnect_(new QTimer(this))
{
    status_->setInterval(kStatusTickMs);
    reconnect_->setInterval(kReconnectTickMs);
    connect(status_, &QTimer::timeout, this, &PlaybackPlayer::statusTick);
    connect(reconnect_, &QTimer::timeout, this, &PlaybackPlayer::reconnectTick);
    reconnect_->start();
    // The session calls stopPanes, connectPanes and selectionChanged through this from now until
    // the destructor clears it.
    session_.setPanes(this);
}

PlaybackPlayer::~PlaybackPlayer()
{
    session_.setPanes(nullptr);
}

bool PlaybackPlayer::statusTimerActive() const
{
    return status_->isActive();
}

bool PlaybackPlayer::kdt() const
{
    const auto& s = session_.state();
    // True when the selected recorder's device type passes IsPlainCgi; it picks sendKdt over
    // sendXml.
    return s.iNVRIndex >= 0
        && IsPlainCgi(session_.engine().recorders()[static_cast<size_t>(s.iNVRIndex)].sKDT_DeviceType);
}

void PlaybackPlayer::click(int16_t action)
{
    const auto& s = session_.state();
    // Only user clicks pass this gate; internal sends from reconnectTick and stopVideo call send
    // directly.
    if (!ClickAllowed(action, s.bSearchReady, s.lPlayGroupID))
        return;
    send(action);
}

void PlaybackPlayer::send(int16_t action)
{
    const auto& s = session_.state();
    // PlanCommand and FinishCommand work on this copy, which is written back once with
    // setPlayState.
    int16_t playState = s.iPlayState;
    const TransportPlan plan
        = PlanCommand(t_, playState, action, kdt(), s.lSetTime, s.lPlayTime, s.iNVRIndex);
    if (!plan.run)
        return;
    int32_t kdtSpeed = 0;
    if (plan.kdt)
        kdtSpeed = sendKdt(plan.code, plan.time);
    else
        sendXml(plan);
    FinishCommand(t_, playState, plan, action, kdtSpeed);
    // Any stop forgets pending reconnects.
    if (action == kStop)
        marks_ = {};
    session_.setPlayState(playState);
    // The strip follows only a listed event: a play start with none listed and the first step
    // of reverse play ask for the hour's events themselves.
    const int32_t speed = ShownSpeed(plan, kdtSpeed);
    if (action == kPlay && speed == 1 && s.bSearchReady && !session_.CheckEventInfoExist())
        session_.ManualUpdateEventSnapshot(1);
    else if (action == kRF && speed == -2)
        session_.ManualUpdateEventSnapshot(-1);
    // The play-time timer follows whatever FinishCommand left in t_.statusTimer.
    if (t_.statusTimer)
        status_->start();
    else
        status_->stop();
    emit changed();
}

void PlaybackPlayer::sendXml(const TransportPlan& plan)
{
    const auto& s = session_.state();
    const auto& r = session_.engine().recorders()[static_cast<size_t>(s.iNVRIndex)];
    const XmlPlaybackFields f = XmlPlaybackCode(plan.code, plan.speed, plan.time);
    const std::string body = "type=action&xml="
        + Module_XML::Compose_PlaybackControl_XML(s.lPlayGroupID, f.action, f.direction, f.speed, f.time);
    auto& quillon = session_.engine().quillon();
    // Waits for the reply so that commands reach the recorder in the order they were pressed.
    const int h = quillon.PostXML(
        q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1, q(body), 1, 0);
    // The request handle is released only when PostXML gave a valid one.
    if (h >= 0)
        quillon.ReleaseRequest(1, h);
}

int32_t PlaybackPlayer::sendKdt(int16_t action, int64_t time)
{
    const auto& s = session_.state();
    const auto& r = session_.engine().recorders()[static_cast<size_t>(s.iNVRIndex)];
    auto& quillon = session_.engine().quillon();
    const int h = quillon.CreateCommand(0);
    // Without a command handle nothing is sent or released, and the speed is 0.
    if (h < 0)
        return 0;
    quillon.SetCommandParam(h, 0, QString::number(s.lPlayGroupID));
    quillon.SetCommandParam(h, 1, QString::number(action));
    quillon.SetCommandParam(h, 2, q(KdtTimeText(time)));
    const int sent = quillon.SendCommand(
        h, q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1, 0, 14, 1);
    int32_t speed = 0;
    if (sent >= 0) {
        const QString reply = quillon.GetCommandReply(h);
        if (!reply.contains(QStringLiteral("OK"))) {
            speed = -1;
        } else {
            // The speed is read from the second reply line. "OK\n4" gives 4, "OK" alone or an
            // unreadable line gives 0, a reply without OK gives -1, and a failed send gives 0.
            const QStringList lines = reply.split(QLatin1Char('\n'));
            bool ok = false;
            const int v = lines.size() > 1 ? lines[1].trimmed().toInt(&ok) : 0;
            speed = ok ? v : 0;
        }
    }
    quillon.ReleaseRequest(0, h);
    return speed;
}

void PlaybackPlayer::statusTick()
{
    if (!kernel_)
        return;
    const auto& s = session_.state();
    // Panes with a free slot or no control keep the answer 0.
    std::array<int64_t, 4> answers {};
    for (size_t i = 0; i < 4; ++i) {
        if (s.iCH[i] >= 0 && panes_[i])
            answers[i] = kernel_->GetCurrentPlayTime(*panes_[i]);
    }
    int64_t playTime = s.lPlayTime;
    // When StatusTick reports nothing to follow, the session is left untouched.
    if (!StatusTick(t_, playTime, CurrentPlayTime(s.iCH, answers)))
        return;
    session_.setPlayTime(playTime);
    // The play time is stored first, then the session follows the time and the events with the new
    // follow time and direction.
    session_.followPlayTime(t_.lFollowTime, t_.iPlayDirection);
    session_.followEvents(t_.lFollowTime, t_.iPlayDirection);
    emit changed();
}

void PlaybackPlayer::reconnectTick()
{
    const auto& s = session_.state();
    for (size_t i = 0; i < 4; ++i) {
        // At most one pane reconnects per tick, and free-slot marks are only cleared. Marks
        // {1,0,1,0} with iCH[0] -1 and iCH[2] 3 clear mark 0, then connect every pane showing
        // channel 3 and stop the scan.
        if (marks_[i] != 1)
            continue;
        marks_[i] = 0;
        // A free slot only loses its mark: it has nothing to connect.
        if (s.iCH[i] >= 0) {
            connectPanes(s.iCH[i]);
            break;
        }
    }
    // A pending picked time is played here and then marked kPlayingFromPick, overwriting the state
    // send left, so the next tick does not send PLAY again.
    if (s.iPlayState == kPlayPending) {
        send(kPlay);
        session_.setPlayState(kPlayingFromPick);
    }
}

void PlaybackPlayer::onConnectionStatus(int pane, int32_t channel, int32_t status)
{
    if (pane < 0 || pane > 3 || !panes_[static_cast<size_t>(pane)])
        return;
    const auto i = static_cast<size_t>(pane);
    auto& v = *panes_[i];
    // The OSD style is set again on each status before any text is written.
    v.set_lOsdSize(24);
    v.SetOsdColor(255, 0, 0, -1, -1, -1);
    v.set_lOsdPosition(4);
    v.set_bOsdStatusStyle(true);
    const PaneStatusEffect e = PaneStatus(status, channel, v.lCurrentChannel(), session_.state().iPlayState);
    // Every pane showing the event's channel is marked, not just the reporting one; the marks are
    // never cleared.
    if (e.videoOn) {
        for (size_t k = 0; k < 4; ++k)
            if (panes_[k] && panes_[k]->lCurrentChannel() == channel)
                videoOn_[k] = true;
    }
    switch (e.osd) {
    case OsdChange::Keep:
        break;
    case OsdChange::Clear:
        v.set_sOsdString({});
        break;
    case OsdChange::PaneNumber:
        v.set_sOsdString(QString::number(pane + 1));
        break;
    case OsdChange::Text:
        v.set_sOsdString(Module_PublicFunction::GetLangText(e.text));
        break;
    }
    if (e.lampChanges)
        lamps_[i] = e.lamp;
    if (e.reconnect)
        marks_[i] = 1;
    // Going through click keeps the ClickAllowed gate on this automatic PLAY.
    if (e.pressPlay)
        click(kPlay);
    emit changed();
}

void PlaybackPlayer::disconnectPane(int pane)
{
    auto* v = panes_[static_cast<size_t>(pane)];
    if (!v)
        return;
    // A recording ends with its pane's connection.
    avi_.paneDisconnected(pane, *v);
    // Without a kernel the picture is still cleaned.
    if (kernel_)
        kernel_->Disconnect(*v);
    v->CleanVideo();
}

void PlaybackPlayer::stopPanes()
{
    const auto& s = session_.state();
    // A stop command is sent only with a selected recorder and play group; the panes are
    // disconnected in any case.
    if (s.iNVRIndex >= 0 && s.lPlayGroupID >= 0) {
        int16_t playState = s.iPlayState;
        const TransportPlan plan
            = PlanCommand(t_, playState, kStop, kdt(), s.lSetTime, s.lPlayTime, s.iNVRIndex);
        if (plan.kdt)
            sendKdt(plan.code, plan.time);
        else
            sendXml(plan);
        t_.iSpeedIndex = kStoppedSpeedIndex;
    }
    for (int i = 0; i < 4; ++i)
        disconnectPane(i);
    // Nothing connected is left to reconnect.
    marks_ = {};
    // Recorded as stopped even when no command went out.
    t_.running = kStop;
    emit changed();
}

void PlaybackPlayer::connectPanes(int16_t channel)
{
    const auto& s = session_.state();
    // The search writes the titles of its channels.
    if (channel < 0 && titlesReset_) {
        titlesReset_ = false;
        emit changed();
    }
    // A group id of 0 or less connects nothing. Channel -1 connects every pane with a channel, and
    // any other channel connects only the panes showing it.
    if (!kernel_ || s.iNVRIndex < 0 || s.lPlayGroupID <= 0)
        return;
    const auto& r = session_.engine().recorders()[static_cast<size_t>(s.iNVRIndex)];
    for (size_t i = 0; i < 4; ++i) {
        if (s.iCH[i] < 0 || !panes_[i] || (channel >= 0 && channel != s.iCH[i]))
            continue;
        PlaybackConnect c;
        c.pane = static_cast<int>(i);
        c.address = r.sKDT_IP;
        c.httpPort = r.iKDT_HttpPort;
        c.videoPort = r.iKDT_VideoPort;
        c.user = r.sKDT_UserName;
        c.password = r.sKDT_Password;
        // The camera number counts from 1, one past the channel index.
        c.camera = s.iCH[i] + 1;
        c.playGroup = s.lPlayGroupID;
        kernel_->Connect(c, *panes_[i]);
    }
}

void PlaybackPlayer::stopVideo()
{
    // Stop goes out only while playing; disconnecting and clearing the OSD happen regardless.
    if (t_.bPlaying)
        send(kStop);
    for (int i = 0; i < 4; ++i) {
        disconnectPane(i);
        if (panes_[static_cast<size_t>(i)])
            panes_[static_cast<size_t>(i)]->set_sOsdString({});
    }
    marks_ = {};
    // The follow time and status timer are cleared directly, since send ran only while playing.
    t_.lFollowTime = 0;
    t_.statusTimer = false;
    status_->stop();
    emit changed();
}

void PlaybackPlayer::selectionChanged()
{
    // The panes are stopped before the view is reset, so resetView cleans pictures that are
    // already disconnected.
    stopVideo();
    resetView();
}

void PlaybackPlayer::resetView()
{
    for (size_t i = 0; i < 4; ++i) {
        lamps_[i] = Lamp::Idle;
        if (panes_[i])
            panes_[i]->CleanVideo();
    }
    // This stays set until connectPanes is called with channel -1.
    titlesReset_ = true;
    t_.labelEmpty = true;
    emit viewReset();
    emit changed();
}

void PlaybackPlayer::toggleRecording(int pane)
{
    const auto& s = session_.state();
    // These are the same conditions as the tool gate plus a channel in the pane's slot; the
    // recorder sees the channel counted from 1.
    if (pane < 0 || pane > 3 || !panes_[static_cast<size_t>(pane)] || !s.bSearchReady || !t_.bPlaying
        || s.iCH[static_cast<size_t>(pane)] < 0)
        return;
    avi_.toggleRecording(pane, *panes_[static_cast<size_t>(pane)], s.iNVRIndex,
        static_cast<int16_t>(s.iCH[static_cast<size_t>(pane)] + 1));
    emit changed();
}

void PlaybackPlayer::unload()
{
    // Recordings end before the timers stop and stopPanes disconnects the panes.
    avi_.unload(panes_);
    status_->stop();
    reconnect_->stop();
    stopPanes();
}

} // namespace viewer::playback
