/*
 * Keeps a table of request handles for the CGI command control and runs each request's HttpJob on
 * a QuillonEngine worker. SendCGI, PostXML and CreateCommand take a handle from allocateHandle,
 * and fillJob checks the address and fills the job. submit then either waits on a shared SyncWait
 * or maps the job id to the handle. The engine's completion is queued back to this object's
 * thread, where onJobFinished stores the reply and raises GroupCommandReceive or
 * TransmitCommandReceive. Replies are read by handle until ReleaseRequest, Close or the timed
 * reclaim drops the entry.
 */
#include "platform/quillon/Quillon.h"

#include "platform/quillon/FormEncoding.h"
#include "platform/quillon/QuillonEngine.h"

#include <QHostAddress>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>

namespace platform::quillon {
namespace {

// A blocking caller waits this much longer than the request's own time-out, which the
// engine enforces; the margin only covers a worker that cannot run at all.
constexpr int kBlockingMarginMs = 5000;
// Upper bound, in milliseconds, on the interval of the reclaim timer.
constexpr int kReclaimTickMs = 10000;

QString replyText(const QByteArray& body)
{
    return QString::fromUtf8(body);
}

} // namespace

Quillon::Quillon(QObject* parent)
    : QObject(parent)
{
    clock_.start();
}

Quillon::~Quillon()
{
    stopEngine();
}

void Quillon::setTimeout(int seconds)
{
    // Zero or a negative value restores the default.
    timeoutSeconds_ = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

int Quillon::timeoutMs() const
{
    return timeoutSeconds_ * 1000;
}

void Quillon::setReclaimAfterMs(int ms)
{
    // A negative age counts as 0. The timer ticks at half the age, kept between 50 ms and 10 s:
    // 3000 gives 1500, 60 gives 50, and 60000 gives 10000.
    reclaimAfterMs_ = std::max(0, ms);
    if (reclaimTimer_)
        reclaimTimer_->setInterval(std::clamp(reclaimAfterMs_ / 2, 50, kReclaimTickMs));
}

void Quillon::Initialize()
{
    ensureStarted();
}

void Quillon::ensureStarted()
{
    if (engine_)
        return;
    // The engine calls back on its worker thread. The call is posted to this object's thread, so
    // entries_ and handleOfJob_ are only changed there, and the outcome is moved into the posted
    // call.
    engine_ = std::make_unique<QuillonEngine>([this](std::uint64_t id, HttpOutcome outcome) {
        QMetaObject::invokeMethod(
            this, [this, id, outcome = std::move(outcome)] { onJobFinished(id, outcome); },
            Qt::QueuedConnection);
    });
    // The timer is made once and outlives stopEngine, so a later ensureStarted only restarts the
    // engine.
    if (!reclaimTimer_) {
        reclaimTimer_ = new QTimer(this);
        reclaimTimer_->setInterval(std::clamp(reclaimAfterMs_ / 2, 50, kReclaimTickMs));
        connect(reclaimTimer_, &QTimer::timeout, this, &Quillon::reclaim);
        reclaimTimer_->start();
    }
}

void Quillon::stopEngine()
{
    // Joins the worker; completions it already queued find no job and are dropped.
    engine_.reset();
}

// Any completion still queued finds handleOfJob_ empty and is dropped. Handles issued before the
// Close then read as unknown.
void Quillon::Close()
{
    stopEngine();
    entries_.clear();
    handleOfJob_.clear();
}

// Returns 0 when kMaxHeldRequests entries are held. Handles in use are skipped, and the counter
// wraps from INT_MAX back to 1, so a handle is never 0.
int Quillon::allocateHandle()
{
    if (static_cast<int>(entries_.size()) >= kMaxHeldRequests)
        return 0;
    // Handles grow and are not given again soon, so a late second release of an old
    // handle cannot free a newer request.
    while (entries_.count(nextHandle_) != 0)
        nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
    const int handle = nextHandle_;
    nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
    return handle;
}

const Quillon::Entry* Quillon::find(int handle) const
{
    auto it = entries_.find(handle);
    // A released entry reads as absent, so its reply can no longer be fetched.
    return it == entries_.end() || it->second.released ? nullptr : &it->second;
}

bool Quillon::fillJob(HttpJob& job, const QString& address, int port, const QString& user,
    const QString& password, QByteArray target) const
{
    // The address must pass isUsableHost and the port must be in 1..65535. An IPv6 literal is
    // bracketed, so "::1" becomes "[::1]"; any other address is lower-cased.
    if (!isUsableHost(address) || port <= 0 || port > 65535)
        return false;
    QHostAddress literal;
    const QString host = literal.setAddress(address) && literal.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address + QLatin1Char(']')
        : address.toLower();
    job.host = host.toUtf8();
    job.port = port;
    job.target = std::move(target);
    job.user = user;
    job.password = password;
    job.timeoutMs = timeoutMs();
    job.maxReplyBytes = maxReplyBytes_;
    return true;
}

// The tick runs between wait slices of a blocking submit; its interval is at least 1 ms.
void Quillon::setWaitTick(std::function<void()> tick, int everyMs)
{
    waitTick_ = std::move(tick);
    waitTickMs_ = std::max(everyMs, 1);
}

// Resets the entry and gives it a fresh jobId. A late completion of an earlier job on the same
// handle then fails the jobId check in onJobFinished.
int Quillon::submit(int handle, HttpJob job, bool blocking)
{
    ensureStarted();
    Entry& entry = entries_[handle];
    entry.state = State::Running;
    entry.blocking = blocking;
    entry.reply.clear();
    entry.status = 0;
    entry.touchedMs = clock_.elapsed();
    entry.jobId = nextJobId_++;
    job.id = entry.jobId;

    // The handle is returned at once, and the outcome arrives later through onJobFinished.
    if (!blocking) {
        handleOfJob_[job.id] = handle;
        engine_->start(std::move(job));
        return handle;
    }

    auto wait = std::make_shared<SyncWait>();
    job.wait = wait;
    // The wait is capped at the job's time-out plus a 5000 ms margin.
    const int limitMs = job.timeoutMs + kBlockingMarginMs;
    const std::uint64_t jobId = job.id;
    engine_->start(std::move(job));
    HttpOutcome outcome;
    bool answered = false;
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        std::unique_lock lock(wait->mutex);
        for (;;) {
            // When a tick is set, the wait is split into slices of waitTickMs_; otherwise the
            // caller waits in one piece until the deadline.
            const auto step = waitTick_
                ? std::min(deadline, Clock::now() + std::chrono::milliseconds(waitTickMs_))
                : deadline;
            answered = wait->ready.wait_until(lock, step, [&] { return wait->done; });
            if (answered || Clock::now() >= deadline)
                break;
            // The lock is released around the tick, so the worker can set done while the tick
            // runs.
            lock.unlock();
            waitTick_();
            lock.lock();
        }
        if (answered)
            outcome = std::move(wait->outcome);
        else
            outcome.code = code::kTimedOut;
    }
    // On a time-out the job is cancelled, and the outcome already reads kTimedOut.
    if (!answered)
        engine_->cancel(jobId);

    // The entry is looked up again because the tick can run other code that changes entries_.
    Entry& done = entries_[handle];
    done.blocking = false;
    // After a failure a command entry stays as Done with the code, while CGI and XML entries are
    // erased. In both cases the code is returned instead of the handle.
    if (outcome.code != code::kReplyReady) {
        if (done.kind == Kind::Command) {
            done.state = State::Done;
            done.status = outcome.code;
        } else {
            entries_.erase(handle);
        }
        return outcome.code;
    }
    done.state = State::Done;
    done.status = outcome.code;
    done.reply = std::move(outcome.body);
    done.touchedMs = clock_.elapsed();
    return handle;
}

// Blocking jobs are never entered in handleOfJob_, so they are not handled here. Stale job ids are
// ignored, and a released entry is freed now without an event.
void Quillon::onJobFinished(std::uint64_t jobId, const HttpOutcome& outcome)
{
    auto job = handleOfJob_.find(jobId);
    if (job == handleOfJob_.end())
        return;
    const int handle = job->second;
    handleOfJob_.erase(job);
    auto it = entries_.find(handle);
    if (it == entries_.end() || it->second.jobId != jobId)
        return;
    Entry& entry = it->second;
    if (entry.released) {
        entries_.erase(it);
        return;
    }
    entry.state = State::Done;
    entry.status = outcome.code;
    // A reply is kept only on success; any other code leaves it empty.
    entry.reply = outcome.code == code::kReplyReady ? outcome.body : QByteArray();
    entry.touchedMs = clock_.elapsed();
    const bool failed = outcome.code != code::kReplyReady;
    // These are copied before the event because a listener may erase the entry, and the reference
    // would then dangle.
    const Kind kind = entry.kind;
    const int commandCode = entry.commandCode;
    // Listeners may release the handle or send new requests while the event runs.
    if (kind == Kind::Command)
        emit GroupCommandReceive(handle, commandCode, outcome.code);
    else
        emit TransmitCommandReceive(handle, outcome.code);
    // The request queues drop a failed entry without releasing it, so the control frees it.
    if (failed) {
        // The entry is erased only if it still holds the same job. A listener that resent on this
        // handle gave it a new jobId, and that request is kept.
        auto again = entries_.find(handle);
        if (again != entries_.end() && again->second.jobId == jobId)
            entries_.erase(again);
    }
}

// Erases entries that are not running, not inside a blocking wait, and untouched for
// reclaimAfterMs_. With 3000, an entry touched at 1000 goes on the first tick at or after 4000.
void Quillon::reclaim()
{
    const qint64 now = clock_.elapsed();
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& e = it->second;
        const bool idle = e.state != State::Running && !e.blocking && now - e.touchedMs >= reclaimAfterMs_;
        it = idle ? entries_.erase(it) : std::next(it);
    }
}

