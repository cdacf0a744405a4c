/*
 * Runs every HTTP request of the control on one worker thread with libcurl's multi interface.
 * Callers hand in jobs and cancellations under a mutex and wake the worker. Each pass of run takes
 * those orders, fails jobs whose time ran out in their device's line, launches the head of each
 * idle line, lets libcurl progress, turns ended transfers into outcomes and delivers them, then
 * polls. A 401 answer is tried once more with an Authorization header built from the device's
 * challenge, which is remembered per host, port and user so that later requests of that account
 * send credentials in their first round.
 */
#include "platform/quillon/QuillonEngine.h"

#include "platform/quillon/HttpAuthHeader.h"
#include "platform/quillon/QuillonCodes.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>

namespace platform::quillon {
namespace {

// Longest poll when no waiting job has an earlier deadline; running transfers wake the poll
// through libcurl's own socket and timer events.
constexpr int kIdlePollMs = 1000;

// Global libcurl set-up happens once, on first use, through a function-local static; if it fails,
// no multi handle is made and every request then fails with kConnectionFailed.
bool curlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Overwrites the characters before clearing, so the password text is blanked before its buffer is
// given up.
void wipe(QString& secret)
{
    secret.fill(QChar(u'\0'));
    secret.clear();
}

// Scrubs header texts (an Authorization value holds the account) before they are freed.
void freeHeaders(curl_slist* headers)
{
    for (curl_slist* h = headers; h; h = h->next)
        std::memset(h->data, 0, std::strlen(h->data));
    curl_slist_free_all(headers);
}

// Maps a libcurl failure to the control's codes. onBody returning 0 for an over-long reply also
// ends with CURLE_WRITE_ERROR, so tooLarge tells that case (-106) apart from a broken transfer
// (-110). Anything not listed counts as a failed connection.
int failureCode(CURLcode result, bool tooLarge)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return code::kTimedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return code::kReplyTooLarge;
    case CURLE_WRITE_ERROR:
        return tooLarge ? code::kReplyTooLarge : code::kConnectionFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
        return code::kMalformedReply;
    default:
        return code::kConnectionFailed;
    }
}

} // namespace

struct QuillonEngine::Impl {
    struct Pending {
        // A queued job with its absolute deadline on the engine clock, fixed when start was
        // called.
        HttpJob job;
        std::int64_t deadlineMs = 0;
    };

    // One request on the wire: a round without credentials or with them, and at most one
    // more round answering the device's challenge.
    struct Transfer {
        Pending req;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string url;
        QByteArray reply;
        // WWW-Authenticate values of the current response only; onHeader empties them when a new
        // status line arrives.
        std::vector<QByteArray> challenges;
        bool tooLarge = false;
        // Whether this round carried an Authorization header; onDone uses it to tell a refused
        // answer from a first challenge.
        bool sentCredentials = false;
        // Set once the request has answered a challenge, so a further 401 ends it with
        // kLoginFailed instead of another round.
        bool answeredChallenge = false;

        ~Transfer() { release(); }
        // Frees the easy handle and the scrubbed header list. Callers remove the handle from the
        // multi handle first; launch calls this so a second round starts from a new handle.
        void release()
        {
            if (easy)
                curl_easy_cleanup(easy);
            easy = nullptr;
            freeHeaders(headers);
            headers = nullptr;
        }
    };

    using LineKey = std::pair<QByteArray, int>;
    using AccountKey = std::tuple<QByteArray, int, QString>;
    struct Line {
        // The queue of one host and port, with at most one transfer on the wire; startLines erases
        // a line once both are empty.
        std::deque<Pending> waiting;
        std::unique_ptr<Transfer> active;
    };
    // The last challenge a device gave an account, and how often its nonce was used.
    struct Remembered {
        AuthChallenge challenge;
        // Counts answers built from this challenge; launch pre-increments it, so the first answer
        // gets 1, and onDone resets it to 0 with each new challenge.
        std::uint32_t uses = 0;
    };
    struct Finished {
        HttpJob job;
        HttpOutcome outcome;
    };

