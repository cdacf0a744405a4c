/*
 * A query runs as a small state machine driven by the 500 ms tick. SetPlayback validates and arms
 * it, and the tick sends the request for the step in nextStep_. The reply slots parse what comes
 * back and set the next step: onTransmit for posted XML and CGI, onGroupCommand for the CGI
 * command, and onSnapshot or onKernelPictureResult for pictures. Only one request is outstanding
 * at a time, held in requestHandle_ and waiting_ with a deadline the tick enforces. Segment levels
 * advance one by one, then the event list, then one picture per event; stop clears the state and
 * reports onOnlineFinished.
 */
#include "viewer/playback/QueryEngine.h"

#include "platform/quillon/Quillon.h"
#include "platform/zephyrix/Zephyrix.h"

#include "common/time/PublicFunctionTime.h"

#include <QDir>
#include <QImage>
#include <QTimer>

namespace viewer::playback {
namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Unit count for a range, with a negative count clamped to zero.
size_t unitsOf(int level, int64_t begin, int64_t end)
{
    return static_cast<size_t>(std::max(0, SegmentCount(level, begin, end)));
}

} // namespace

// The checks run in a fixed order and the first failure is returned: recorder index, then a
// positive begin before end, then the set time inside the range, then at least one channel, then
// the service.
int32_t CheckQuery(const QueryArgs& a, const Module_DB_Access::KDTArray& recorders,
    const std::function<bool(int32_t)>& serviceUp)
{
    if (a.nvr < 0 || a.nvr >= static_cast<int>(recorders.size()))
        return kNoRecorder;
    if (!(a.begin < a.end && a.begin > 0))
        return kBadRange;
    if (!(a.setTime >= a.begin && a.setTime <= a.end && a.setTime > 0))
        return kTimeOutsideRange;
    if (std::none_of(a.chans.begin(), a.chans.end(), [](int16_t c) { return c >= 0; }))
        return kNoChannel;
    // A negative service id means no protocol session is involved and counts as up. A down service
    // only matters for recorders that are not plain CGI.
    const bool up = a.serviceId < 0 || (serviceUp && serviceUp(a.serviceId));
    if (!IsPlainCgi(recorders[static_cast<size_t>(a.nvr)].sKDT_DeviceType) && !up)
        return kServiceDown;
    return kArmed;
}

QueryEngine::QueryEngine(EngineDeps deps, QueryListener& listener, QObject* parent)
    : QObject(parent)
    , deps_(std::move(deps))
    , listener_(listener)
    , snapshot_(std::make_shared<QByteArray>())
{
    connect(
        &deps_.quillon, &platform::quillon::Quillon::TransmitCommandReceive, this, &QueryEngine::onTransmit);
    connect(
        &deps_.quillon, &platform::quillon::Quillon::GroupCommandReceive, this, &QueryEngine::onGroupCommand);
    connect(
        &deps_.zephyrix, &platform::zephyrix::Zephyrix::OnRequestSnapshot, this, &QueryEngine::onSnapshot);
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &QueryEngine::tick);
    timer_->start();
}

QueryEngine::~QueryEngine() = default;

const Module_DB_Access::KDTInfo& QueryEngine::recorder() const
{
    return deps_.recorders[static_cast<size_t>(q_.nvr)];
}

bool QueryEngine::onePerRequest() const
{
    return deviceType_ == "OrlaqPro" && !recorder().bKDT_Pro20Support;
}

int32_t QueryEngine::SetPlayback(const QueryArgs& query)
{
    const int32_t check = CheckQuery(query, deps_.recorders, deps_.serviceUp);
    // kServiceDown still arms the query, only with event pictures turned off.
    if (check != kArmed && check != kServiceDown)
        return check;
    // A stale step of the earlier query must not fire a false "finished" in this one.
    if (waiting_ == Waiting::Reply && requestHandle_ > 0)
        deps_.quillon.ReleaseRequest(1, requestHandle_);
    requestHandle_ = -1;
    waiting_ = Waiting::None;
    nextStep_ = 0;
    procedure_ = 0;

    q_ = query;
    deviceType_ = recorder().sKDT_DeviceType;
    pictures_ = check == kArmed;
    // With one channel per request, each used channel starts at 1 (still to ask); otherwise every
    // state stays 0.
    for (size_t k = 0; k < 4; ++k)
        chQueryState_[k] = onePerRequest() && q_.chans[k] >= 0 ? 1 : 0;
    // One entry per requested event, and none for a negative count.
    events_.assign(static_cast<size_t>(std::max<int16_t>(0, q_.eventCount)), EventEntry {});
    levelRanges();
    // A month query first passes the first-record check. procedure_ 1 runs the check on the next
    // tick, 2 sets nextStep_ to the mode on the tick after, and the request goes out on a third
    // tick. Other modes send on the next tick.
    if (q_.mode == kMonth)
        procedure_ = 1;
    else
        nextStep_ = q_.mode;
    return check;
}

