/*
 * Resolves host names to IPv4 addresses through one c-ares channel held in a module-wide Resolver.
 * DNS_StartQuery registers a pooled QueryRecord, then either answers from the TTL cache or hands
 * the name to c-ares, and returns a handle that packs a serial with the record's pool index. The
 * "dns" thread polls the channel's sockets, lets onAnswer turn completions into Delivery values,
 * and runs the callbacks with no lock held. A second thread fires the timer that re-reads the name
 * servers. Locks are taken channelLock before lock, and DNS_Deinit stops both threads before the
 * channel is destroyed.
 */
#include "kernel/net/HostResolver.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include <ares.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "kernel/base/IntrusiveList.h"
#include "kernel/base/RecordPool.h"
#include "kernel/base/Status.h"
#include "kernel/base/Thread.h"
#include "kernel/base/TimerHeap.h"
#include "kernel/net/NameServers.h"

namespace kernel::net {
namespace {

namespace kb = kernel::base;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDnsStackBytes = 53248;
constexpr std::size_t kTimerStackBytes = 8192;
// Capacity passed to the timer heap; only the name-server refresh is scheduled here, and each
// firing schedules the next one.
constexpr std::size_t kTimerEntries = 16;
constexpr int kEventWaitMs = 500; // one pass of the "dns" thread at most
constexpr auto kTimerIdleWait = std::chrono::seconds(1); // "dns_timer" sleeps at most this
// A query id keeps the pool index in its low kIndexBits bits and the serial above them, so the
// index comes back with a mask of 127.
constexpr uint64_t kIndexBits = 7; // 127 records fit in 7 bits

// One query between DNS_StartQuery and its delivery or cancellation, linked into inProgress while
// outstanding. id is compared with the handle so that a slot reused by a newer query is not taken
// for the old one; fromCache and cached carry a cache hit over to the dns thread.
struct QueryRecord : kb::PooledRecord, kb::ListNode<QueryRecord> {
    DnsQueryId id = 0;
    DnsCallback callback;
    std::string name;
    bool fromCache = false;
    DnsAResult cached;
};

// Positive answer cached under the lower-cased name until expiry; a lookup that finds it expired
// erases it.
struct CacheEntry {
    DnsAResult result;
    Clock::time_point expiry;
};

// A completion carried out of the locked section so that its callback can run unlocked; result is
// present only when an answer packet was parsed successfully.
struct Delivery {
    DnsCallback callback;
    int status = 0;
    std::optional<DnsAResult> result;
};

// The resolver's module-wide state; it lives as long as the process so that a late
// caller never touches freed memory.
struct Resolver {
    std::mutex lifecycle; // DNS_Init / DNS_Deinit
    int startCount = 0;
    DnsSettings settings; // guarded by lifecycle

    std::recursive_mutex channelLock; // every call into c-ares
    ares_channel channel = nullptr;

    std::mutex lock; // query lists, run state, cache, statistics
    // 0 stopped, 1 running, 2 stopping; atomic because both loops read it without taking lock.
    std::atomic<int> runState { 0 };
    kb::RecordPool<QueryRecord> records { "DNS Query", kMaxQueriesInProgress };
    kb::IntrusiveList<QueryRecord> inProgress;
    // Incremented for every query so that a reused pool slot yields a different id.
    uint64_t serial = 0;
    std::unordered_map<std::string, CacheEntry> cache;
    uint64_t refreshesOk = 0;
    uint64_t refreshesFailed = 0;
    std::vector<std::string> servers;