// A blocking entry answers kReleaseLater. A running one is only marked released and is freed when
// its completion arrives; any other entry is erased at once.
int Quillon::ReleaseRequest(int /*kind*/, int handle)
{
    auto it = entries_.find(handle);
    if (it == entries_.end() || it->second.released)
        return code::kUnknownHandle;
    Entry& entry = it->second;
    if (entry.blocking)
        return code::kReleaseLater;
    if (entry.state == State::Running) {
        // Let it reach the device (a PTZ stop must), but raise no event for it.
        entry.released = true;
        return 0;
    }
    entries_.erase(it);
    return 0;
}

int Quillon::SendCGI(const QString& address, int port, const QString& user, const QString& password,
    int /*reserved*/, const QString& path, const QString& body, const QString& tag, int wait, int /*mode*/)
{
    // The path must start with '/', and then the address and port are checked; the body is
    // optional.
    const auto target = requestTarget(path);
    HttpJob job;
    if (!target || !fillJob(job, address, port, user, password, *target))
        return code::kBadArgument;
    if (!body.isEmpty())
        job.body = body.toUtf8();
    const int handle = allocateHandle();
    if (handle == 0)
        return code::kNoRequestSlot;
    Entry& entry = entries_[handle];
    entry.kind = Kind::Cgi;
    entry.tag = tag;
    // Only wait == 1 blocks; any other value sends the request asynchronously.
    return submit(handle, std::move(job), wait == 1);
}

