/*
 * Carries out HTTP exchanges with network devices for message senders and answers them through the
 * message framework. onMessage handles three kinds of request on the caller's thread: device
 * commands, capability queries and init runs. Group 4 device commands become a probe across
 * brands. A command is built from the brand table into one Plan per request form. Each plan is
 * sent as its own Exchange on a single poll thread running the asio context, and the results are
 * folded into one done answer when the last exchange reports. Record counts, pacing and live
 * exchanges are shared between the two threads under one mutex, per-host cookies and tokens are
 * kept in HostTables, and stop cancels the exchanges and joins the poll thread.
 */
#include "kernel/cgi/CgiEngine.h"

#include "kernel/base/Thread.h"
#include "kernel/cgi/HttpCompose.h"
#include "kernel/cgi/Interpreter.h"
#include "kernel/cgi/ReplyReader.h"
#include "kernel/cgi/XmlServices.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kernel::cgi {
namespace {

// These bound build: at most 20 distinct request forms per command, each carrying at most 30
// parameters. Going past either limit fails the build with kCgiComposeFailed.
constexpr int kMaxRequests = 20;
constexpr int kMaxParamsPerRequest = 30;
// Init request texts are composed with this size limit, and the reply head kept from each init
// connection is capped at the same size.
constexpr std::size_t kInitTextBytes = 512;
constexpr int kTableEntries = 16;
// Requester ids stored in sessions run for a query or a probe. complete routes those sessions to
// queryDone or probeStep before the stored requester would be used for an answer.
constexpr uint16_t kQueryRequester = 0;
constexpr uint16_t kProbeRequester = 0xFFFF;

// Picks the channel base used in build. The listed brands, in every group, and brands 2 and 16 in
// group 3 only, keep channel numbers as given with 0 raised to 1. All other cases get channels
// lowered by one.
bool oneBased(int brand, int group)
{
    switch (brand) {
    case 1:
    case 9:
    case 7:
    case 4:
    case 45:
    case 47:
        return true;
    case 2:
    case 16:
        return group == 3;
    default:
        return false;
    }
}

// One TCP exchange on the poll thread: optional start delay, connect, send, read until
// the reader has a result, the peer closes or the time-out passes.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    using Feed = std::function<std::optional<int>(std::span<const char>)>;
    using Closed = std::function<int()>;
    using Done = std::function<void(int)>;

    // A zero timeout becomes 20 seconds. feed gets each chunk read and returns a result to end the
    // exchange, closed gives the result when the peer closes first, and done receives the single
    // final result.
    Exchange(asio::io_context& io, asio::ip::tcp::endpoint endpoint, std::string text,
        uint32_t timeoutSeconds, Feed feed, Closed closed, Done done)
        : io_(io)
        , socket_(io)
        , delay_(io)
        , timeout_(io)
        , endpoint_(endpoint)
        , text_(std::move(text))
        , timeoutSeconds_(timeoutSeconds ? timeoutSeconds : 20)
        , feed_(std::move(feed))
        , closed_(std::move(closed))
        , done_(std::move(done))
    {
    }

    // All work is posted to the io thread, so ended_, the timers and the socket are only touched
    // there. A positive delay waits first; a cancelled wait gets an error code and does not
    // connect. The captured self keeps the object alive until its last handler has run.
    void start(int delayMs)
    {
        auto self = shared_from_this();
        asio::post(io_, [self, delayMs] {
            if (delayMs <= 0)
                return self->connect();
            self->delay_.expires_after(std::chrono::milliseconds(delayMs));
            self->delay_.async_wait([self](const asio::error_code& ec) {
                if (!ec && !self->ended_)
                    self->connect();
            });
        });
    }

    // Ends the exchange without a result (engine stopping).
    void cancel()
    {
        auto self = shared_from_this();
        // closeAll aborts the pending timers and socket operations. Their handlers see ended_
        // already set and return, so done_ is never called for a cancelled exchange.
        asio::post(io_, [self] {
            self->ended_ = true;
            self->closeAll();
        });
    }

private:
    void connect()
    {
        if (ended_)
            return;
        auto self = shared_from_this();
        // The time-out clock starts only after the start delay and covers connect, write and every
        // read together. When end cancels it, the wait completes with an error and does nothing.
        timeout_.expires_after(std::chrono::seconds(timeoutSeconds_));
        timeout_.async_wait([self](const asio::error_code& ec) {
            if (!ec)
                self->end(kCgiTimeout);
        });
        socket_.async_connect(endpoint_, [self](const asio::error_code& ec) {
            if (self->ended_)
                return;
            if (ec)
                return self->end(kCgiTimeout); // refused or unreachable: at once
            asio::async_write(
                self->socket_, asio::buffer(self->text_), [self](const asio::error_code& wec, std::size_t) {
                    if (self->ended_)
                        return;
                    if (wec)
                        return self->end(kCgiTimeout);
                    self->read();
                });
        });
    }

    void read()
    {
        auto self = shared_from_this();
        // Each chunk is offered to feed_ before the error is checked, so bytes that arrive
        // together with end-of-file still count. A result from feed ends the exchange at once, and
        // a clean close asks closed_ for the result. Any other error maps to kCgiTimeout;
        // otherwise reading continues.
        socket_.async_read_some(asio::buffer(buffer_), [self](const asio::error_code& ec, std::size_t n) {
            if (self->ended_)
                return;
            if (n > 0) {
                if (const auto r = self->feed_({ self->buffer_.data(), n }))
                    return self->end(*r);
            }
            if (ec == asio::error::eof)
                return self->end(self->closed_());
            if (ec)
                return self->end(kCgiTimeout);
            self->read();
        });
    }

    void closeAll()
    {
        asio::error_code ignored;
        socket_.close(ignored);
        delay_.cancel();
        timeout_.cancel();
    }

    // ended_ makes end run once: whichever of time-out, error, feed result or close comes first
    // reports, and later handlers return early.
    void end(int result)
    {
        if (ended_)
            return;
        ended_ = true;
        closeAll();
        done_(result);
    }