    Impl(Completion d, const common::time::Clock& c)
        : done(std::move(d))
        , clock(c)
    {
        // multi stays null if the global set-up failed; takeOrders then fails each job at once.
        if (curlReady())
            multi = curl_multi_init();
    }
    ~Impl()
    {
        // Every easy handle is removed from the multi handle before the multi handle is cleaned
        // up; the transfers themselves are freed when lines is cleared.
        dropAll();
        if (multi)
            curl_multi_cleanup(multi);
    }

    void wake()
    {
        // Makes a curl_multi_poll in progress return early, so new orders or a stop are seen at
        // once rather than after the poll wait.
        if (multi)
            curl_multi_wakeup(multi);
    }

    void run();
    void takeOrders(std::vector<Finished>& finished);
    void dropAll();
    void drop(std::uint64_t id);
    void startLines(std::vector<Finished>& finished);
    bool launch(Transfer& t);
    void onDone(CURL* easy, CURLcode result, std::vector<Finished>& finished);
    int pollWaitMs() const;
    void deliver(std::vector<Finished>& finished);

    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);

    Completion done;
    const common::time::Clock& clock;
    CURLM* multi = nullptr;

    std::mutex mutex; // guards the orders below
    std::deque<Pending> incoming;
    std::vector<std::uint64_t> cancels;
    bool cancelEverything = false;
    // Set only by the destructor; run checks it at the top of each pass.
    bool stopping = false;

    // The worker thread's own.
    std::map<LineKey, Line> lines;
    // Not pruned while the engine lives and kept apart from lines, so an account's challenge
    // survives its line being erased.
    std::map<AccountKey, Remembered> remembered;
    // Maps each easy handle on the multi handle to its line for onDone; it must be updated
    // whenever a transfer gets a new easy handle, as after a challenge round.
    std::map<CURL*, LineKey> lineOf;
};

// Appends one chunk of body unless the reply would pass the job's bound. With a bound of 4,194,304
// bytes and 4,194,000 held, a 400-byte chunk would make 4,194,400, so the transfer is marked too
// large and stopped.
size_t QuillonEngine::Impl::onBody(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    if (t->reply.size() + static_cast<qint64>(n) > t->req.job.maxReplyBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    t->reply.append(data, static_cast<qsizetype>(n));
    return n;
}

// Called once per header line, status line included; returning less than the full length would
// make libcurl abort the transfer.
size_t QuillonEngine::Impl::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response (after a 100 Continue, say): only its own headers count.
        t->challenges.clear();
        t->reply.clear();
    } else if (line.size() > 17 && line.left(17).toLower() == "www-authenticate:") {
        t->challenges.push_back(line.mid(17).trimmed());
    }
    return n;
}

// Forgets every line without any outcome, wiping the passwords of queued and running jobs first.
// Used for cancelAll, at stop and in the destructor.
void QuillonEngine::Impl::dropAll()
{
    for (auto& [key, line] : lines) {
        if (line.active && line.active->easy)
            curl_multi_remove_handle(multi, line.active->easy);
        for (Pending& p : line.waiting)
            wipe(p.job.password);
        if (line.active)
            wipe(line.active->req.job.password);
    }
    lines.clear();
    lineOf.clear();
}

// Removes one job, queued or on the wire, without an outcome; an id not found, such as one already
// finished, does nothing. The search stops at the first match.
void QuillonEngine::Impl::drop(std::uint64_t id)
{
    for (auto& [key, line] : lines) {
        auto it = std::find_if(
            line.waiting.begin(), line.waiting.end(), [id](const Pending& p) { return p.job.id == id; });
        if (it != line.waiting.end()) {
            wipe(it->job.password);
            line.waiting.erase(it);
            return;
        }
        if (line.active && line.active->req.job.id == id) {
            if (line.active->easy) {
                curl_multi_remove_handle(multi, line.active->easy);
                lineOf.erase(line.active->easy);
            }
            wipe(line.active->req.job.password);
            line.active.reset();
            return;
        }
    }
}