    // eventfd written by wakeDnsThread so that a blocked poll in dnsLoop returns at once; -1 while
    // stopped.
    int wakeFd = -1;
    kb::TimerHeap timers { kTimerEntries };
    std::mutex timerWaitLock;
    std::condition_variable timerWake;
    kb::Thread dnsThread;
    kb::Thread timerThread;
};

// Constructs the Resolver by placement new into static storage and never destroys it, so no
// exit-time destructor can run while a thread still uses it; construction happens once, on the
// first call.
Resolver& resolver()
{
    alignas(Resolver) static unsigned char storage[sizeof(Resolver)];
    static Resolver* instance = ::new (storage) Resolver();
    return *instance;
}

// Set on a thread while it is inside ares_query, so that a refusal reported from inside
// the call is told apart from a real completion.
thread_local DnsQueryId t_startingQuery = 0;
// Nonzero once onAnswer has run for t_startingQuery while ares_query was still executing.
thread_local int t_startRefusal = 0;
// Completions gathered by the "dns" thread under the channel lock, delivered after it.
thread_local std::vector<Delivery>* t_deliveries = nullptr;

// Maps a c-ares status to a platform status; any status not listed, such as a server failure or
// refusal, becomes kStatusInvalidOp.
int statusFromAres(int aresStatus)
{
    switch (aresStatus) {
    case ARES_SUCCESS:
        return 0;
    case ARES_ENODATA:
    case ARES_ENOTFOUND:
        return kb::kStatusNotFound;
    case ARES_ETIMEOUT:
        return kb::kStatusTimedOut;
    case ARES_ENOMEM:
        return kb::kStatusNoMemory;
    case ARES_ECANCELLED:
    case ARES_EDESTRUCTION:
        return kb::kStatusCancelled;
    case ARES_EBADNAME:
        return kb::kStatusInvalid;
    default:
        return kb::kStatusInvalidOp;
    }
}

// Cache key: ASCII letters lowered, so "Host" and "host" share one entry; the cast to unsigned
// char keeps negative chars out of tolower.
std::string lowerCase(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The write's result is ignored: the counter only has to be nonzero for poll to report POLLIN.
void wakeDnsThread(Resolver& r)
{
    if (r.wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(r.wakeFd, &one, sizeof one);
    }
}

// Parses an answer into the A-record result; a platform status on failure.
int parseAnswer(
    const unsigned char* abuf, int alen, const std::string& asked, DnsAResult& out, int& ttlSeconds)
{
    hostent* host = nullptr;
    ares_addrttl ttls[kMaxResolvedAddresses];
    // count goes in as the capacity of ttls and comes back as the number of addresses parsed.
    int count = static_cast<int>(kMaxResolvedAddresses);
    const int rc = ares_parse_a_reply(abuf, alen, &host, ttls, &count);
    if (rc != ARES_SUCCESS)
        return statusFromAres(rc);
    // Each alias is a CNAME that was followed; h_name is then the final target, which becomes
    // alias when there is exactly one.
    int aliases = 0;
    for (char** a = host->h_aliases; a && *a; ++a)
        ++aliases;
    const std::string canonical = host->h_name ? host->h_name : "";
    // The hostent is freed before any return below, so only the copied canonical name is used
    // afterwards.
    ares_free_hostent(host);
    if (aliases > 1)
        return kb::kStatusInvalidOp; // more than one CNAME on the way
    if (count <= 0)
        return kb::kStatusNotFound;
    if (canonical.size() > kMaxHostNameChars)
        return kb::kStatusNameTooLong;
    out.name = asked;
    out.alias = aliases == 1 ? canonical : std::string();
    out.addressCount = std::min<std::size_t>(static_cast<std::size_t>(count), kMaxResolvedAddresses);
    // ttlSeconds ends as the smallest TTL among the kept addresses; for example 300, 60 and 120
    // give 60, so the cached answer expires with its shortest-lived address.
    ttlSeconds = ttls[0].ttl;
    for (std::size_t i = 0; i < out.addressCount; ++i) {
        out.addresses[i] = ttls[i].ipaddr;
        ttlSeconds = std::min(ttlSeconds, ttls[i].ttl);
        std::printf("%s\t%s\n", asked.c_str(), canonical.c_str());
    }
    std::fflush(stdout);
    return 0;
}

// c-ares completion; runs under the channel lock (on the "dns" thread, inside
// ares_query for an immediate refusal, or inside ares_destroy).
void onAnswer(void* arg, int aresStatus, int /*timeouts*/, unsigned char* abuf, int alen)
{
    // The handle was passed to c-ares as the callback argument. The record is found by its index
    // bits, not by pointer, so a cancelled or released query is never dereferenced.
    const auto id = static_cast<DnsQueryId>(reinterpret_cast<uintptr_t>(arg));
    Resolver& r = resolver();
    // A callback on the thread still inside ares_query for this id is a start-time refusal. Only
    // the status is recorded, and DNS_StartQuery removes the record; SUCCESS is replaced by
    // ESERVFAIL so that the flag is nonzero.
    if (id == t_startingQuery) {
        t_startRefusal = aresStatus == ARES_SUCCESS ? ARES_ESERVFAIL : aresStatus;
        return;
    }
    Delivery d;
    std::string asked;
    {
        std::lock_guard lock(r.lock);
        QueryRecord* q = r.records.at(id & ((1u << kIndexBits) - 1));
        if (!q || r.records.check(q) != kb::kSuccess || q->id != id)
            return; // cancelled or dropped at shutdown
        // The record is released under lock before parsing, so a concurrent cancel finds nothing
        // and the callback is delivered at most once.
        d.callback = std::move(q->callback);
        asked = q->name;
        r.inProgress.erase(*q);
        r.records.release(q);
    }
    d.status = statusFromAres(aresStatus);
    if (aresStatus == ARES_SUCCESS) {
        if (!abuf || alen <= 0) {
            d.status = 0; // answered without a packet
        } else {
            DnsAResult result;
            int ttl = 0;
            d.status = parseAnswer(abuf, alen, asked, result, ttl);
            if (d.status == 0) {
                std::lock_guard lock(r.lock);
                // Kept for min(TTL, maxCacheTime): TTL 300 with the 10 s default gives 10 s, while
                // TTL 0 gives 0 and nothing is cached.
                const auto keep = std::min<std::chrono::seconds>(
                    std::chrono::seconds(std::max(ttl, 0)), r.settings.maxCacheTime);
                if (keep.count() > 0)
                    r.cache[lowerCase(asked)] = CacheEntry { result, Clock::now() + keep };
                d.result = std::move(result);
            }
        }
    }
    // Set only while dnsLoop processes the channel; elsewhere the delivery is dropped.
    if (t_deliveries)
        t_deliveries->push_back(std::move(d));
}

// Reads resolv.conf and gives its servers to the resolver. -1 on any failure, the
// servers set before stay then.
int setNameServers(Resolver& r)
{
    const auto servers = readNameServers(r.settings.resolvConf);
    bool ok = servers && !servers->empty();
    std::vector<std::string> entries;
    if (ok) {
        std::string csv;
        for (const auto& s : *servers) {
            const bool v6 = s.find(':') != std::string::npos;
            entries.push_back((v6 ? "[" + s + "]" : s) + ":" + std::to_string(r.settings.port));
            csv += (csv.empty() ? "" : ",") + entries.back();
        }
        // The channel lock is released before lock is taken, so the counters are updated without
        // holding both.
        std::lock_guard channel(r.channelLock);
        ok = r.channel && ares_set_servers_ports_csv(r.channel, csv.c_str()) == ARES_SUCCESS;
    }
    std::lock_guard lock(r.lock);
    if (!ok) {
        ++r.refreshesFailed;
        return -1;
    }
    ++r.refreshesOk;
    r.servers = std::move(entries);
    return 0;
}

// Schedules one refresh after refreshInterval, which reschedules itself only while running, so the
// chain ends on stop. The notify makes timerLoop recompute its wait for the new timer.
void scheduleRefresh(Resolver& r)
{
    r.timers.schedule(r.settings.refreshInterval, [&r] {
        if (r.runState != 1)
            return;
        if (setNameServers(r) != 0)
            std::fputs("ERROR: name servers could not be read; the previous ones stay in use\n", stdout);
        // Whatever the outcome, the list is read again later: a failure is often passing.
        scheduleRefresh(r);
    });
    r.timerWake.notify_all();
}

// Each pass collects the c-ares sockets and timeout, polls them with the wake fd, processes ready
// sockets and due time-outs, adds the cache hits, and runs the callbacks unlocked. A stop request
// (state 2) lets the current pass finish, so gathered deliveries still run.
void dnsLoop(Resolver& r)
{
    std::vector<Delivery> deliveries;
    while (r.runState != 0) {
        pollfd fds[ARES_GETSOCK_MAXNUM + 1];
        ares_socket_t socks[ARES_GETSOCK_MAXNUM];
        int bits = 0;
        int waitMs = kEventWaitMs;
        {
            std::lock_guard channel(r.channelLock);
            if (r.channel) {
                bits = ares_getsock(r.channel, socks, ARES_GETSOCK_MAXNUM);
                timeval maxTv { 0, kEventWaitMs * 1000 };
                timeval tv {};
                const timeval* t = ares_timeout(r.channel, &maxTv, &tv);
                // ares_timeout gives the time to the next c-ares time-out, capped by maxTv;
                // microseconds are rounded up so poll does not return just before it, e.g. 1500 us
                // gives 2 ms.
                waitMs = static_cast<int>(t->tv_sec * 1000 + (t->tv_usec + 999) / 1000);
            }
        }
        nfds_t n = 0;
        // Slot 0 is always the wake fd; the c-ares sockets follow, which is why processing starts
        // at index 1.
        fds[n++] = { r.wakeFd, POLLIN, 0 };
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            short ev = 0;
            if (ARES_GETSOCK_READABLE(bits, i))
                ev |= POLLIN;
            if (ARES_GETSOCK_WRITABLE(bits, i))
                ev |= POLLOUT;
            if (ev)
                fds[n++] = { socks[i], ev, 0 };
        }
        ::poll(fds, n, std::clamp(waitMs, 0, kEventWaitMs));
        // Reading the eventfd resets its counter; otherwise every later poll would return at once.
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            [[maybe_unused]] auto rd = ::read(r.wakeFd, &v, sizeof v);
        }
        deliveries.clear();
        {
            std::lock_guard channel(r.channelLock);
            t_deliveries = &deliveries;
            if (r.channel) {
                for (nfds_t i = 1; i < n; ++i) {
                    const bool rd = fds[i].revents & (POLLIN | POLLERR | POLLHUP);
                    const bool wr = fds[i].revents & POLLOUT;
                    if (rd || wr)
                        ares_process_fd(
                            r.channel, rd ? fds[i].fd : ARES_SOCKET_BAD, wr ? fds[i].fd : ARES_SOCKET_BAD);
                }
                // Called with no socket so c-ares handles time-outs and retries that came due even
                // when no socket was ready.
                ares_process_fd(r.channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD); // time-outs
            }
            t_deliveries = nullptr;
        }
        // Answers taken from the cache.
        {
            std::lock_guard lock(r.lock);
            std::vector<QueryRecord*> done;
            // Hits are collected first and erased afterwards so the list is not changed while
            // forEach walks it.
            r.inProgress.forEach([&](QueryRecord& q) {
                if (q.fromCache)
                    done.push_back(&q);
            });
            for (QueryRecord* q : done) {
                deliveries.push_back(Delivery { std::move(q->callback), 0, std::move(q->cached) });
                r.inProgress.erase(*q);
                r.records.release(q);
            }
        }
        // Requester callbacks run with no resolver lock held.
        for (auto& d : deliveries)
            if (d.callback)
                d.callback(d.status, d.result ? &*d.result : nullptr);
        // Only a stopping state turns to 0, so the loop ends after the first full pass following
        // DNS_Deinit's request.
        int stopping = 2;
        r.runState.compare_exchange_strong(stopping, 0);
    }
}

// Fires due timers, then sleeps until the next one or at most 1 s; notify_all from scheduleRefresh
// or DNS_Deinit cuts the sleep short.
void timerLoop(Resolver& r)
{
    while (r.runState == 1) {
        r.timers.poll();
        auto wait = r.timers.nextDelay().value_or(kTimerIdleWait);
        wait = std::min<Clock::duration>(wait, kTimerIdleWait);
        std::unique_lock lk(r.timerWaitLock);
        r.timerWake.wait_for(lk, wait);
    }
}

void destroyChannel(Resolver& r)
{
    std::lock_guard channel(r.channelLock);
    if (r.channel) {
        ares_destroy(r.channel); // its pending queries complete into freed records: ignored
        r.channel = nullptr;
    }
    if (r.wakeFd >= 0) {
        ::close(r.wakeFd);
        r.wakeFd = -1;
    }
}

} // namespace