    asio::io_context& io_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer delay_;
    asio::steady_timer timeout_;
    asio::ip::tcp::endpoint endpoint_;
    std::string text_;
    uint32_t timeoutSeconds_;
    // Each read takes at most 1024 bytes, so feed_ sees the stream in chunks of this size or
    // smaller.
    std::array<char, 1024> buffer_ {};
    Feed feed_;
    Closed closed_;
    Done done_;
    bool ended_ = false;
};

// A host-keyed table of 16 texts (cookies, tokens), guarded because the poll thread
// writes it and the message thread reads it.
class HostTable {
public:
    // An existing entry for the host is overwritten in place; otherwise the first unused entry is
    // taken. When all 16 are used, entries are replaced in turn from next_: the 17th host replaces
    // entry 0, the 18th entry 1.
    void store(const std::string& host, std::string value)
    {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_)
            if (e.used && e.host == host) {
                e.value = std::move(value);
                return;
            }
        for (auto& e : entries_)
            if (!e.used) {
                e = { true, host, std::move(value) };
                return;
            }
        entries_[next_] = { true, host, std::move(value) };
        next_ = (next_ + 1) % kTableEntries;
    }
    // Returns an empty string both for an unknown host and for one whose value was cleared.
    std::string find(const std::string& host) const
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if (e.used && e.host == host)
                return e.value;
        return {};
    }
    // Only empties the value; the entry stays used and keeps its place for the host.
    void clear(const std::string& host)
    {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_)
            if (e.used && e.host == host)
                e.value.clear();
    }

private:
    struct Entry {
        bool used = false;
        std::string host;
        std::string value;
    };
    mutable std::mutex mutex_;
    std::array<Entry, kTableEntries> entries_ {};
    int next_ = 0;
};

// One HTTP request of a command. params holds indexes into the command's parameter entries that
// share one request form, delayMs is the start delay and area picks the body area. reader is
// created in startAll and stays owned here while the exchange feeds it.
struct Plan {
    std::vector<int> params;
    int delayMs = 0;
    int area = 0;
    std::string fileName;
    ReplyForm form;
    ReplyTargets targets;
    std::unique_ptr<ReplyReader> reader;
};

struct Probe;
struct QueryJob;

// State shared by all requests of one command. request points at memory owned by the sender of the
// message. results and finished are written under mutex from finishOne, possibly on the poll
// thread, and the last finisher calls complete.
struct Session {
    uint16_t requester = 0;
    CgiDeviceRequest* request = nullptr;
    Command cmd;
    std::vector<Plan> plans;
    std::vector<int> results;
    int finished = 0;
    std::shared_ptr<Probe> probe;
    std::shared_ptr<QueryJob> query;
    std::mutex mutex;
};

// own is rebuilt for each attempt from the connection fields of incoming. next is the position in
// order of the next brand to try, and results collects every attempt's result for the final fold.
struct Probe {
    CgiDeviceRequest* incoming = nullptr;
    uint16_t requester = 0;
    CgiDeviceRequest own {};
    std::vector<int> order; // brand ids to try
    std::size_t next = 0;
    std::vector<int> results;
};

// own is the device request built from the query for the command run. result is first filled from
// the brand's static capabilities and then refined in queryDone.
struct QueryJob {
    uint16_t requester = 0;
    CgiQueryRequest request {};
    CgiDeviceRequest own {};
    CgiQueryResult result {};
    const CgiActionGroup* actions = nullptr;
};

} // namespace

// Folds per-request results into one answer. Any 401 wins as kCgiAccountRefused, and 302 or 404
// with no success gives kCgiNotSupported. Otherwise the first result that is neither 0 nor 404
// decides: a time-out, buffer or start failure is passed through, and anything else becomes
// kCgiHttpError. Examples: {0, 404} gives 0, {302} gives kCgiNotSupported, {0, 302} gives
// kCgiHttpError, {500, kCgiTimeout} gives kCgiHttpError.
int foldResults(std::span<const int> results)
{
    if (std::find(results.begin(), results.end(), 401) != results.end())
        return kCgiAccountRefused;
    const bool anyOk = std::find(results.begin(), results.end(), 0) != results.end();
    const bool notThere
        = std::any_of(results.begin(), results.end(), [](int r) { return r == 302 || r == 404; });
    if (notThere && !anyOk)
        return kCgiNotSupported;
    for (const int r : results) {
        if (r == 0 || r == 404)
            continue;
        if (r == kCgiTimeout || r == kCgiBufferFull || r == kCgiStartFailed)
            return r;
        return kCgiHttpError;
    }
    return 0;
}

// Minimum spacing in milliseconds between request starts for the listed brands; 0 means no pacing.
int pacingGapMs(int brandId)
{
    switch (brandId) {
    case 15:
    case 28:
    case 38:
    case 9:
    case 32:
        return 1000;
    case 39:
        return 5000;
    case 40:
        return 2500;
    case 4:
        return 2000;
    default:
        return 0;
    }
}

// Spaces starts one gap apart per brand by moving the recorded start forward. With gap 1000: a
// first call at 0 records 0 and returns 0. A call at 300 moves the record to 1000 and returns 700,
// and a call at 400 moves it to 2000 and returns 1600. A call at 5000 is past the gap, so it
// records 5000 and returns 0. Set commands of groups 6 and 8 bypass pacing and are not recorded.
int PacingTable::delayMs(int brandId, bool set, int group, int64_t nowMs)
{
    const int gap = pacingGapMs(brandId);
    if (gap == 0 || (set && (group == 6 || group == 8)))
        return 0;
    auto [it, fresh] = lastStart_.try_emplace(brandId, nowMs);
    if (fresh)
        return 0;
    const int64_t elapsed = nowMs - it->second;
    if (elapsed < gap) {
        it->second += gap;
        return static_cast<int>(it->second - nowMs);
    }
    it->second = nowMs;
    return 0;
}