// Swaps the shared queues out under the lock so it is held only briefly. Cancel-everything is
// applied before single cancels and new jobs, so a job started after cancelAll still runs.
void QuillonEngine::Impl::takeOrders(std::vector<Finished>& finished)
{
    std::deque<Pending> fresh;
    std::vector<std::uint64_t> dropped;
    bool everything = false;
    {
        std::lock_guard lock(mutex);
        fresh.swap(incoming);
        dropped.swap(cancels);
        everything = std::exchange(cancelEverything, false);
    }
    if (everything)
        dropAll();
    for (std::uint64_t id : dropped)
        drop(id);
    for (Pending& p : fresh) {
        // Without a multi handle the job fails at once with kConnectionFailed.
        if (!multi) {
            finished.push_back({ std::move(p.job), HttpOutcome { code::kConnectionFailed, 0, {} } });
            continue;
        }
        lines[{ p.job.host, p.job.port }].waiting.push_back(std::move(p));
    }
}

// Builds and adds one round of a transfer, reusing the Transfer's state; false when the time is up
// or libcurl refuses the handle, which callers report as kTimedOut. Total and connect time-outs
// both get what is left: a job started at 1000 ms with 60000 ms, launched at 5000 ms, gets 56000
// ms, and a second round at 9000 ms gets 52000 ms.
bool QuillonEngine::Impl::launch(Transfer& t)
{
    t.release();
    t.reply.clear();
    t.challenges.clear();
    t.tooLarge = false;
    const std::int64_t remaining = t.req.deadlineMs - clock.monotonicMs();
    if (remaining <= 0)
        return false;
    const HttpJob& job = t.req.job;
    t.easy = curl_easy_init();
    if (!t.easy)
        return false;
    t.url = "http://" + job.host.toStdString() + ':' + std::to_string(job.port) + job.target.toStdString();
    curl_easy_setopt(t.easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
    // HTTP/1.1, the path sent exactly as given, and no redirect followed, so a 3xx ends as
    // kHttpError in onDone.
    curl_easy_setopt(t.easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(t.easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 0L);
    // A connection of its own, closed afterwards: libcurl replays a request only on a
    // reused connection, and a device command must never run twice.
    curl_easy_setopt(t.easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(t.easy, CURLOPT_FORBID_REUSE, 1L);
    // Device traffic never goes through a proxy: it would see the accounts.
    curl_easy_setopt(t.easy, CURLOPT_PROXY, "");
    curl_easy_setopt(t.easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining));
    curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(remaining));
    curl_easy_setopt(t.easy, CURLOPT_USERAGENT, "Drumvane-CGI/1.0");
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
    if (job.maxReplyBytes > 0)
        curl_easy_setopt(t.easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.maxReplyBytes));

    // An empty Expect header keeps libcurl from adding Expect: 100-continue to a POST, so the body
    // leaves without waiting for an interim answer.
    t.headers = curl_slist_append(nullptr, "Expect:");
    const QByteArray method = job.body.isNull() ? QByteArray("GET") : QByteArray("POST");
    t.sentCredentials = false;
    // The first round carries credentials only when this account already has a remembered
    // challenge; otherwise the device's 401 supplies one.
    if (!job.user.isEmpty()) {
        auto known = remembered.find({ job.host, job.port, job.user });
        if (known != remembered.end()) {
            const QByteArray value = authorizationFor(
                known->second.challenge, method, job.target, job.user, job.password, ++known->second.uses);
            t.headers = curl_slist_append(t.headers, ("Authorization: " + value).constData());
            t.sentCredentials = true;
        }
    }
    // A null body means GET; an empty but non-null body still makes a zero-byte POST.
    // CURLOPT_POSTFIELDS does not copy the bytes, and they stay alive in the Transfer's job while
    // it runs.
    if (!job.body.isNull()) {
        t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(t.easy, CURLOPT_POST, 1L);
        curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, job.body.constData());
    }
    curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
    if (curl_multi_add_handle(multi, t.easy) != CURLM_OK)
        return false;
    return true;
}

