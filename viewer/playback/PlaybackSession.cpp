/*
 * Drives playback search for one chosen recorder. It owns a QueryEngine, acts as its QueryListener
 * and keeps all search state in s_. User actions pick a recorder and channels, set a time range in
 * s_ and call arm, which passes that range to SetPlayback. The engine's callbacks write segment
 * texts and event snapshots back into s_, and onOnlineFinished sets bSearchReady, which the click
 * handlers wait for. A play group is renewed by each search and released on a recorder change and
 * on destruction, and each state change ends in the changed signal.
 */
#include "viewer/playback/PlaybackSession.h"

#include "platform/quillon/Quillon.h"
#include "platform/zephyrix/Zephyrix.h"

#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/XmlReply.h"
#include "common/time/modTimeZone.h"

namespace viewer::playback {
namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

PlaybackSession::PlaybackSession(SessionDeps deps, QObject* parent)
    : QObject(parent)
    , deps_(std::move(deps))
{
    // The engine gets a copy of the deps whose serviceUp is this object's own. This object's own
    // connection is then judged by its notified status, while other ids still go to the original
    // callback kept in deps_.
    EngineDeps e = deps_.engine;
    e.serviceUp = [this](int32_t id) { return serviceUp(id); };
    engine_ = std::make_unique<QueryEngine>(e, static_cast<QueryListener&>(*this));
    // Only the status of ownSession_ is stored; notifications for other ids are ignored.
    connect(&deps_.engine.zephyrix, &platform::zephyrix::Zephyrix::OnNotifyServiceStatus, this,
        [this](int id, int status) {
            if (id == ownSession_)
                ownStatus_ = status;
        });
    // The shown date starts at today's local date; if the zone cannot convert it, the defaults
    // stay.
    if (const auto now = LocalFields(deps_.engine.clock.wallSeconds())) {
        showYear_ = now->year;
        showMonth_ = now->month;
        showDay_ = now->day;
    }
    // Holds one event record per snapshot; a negative count gives an empty list.
    s_.EventList.assign(static_cast<size_t>(std::max<int16_t>(0, deps_.eventSnapshotCount)), {});
}

PlaybackSession::~PlaybackSession()
{
    // The group is released first because releaseGroup reads the recorder through s_, which must
    // still be intact.
    releaseGroup();
    closeOwnSession();
}

const Module_DB_Access::KDTInfo& PlaybackSession::rec() const
{
    // Indexes recorders without a check, so s_.iNVRIndex must already name a valid recorder.
    return deps_.engine.recorders[static_cast<size_t>(s_.iNVRIndex)];
}

void PlaybackSession::tell(int textNumber)
{
    if (deps_.messages)
        deps_.messages->showText(textNumber);
}

bool PlaybackSession::serviceUp(int32_t id) const
{
    // The own session counts as up only when its last notified status was kReady.
    if (id == ownSession_)
        return ownStatus_ == platform::zephyrix::status::kReady;
    return deps_.engine.serviceUp && deps_.engine.serviceUp(id);
}

void PlaybackSession::closeOwnSession()
{
    if (ownSession_ >= 0)
        deps_.engine.zephyrix.Disconnect(ownSession_);
    // Resetting to -1 and 0 turns a second call into a no-op.
    ownSession_ = -1;
    ownStatus_ = 0;
}

void PlaybackSession::chooseRecorder(int16_t index)
{
    // Choosing the same recorder again keeps its state, group and session.
    if (index == s_.iNVRIndex)
        return;
    // Panes are stopped and the group and own session released while s_ still names the old
    // recorder, since releaseGroup reads it. Only then is the state reset.
    if (panes_ && s_.iNVRIndex >= 0)
        panes_->stopPanes();
    releaseGroup();
    closeOwnSession();
    s_ = PlaybackState {};
    s_.EventList.assign(static_cast<size_t>(std::max<int16_t>(0, deps_.eventSnapshotCount)), {});
    searchEnabled_ = false;
    toldNoSnapshots_ = false;
    if (panes_)
        panes_->selectionChanged();
    // An out-of-range index, such as -1, only signals the change and keeps the reset state.
    if (index < 0 || index >= static_cast<int16_t>(deps_.engine.recorders.size())) {
        emit changed();
        return;
    }
    const auto& r = deps_.engine.recorders[static_cast<size_t>(index)];
    if (!r.bKDT_Reachable) {
        tell(kTextOffline);
        emit changed();
        return;
    }
    s_.iNVRIndex = index;
    // Plain-CGI recorders need no service session. Others use the host's session for this recorder
    // when one is given, or else open a session of their own that closeOwnSession later
    // disconnects.
    if (!IsPlainCgi(r.sKDT_DeviceType)) {
        int32_t id = deps_.hostSession ? deps_.hostSession(index) : -1;
        if (id < 0) {
            // The window's own session, on the HTTP port.
            id = deps_.engine.zephyrix.Connect(q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName),
                q(r.sKDT_Password), QStringLiteral("Tarvex"), 1);
            if (id < 0) {
                // If the connect fails, the index is undone so that no recorder stays chosen.
                s_.iNVRIndex = -1;
                tell(kTextOffline);
                emit changed();
                return;
            }
            ownSession_ = id;
        }
        s_.lServiceID = id;
    }
    emit changed();
}