int Quillon::PostXML(const QString& address, int port, const QString& user, const QString& password,
    int /*reserved*/, const QString& actionXmlBody, int wait, int /*replyFlag*/)
{
    HttpJob job;
    // The action body is always posted to /xmlcmd.cgi.
    if (!fillJob(job, address, port, user, password, QByteArrayLiteral("/xmlcmd.cgi")))
        return code::kBadArgument;
    job.body = actionXmlWireBody(actionXmlBody);
    const int handle = allocateHandle();
    if (handle == 0)
        return code::kNoRequestSlot;
    entries_[handle].kind = Kind::Xml;
    return submit(handle, std::move(job), wait == 1);
}

// Makes a command entry with no job yet; its touch time starts the age that reclaim measures.
int Quillon::CreateCommand(int /*reserved*/)
{
    const int handle = allocateHandle();
    if (handle == 0)
        return code::kNoCommandSlot;
    Entry& entry = entries_[handle];
    entry.kind = Kind::Command;
    entry.touchedMs = clock_.elapsed();
    return handle;
}

int Quillon::SetCommandParam(int handle, int paramCode, const QString& value)
{
    auto it = entries_.find(handle);
    if (it == entries_.end() || it->second.released || it->second.kind != Kind::Command)
        return code::kUnknownHandle;
    if (paramCode < 0)
        return code::kBadArgument;
    // A parameter code that is set again replaces its earlier value.
    it->second.params[paramCode] = value;
    it->second.touchedMs = clock_.elapsed();
    return 0;
}

