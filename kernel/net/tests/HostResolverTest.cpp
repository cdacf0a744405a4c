// Name resolution against a real DNS server (dnsmasq) on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "kernel/base/Status.h"
#include "kernel/net/HostResolver.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using namespace kernel::net;
using namespace std::chrono_literals;
namespace kb = kernel::base;

namespace {

// SetUp checks this path first, so a missing install fails with its own message rather than as a
// failed start.
constexpr const char* kDnsmasq = "/usr/sbin/dnsmasq";

// Sends one A query for "probe.test" and waits (bounded) for any answer.
bool answers(uint16_t port)
{
    // Uses a fresh io_context and an ephemeral local port; the socket turns non-blocking only
    // after the send, and 50 polls 10 ms apart bound the wait to about half a second.
    asio::io_context io;
    asio::ip::udp::socket s(io, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0));
    const unsigned char query[] = { 0x12, 0x34, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 5, 'p', 'r', 'o', 'b',
        'e', 4, 't', 'e', 's', 't', 0, 0, 1, 0, 1 };
    s.send_to(asio::buffer(query), { asio::ip::address_v4::loopback(), port });
    s.non_blocking(true);
    unsigned char buf[512];
    for (int i = 0; i < 50; ++i) {
        asio::error_code ec;
        // Any datagram with bytes counts, whatever its content; an error such as would_block just
        // leads to the next poll.
        if (s.receive(asio::buffer(buf), 0, ec) > 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// dnsmasq as an unprivileged child on a free high port of 127.0.0.1, knowing only the
// records given.
class Dnsmasq {
public:
    explicit Dnsmasq(const dv::test::TempDir& dir)
        : dir_(dir)
    {
    }

    bool start()
    {
        // A port reported free can be taken before dnsmasq binds it, so up to five ports are
        // tried.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = dv::test::freeLoopbackPort();
            // With no upstream servers and no hosts file, dnsmasq knows only the records listed
            // here, and --local=/test/ makes it answer unknown .test names itself instead of
            // forwarding them; target.test has two A records, alias.test points at it, and
            // probe.test gives the readiness probe an answer.
            std::vector<std::string> argv = { kDnsmasq, "--no-daemon", "--port=" + std::to_string(port_),
                "--listen-address=127.0.0.1", "--bind-interfaces", "--no-resolv", "--no-hosts",
                "--pid-file=" + (dir_ / "dnsmasq.pid").string(), "--local=/test/", "--local-ttl=300",
                "--host-record=target.test,127.0.0.2", "--host-record=target.test,127.0.0.3",
                "--host-record=probe.test,127.0.0.9", "--host-record=single.test,127.0.0.4",
                "--cname=alias.test,target.test" };
            // As root, dnsmasq is told to run as nobody:nogroup, keeping the child unprivileged.
            if (::geteuid() == 0) {
                argv.push_back("--user=nobody");
                argv.push_back("--group=nogroup");
            }
            if (!process_.start(argv, dir_ / "dnsmasq.log"))
                return false;
            // Probes up to 50 rounds of about 500 ms each, stopping early if the child exits.
            for (int i = 0; i < 50 && process_.running(); ++i)
                if (answers(port_))
                    return true;
            process_.stop(); // the port was taken meanwhile: try another
        }
        return false;
    }
    void stop() { process_.stop(); }
    uint16_t port() const { return port_; }

private:
    // A reference: the TempDir must outlive this object; in the fixture dir_ is declared before
    // server_, so it is built first and destroyed last.
    const dv::test::TempDir& dir_;
    dv::test::ChildProcess process_;
    uint16_t port_ = 0;
};

// Collects one query's completion; the callback captures this, so an Answer must stay at its
// address until the callback has run or the query is gone.
struct Answer {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // Counts callback runs, so a test can check that a query completed exactly once or never.
    int calls = 0;
    int status = -1;
    std::optional<DnsAResult> result;

    DnsCallback callback()
    {
        return [this](int s, const DnsAResult* r) {
            std::lock_guard lock(m);
            ++calls;
            status = s;
            // The result is copied only when one is given; failures leave it empty.
            if (r)
                result = *r;
            done = true;
            cv.notify_all();
        };
    }
    bool wait(std::chrono::milliseconds limit = 15s)
    {
        std::unique_lock lock(m);
        // False when no completion came within the limit, 15 s by default.
        return cv.wait_for(lock, limit, [this] { return done; });
    }
};

// A set makes the comparison independent of the order in which the addresses came back.
std::set<std::string> addresses(const DnsAResult& r)
{
    std::set<std::string> out;
    for (std::size_t i = 0; i < r.addressCount; ++i) {
        char buf[INET_ADDRSTRLEN];
        out.insert(::inet_ntop(AF_INET, &r.addresses[i], buf, sizeof buf));
    }
    return out;
}

void writeResolvConf(const std::filesystem::path& p, const std::string& text)
{
    const auto tmp = p.string() + ".new";
    // The temporary ofstream is flushed and closed at the end of this statement, before the
    // rename, and rename replaces resolv.conf in one step, so the resolver never reads a
    // half-written file.
    std::ofstream(tmp) << text;
    std::filesystem::rename(tmp, p);
}

class HostResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kDnsmasq)) << "dnsmasq-base is not installed";
        ASSERT_TRUE(server_.start()) << "dnsmasq did not start";
        writeResolvConf(resolvConf(), "nameserver 127.0.0.1\n");
        // A UDP port on loopback that never answers.
        silent_.open(asio::ip::udp::v4());
        // Bound to port 0, so the system picks a free port; nothing ever reads from it.
        silent_.bind({ asio::ip::address_v4::loopback(), 0 });
    }
    void TearDown() override
    {
        // DNS_Deinit returns the references left, 0 on the last stop and a negative code when not
        // started, so this loop undoes however many starts a test left behind.
        while (DNS_Deinit() > 0) { }
        server_.stop();
    }
    std::filesystem::path resolvConf() const { return dir_ / "resolv.conf"; }
    DnsSettings settings(uint16_t port) const
    {
        DnsSettings s;
        s.resolvConf = resolvConf();
        s.port = port;
        return s;
    }
    void startResolver(DnsSettings s)
    {
        DNS_Configure(s);
        ASSERT_EQ(DNS_Init(), 0);
    }

    dv::test::TempDir dir_;
    Dnsmasq server_ { dir_ };
    asio::io_context io_;
    asio::ip::udp::socket silent_ { io_ };
};

} // namespace