void PlaybackSession::toggleChannel(int16_t channel)
{
    if (s_.iNVRIndex < 0 || channel < 0 || channel >= Module_DB_Access::kMaxChannel)
        return;
    if (deps_.mayPlay && !deps_.mayPlay(s_.iNVRIndex, channel)) {
        tell(kTextUnauthorised);
        return;
    }
    // A channel with no configured sub address cannot be selected.
    if (rec().sSub_CH_IP[static_cast<size_t>(channel)].empty())
        return;
    // A channel already in a slot is removed; otherwise it is added. If neither call succeeds,
    // nothing changes and no signal is sent.
    if (!RemoveChannel(s_.iCH, channel) && !AddChannel(s_.iCH, channel))
        return;
    // Search stays allowed only while at least one slot is used.
    searchEnabled_ = std::any_of(s_.iCH.begin(), s_.iCH.end(), [](int16_t c) { return c >= 0; });
    if (panes_)
        panes_->selectionChanged();
    emit changed();
}

bool PlaybackSession::renewGroup()
{
    auto& quillon = deps_.engine.quillon;
    const auto& r = rec();
    if (IsPlainCgi(r.sKDT_DeviceType)) {
        // Plain-CGI recorders return the group ID as result 0 of command 11, sent with the first
        // slot's 1-based channel number.
        const int h = quillon.ExecuteCommand(q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName),
            q(r.sKDT_Password), 1, 11, s_.iCH[0] + 1, 1, -1);
        if (h >= 0) {
            if (const auto id = Module_XML::ToInt32(quillon.GetCommandResult(h, 0).toStdString()))
                s_.lPlayGroupID = *id;
            quillon.ReleaseRequest(0, h);
        }
    } else {
        // Any old group is released before a new one is requested.
        releaseGroup();
        const int h
            = quillon.PostXML(q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1,
                QStringLiteral(
                    "type=action&xml=<CMD ID=\"20481\" ><Param><KeepAlive>0</KeepAlive></Param></CMD>"),
                1, -1);
        if (h >= 0) {
            const std::string reply = quillon.GetXMLReply(h).toStdString();
            quillon.ReleaseRequest(1, h);
            pugi::xml_document doc;
            // A refusal is stored as minus its absolute value, so RET 2001 and RET -2001 both give
            // -2001, which selects kTextNoGroup below. RET 0 reads the ID from the reply.
            const auto ret = Module_XML::LoadReply(doc, reply)
                ? Module_XML::ToInt32(Module_XML::NthAttribute(Module_XML::FirstResponse(doc), 2).value())
                : std::nullopt;
            // A refusal is never a group, whatever the sign of its code.
            if (ret && *ret != 0)
                s_.lPlayGroupID = -std::abs(*ret);
            else if (ret)
                s_.lPlayGroupID = Module_XML::Load_PlaybackGroupID_XML(reply);
        }
        // Slots are added only to a group that was actually created.
        if (s_.lPlayGroupID > 0)
            addToGroup();
    }
    if (s_.lPlayGroupID > 0)
        return true;
    tell(s_.lPlayGroupID == -2001 ? kTextNoGroup : kTextGroupFailed);
    return false;
}