int Quillon::SendCommand(int handle, const QString& address, int port, const QString& user,
    const QString& password, int /*reserved*/, int cameraId, int commandCode, int wait)
{
    auto it = entries_.find(handle);
    if (it == entries_.end() || it->second.released || it->second.kind != Kind::Command)
        return code::kUnknownHandle;
    // A command cannot be sent again while its previous send is still running.
    if (it->second.state == State::Running)
        return code::kReleaseLater;
    // The values carry camera accounts and passwords: they travel in the body, never in
    // the request line that proxies and device logs keep.
    QByteArray body = "cmd=" + QByteArray::number(commandCode) + "&camera=" + QByteArray::number(cameraId);
    for (const auto& [paramCode, value] : it->second.params)
        body += "&p" + QByteArray::number(paramCode) + '=' + percentEncodeFormValue(value);
    HttpJob job;
    if (!fillJob(job, address, port, user, password, QByteArrayLiteral("/command.cgi")))
        return code::kBadArgument;
    job.body = std::move(body);
    // Stored so that onJobFinished can report it in GroupCommandReceive.
    it->second.commandCode = commandCode;
    return submit(handle, std::move(job), wait == 1);
}

int Quillon::ExecuteCommand(const QString& address, int port, const QString& user, const QString& password,
    int reserved, int commandCode, int cameraId, int /*reserved2*/, int /*reserved3*/)
{
    // A one-shot blocking command. A negative result erases the entry so it does not linger; on
    // success the handle is returned for the result to be read.
    const int handle = CreateCommand(0);
    if (handle < 0)
        return handle;
    const int result = SendCommand(handle, address, port, user, password, reserved, cameraId, commandCode, 1);
    if (result < 0)
        entries_.erase(handle);
    return result;
}

QString Quillon::GetCommandResult(int handle, int index)
{
    const Entry* entry = find(handle);
    if (!entry || index < 0)
        return {};
    // A command reply is "OK" on its first line and result number k on line k + 1.
    QStringList lines = replyText(entry->reply).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // Carriage returns have already been removed. For the reply "OK\r\n12\r\nabc", index 1 gives
    // "abc", while index 2 or a first line other than OK gives an empty string.
    if (lines.isEmpty() || lines.front().trimmed() != QLatin1String("OK") || index + 1 >= lines.size())
        return {};
    return lines.at(index + 1);
}

QString Quillon::GetXMLReply(int handle) const
{
    // All reply getters share this path: an unknown or released handle gives an empty string.
    const Entry* entry = find(handle);
    return entry ? replyText(entry->reply) : QString();
}

QString Quillon::GetCGIReply(int handle) const
{
    return GetXMLReply(handle);
}

QString Quillon::GetCommandReply(int handle) const
{
    return GetXMLReply(handle);
}

QString Quillon::GetRequestTag(int handle) const
{
    const Entry* entry = find(handle);
    // The tag is returned only for CGI entries.
    return entry && entry->kind == Kind::Cgi ? entry->tag : QString();
}

} // namespace platform::quillon