void QueryEngine::levelRanges()
{
    // Modes up to kDay set the day start and modes up to kHour set the hour start, both from the
    // set time. This way the later levels a query walks into already have their ranges. The events
    // mode starts its list at the query's own begin instead of the hour.
    const int64_t day = LocalDayStart(q_.setTime);
    const int64_t hour = LocalHourStart(q_.setTime);
    if (q_.mode == kMonth) {
        monthBegin_ = q_.begin;
        monthEnd_ = q_.end;
    }
    if (q_.mode <= kDay)
        dayBegin_ = day;
    if (q_.mode <= kHour) {
        hourBegin_ = hour;
        eventBegin_ = hour;
    }
    if (q_.mode == kEvents)
        eventBegin_ = q_.begin;
}

void QueryEngine::expect(Waiting what, int64_t ms)
{
    waiting_ = what;
    deadlineMs_ = deps_.clock.monotonicMs() + ms;
}

void QueryEngine::tick()
{
    const int64_t now = deps_.clock.monotonicMs();
    // A reply past its deadline releases the request and ends the query, with the step number as
    // the error code.
    if (waiting_ == Waiting::Reply && now >= deadlineMs_) {
        if (requestHandle_ > 0)
            deps_.quillon.ReleaseRequest(1, requestHandle_);
        requestHandle_ = -1;
        stop(kErrorTimedOut, currentStep_, {});
        return;
    }
    // A picture past its deadline is finished with no path. The loop then moves on to the next
    // event instead of ending the query.
    if (waiting_ == Waiting::Picture && now >= deadlineMs_) {
        for (size_t i = 0; i < events_.size(); ++i) {
            if (events_[i].wantPicture && events_[i].requestId == snapshotRequestId_) {
                pictureDone(i, {});
                break;
            }
        }
        waiting_ = Waiting::None;
    }

    // Segment levels and the event list are sent as soon as they are set. The picture step waits
    // until no picture is outstanding, then takes the first event still wanting one, and finishes
    // the query when none is left.
    const int step = nextStep_;
    if (step >= kMonth && step <= kHour) {
        nextStep_ = 0;
        currentStep_ = step;
        requestSegments(step);
    } else if (step == kEvents) {
        nextStep_ = 0;
        currentStep_ = kEvents;
        requestEvents();
    } else if (step == kPictures && waiting_ == Waiting::None) {
        auto it
            = std::find_if(events_.begin(), events_.end(), [](const EventEntry& e) { return e.wantPicture; });
        if (it == events_.end()) {
            currentStep_ = kPictures;
            nextStep_ = 0;
            listener_.onOnlineFinished();
        } else {
            requestPicture(static_cast<size_t>(it - events_.begin()));
        }
    }

    // This runs after the step dispatch, so a step set here is sent on the following tick.
    if (procedure_ == 1) {
        procedure_ = 0;
        if (firstRecordCheck())
            procedure_ = 2;
    } else if (procedure_ == 2) {
        procedure_ = 0;
        nextStep_ = q_.mode;
    }
}

void QueryEngine::stop(int32_t type, int32_t code, const std::string& text)
{
    // Clearing nextStep_, procedure_ and waiting_ makes busy() false and keeps later ticks from
    // sending anything.
    nextStep_ = 0;
    procedure_ = 0;
    waiting_ = Waiting::None;
    listener_.onErrorPlayback(type, code, text);
    listener_.onOnlineFinished();
}

bool QueryEngine::firstRecordCheck()
{
    const auto& r = recorder();
    auto& quillon = deps_.quillon;
    // Protocol recorders get one XML request listing which sub-channels have an address, and its
    // reply must show a recording time range.
    if (!IsPlainCgi(deviceType_)) {
        std::vector<bool> configured;
        for (const auto& ip : r.sSub_CH_IP)
            configured.push_back(!ip.empty());
        const QString body = QStringLiteral("type=action&xml=")
            + q(FirstRecordRequestXml(q_.nvr, r.iKDT_Maxchannel, configured));
        const int h = quillon.PostXML(
            q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1, body, 1, -1);
        if (h < 0) {
            stop(kErrorRefused, h, {});
            return false;
        }
        const bool ok = CheckRecordTimeRange(quillon.GetXMLReply(h).toStdString());
        quillon.ReleaseRequest(1, h);
        if (!ok)
            stop(kErrorNoRecording, h, {});
        return ok;
    }
    int h = -1;
    // Plain CGI recorders are asked channel by channel, and the first channel with a recording
    // passes. When none has one, the last handle becomes the error code.
    for (int16_t ch : q_.chans) {
        if (ch < 0)
            continue;
        h = quillon.SendCGI(q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1,
            q(SearchFirstPath(ch)), {}, {}, 1, 0);
        if (h < 0) {
            stop(kErrorRefused, h, {});
            return false;
        }
        const bool ok = SearchFirstShowsRecording(quillon.GetCGIReply(h).toStdString(), ch);
        quillon.ReleaseRequest(1, h);
        if (ok)
            return true;
    }
    stop(kErrorNoRecording, h, {});
    return false;
}