void PlaybackSession::addToGroup()
{
    auto& quillon = deps_.engine.quillon;
    const auto& r = rec();
    // Replies to these posts are not read; each request handle is only released.
    for (const std::string& body : AddToGroupBodies(r.sKDT_DeviceType, s_.lPlayGroupID, s_.iCH)) {
        const int a = quillon.PostXML(q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password),
            1, QStringLiteral("type=action&xml=") + q(body), 1, -1);
        if (a >= 0)
            quillon.ReleaseRequest(1, a);
    }
}

void PlaybackSession::releaseGroup()
{
    // There is nothing to release without a recorder, without a positive group, or on a plain-CGI
    // recorder.
    if (s_.iNVRIndex < 0 || s_.lPlayGroupID <= 0 || IsPlainCgi(rec().sKDT_DeviceType))
        return;
    const auto& r = rec();
    const QString body
        = QStringLiteral("type=action&xml=<CMD ID=\"20482\" ><Param><GroupID>%1</GroupID></Param></CMD>")
              .arg(s_.lPlayGroupID);
    const int h = deps_.engine.quillon.PostXML(
        q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1, body, 1, -1);
    if (h >= 0)
        deps_.engine.quillon.ReleaseRequest(1, h);
    // The ID is cleared even when the post failed, so one group is never released twice.
    s_.lPlayGroupID = -1;
}

void PlaybackSession::cleanEvents()
{
    // Channel and time -1 mark a record empty for CheckEventInfoExist, clickEventPicture and
    // followEvents.
    for (auto& e : s_.EventList)
        e = PlaybackEventRec { -1, -1, 0, {} };
}

int32_t PlaybackSession::arm(int mode, int direction)
{
    s_.iPlaybackMode = mode;
    // Clearing bSearchReady makes the click handlers ignore input until onOnlineFinished.
    s_.bSearchReady = false;
    QueryArgs a;
    a.nvr = s_.iNVRIndex;
    a.mode = mode;
    a.setTime = s_.lSetTime;
    a.begin = s_.lSetBeginTime;
    a.end = s_.lSetEndTime;
    a.chans = s_.iCH;
    a.playGroup = s_.lPlayGroupID;
    a.eventCount = deps_.eventSnapshotCount;
    a.serviceId = s_.lServiceID;
    a.direction = static_cast<int16_t>(direction);
    return engine_->SetPlayback(a);
}

void PlaybackSession::search(bool monthMove)
{
    if (s_.iNVRIndex < 0 || !searchEnabled_)
        return;
    // A failed renewal has already shown its text, and no query is made.
    if (!renewGroup())
        return;
    // Day and hour texts are reset to all '0', at 24 and 360 units, the counts SegmentCount uses
    // for those levels. The month text is emptied.
    for (int k = 0; k < 4; ++k) {
        s_.MonthSeg.sSegData[static_cast<size_t>(k)].clear();
        s_.DaySeg.sSegData[static_cast<size_t>(k)] = std::string(24, '0');
        s_.HourSeg.sSegData[static_cast<size_t>(k)] = std::string(360, '0');
    }
    // MonthSearch picks the range from the shown month and the current time. The shown date then
    // moves to the chosen set time.
    const SearchRange range = MonthSearch(showYear_, showMonth_, deps_.engine.clock.wallSeconds(), monthMove);
    s_.lSetTime = range.setTime;
    s_.lSetBeginTime = range.begin;
    s_.lSetEndTime = range.end;
    if (const auto shown = LocalFields(s_.lSetTime)) {
        showYear_ = shown->year;
        showMonth_ = shown->month;
        showDay_ = shown->day;
    }
    cleanEvents();
    // searchEnabled_ stays off until onOnlineFinished or a refusal, so a second search cannot
    // start in the meantime.
    searchEnabled_ = false;
    if (panes_)
        panes_->stopPanes();
    const int32_t r = arm(kMonth, 0);
    // kServiceDown is told at most once per recorder choice, since toldNoSnapshots_ is reset only
    // in chooseRecorder. Other refusals show their text and enable search again.
    if (r == kServiceDown) {
        if (!toldNoSnapshots_)
            tell(kTextNoSnapshots);
        toldNoSnapshots_ = true;
    } else if (r < 0) {
        if (const int text = RefusalText(r))
            tell(text);
        searchEnabled_ = true;
    }
    s_.iPlayState = 1;
    if (panes_)
        panes_->connectPanes(-1);
    emit changed();
}