// Fails with kTimedOut each waiting job whose deadline has passed, then takes jobs from the front
// of each idle line until one gets on the wire; a job whose launch fails is reported as kTimedOut
// and the next is tried. Lines left with nothing are erased.
void QuillonEngine::Impl::startLines(std::vector<Finished>& finished)
{
    const std::int64_t now = clock.monotonicMs();
    for (auto it = lines.begin(); it != lines.end();) {
        Line& line = it->second;
        // A request whose time ran out while it waited its turn never leaves.
        for (auto w = line.waiting.begin(); w != line.waiting.end();) {
            if (w->deadlineMs <= now) {
                finished.push_back({ std::move(w->job), HttpOutcome { code::kTimedOut, 0, {} } });
                w = line.waiting.erase(w);
            } else {
                ++w;
            }
        }
        while (!line.active && !line.waiting.empty()) {
            auto t = std::make_unique<Transfer>();
            t->req = std::move(line.waiting.front());
            line.waiting.pop_front();
            if (launch(*t)) {
                lineOf[t->easy] = it->first;
                line.active = std::move(t);
            } else {
                t->release();
                finished.push_back({ std::move(t->req.job), HttpOutcome { code::kTimedOut, 0, {} } });
            }
        }
        it = !line.active && line.waiting.empty() ? lines.erase(it) : std::next(it);
    }
}

// Turns an ended round into an outcome, or starts the challenge round and returns without one.
// Handles not in lineOf are ignored.
void QuillonEngine::Impl::onDone(CURL* easy, CURLcode result, std::vector<Finished>& finished)
{
    auto where = lineOf.find(easy);
    if (where == lineOf.end())
        return;
    const LineKey lineKey = where->second;
    lineOf.erase(where);
    Line& line = lines[lineKey];
    curl_multi_remove_handle(multi, easy);
    Transfer& t = *line.active;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);

    HttpOutcome out;
    out.httpStatus = static_cast<int>(status);
    // A transport failure wins over the status; then 401, 2xx (the only case that keeps the body),
    // 404, other statuses from 300 up as kHttpError, and anything below 200, including no status,
    // as malformed.
    if (result != CURLE_OK) {
        out.code = failureCode(result, t.tooLarge);
    } else if (status == 401) {
        const HttpJob& job = t.req.job;
        const auto challenge = pickChallenge(t.challenges);
        // A request answers one challenge of its own. Credentials a device refused under a
        // Basic challenge, or under the very nonce it asks again, fail: the account is wrong.
        const AccountKey key { job.host, job.port, job.user };
        const auto known = remembered.find(key);
        const bool sameAgain = t.sentCredentials && known != remembered.end() && challenge
            && (challenge->scheme == AuthChallenge::Scheme::Basic
                || challenge->nonce == known->second.challenge.nonce);
        // A first round without credentials that gets 401 with a challenge remembers it with uses
        // 0 and goes again with an answer; a 401 to that round ends as kLoginFailed. A round that
        // sent a remembered answer and gets a new nonce may answer once. An empty user or a 401
        // without a usable challenge fails at once.
        if (!job.user.isEmpty() && challenge && !t.answeredChallenge && !sameAgain) {
            remembered[key] = Remembered { *challenge, 0 };
            t.answeredChallenge = true;
            if (launch(t)) {
                lineOf[t.easy] = lineKey;
                return;
            }
            // The second round could not leave, which launch allows only when time ran out or
            // libcurl refused the handle.
            out.code = code::kTimedOut;
        } else {
            out.code = code::kLoginFailed;
        }
    } else if (status >= 200 && status < 300) {
        out.code = code::kReplyReady;
        out.body = std::move(t.reply);
    } else if (status == 404) {
        out.code = code::kNotOnDevice;
    } else if (status >= 300) {
        out.code = code::kHttpError;
    } else {
        out.code = code::kMalformedReply;
    }
    // The job is moved into the outcome list before line.active.reset destroys the transfer that
    // holds it.
    t.release();
    finished.push_back({ std::move(t.req.job), std::move(out) });
    line.active.reset();
}

