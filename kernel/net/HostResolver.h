#pragma once
// Host-name resolution for the video transfer channel: IPv4 addresses of a recorder
// given by name, asked of the machine's name servers (resolv.conf, re-read every 60 s)
// with c-ares. Started and stopped by reference count (DNS_Init / DNS_Deinit). Two
// threads: "dns" runs the resolver and every requester callback, "dns_timer" the
// name-server refresh.
//
// Answers are A records, directly or through one CNAME, at most 8 addresses. A query
// is sent again once after 3 s without answer and then fails; positive answers are
// kept for their TTL, at most 10 s, and answered from there.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <netinet/in.h>

namespace kernel::net {

inline constexpr std::size_t kMaxHostNameChars = 128;
inline constexpr std::size_t kMaxResolvedAddresses = 8;
inline constexpr std::size_t kMaxQueriesInProgress = 127;

struct DnsAResult {
    std::string name; // the host name as asked
    std::string alias; // the CNAME's target when the answer went through one; else empty
    std::array<in_addr, kMaxResolvedAddresses> addresses {};
    std::size_t addressCount = 0;
};

// status 0 with the result; otherwise a platform status and no result:
// 70006 the name does not exist or has no A record, 70009 no answer in time,
// 70013 the server failed or refused, or the answer could not be used,
// 70007 out of memory.
using DnsCallback = std::function<void(int status, const DnsAResult* result)>;

// A query's handle; 0 is none. Handles are never reused, so a stale one is harmless.
using DnsQueryId = uint64_t;

struct DnsSettings {
    std::filesystem::path resolvConf = "/etc/resolv.conf";
    uint16_t port = 53; // of every name server
    std::chrono::milliseconds refreshInterval { 60'000 };
    std::chrono::milliseconds retransmitDelay { 3'000 };
    int retransmissions = 1;
    std::chrono::seconds maxCacheTime { 10 };
};

// Used by the next first DNS_Init (tests point it at a server of their own).
void DNS_Configure(const DnsSettings& settings);

// 0 started (or another reference taken); 1 the timer heap or resolver could not be
// made; -1 the name servers could not be read or set (nothing stays started).
int DNS_Init();
// 1 other references remain; -3 not started; 0 stopped (pending queries are dropped
// without callback).
int DNS_Deinit();

inline constexpr int kDnsNotStarted = -3;
inline constexpr int kDnsStopping = -2;
inline constexpr int kDnsNoRecord = -1;
inline constexpr int kDnsRefused = -4; // the name is unusable or the resolver refused it
// 0 started: the callback runs exactly once, later, on the "dns" thread (also for an
// answer from the cache), unless the query is cancelled first. On any other result
// nothing stays behind and no callback runs.
int DNS_StartQuery(std::string_view hostName, DnsCallback callback, DnsQueryId* outQuery);
// -3 not started, -2 stopping, 1 no query in progress at all, 0 otherwise (also for a
// query that already completed). The callback of a cancelled query never runs.
int DNS_CancelQuery(DnsQueryId query);

struct DnsStats {
    int runState = 0; // 0 stopped, 1 running, 2 stopping
    std::size_t queriesInProgress = 0;
    std::size_t freeQueryRecords = 0;
    uint64_t refreshesOk = 0;
    uint64_t refreshesFailed = 0;
    std::vector<std::string> servers; // "address:port" as given to the resolver
};
DnsStats DNS_GetStats();

} // namespace kernel::net