void PlaybackSession::moveMonth(int step)
{
    if (!s_.bSearchReady || !searchEnabled_)
        return;
    showMonth_ += step;
    // Wraps one step across a year edge: December plus 1 gives January of the next year.
    if (showMonth_ < 1) {
        showMonth_ = 12;
        --showYear_;
    } else if (showMonth_ > 12) {
        showMonth_ = 1;
        ++showYear_;
    }
    search(true);
}

void PlaybackSession::clickDay(int day)
{
    if (!s_.bSearchReady || day < 1 || day > 31)
        return;
    // A day without recording in the month data gets a message and no query.
    if (!DayRecorded(s_.MonthSeg, showYear_, showMonth_, day)) {
        tell(kTextNoRecordingDay);
        return;
    }
    // The day's own local midnight, not a count of 86400 s from the month's start.
    const int64_t t = LocalToUtc(showYear_, showMonth_, day);
    s_.lSetTime = t;
    s_.lSetBeginTime = t;
    s_.lSetEndTime = t + 86400;
    showDay_ = day;
    cleanEvents();
    s_.iPlayState = 1;
    const int32_t r = arm(kDay, 0);
    if (r < 0 && r != kServiceDown) {
        if (const int text = RefusalText(r))
            tell(text);
    }
    emit changed();
}

void PlaybackSession::clickHour(int hour)
{
    if (!s_.bSearchReady || hour < 0 || hour > 23)
        return;
    // Hours not marked as recorded in the day data are ignored without a message.
    if (!RecordedHours(s_.DaySeg, showYear_, showMonth_, showDay_)[static_cast<size_t>(hour)])
        return;
    const int64_t start = LocalToUtc(showYear_, showMonth_, showDay_, hour);
    followPlayTime(start, 0);
    // Play state 6 is set only after the hour query has been armed.
    s_.iPlayState = 6;
}

void PlaybackSession::followPlayTime(int64_t playTime, int direction)
{
    // LevelLeft picks the level to query again from the play time and the last set time. A result
    // of 0 leaves everything as it is.
    const int level = LevelLeft(playTime, s_.lSetTime);
    if (level == 0)
        return;
    const auto p = LocalFields(playTime);
    if (!p)
        return;
    showYear_ = p->year;
    showMonth_ = p->month;
    showDay_ = p->day;
    if (level == kMonth) {
        s_.lSetTime = LocalHourStart(playTime);
        // The month range runs from this local month's start to the next one's. LocalMonthStart
        // folds month 13, so December also works.
        s_.lSetBeginTime = LocalMonthStart(p->year, p->month);
        s_.lSetEndTime = LocalMonthStart(p->year, p->month + 1);
    } else if (level == kDay) {
        s_.lSetTime = playTime;
        s_.lSetBeginTime = LocalDayStart(playTime);
        // Midnight of the instant 26 h after this midnight falls in the next day whether today is
        // 23, 24 or 25 hours long. A 23-hour day starting at T reaches 03:00 of the next day,
        // whose midnight is T + 23 h.
        s_.lSetEndTime = LocalDayStart(s_.lSetBeginTime + 26 * 3600);
    } else {
        s_.lSetTime = playTime;
        s_.lSetBeginTime = LocalHourStart(playTime);
        s_.lSetEndTime = s_.lSetBeginTime + 3600;
    }
    cleanEvents();
    const int32_t r = arm(level, direction);
    if (r < 0 && r != kServiceDown) {
        if (const int text = RefusalText(r))
            tell(text);
    }
    emit changed();
}

void PlaybackSession::refreshEvents(int64_t from, int direction)
{
    cleanEvents();
    s_.lSetTime = from;
    // The range is always the shown hour from HourSeg, whatever from is. bEventListDone stays
    // false until onOnlineFinished.
    s_.lSetBeginTime = s_.HourSeg.lBeginTime;
    s_.lSetEndTime = s_.lSetBeginTime + 3600;
    s_.bEventListDone = false;
    arm(kEvents, direction);
}