// Sleeps no longer than the nearest deadline of a waiting job, so startLines can time it out
// promptly: with 300 ms left on the earliest it returns 300 instead of 1000; a passed deadline
// gives 0.
int QuillonEngine::Impl::pollWaitMs() const
{
    const std::int64_t now = clock.monotonicMs();
    std::int64_t wait = kIdlePollMs;
    for (const auto& [key, line] : lines)
        for (const Pending& p : line.waiting)
            wait = std::min(wait, p.deadlineMs - now);
    return static_cast<int>(std::max<std::int64_t>(wait, 0));
}

// Runs outside the engine mutex and wipes each password first. A blocking job's outcome goes into
// its SyncWait under that wait's mutex and its waiters are woken; any other job goes to the
// completion callback on this worker thread.
void QuillonEngine::Impl::deliver(std::vector<Finished>& finished)
{
    for (Finished& f : finished) {
        wipe(f.job.password);
        if (f.job.wait) {
            {
                std::lock_guard lock(f.job.wait->mutex);
                f.job.wait->outcome = std::move(f.outcome);
                f.job.wait->done = true;
            }
            f.job.wait->ready.notify_all();
        } else if (done) {
            done(f.job.id, std::move(f.outcome));
        }
    }
    finished.clear();
}

// Each pass checks for stop, takes orders, starts lines, drives libcurl, collects ended transfers
// and starts the next job of each such device, delivers, then polls until woken, a socket is ready
// or the wait ends. At stop, whatever is left is dropped without outcomes.
void QuillonEngine::Impl::run()
{
    std::vector<Finished> finished;
    while (true) {
        {
            std::lock_guard lock(mutex);
            if (stopping)
                break;
        }
        takeOrders(finished);
        startLines(finished);
        if (multi) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            bool ended = false;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    onDone(msg->easy_handle, msg->data.result, finished);
                    ended = true;
                }
            }
            if (ended)
                startLines(finished); // the next request of that device leaves at once
        }
        deliver(finished);
        if (multi)
            curl_multi_poll(multi, nullptr, 0, pollWaitMs(), nullptr);
    }
    dropAll();
}

QuillonEngine::QuillonEngine(Completion done, const common::time::Clock& clock)
    : impl_(std::make_unique<Impl>(std::move(done), clock))
{
    // The thread gets the raw Impl pointer, which stays valid because the destructor joins before
    // impl_ is destroyed.
    thread_ = std::thread([impl = impl_.get()] { impl->run(); });
}

QuillonEngine::~QuillonEngine()
{
    {
        std::lock_guard lock(impl_->mutex);
        // Sets stopping and wakes the worker so a poll in progress ends, then joins it.
        impl_->stopping = true;
    }
    impl_->wake();
    thread_.join();
}

void QuillonEngine::start(HttpJob job)
{
    Impl::Pending p;
    // The deadline comes from the engine's clock at the moment of the call.
    p.deadlineMs = impl_->clock.monotonicMs() + job.timeoutMs;
    p.job = std::move(job);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->incoming.push_back(std::move(p));
    }
    impl_->wake();
}

// A job the worker has not taken yet is erased from the incoming queue here; otherwise its id goes
// to the worker, which drops it from its line or cuts its transfer.
void QuillonEngine::cancel(std::uint64_t id)
{
    {
        std::lock_guard lock(impl_->mutex);
        auto it = std::find_if(impl_->incoming.begin(), impl_->incoming.end(),
            [id](const Impl::Pending& p) { return p.job.id == id; });
        if (it != impl_->incoming.end())
            impl_->incoming.erase(it);
        else
            impl_->cancels.push_back(id);
    }
    impl_->wake();
}

void QuillonEngine::cancelAll()
{
    {
        std::lock_guard lock(impl_->mutex);
        // Pending single cancels are cleared too, since dropping everything covers them.
        impl_->incoming.clear();
        impl_->cancels.clear();
        impl_->cancelEverything = true;
    }
    impl_->wake();
}

} // namespace platform::quillon