// Message handlers run on the caller's thread while exchanges and their completion callbacks run
// on the poll thread, so the shared counts, pacing and exchange set are guarded by mutex.
struct CgiCore::Impl {
    CgiEngineSettings settings;
    BrandTable table;
    uint16_t moduleId;
    asio::io_context io;
    // The work guard keeps io.run from returning while no exchange is pending; stop resets it.
    asio::executor_work_guard<asio::io_context::executor_type> work { io.get_executor() };
    base::Thread poll;
    std::atomic<bool> stopping { false };
    std::mutex mutex; // sessions, pacing, exchanges
    // Records in use per pool. take limits each one to settings.capacity, and give releases it.
    int sessions = 0, initJobs = 0, queryJobs = 0;
    PacingTable pacing;
    std::set<std::shared_ptr<Exchange>> exchanges;
    HostTable cookies, tokens;

    Impl(CgiEngineSettings s, BrandTable t, uint16_t id)
        : settings(std::move(s))
        , table(std::move(t))
        , moduleId(id)
    {
    }

    void debug(std::string_view text) const
    {
        if (settings.debug)
            settings.debug(text);
    }

    // Retries a failed send up to 50 times, 10 ms apart, about half a second in all, and gives up
    // at once when the engine is stopping. A send that still fails is dropped without notice.
    void send(uint16_t to, uint16_t code, std::span<const uint8_t> payload)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (mct::MCT_SendMessage(
                    moduleId, code, 0, to, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()))
                == 0)
                return;
            if (stopping)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // key goes into the reply's requester field and data into its request field, which lets the
    // receiver match the answer to its request.
    void answer(uint16_t to, uint16_t code, int result, uint64_t key, uint64_t data)
    {
        CgiReply r;
        r.result = result;
        r.requester = key;
        r.request = data;
        std::array<uint8_t, CgiReply::kBytes> out {};
        r.encode(out);
        send(to, code, out);
    }

    // Waits for a free record of a pool; false when the engine stops first.
    bool take(int& count)
    {
        while (!stopping) {
            {
                std::lock_guard lock(mutex);
                if (count < settings.capacity) {
                    ++count;
                    return true;
                }
            }
            // Checks again every 100 ms with the mutex released, blocking the calling thread
            // meanwhile. Each true return must be balanced by exactly one give.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void give(int& count)
    {
        std::lock_guard lock(mutex);
        --count;
    }

    // A literal address is used directly. Otherwise the name is resolved synchronously for IPv4 on
    // the calling thread and the first result is taken; nullopt when resolution fails.
    std::optional<asio::ip::tcp::endpoint> endpoint(const std::string& host, uint16_t port)
    {
        asio::error_code ec;
        const auto address = asio::ip::make_address(host, ec);
        if (!ec)
            return asio::ip::tcp::endpoint(address, port);
        asio::ip::tcp::resolver resolver(io);
        const auto found = resolver.resolve(asio::ip::tcp::v4(), host, std::to_string(port), ec);
        if (ec || found.empty())
            return std::nullopt;
        return found.begin()->endpoint();
    }

    // Returns false without calling done when the host does not resolve or the engine is stopping,
    // so callers must record that failure themselves. Otherwise done is called exactly once, on
    // the poll thread.
    bool launch(const std::string& host, uint16_t port, std::string text, uint32_t timeout, int delayMs,
        Exchange::Feed feed, Exchange::Closed closed, std::function<void(int)> done)
    {
        const auto ep = endpoint(host, port);
        if (!ep || stopping)
            return false;
        // The done callback is built before the Exchange exists, so raw is filled in afterwards.
        // It lets the callback find and drop its own set entry before passing the result on.
        auto raw = std::make_shared<Exchange*>(nullptr);
        auto ex = std::make_shared<Exchange>(io, *ep, std::move(text), timeout, std::move(feed),
            std::move(closed), [this, raw, done = std::move(done)](int r) {
                {
                    std::lock_guard lock(mutex);
                    const auto it = std::find_if(
                        exchanges.begin(), exchanges.end(), [&](const auto& e) { return e.get() == *raw; });
                    if (it != exchanges.end())
                        exchanges.erase(it);
                }
                done(r);
            });
        *raw = ex.get();
        {
            std::lock_guard lock(mutex);
            // The set keeps the exchange alive and lets stop cancel it. Insertion comes before
            // start, so even a fast completion finds its entry to erase.
            exchanges.insert(ex);
        }
        ex->start(delayMs);
        return true;
    }

    // Builds the requests of a command into the session: 0 or the command's failure.
    int build(Session& s)
    {
        CgiDeviceRequest& req = *s.request;
        Command& c = s.cmd;
        c = Command(req.channel);
        c.brandId = req.brandId;
        c.group = req.group;
        c.set = req.setFlag == 1;
        c.host = fieldText(req.host);
        for (int i = 0; i < kValueSlots; ++i)
            c.slots[i] = fieldText(req.values[i]);
        c.brand = table.find(req.brandId);
        if (!c.brand)
            return kCgiUnknownBrand;
        const CgiGroupDef* g = c.brand->findGroupDef(c.group);
        const CgiActionGroup* actions = c.brand->findActionGroup(c.group);
        if (!g || !actions)
            return kCgiUnknownGroup;
        // For a set, interpretCommand fills parameter values from the slots, and any failure there
        // reports nothing to send. For brand 10 group 2, a token stored by an earlier successful
        // group 1 get on the same host goes into parameter 8.
        if (c.set) {
            if (const int r = interpretCommand(actions, c); r != 0)
                return kCgiNothingToSend;
            if (c.brandId == 10 && c.group == 2)
                if (auto token = tokens.find(c.host); !token.empty())
                    c.params[8].value = token;
        }
        std::vector<int> forms;
        // Groups parameters by request form, one Plan per distinct form in order of first
        // appearance. Parameters with no form, and set parameters with an empty value, are
        // skipped.
        for (int i = 0; i < static_cast<int>(g->params.size()) && i < kParamEntries; ++i) {
            const auto& p = g->params[i];
            const int form = c.set ? p.setForm : p.getForm;
            if (form == kNoForm || (c.set && c.params[i].value.empty()))
                continue;
            auto at = std::find(forms.begin(), forms.end(), form);
            if (at == forms.end()) {
                if (static_cast<int>(forms.size()) == kMaxRequests)
                    return kCgiComposeFailed;
                forms.push_back(form);
                s.plans.emplace_back();
                at = forms.end() - 1;
            }
            Plan& plan = s.plans[static_cast<std::size_t>(at - forms.begin())];
            if (static_cast<int>(plan.params.size()) == kMaxParamsPerRequest)
                return kCgiComposeFailed;
            plan.params.push_back(i);
            // A setDelayMs of 1 counts as no delay and negatives as 0. The plan waits for the
            // largest delay among its parameters: own delays 0 and 500 with an entry delay of 200
            // give 500.
            const int own = p.setDelayMs == 1 ? 0 : std::max(0, p.setDelayMs);
            plan.delayMs = std::max({ plan.delayMs, own, c.params[i].delayMs });
        }
        if (s.plans.empty())
            return kCgiNothingToSend;
        // Channel base of the brand and group.
        for (auto& p : c.params) {
            // For a one-based brand, channel 0 becomes 1 and 3 stays 3. Otherwise 3 becomes 2 and
            // 0 stays 0.
            if (oneBased(c.brandId, c.group))
                p.channel = p.channel == 0 ? 1 : p.channel;
            else if (p.channel > 0)
                p.channel -= 1;
        }
        for (std::size_t k = 0; k < s.plans.size(); ++k) {
            Plan& plan = s.plans[k];
            // For brand 34 the second plan writes into body area 1; every other plan writes into
            // area 0.
            plan.area = (c.brandId == 34 && k == 1) ? 1 : 0;
            if (c.group == 3)
                plan.fileName = c.slots[0];
            // Composing with the settings' trial credentials and host checks that each request can
            // be built before the caller is accepted. startAll composes the real text again with
            // the caller's credentials.
            const auto trial = composeUrl(
                *c.brand, settings.trialUser, settings.trialPassword, c.set, c.group, plan.params, c.params);
            if (trial.error == ComposeError::ControlCharacter)
                return kCgiNothingToSend;
            if (trial.error != ComposeError::None)
                return kCgiComposeFailed;
            if (readReplyForm(*c.brand, c.set, c.group, plan.params, c.params, plan.form) != FormError::None)
                return kCgiComposeFailed;
            plan.form.fileName = plan.fileName;
            // A reply that must go into the caller's buffer needs one; without it the command has
            // nothing to send.
            if (plan.form.kind == ReplyKind::CallerBuffer && !req.buffer)
                return kCgiNothingToSend;
            if (!requestText(
                    c, plan, trial.url, settings.trialUser, settings.trialPassword, settings.trialHost))
                return kCgiComposeFailed;
        }
        return 0;
    }

    // The request text of a template request's URL.
    std::optional<std::string> requestText(const Command&, const Plan&, const std::string& url,
        std::string_view user, std::string_view password, std::string_view host) const
    {
        // A '$' splits the URL into path and POST body, so "p$a=1" posts "a=1" to "p" with
        // Content-Length 3. An '@' turns the query after it into an XML body for PUT; otherwise
        // the request is a plain GET. The '$' test comes first, so a URL with both is posted.
        if (const auto dollar = url.find('$'); dollar != std::string::npos) {
            const std::string body = url.substr(dollar + 1);
            return composeText("POST", url.substr(0, dollar), user, password, host,
                "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
        }
        if (const auto at = url.find('@'); at != std::string::npos) {
            const auto body = queryToXml(std::string_view(url).substr(at + 1));
            // A query that cannot be turned into XML fails the whole request.
            if (!body)
                return std::nullopt;
            return composeText("PUT", url.substr(0, at), user, password, host,
                "Content-Length: " + std::to_string(body->size()) + "\r\n", *body);
        }
        return composeText("GET", url, user, password, host, "", "");
    }

    int pacingDelay(const Command& c)
    {
        std::lock_guard lock(mutex);
        // Called once per command under the engine mutex; startAll adds the same delay to every
        // plan's own delay.
        return pacing.delayMs(c.brandId, c.set, c.group, settings.clock->monotonicMs());
    }

    // Starts every request of a built command; a request that cannot start counts as
    // finished with -12, so the command always ends with one final answer.
    void startAll(const std::shared_ptr<Session>& s)
    {
        const int pacing = pacingDelay(s->cmd);
        const CgiDeviceRequest& req = *s->request;
        const std::string user(fieldText(req.user));
        const std::string password(fieldText(req.password));
        {
            std::lock_guard lock(s->mutex);
            // Every entry starts as a start failure and is overwritten by finishOne, which may
            // already run on the poll thread while this loop continues.
            s->results.assign(s->plans.size(), kCgiStartFailed);
        }
        for (std::size_t k = 0; k < s->plans.size(); ++k) {
            Plan& plan = s->plans[k];
            Command& c = s->cmd;
            // targets point into the session's command and the caller's buffer, so both must
            // outlive the reader. The done callback holds the session until the exchange reports.
            plan.targets.bodyArea = &c.bodyAreas[static_cast<std::size_t>(plan.area)];
            plan.targets.callerBuffer = req.buffer;
            plan.targets.callerRoom = req.buffer ? req.bufferSize : 0;
            const auto url = composeUrl(*c.brand, user, password, c.set, c.group, plan.params, c.params);
            const auto text = url.error == ComposeError::None
                ? requestText(c, plan, url.url, user, password, c.host)
                : std::nullopt;
            bool started = false;
            if (text) {
                debug("Http Packet:" + redactRequest(*text, password));
                plan.reader = std::make_unique<ReplyReader>(c.brand, plan.form, plan.targets);
                ReplyReader* reader = plan.reader.get();
                // Only brand 38 group 4 gets capture the session cookie. The capture runs after
                // every chunk, so the stored value follows the latest head.
                const bool capture = c.brandId == 38 && c.group == 4 && !c.set;
                auto feed = [this, reader, capture, host = c.host](std::span<const char> bytes) {
                    auto r = reader->feed(bytes);
                    if (capture)
                        captureCookie(reader->head(), host);
                    return r;
                };
                started = launch(
                    c.host, req.port, *text, req.timeoutSeconds, plan.delayMs + pacing, feed,
                    [reader] { return reader->closed(); }, [this, s, k](int r) { finishOne(s, k, r); });
            }
            // launch calls no callback when it fails, so the failure is counted here; this keeps
            // finished able to reach the plan count.
            if (!started)
                finishOne(s, k, kCgiStartFailed);
        }
    }

    // Stores the text between "Set-Cookie: NOBSESS=" and the next ';', cut to 255 characters. A
    // head with "Set-Cookie: NOBSESS=abc; path=/" stores "abc"; without a following ';' nothing is
    // stored.
    void captureCookie(const std::string& head, const std::string& host)
    {
        const std::string_view key = "Set-Cookie: NOBSESS=";
        const auto at = head.find(key);
        if (at == std::string::npos)
            return;
        const auto semi = head.find(';', at);
        if (semi == std::string::npos)
            return;
        cookies.store(host, head.substr(at + key.size(), std::min<std::size_t>(semi - at - key.size(), 255)));
    }

    // Copies each value the plan's reader found into the command's parameter entry named by the
    // plan's parameter index; entries not found keep their old value. Only the call that brings
    // finished up to the plan count goes on, and it calls complete outside the session lock.
    void finishOne(const std::shared_ptr<Session>& s, std::size_t k, int result)
    {
        {
            std::lock_guard lock(s->mutex);
            s->results[k] = result;
            Plan& plan = s->plans[k];
            for (std::size_t i = 0; i < plan.params.size() && i < plan.targets.values.size(); ++i) {
                ParamEntry& e = s->cmd.params[plan.params[i]];
                if (plan.targets.found[i]) {
                    e.value = plan.targets.values[i];
                    e.found = true;
                }
            }
            if (++s->finished < static_cast<int>(s->plans.size()))
                return;
        }
        complete(s);
    }

    void complete(const std::shared_ptr<Session>& s)
    {
        Command& c = s->cmd;
        CgiDeviceRequest& req = *s->request;
        int folded = foldResults(s->results);
        // A time-out or refused account skips reply interpretation, so values from a partly
        // answered command are not decoded.
        if (folded != kCgiTimeout && folded != kCgiAccountRefused) {
            if (!c.set) {
                // For a get, values no request reported are cleared before interpretReply, so
                // request-side values are not read back as replies.
                for (const auto& plan : s->plans)
                    for (auto p : plan.params)
                        if (!c.params[p].found)
                            c.params[p].value.clear();
                interpretReply(c.brand->findActionGroup(c.group), c);
                applyModelTransfer(c.brand->findModelGroup(c.group), c, kTransferGetValue);
                if (c.group == 5)
                    deviceNameSubstitution(c.slots[0], c.slots[1]);
            } else {
                setReplyFixups(c);
            }
        }
        folded = brandResultFixups(c, replyFixups(c, folded));
        // Slots are written back into the caller's fixed fields, cut to kValueBytes - 1 characters
        // and NUL-terminated.
        for (int i = 0; i < kValueSlots; ++i) {
            std::string v = c.slots[i].substr(0, kValueBytes - 1);
            std::memcpy(req.values[i], v.c_str(), v.size() + 1);
        }
        // The buffer size reported is the largest amount any single plan delivered, not their sum.
        if (req.buffer) {
            uint32_t delivered = 0;
            for (const auto& plan : s->plans)
                delivered = std::max(delivered, plan.targets.callerDelivered);
            req.bufferSize = delivered;
        }
        // Probe and query sessions hand over here and release their records later in probeFinish
        // or queryDone.
        if (s->probe)
            return probeStep(s->probe, folded);
        if (s->query)
            return queryDone(s->query, c, folded);
        // A successful brand 10 group 1 get keeps value slot 1 per host for later group 2 sets.
        if (folded == 0 && c.brandId == 10 && c.group == 1 && !c.set)
            tokens.store(c.host, c.slots[1]);
        const uint64_t key = req.key;
        const uint16_t to = s->requester;
        // The record is released before the answer so a waiting take can go on. After stop, no
        // answer is sent.
        give(sessions);
        if (!stopping)
            answer(to, mct::CGI_MSG_REQUEST_DONE, folded, key, reinterpret_cast<uint64_t>(&req));
    }

    // A device command, the command of a probe or of a query. 0 when its requests were
    // started (a final answer follows), else the build's failure.
    int runCommand(CgiDeviceRequest& req, uint16_t requester, std::shared_ptr<Probe> probe,
        std::shared_ptr<QueryJob> query, const std::function<void()>& accepted)
    {
        auto s = std::make_shared<Session>();
        s->requester = requester;
        s->request = &req;
        s->probe = std::move(probe);
        s->query = std::move(query);
        if (const int r = build(*s); r != 0)
            return r;
        // accepted runs after a successful build and before any request starts, so the accept
        // answer always precedes the done answer. On build failure it is not called, and the
        // caller answers with the failure instead.
        if (accepted)
            accepted();
        startAll(s);
        return 0;
    }

    void onDeviceRequest(uint16_t source, std::span<const uint8_t> payload)
    {
        // The payload carries only the address of a CgiDeviceRequest in the sender's memory, which
        // must stay valid until the done answer. Any payload that is not exactly 8 bytes is
        // dropped without an answer.
        if (payload.size() != sizeof(uint64_t))
            return;
        uint64_t address = 0;
        std::memcpy(&address, payload.data(), sizeof address);
        auto* req = reinterpret_cast<CgiDeviceRequest*>(address);
        if (!req)
            return;
        // Group 4 is handled as a brand probe, which takes its own record in onProbe.
        if (req->group == 4)
            return onProbe(source, *req);
        if (!take(sessions))
            return answer(source, mct::CGI_MSG_REQUEST_ACCEPT, kCgiNoSlot, req->key, address);
        const int r = runCommand(*req, source, nullptr, nullptr,
            [&] { answer(source, mct::CGI_MSG_REQUEST_ACCEPT, 0, req->key, address); });
        // A failed build releases the record and reports the failure in the accept answer; no done
        // answer follows.
        if (r != 0) {
            give(sessions);
            answer(source, mct::CGI_MSG_REQUEST_ACCEPT, r, req->key, address);
        }
    }

    // Brand probe: group 4 against one brand after another until one fills value slot 1.
    void onProbe(uint16_t source, CgiDeviceRequest& req)
    {
        auto p = std::make_shared<Probe>();
        p->incoming = &req;
        p->requester = source;
        // The requested brand, when nonzero, is tried first, then every brand of the table in
        // table order. The requested brand may therefore be tried twice.
        if (req.brandId != 0)
            p->order.push_back(req.brandId);
        for (const auto& b : table.brands())
            p->order.push_back(b.id);
        const auto address = reinterpret_cast<uint64_t>(&req);
        if (p->order.empty())
            return answer(source, mct::CGI_MSG_REQUEST_ACCEPT, kCgiNotSupported, req.key, address);
        // One session serves every attempt of the probe, so later attempts, started from
        // the poll thread, never wait for a record.
        if (!take(sessions))
            return answer(source, mct::CGI_MSG_REQUEST_ACCEPT, kCgiNoSlot, req.key, address);
        answer(source, mct::CGI_MSG_REQUEST_ACCEPT, 0, req.key, address);
        probeNext(p);
    }

    void probeNext(const std::shared_ptr<Probe>& p)
    {
        // The first attempt runs on the message thread and later ones on the poll thread via
        // probeStep. An attempt whose build fails records its result and moves straight on to the
        // next brand, and the loop also ends when stopping.
        while (p->next < p->order.size() && !stopping) {
            const CgiDeviceRequest& in = *p->incoming;
            CgiDeviceRequest& own = p->own;
            own = CgiDeviceRequest {};
            std::memcpy(own.host, in.host, sizeof own.host);
            own.port = in.port;
            std::memcpy(own.user, in.user, sizeof own.user);
            std::memcpy(own.password, in.password, sizeof own.password);
            own.timeoutSeconds = in.timeoutSeconds;
            own.group = 4;
            own.brandId = p->order[p->next];
            // brandIndex passes the brand's position in the try order to the command.
            own.brandIndex = static_cast<int32_t>(p->next);
            ++p->next;
            const int r = runCommand(own, kProbeRequester, p, nullptr, {});
            if (r == 0)
                return;
            p->results.push_back(r);
        }
        probeFinish(p, std::nullopt);
    }

    void probeStep(const std::shared_ptr<Probe>& p, int r)
    {
        p->results.push_back(r);
        // An attempt counts only when it succeeded and filled value slot 1; then all its values
        // are copied to the caller's request. A time-out ends the probe at once without trying
        // further brands.
        if (r == 0 && p->own.values[1][0] != '\0') {
            std::memcpy(p->incoming->values, p->own.values, sizeof p->own.values);
            return probeFinish(p, 0);
        }
        if (r == kCgiTimeout)
            return probeFinish(p, kCgiTimeout);
        probeNext(p);
    }

    void probeFinish(const std::shared_ptr<Probe>& p, std::optional<int> result)
    {
        // Without a given result the attempts are folded: any refused account wins, then any
        // success, then any time-out, else not supported. {kCgiNotSupported, 0, kCgiTimeout} gives
        // 0, which turns into kCgiNotSupported when the caller's value slot 1 is empty.
        int r = 0;
        if (result) {
            r = *result;
        } else {
            auto any = [&](int v) {
                return std::find(p->results.begin(), p->results.end(), v) != p->results.end();
            };
            r = any(kCgiAccountRefused) ? kCgiAccountRefused
                : any(0)                ? 0
                : any(kCgiTimeout)      ? kCgiTimeout
                                        : kCgiNotSupported;
            if (r == 0 && p->incoming->values[1][0] == '\0')
                r = kCgiNotSupported;
        }
        give(sessions);
        if (!stopping)
            answer(p->requester, mct::CGI_MSG_REQUEST_DONE, r, p->incoming->key,
                reinterpret_cast<uint64_t>(p->incoming));
    }

    void onQuery(uint16_t source, std::span<const uint8_t> payload)
    {
        auto q = std::make_shared<QueryJob>();
        // A payload that does not decode is dropped without an answer.
        if (!CgiQueryRequest::decode(payload, q->request))
            return;
        q->requester = source;
        const auto key = q->request.key;
        const CgiBrandTemplate* brand = table.find(q->request.brandId);
        if (!brand)
            return answer(source, mct::CGI_MSG_QUERY_ACCEPT, kCgiUnknownBrand, key, 0);
        q->actions = brand->findActionGroup(q->request.group);
        if (!q->actions)
            return answer(source, mct::CGI_MSG_QUERY_ACCEPT, kCgiUnknownGroup, key, 0);
        auto& res = q->result;
        res.key = key;
        // The static part of the answer: up to kValueSlots base capability states, the ranges of
        // parameters inside the slot range, and the brand's resolution list as text. strncpy
        // copies at most size - 1 bytes, so the last byte of text is never written.
        res.itemCount
            = static_cast<uint32_t>(std::min<std::size_t>(q->actions->baseCapabilities.size(), kValueSlots));
        for (uint32_t i = 0; i < res.itemCount; ++i)
            res.states[i] = q->actions->baseCapabilities[i];
        for (const auto& r : q->actions->ranges)
            if (r.param >= 0 && r.param < kValueSlots)
                res.ranges[r.param] = { static_cast<uint8_t>(r.start), static_cast<uint8_t>(r.end),
                    static_cast<uint8_t>(r.step) };
        std::strncpy(res.text.data(), brand->resolutionList.c_str(), res.text.size() - 1);
        // A group without a query action is answered from the static part only, with no records
        // taken and no device contacted.
        if (!q->actions->query) {
            answer(source, mct::CGI_MSG_QUERY_ACCEPT, 0, key, 0);
            return sendQueryResult(*q);
        }
        // Takes a query record, then a session record; if the second wait fails, the first record
        // is given back.
        if (!take(queryJobs))
            return answer(source, mct::CGI_MSG_QUERY_ACCEPT, kCgiNoSlot, key, 0);
        if (!take(sessions)) {
            give(queryJobs);
            return answer(source, mct::CGI_MSG_QUERY_ACCEPT, kCgiNoSlot, key, 0);
        }
        CgiDeviceRequest& own = q->own;
        std::memcpy(own.host, q->request.host, sizeof own.host);
        own.port = q->request.port;
        std::memcpy(own.user, q->request.user, sizeof own.user);
        std::memcpy(own.password, q->request.password, sizeof own.password);
        own.brandId = q->request.brandId;
        own.group = q->request.group;
        // The query runs as a device command on own, and its outcome reaches queryDone rather than
        // a done answer.
        const int r = runCommand(
            own, kQueryRequester, nullptr, q, [&] { answer(source, mct::CGI_MSG_QUERY_ACCEPT, 0, key, 0); });
        if (r != 0) {
            give(sessions);
            give(queryJobs);
            answer(source, mct::CGI_MSG_QUERY_ACCEPT, r, key, 0);
        }
    }

    void queryDone(const std::shared_ptr<QueryJob>& q, Command& c, int folded)
    {
        auto& res = q->result;
        // Only a time-out or refused account is reported; every other outcome counts as success.
        res.result = (folded == kCgiTimeout || folded == kCgiAccountRefused) ? folded : 0;
        if (res.result == 0) {
            // Items in state 1 or 3 whose slot came back empty drop to state 0.
            for (uint32_t i = 0; i < res.itemCount; ++i)
                if ((res.states[i] == 1 || res.states[i] == 3) && c.slots[i].empty())
                    res.states[i] = 0;
            std::vector<const std::string*> ops;
            for (auto& sl : c.slots)
                ops.push_back(&sl);
            // Each true condition sets the states at its indexes: a negative -n sets state 2 at n,
            // and a positive n sets 0 there. {-3, 5} gives states[3] = 2 and states[5] = 0.
            // Indexes at or past kValueSlots are ignored.
            for (const auto& qc : q->actions->queryConditions) {
                if (!evalCondition(qc.text, ops))
                    continue;
                for (int n : qc.indexes) {
                    const int i = n < 0 ? -n : n;
                    if (i < kValueSlots)
                        res.states[i] = n < 0 ? 2 : 0;
                }
            }
            // The model transfer works on the command, so states and ranges are moved into it and
            // copied back out.
            c.caps = res.states;
            c.ranges = res.ranges;
            applyModelTransfer(c.brand->findModelGroup(c.group), c, kTransferGetCap);
            res.states = c.caps;
            res.ranges = c.ranges;
            if (c.group == 2) {
                const std::string text = pickCapabilityText(c);
                if (!text.empty())
                    std::strncpy(res.text.data(), text.c_str(), res.text.size() - 1);
            }
        }
        // Both records are released before the result is sent.
        give(sessions);
        give(queryJobs);
        if (!stopping)
            sendQueryResult(*q);
    }

    void sendQueryResult(const QueryJob& q)
    {
        // encode takes a fixed-size span, built here over a vector of exactly kBytes.
        std::vector<uint8_t> out(CgiQueryResult::kBytes);
        q.result.encode(std::span<uint8_t, CgiQueryResult::kBytes>(out.data(), out.size()));
        send(q.requester, mct::CGI_MSG_QUERY_RESULT, out);
    }

    // Camera init run: each of the brand's init messages on its own connection.
    struct InitJob {
        uint16_t requester = 0;
        uint64_t key = 0;
        // results and finished are guarded by mutex because initOne runs on the poll thread, and
        // on the message thread when a launch fails.
        std::vector<int> results;
        int finished = 0;
        std::mutex mutex;
    };

    // Replaces only the first occurrence; text without from comes back unchanged.
    static std::string replaceFirst(std::string text, std::string_view from, std::string_view to)
    {
        if (const auto at = text.find(from); at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }

    void onInit(uint16_t source, std::span<const uint8_t> payload)
    {
        CgiInitRequest req;
        if (!CgiInitRequest::decode(payload, req))
            return;
        const CgiBrandTemplate* brand = table.find(req.brandId);
        if (!brand)
            return answer(source, mct::CGI_MSG_INIT_ACCEPT, kCgiUnknownBrand, req.key, 0);
        const std::string host(fieldText(req.host));
        const std::string user(fieldText(req.user));
        const std::string password(fieldText(req.password));
        std::vector<std::string> texts;
        // Brand 38 GET lines carry the session cookie captured by an earlier group 4 get on the
        // same host.
        const std::string cookie = req.brandId == 38 ? cookies.find(host) : std::string();
        for (std::size_t i = 0; i < brand->initMessages.size() && i < 10; ++i) {
            // In each init message the first '#' becomes the channel, and the first "<u>" and
            // "<w>" the percent-encoded user and password. At most 10 messages are used. As in
            // requestText, '$' gives POST and '@' gives PUT, each text capped at kInitTextBytes.
            std::string line = replaceFirst(brand->initMessages[i], "#", std::to_string(req.channel));
            const auto u = percentEncode(user);
            const auto w = percentEncode(password);
            if (!u || !w)
                return answer(source, mct::CGI_MSG_INIT_ACCEPT, kCgiComposeFailed, req.key, 0);
            line = replaceFirst(replaceFirst(line, "<u>", *u), "<w>", *w);
            std::optional<std::string> text;
            if (const auto d = line.find('$'); d != std::string::npos) {
                const std::string body = line.substr(d + 1);
                text = composeText("POST", line.substr(0, d), user, password, host,
                    "Content-Length: " + std::to_string(body.size()) + "\r\n", body, kInitTextBytes);
            } else if (const auto a = line.find('@'); a != std::string::npos) {
                const auto body = queryToXml(std::string_view(line).substr(a + 1));
                if (body)
                    text = composeText("PUT", line.substr(0, a), user, password, host,
                        "Content-Length: " + std::to_string(body->size()) + "\r\n", *body, kInitTextBytes);
            } else {
                text = composeText("GET", line, user, password, host,
                    cookie.empty() ? std::string() : "Cookie: NOBSESS=" + cookie + "\r\n", "",
                    kInitTextBytes);
            }
            // A message that cannot be composed fails the whole run before any connection is made.
            if (!text)
                return answer(source, mct::CGI_MSG_INIT_ACCEPT, kCgiComposeFailed, req.key, 0);
            debug("Http Packet:" + redactRequest(*text, password));
            texts.push_back(std::move(*text));
        }
        // A brand without init messages is accepted and reported done at once.
        if (texts.empty()) {
            answer(source, mct::CGI_MSG_INIT_ACCEPT, 0, req.key, 0);
            return answer(source, mct::CGI_MSG_INIT_DONE, 0, req.key, 0);
        }
        if (!take(initJobs))
            return answer(source, mct::CGI_MSG_INIT_ACCEPT, kCgiNoSlot, req.key, 0);
        // The captured cookie is used once: it is cleared as soon as the run gets its record.
        if (!cookie.empty())
            cookies.clear(host);
        auto job = std::make_shared<InitJob>();
        job->requester = source;
        job->key = req.key;
        job->results.assign(texts.size(), kCgiStartFailed);
        answer(source, mct::CGI_MSG_INIT_ACCEPT, 0, req.key, 0);
        // All messages start together, with no delay or pacing, each on its own connection. The
        // run ends when every one has reported.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto head = std::make_shared<std::string>();
            auto feed = [head](std::span<const char> bytes) -> std::optional<int> {
                // Only the first kInitTextBytes bytes of the reply are kept, and the status is
                // decided from them.
                head->append(bytes.data(), std::min(bytes.size(), kInitTextBytes - head->size()));
                return initStatus(*head, false);
            };
            auto closed = [head] { return initStatus(*head, true).value_or(kCgiHttpError); };
            if (!launch(host, req.port, texts[i], req.timeoutSeconds, 0, feed, closed,
                    [this, job, i](int r) { initOne(job, i, r); }))
                initOne(job, i, kCgiStartFailed);
        }
    }

    // Reads the HTTP status from the first line once a newline has arrived. Any status but 200
    // ends the exchange: 204 as 0, others as the status itself, so "HTTP/1.1 404 Not Found" gives
    // 404. A 200 ends as 0 once the header's blank line is seen, the head is full or the peer has
    // closed; until then nullopt keeps reading. A close before any newline, or a first line that
    // does not parse, gives kCgiHttpError.
    static std::optional<int> initStatus(const std::string& head, bool final)
    {
        const auto eol = head.find('\n');
        if (eol == std::string::npos)
            return final ? std::optional<int>(kCgiHttpError) : std::nullopt;
        int status = 0;
        if (std::sscanf(head.c_str(), "HTTP/%*d.%*d %d", &status) != 1)
            return kCgiHttpError;
        if (status != 200)
            return status == 204 ? 0 : status;
        if (head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos
            || head.size() >= kInitTextBytes || final)
            return 0;
        return std::nullopt;
    }

    // Only the last finisher folds. Apart from a time-out or refused account, every outcome
    // reports success: {0, 404} and {500} both give 0, while {0, 401} gives kCgiAccountRefused.
    void initOne(const std::shared_ptr<InitJob>& job, std::size_t i, int r)
    {
        {
            std::lock_guard lock(job->mutex);
            job->results[i] = r;
            if (++job->finished < static_cast<int>(job->results.size()))
                return;
        }
        int folded = foldResults(job->results);
        if (folded != kCgiTimeout && folded != kCgiAccountRefused)
            folded = 0;
        give(initJobs);
        if (!stopping)
            answer(job->requester, mct::CGI_MSG_INIT_DONE, folded, job->key, 0);
    }
};

// A capacity of 0 or less becomes 8 records per pool. Without a clock, the system clock is used
// for pacing.
CgiCore::CgiCore(CgiEngineSettings settings, BrandTable table, uint16_t moduleId)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(table), moduleId))
{
    if (impl_->settings.capacity <= 0)
        impl_->settings.capacity = 8;
    if (!impl_->settings.clock)
        impl_->settings.clock = std::make_shared<common::time::SystemClock>();
}