void PlaybackSession::releaseHourBar(int x)
{
    if (!s_.bSearchReady)
        return;
    const auto t = HourBarTime(s_.HourSeg.lBeginTime, x);
    // A bar position that HourBarTime cannot map is ignored.
    if (!t)
        return;
    s_.lSetTime = *t;
    s_.iPlayState = 6;
    // Events are queried again only when the new time lies outside the span GetLeastEventTime
    // reports for the current list.
    if (*t > GetLeastEventTime(s_.EventList, 1) || *t < GetLeastEventTime(s_.EventList, -1))
        refreshEvents(*t, 1);
    emit changed();
}

bool PlaybackSession::CheckEventInfoExist() const
{
    return std::any_of(s_.EventList.begin(), s_.EventList.end(), [](const auto& e) { return e.iCH >= 0; });
}

void PlaybackSession::ManualUpdateEventSnapshot(int direction)
{
    refreshEvents(s_.lSetTime, direction);
    emit changed();
}

void PlaybackSession::followEvents(int64_t playTime, int direction)
{
    // Runs only on a completed, non-empty event list after a finished search.
    if (!s_.bEventListDone || !s_.bSearchReady || !CheckEventInfoExist())
        return;
    const int64_t t = GetLeastEventTime(s_.EventList, direction);
    const int64_t hourBegin = s_.HourSeg.lBeginTime; // the shown hour, whatever the last query was
    if (t <= 0)
        return;
    // A refresh happens when playback passes the boundary event in its direction while still
    // inside the shown hour. Going forward with the boundary at 10:20 in the 10:00 hour, a play
    // time of 10:21 refreshes from 10:21, and 11:00 or later does not.
    if ((direction == 1 && playTime > t && playTime < hourBegin + 3600)
        || (direction == -1 && playTime < t && playTime > hourBegin)) {
        refreshEvents(playTime, direction);
        emit changed();
    }
}

void PlaybackSession::clickEventPicture(int position)
{
    if (!s_.bSearchReady || position < 0 || static_cast<size_t>(position) >= s_.EventList.size())
        return;
    const int64_t t = s_.EventList[static_cast<size_t>(position)].lEventTime;
    // Empty records hold time -1 and are ignored.
    if (t <= 0)
        return;
    // Playback is set to start three seconds before the event.
    s_.lSetTime = t - 3;
    s_.iPlayState = 6;
    emit changed();
}

void PlaybackSession::onSegmentDataPlayback(int level, const SlotTexts& texts, int64_t begin, int64_t end)
{
    SegmentBlock* block = level == kMonth ? &s_.MonthSeg
        : level == kDay                   ? &s_.DaySeg
        : level == kHour                  ? &s_.HourSeg
                                          : nullptr;
    // Only the month, day and hour levels hold segment texts; other levels are dropped.
    if (!block)
        return;
    for (size_t i = 0; i < texts.size(); ++i) {
        // A text of "-" keeps that slot's previous data.
        if (texts[i] != "-")
            block->sSegData[i] = texts[i];
    }
    block->lBeginTime = begin;
    block->lEndTime = end;
    emit changed();
}

// Engine errors are ignored here.
void PlaybackSession::onErrorPlayback(int32_t, int32_t, const std::string&) { }

void PlaybackSession::onGetEventSnapshot(
    int16_t id, int16_t channel, int64_t time, int32_t type, const std::string& path)
{
    // The id is the position in the list; out-of-range ids are dropped.
    if (id < 0 || static_cast<size_t>(id) >= s_.EventList.size())
        return;
    s_.EventList[static_cast<size_t>(id)] = PlaybackEventRec { channel, time, type, path };
    emit changed();
}

void PlaybackSession::onOnlineFinished()
{
    // Marks both the event list and the search as done, which lets clicks through again. Search is
    // enabled again only while a slot is used.
    s_.bEventListDone = true;
    s_.bSearchReady = true;
    searchEnabled_ = std::any_of(s_.iCH.begin(), s_.iCH.end(), [](int16_t c) { return c >= 0; });
    emit changed();
}

} // namespace viewer::playback