TEST_F(HostResolverTest, ARecordsCnameAndMissingNames)
{
    startResolver(settings(server_.port()));
    {
        Answer a;
        DnsQueryId id = 0;
        ASSERT_EQ(DNS_StartQuery("target.test", a.callback(), &id), 0);
        EXPECT_NE(id, 0u);
        ASSERT_TRUE(a.wait());
        EXPECT_EQ(a.status, 0);
        ASSERT_TRUE(a.result);
        EXPECT_EQ(a.result->name, "target.test");
        // A direct name has no alias; for alias.test below, name stays the asked name and alias is
        // the CNAME target.
        EXPECT_EQ(a.result->alias, "");
        EXPECT_EQ(addresses(*a.result), (std::set<std::string> { "127.0.0.2", "127.0.0.3" }));
    }
    {
        Answer a;
        ASSERT_EQ(DNS_StartQuery("alias.test", a.callback(), nullptr), 0);
        ASSERT_TRUE(a.wait());
        EXPECT_EQ(a.status, 0);
        ASSERT_TRUE(a.result);
        EXPECT_EQ(a.result->name, "alias.test");
        EXPECT_EQ(a.result->alias, "target.test");
        EXPECT_EQ(addresses(*a.result), (std::set<std::string> { "127.0.0.2", "127.0.0.3" }));
    }
    {
        Answer a;
        ASSERT_EQ(DNS_StartQuery("nothere.test", a.callback(), nullptr), 0);
        ASSERT_TRUE(a.wait());
        // dnsmasq answers unknown .test names itself, so the resolver reports not found rather
        // than timing out.
        EXPECT_EQ(a.status, kb::kStatusNotFound);
        EXPECT_FALSE(a.result);
    }
    const auto stats = DNS_GetStats();
    EXPECT_EQ(stats.queriesInProgress, 0u);
    EXPECT_EQ(stats.freeQueryRecords, kMaxQueriesInProgress);
    EXPECT_EQ(stats.servers, std::vector<std::string> { "127.0.0.1:" + std::to_string(server_.port()) });
}