void QueryEngine::requestSegments(int level)
{
    const auto& r = recorder();
    // Month uses the query's own range, day the 86400 s from the day start, and hour the 3600 s
    // from the hour start.
    int64_t begin = monthBegin_, end = monthEnd_;
    if (level == kDay) {
        begin = dayBegin_;
        end = begin + 86400;
    } else if (level == kHour) {
        begin = hourBegin_;
        end = begin + 3600;
    }
    const int count = SegmentCount(level, begin, end);
    auto& quillon = deps_.quillon;
    // Plain CGI recorders take a command carrying the channels, both ends in recorder time, the
    // unit count and a zero. The sent range is kept in replyBegin_/replyEnd_, which onGroupCommand
    // uses to size and report the reply.
    if (IsPlainCgi(deviceType_)) {
        const int h = quillon.CreateCommand(0);
        if (h < 0) {
            stop(kErrorRefused, h, {});
            return;
        }
        requestHandle_ = h;
        quillon.SetCommandParam(h, 0, q(ChannelNumbers(q_.chans)));
        quillon.SetCommandParam(h, 1, q(Module_PublicFunction::SecondsToNVRTime(begin).value_or("")));
        quillon.SetCommandParam(h, 2, q(Module_PublicFunction::SecondsToNVRTime(end).value_or("")));
        quillon.SetCommandParam(h, 3, QString::number(count));
        quillon.SetCommandParam(h, 4, QStringLiteral("0"));
        const int sent = quillon.SendCommand(
            h, q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1, 0, 12, 0);
        if (sent < 0) {
            quillon.ReleaseRequest(0, h);
            stop(kErrorRefused, sent, {});
            return;
        }
        replyBegin_ = begin;
        replyEnd_ = end;
    } else {
        std::string part;
        // With one channel per request, the first channel still at 1 is asked and marked 2.
        // segmentReply repeats the level until no channel is left at 1.
        if (onePerRequest()) {
            for (size_t k = 0; k < 4; ++k) {
                if (chQueryState_[k] == 1) {
                    part = "<CH>" + std::to_string(q_.chans[k] + 1) + "</CH>";
                    chQueryState_[k] = 2;
                    break;
                }
            }
        } else {
            part = XmlChannelList(q_.chans);
        }
        const QString body
            = QStringLiteral("type=action&xml=") + q(SegmentRequestXml(part, begin, end, count));
        const int h = quillon.PostXML(
            q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1, body, 0, -1);
        if (h < 0) {
            stop(kErrorRefused, h, {});
            return;
        }
        requestHandle_ = h;
    }
    // The watchdog is the control's timeout in seconds plus a 5 s margin: a 30 s timeout gives
    // 35000 ms.
    expect(Waiting::Reply, static_cast<int64_t>(quillon.Timeout()) * 1000 + kWatchdogMarginMs);
}

void QueryEngine::requestEvents()
{
    const auto& r = recorder();
    auto& quillon = deps_.quillon;
    const bool backward = q_.direction < 0;
    int h = -1;
    if (IsPlainCgi(deviceType_)) {
        // The CGI request carries the tag clsPlayback, which is how onTransmit tells an event-list
        // reply from a segment reply.
        h = quillon.SendCGI(q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1,
            q(SearchEventsPath(q_.chans, q_.setTime, q_.eventCount, backward)), {},
            QStringLiteral("clsPlayback"), 0, 1);
    } else {
        const QString body = QStringLiteral("type=action&xml=")
            + q(EventListRequestXml(q_.setTime, backward, q_.chans, q_.eventCount));
        h = quillon.PostXML(
            q(r.sKDT_IP), r.iKDT_HttpPort, q(r.sKDT_UserName), q(r.sKDT_Password), 1, body, 0, 1);
    }
    if (h < 0) {
        stop(kErrorRefused, h, {});
        return;
    }
    requestHandle_ = h;
    expect(Waiting::Reply, static_cast<int64_t>(quillon.Timeout()) * 1000 + kWatchdogMarginMs);
}