// stop returns at once if it has already run, so an earlier explicit stop leaves nothing to do
// here.
CgiCore::~CgiCore()
{
    stop();
}

// The poll thread runs the io context until stop; the work guard keeps it running while idle.
bool CgiCore::start()
{
    Impl& i = *impl_;
    return i.poll.start("CGI_PollEvent", 81920, [&i] { i.io.run(); });
}

void CgiCore::onMessage(uint16_t code, uint16_t source, std::span<const uint8_t> payload)
{
    switch (code) {
    case mct::CGI_MSG_REQUEST:
        impl_->onDeviceRequest(source, payload);
        break;
    case mct::CGI_MSG_QUERY_REQUEST:
        impl_->onQuery(source, payload);
        break;
    case mct::CGI_MSG_INIT_REQUEST:
        impl_->onInit(source, payload);
        break;
    // Other codes are ignored without an answer.
    default:
        break;
    }
}

void CgiCore::stop()
{
    Impl& i = *impl_;
    // exchange lets stop run once. Setting stopping first ends waiting takes and send retries and
    // suppresses further answers.
    if (i.stopping.exchange(true))
        return;
    {
        std::lock_guard lock(i.mutex);
        // The cancels are posted while the mutex is held, so no exchange leaves the set meanwhile.
        for (const auto& ex : i.exchanges)
            ex->cancel();
    }
    // Dropping the work guard and stopping the context lets io.run return so the poll thread can
    // be joined.
    i.work.reset();
    i.io.stop();
    if (i.poll.joinable())
        i.poll.join();
    std::lock_guard lock(i.mutex);
    // After the join no handler runs, so clearing the set releases the remaining exchanges.
    i.exchanges.clear();
}

const BrandTable& CgiCore::brands() const
{
    return impl_->table;
}

} // namespace kernel::cgi