TEST_F(HostResolverTest, CachedAnswersCarryTheirResultAndExpire)
{
    auto s = settings(server_.port());
    // A 1 s cache time lets the 1200 ms sleep below outlive the entry; a 200 ms retransmit delay
    // keeps the failing lookup short.
    s.maxCacheTime = 1s;
    s.retransmitDelay = 200ms;
    startResolver(s);
    Answer first;
    ASSERT_EQ(DNS_StartQuery("single.test", first.callback(), nullptr), 0);
    ASSERT_TRUE(first.wait());
    ASSERT_EQ(first.status, 0);

    server_.stop(); // from now on only the cache can answer
    Answer cached;
    DnsQueryId id = 0;
    // Different case still hits the cache entry, and the result echoes the spelling asked for.
    ASSERT_EQ(DNS_StartQuery("SINGLE.test", cached.callback(), &id), 0);
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(cached.wait());
    EXPECT_EQ(cached.status, 0);
    ASSERT_TRUE(cached.result);
    EXPECT_EQ(cached.result->name, "SINGLE.test");
    EXPECT_EQ(addresses(*cached.result), std::set<std::string> { "127.0.0.4" });

    std::this_thread::sleep_for(1200ms); // past the cache time
    Answer expired;
    ASSERT_EQ(DNS_StartQuery("single.test", expired.callback(), nullptr), 0);
    ASSERT_TRUE(expired.wait()); // sent, sent again once, then given up
    EXPECT_NE(expired.status, 0);
    EXPECT_FALSE(expired.result);
    // The retransmission and the give-up produce one callback, not one per send.
    EXPECT_EQ(expired.calls, 1);
}

TEST_F(HostResolverTest, RefusedAndCancelledQueriesLeaveNothingBehind)
{
    auto s = settings(silent_.local_endpoint().port());
    s.retransmitDelay = 60s; // nothing will answer: queries stay in progress
    startResolver(s);

    // Refused at once by the resolver: a label over 63 characters, a name over 128.
    const std::string badLabel = std::string(64, 'a') + ".test";
    // Each 60-character label is legal; the whole name is 60+1+60+1+60 = 182 characters, over the
    // 128 limit.
    const std::string tooLong
        = std::string(60, 'a') + "." + std::string(60, 'b') + "." + std::string(60, 'c');
    for (const auto& name : { badLabel, tooLong, std::string() }) {
        Answer a;
        // Preset to 7 to show that a refused start writes 0 to the id.
        DnsQueryId id = 7;
        EXPECT_EQ(DNS_StartQuery(name, a.callback(), &id), kDnsRefused) << name;
        EXPECT_EQ(id, 0u);
    }
    EXPECT_EQ(DNS_GetStats().freeQueryRecords, kMaxQueriesInProgress);
    EXPECT_EQ(DNS_GetStats().queriesInProgress, 0u);
    EXPECT_EQ(DNS_CancelQuery(12345), 1); // nothing in progress

    // 127 queries fit; the next finds no record.
    std::vector<std::unique_ptr<Answer>> answers;
    std::vector<DnsQueryId> ids;
    for (std::size_t i = 0; i < kMaxQueriesInProgress; ++i) {
        // Each Answer lives on the heap, so its address stays fixed as the vector grows; the
        // callbacks hold those addresses.
        answers.push_back(std::make_unique<Answer>());
        DnsQueryId id = 0;
        ASSERT_EQ(DNS_StartQuery("q" + std::to_string(i) + ".test", answers.back()->callback(), &id), 0);
        ids.push_back(id);
    }
    Answer extra;
    // With every record taken, the start fails with kDnsNoRecord.
    EXPECT_EQ(DNS_StartQuery("extra.test", extra.callback(), nullptr), kDnsNoRecord);
    EXPECT_EQ(DNS_GetStats().freeQueryRecords, 0u);

    // Cancelled queries never call back and give their records back at once.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(DNS_CancelQuery(ids[i]), 0);
    EXPECT_EQ(DNS_CancelQuery(ids[0]), 0); // already gone: changes nothing
    EXPECT_EQ(DNS_GetStats().freeQueryRecords, 10u);
    // A stale handle never cancels the query that took its record over.
    Answer reused;
    DnsQueryId reusedId = 0;
    // This start takes one of the ten records just freed, possibly the one ids[0] held.
    ASSERT_EQ(DNS_StartQuery("reused.test", reused.callback(), &reusedId), 0);
    EXPECT_EQ(DNS_CancelQuery(ids[0]), 0);
    // With 127 records this is 127 - 10 + 1 = 118: the reused query is still counted.
    EXPECT_EQ(DNS_GetStats().queriesInProgress, kMaxQueriesInProgress - 10 + 1);

    // Shutting down drops the rest without calling anyone back.
    EXPECT_EQ(DNS_Deinit(), 0);
    // This test made one start, so the single Deinit stops the resolver and frees every record.
    EXPECT_EQ(DNS_GetStats().queriesInProgress, 0u);
    EXPECT_EQ(DNS_GetStats().freeQueryRecords, kMaxQueriesInProgress);
    for (auto& a : answers)
        EXPECT_EQ(a->calls, 0);
    EXPECT_EQ(reused.calls, 0);
}