int32_t QueryEngine::nextRequestId()
{
    // Ids run from 1 to 101 and wrap: 100 gives 101, and 101 gives 1.
    snapshotRequestId_ = snapshotRequestId_ > 100 ? 1 : snapshotRequestId_ + 1;
    return snapshotRequestId_;
}

void QueryEngine::requestPicture(size_t i)
{
    EventEntry& e = events_[i];
    // Without pictures, each entry is finished at once with no path, so every event is still
    // reported.
    if (!pictures_) {
        pictureDone(i, {});
        return;
    }
    const int32_t id = nextRequestId();
    e.requestId = id;
    e.folder = deps_.pictureFolder;
    e.name = PictureName(q_.nvr, e.channel, e.time);
    // The folder is created before either source writes into it.
    QDir().mkpath(q(e.folder));
    const auto& r = recorder();
    int32_t result = -1;
    if (IsPlainCgi(deviceType_)) {
        // Plain CGI pictures come from the kernel, and there are none without one. The result
        // arrives through onKernelPictureResult.
        if (deps_.kernel)
            result = deps_.kernel->GetEventPictureToFile(id, r.sKDT_IP, r.iKDT_VideoPort, r.sKDT_UserName,
                r.sKDT_Password, e.channel + 1, e.time, e.folder, e.name, 0);
    } else {
        // For protocol pictures, the control's callback writes the JPEG into the shared buffer.
        // The buffer is cleared first so an old picture is not saved, and the callback holds its
        // own pointer to it.
        snapshot_->clear();
        auto target = snapshot_;
        result = deps_.zephyrix.RequestSnapshot(
            q_.serviceId, [target](const QByteArray& jpeg) { *target = jpeg; }, e.channel + 1, e.time, id);
    }
    // A refused request finishes the entry with no path right away, without starting a watchdog.
    if (result < 0) {
        e.requestId = -1;
        pictureDone(i, {});
        return;
    }
    expect(Waiting::Picture, kPictureWatchdogMs);
}

void QueryEngine::pictureDone(size_t i, const std::string& path)
{
    EventEntry& e = events_[i];
    // Clearing wantPicture is what moves the picture loop on. The entry's index is reported as its
    // id.
    e.wantPicture = false;
    waiting_ = Waiting::None;
    listener_.onGetEventSnapshot(static_cast<int16_t>(i), e.channel, e.time, e.type, path);
}

void QueryEngine::onKernelPictureResult(int32_t id, const std::string& path, int32_t result, int32_t)
{
    if (waiting_ != Waiting::Picture)
        return;
    for (size_t i = 0; i < events_.size(); ++i) {
        const EventEntry& e = events_[i];
        // A result counts only for the outstanding request id and the expected file. Result 1
        // passes the path on; any other result reports no picture.
        if (e.wantPicture && e.requestId == id && SamePath(e.folder + "/" + e.name + ".bmp", path)) {
            pictureDone(i, result == 1 ? path : std::string());
            return;
        }
    }
}

void QueryEngine::onSnapshot(int requestId, int result)
{
    if (waiting_ != Waiting::Picture)
        return;
    for (size_t i = 0; i < events_.size(); ++i) {
        const EventEntry& e = events_[i];
        if (!e.wantPicture || e.requestId != requestId)
            continue;
        std::string path;
        if (result >= 0) {
            // The buffered JPEG is decoded and saved as BMP under the entry's name. A failed
            // decode or save reports no path.
            const QImage image = QImage::fromData(*snapshot_);
            const std::string file = e.folder + "/" + e.name + ".bmp";
            if (!image.isNull() && image.save(q(file), "BMP"))
                path = file;
        }
        pictureDone(i, path);
        return;
    }
}