// Settings are replaced only while nothing is started, so a running resolver keeps those it
// started with.
void DNS_Configure(const DnsSettings& settings)
{
    Resolver& r = resolver();
    std::lock_guard life(r.lifecycle);
    if (r.startCount == 0)
        r.settings = settings;
}

// A nested call only counts a reference. A first call creates the eventfd and channel, resets the
// statistics and cache, and sets the name servers, undoing earlier steps on failure. Only then
// does it start the threads and the refresh. startCount is set last, so a failed start leaves it
// at 0.
int DNS_Init()
{
    Resolver& r = resolver();
    std::lock_guard life(r.lifecycle);
    if (r.startCount > 0) {
        ++r.startCount;
        return 0;
    }
    if (ares_library_init(ARES_LIB_INIT_ALL) != ARES_SUCCESS)
        return 1;
    {
        std::lock_guard channel(r.channelLock);
        r.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        ares_options opts {};
        // ARES_OPT_TIMEOUTMS takes milliseconds, e.g. 3000; tries counts the first send, so one
        // retransmission gives 2. NOSEARCH sends the name as given, without search domains.
        opts.timeout = static_cast<int>(r.settings.retransmitDelay.count());
        opts.tries = 1 + std::max(0, r.settings.retransmissions);
        opts.flags = ARES_FLAG_NOSEARCH;
        const int mask = ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_FLAGS;
        if (r.wakeFd < 0 || ares_init_options(&r.channel, &opts, mask) != ARES_SUCCESS) {
            // A failed init leaves no channel; clearing it limits destroyChannel to closing the
            // eventfd.
            r.channel = nullptr;
            destroyChannel(r);
            ares_library_cleanup();
            return 1;
        }
    }
    {
        std::lock_guard lock(r.lock);
        r.refreshesOk = r.refreshesFailed = 0;
        r.servers.clear();
        r.cache.clear();
    }
    if (setNameServers(r) != 0) {
        destroyChannel(r);
        ares_library_cleanup();
        return -1;
    }
    // Set before the threads start, because both loops exit at once while the state is 0.
    r.runState = 1;
    r.dnsThread.start("dns", kDnsStackBytes, [&r] { dnsLoop(r); });
    r.timerThread.start("dns_timer", kTimerStackBytes, [&r] { timerLoop(r); });
    scheduleRefresh(r);
    r.startCount = 1;
    return 0;
}