TEST_F(HostResolverTest, FailedRefreshKeepsTheServersAndIsTriedAgain)
{
    auto s = settings(server_.port());
    // A 50 ms interval gives several refreshes within the waits below.
    s.refreshInterval = 50ms;
    startResolver(s);
    auto waitFor = [](auto pred) {
        // Polls every 10 ms for up to 1000 rounds, about 10 s, then returns the predicate's final
        // value.
        for (int i = 0; i < 1000 && !pred(); ++i)
            std::this_thread::sleep_for(10ms);
        return pred();
    };
    ASSERT_TRUE(waitFor([] { return DNS_GetStats().refreshesOk >= 2; })); // refreshes run

    // A file with no nameserver line makes each refresh fail.
    writeResolvConf(resolvConf(), "# no servers at the moment\n");
    ASSERT_TRUE(waitFor([] { return DNS_GetStats().refreshesFailed >= 2; })); // tried again after a failure
    const auto servers = DNS_GetStats().servers;
    // The failed refreshes leave the last good server list in place.
    EXPECT_EQ(servers, std::vector<std::string> { "127.0.0.1:" + std::to_string(server_.port()) });
    Answer during;
    ASSERT_EQ(DNS_StartQuery("target.test", during.callback(), nullptr), 0);
    ASSERT_TRUE(during.wait());
    EXPECT_EQ(during.status, 0); // the servers set before still answer

    const uint64_t okBefore = DNS_GetStats().refreshesOk;
    writeResolvConf(resolvConf(), "nameserver 127.0.0.1\n");
    EXPECT_TRUE(waitFor([&] { return DNS_GetStats().refreshesOk > okBefore; }));
}

TEST_F(HostResolverTest, ReferenceCountedStartAndStop)
{
    // -3 before any start, the same answer as after the last stop below.
    EXPECT_EQ(DNS_Deinit(), -3);
    Answer a;
    EXPECT_EQ(DNS_StartQuery("target.test", a.callback(), nullptr), kDnsNotStarted);
    EXPECT_EQ(DNS_CancelQuery(1), kDnsNotStarted);

    // No name server: start-up fails and nothing stays started.
    writeResolvConf(resolvConf(), "search test\n");
    DNS_Configure(settings(server_.port()));
    // A file with only a search line names no server, so Init fails with -1.
    EXPECT_EQ(DNS_Init(), -1);
    EXPECT_EQ(DNS_GetStats().runState, 0);
    EXPECT_EQ(DNS_Deinit(), -3);

    writeResolvConf(resolvConf(), "nameserver 127.0.0.1\n");
    startResolver(settings(server_.port()));
    // A second Init only adds a reference; the first Deinit then leaves the resolver running.
    EXPECT_EQ(DNS_Init(), 0);
    EXPECT_EQ(DNS_Deinit(), 1);
    EXPECT_EQ(DNS_GetStats().runState, 1);
    Answer b;
    ASSERT_EQ(DNS_StartQuery("target.test", b.callback(), nullptr), 0);
    ASSERT_TRUE(b.wait());
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(DNS_Deinit(), 0);
    EXPECT_EQ(DNS_GetStats().runState, 0);
    EXPECT_EQ(DNS_Deinit(), -3);
}