void QueryEngine::onTransmit(int handle, int status)
{
    // Replies for other handles, or replies that arrive while nothing is awaited, are ignored.
    if (handle != requestHandle_ || waiting_ != Waiting::Reply)
        return;
    auto& quillon = deps_.quillon;
    const QString tag = quillon.GetRequestTag(handle);
    // An untagged reply comes from this engine's XML post. A tag other than clsPlayback belongs to
    // another user of the control.
    if (!tag.isEmpty() && tag != QLatin1String("clsPlayback"))
        return;
    waiting_ = Waiting::None;
    requestHandle_ = -1;
    if (status != 1) {
        quillon.ReleaseRequest(1, handle);
        stop(kErrorRefused, status, {});
        return;
    }
    const std::string reply = quillon.GetCGIReply(handle).toStdString();
    quillon.ReleaseRequest(1, handle);
    // Tagged replies are the CGI event list, read as text. Untagged ones are told apart by their
    // user-data keyword.
    if (tag == QLatin1String("clsPlayback")) {
        ReadTextEventList(reply, eventBegin_, q_.direction < 0, events_);
        nextStep_ = kPictures;
        return;
    }
    const std::string keyword = ReplyUserData(reply);
    if (keyword == "SegmentData" && currentStep_ >= kMonth && currentStep_ <= kHour) {
        // The unit count comes from the current level's range. A range carried in the reply
        // replaces the one kept in replyBegin_/replyEnd_.
        const int64_t begin = currentStep_ == kMonth ? monthBegin_
            : currentStep_ == kDay                   ? dayBegin_
                                                     : hourBegin_;
        const int64_t end
            = currentStep_ == kMonth ? monthEnd_ : begin + (currentStep_ == kDay ? 86400 : 3600);
        const SegmentReply r = ParseSegmentXml(reply, q_.chans, unitsOf(currentStep_, begin, end));
        if (!r.ok) {
            stop(kErrorDevice, 0, "unreadable reply");
            return;
        }
        if (r.begin)
            replyBegin_ = *r.begin;
        if (r.end)
            replyEnd_ = *r.end;
        segmentReply(r.texts, replyBegin_, replyEnd_);
    } else if (keyword == "clsPlayback_EventList" && currentStep_ == kEvents) {
        ReadXmlEventList(reply, eventBegin_, q_.direction < 0, events_);
        nextStep_ = kPictures;
    } else {
        stop(kErrorDevice, 0, "unexpected reply");
    }
}

void QueryEngine::onGroupCommand(int handle, int kind, int result)
{
    // Only the command sent by requestSegments (kind 12) for the current handle counts.
    if (handle != requestHandle_ || kind != 12 || waiting_ != Waiting::Reply)
        return;
    auto& quillon = deps_.quillon;
    waiting_ = Waiting::None;
    requestHandle_ = -1;
    const std::string reply = result == 1 ? quillon.GetCommandReply(handle).toStdString() : std::string();
    quillon.ReleaseRequest(0, handle);
    if (result != 1) {
        stop(kErrorRefused, result, {});
        return;
    }
    // A reply containing OK is parsed into slot texts, and an unreadable one becomes empty texts.
    // Otherwise the error field, or the whole reply when it has none, becomes the error text.
    if (reply.find("OK") != std::string::npos) {
        const auto texts = ParseSegmentText(reply, unitsOf(currentStep_, replyBegin_, replyEnd_));
        segmentReply(texts.value_or(SlotTexts {}), replyBegin_, replyEnd_);
    } else {
        stop(kErrorDevice, 0, reply.find("error") != std::string::npos ? ErrorField(reply) : reply);
    }
}

void QueryEngine::segmentReply(const SlotTexts& given, int64_t begin, int64_t end)
{
    SlotTexts texts = given;
    const int level = currentStep_;
    if (onePerRequest()) {
        // With one channel per request, slots left empty are reported as "-".
        for (auto& t : texts)
            if (t.empty())
                t = "-";
    }
    listener_.onSegmentDataPlayback(level, texts, begin, end);
    // The set time's unit: a warning only, the query goes on.
    if (!texts[0].empty() && texts[0] != "-" && end > begin) {
        const auto units = static_cast<int64_t>(texts[0].size());
        // Example: an hour of 3600 s in 360 units, with the set time 1800 s in, gives at = 1800 *
        // 360 / 3600 = 180. A no-recording warning follows if no slot has '1' at that unit.
        const int64_t at = (q_.setTime - begin) * units / (end - begin);
        const bool any = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return at >= 0 && at < static_cast<int64_t>(t.size()) && t[static_cast<size_t>(at)] == '1';
        });
        if (!any)
            listener_.onErrorPlayback(kErrorNoRecording, -1, {});
    }
    if (onePerRequest()) {
        // A channel still at 1 repeats this level on the next tick. Once all channels are asked,
        // the 2s go back to 1 for the next level.
        if (std::find(chQueryState_.begin(), chQueryState_.end(), 1) != chQueryState_.end()) {
            nextStep_ = level;
            return;
        }
        for (int& s : chQueryState_)
            if (s == 2)
                s = 1;
    }
    advanceAfter(level);
}

void QueryEngine::advanceAfter(int level)
{
    // The next step is the level plus one. The tick sends it as a segment level, the event list or
    // the picture loop according to its value.
    nextStep_ = level + 1;
}

} // namespace viewer::playback