// Sets stopping under both locks so that no start or completion is halfway through. It then wakes
// and joins the dns thread after its last pass, then the timer thread. Remaining records are
// released without callbacks before the channel is destroyed, so late completions find no record.
int DNS_Deinit()
{
    Resolver& r = resolver();
    std::lock_guard life(r.lifecycle);
    if (r.startCount == 0)
        return -3;
    if (r.startCount > 1) {
        --r.startCount;
        return 1;
    }
    {
        std::lock_guard channel(r.channelLock);
        std::lock_guard lock(r.lock);
        r.runState = 2;
    }
    wakeDnsThread(r);
    r.timerWake.notify_all();
    r.dnsThread.join();
    r.runState = 0;
    r.timerWake.notify_all();
    r.timerThread.join();
    {
        std::lock_guard lock(r.lock);
        while (QueryRecord* q = r.inProgress.popFront())
            r.records.release(q);
        r.cache.clear();
    }
    r.timers.cancelAll();
    destroyChannel(r);
    ares_library_cleanup();
    r.startCount = 0;
    return 0;
}

// The channel lock is held across registration and ares_query, so the dns thread cannot process
// this query before its id and record are in place.
int DNS_StartQuery(std::string_view hostName, DnsCallback callback, DnsQueryId* outQuery)
{
    Resolver& r = resolver();
    if (outQuery)
        *outQuery = 0;
    std::lock_guard channel(r.channelLock);
    QueryRecord* q = nullptr;
    DnsQueryId id = 0;
    {
        std::lock_guard lock(r.lock);
        if (r.runState == 0)
            return kDnsNotStarted;
        if (r.runState == 2)
            return kDnsStopping;
        if (hostName.empty() || hostName.size() > kMaxHostNameChars || !callback)
            return kDnsRefused;
        q = r.records.acquire();
        if (!q)
            return kDnsNoRecord;
        // For example, serial 5 and pool index 3 give (5 << 7) | 3 = 643, and 643 & 127 recovers
        // 3.
        id = (++r.serial << kIndexBits) | static_cast<DnsQueryId>(r.records.indexOf(q));
        q->id = id;
        q->callback = std::move(callback);
        q->name = std::string(hostName);
        r.inProgress.pushBack(*q);
        // A fresh hit marks the record for delivery on the next dns pass instead of sending a
        // query. The result's name takes the spelling asked, since the key is lower-cased.
        auto hit = r.cache.find(lowerCase(hostName));
        if (hit != r.cache.end()) {
            if (hit->second.expiry > Clock::now()) {
                q->fromCache = true;
                q->cached = hit->second.result;
                q->cached.name = q->name;
            } else {
                r.cache.erase(hit);
            }
        }
    }
    if (!q->fromCache) {
        // Lets onAnswer recognise a callback made for this id from inside ares_query.
        t_startingQuery = id;
        t_startRefusal = 0;
        const std::string name(hostName);
        ares_query(r.channel, name.c_str(), ns_c_in, ns_t_a, &onAnswer,
            reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
        t_startingQuery = 0;
        if (t_startRefusal != 0) {
            // Refused inside the call: nothing may stay behind.
            std::lock_guard lock(r.lock);
            r.inProgress.erase(*q);
            r.records.release(q);
            return kDnsRefused;
        }
    }
    // Makes the dns thread re-read the sockets and timeout, or deliver a cache hit, without
    // waiting up to 500 ms.
    wakeDnsThread(r);
    if (outQuery)
        *outQuery = id;
    return 0;
}

// Accepts the record only if its id matches and it is still listed, so a completed query or a
// reused slot is left alone. lock alone suffices because onAnswer also claims the record under
// lock.
int DNS_CancelQuery(DnsQueryId query)
{
    Resolver& r = resolver();
    std::lock_guard lock(r.lock);
    if (r.runState == 0)
        return kDnsNotStarted;
    if (r.runState == 2)
        return kDnsStopping;
    if (r.inProgress.empty())
        return 1;
    QueryRecord* q = r.records.at(query & ((1u << kIndexBits) - 1));
    if (q && r.records.check(q) == kb::kSuccess && q->id == query && q->linked()) {
        // c-ares cannot cancel one query; its late answer finds no record and is dropped.
        r.inProgress.erase(*q);
        r.records.release(q);
    }
    return 0;
}

DnsStats DNS_GetStats()
{
    Resolver& r = resolver();
    std::lock_guard lock(r.lock);
    DnsStats s;
    s.runState = r.runState;
    s.queriesInProgress = r.inProgress.size();
    s.freeQueryRecords = r.records.freeCount();
    s.refreshesOk = r.refreshesOk;
    s.refreshesFailed = r.refreshesFailed;
    s.servers = r.servers;
    return s;
}

} // namespace kernel::net
