#pragma once
// VTCComm, a communication context: everything that waits on the network for one role
// (or, in the server role, for one client address). Two I/O queues (main and bulk),
// three timer heaps and the poll thread "VTCPollEvent" that serves them in a fixed order:
// control traffic and main-queue data first and often, bulk data once a pass.
#include "kernel/base/Thread.h"
#include "kernel/base/TimerHeap.h"
#include "kernel/net/LoopbackPair.h"

#include <asio/io_context.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace kernel::vtc {

inline constexpr std::size_t kPollThreadStack = 53248;
inline constexpr int kMainPollsPerPass = 30; // events of the main queue per pass
inline constexpr int kBulkPollsPerPass = 10; // events of the bulk queue per pass
inline constexpr int kDataHeapPollsPerPass = 3;
inline constexpr auto kFirstPassWait = std::chrono::milliseconds(1);
inline constexpr auto kPassWait = std::chrono::milliseconds(10);

class VTCComm {
public:
    // n: connections the context serves (heaps of 2n entries).
    explicit VTCComm(std::size_t n);
    ~VTCComm(); // stops the poll thread when it still runs
    VTCComm(const VTCComm&) = delete;
    VTCComm& operator=(const VTCComm&) = delete;

    // False when the loop-back pair or the thread could not be made.
    bool start(std::function<bool()> serverBusy = {});
    void requestStop(); // run flag 1 -> 2
    bool stopped() const { return runFlag_.load() == 0; }
    void join();

    asio::io_context mainQueue;
    asio::io_context bulkQueue;
    kernel::base::TimerHeap sessionHeap;
    kernel::base::TimerHeap mainDataHeap;
    kernel::base::TimerHeap bulkDataHeap;

    // Server peer contexts: the client address served and the connections using it.
    uint32_t peerAddress = 0;
    int peerRefs = 0;

private:
    void run();
    int pollPass(std::chrono::milliseconds longestWait);

    std::unique_ptr<kernel::net::VTCLoopbackPair> loopback_;
    kernel::base::Thread thread_;
    std::atomic<int> runFlag_ { 0 }; // 1 running, 2 stop requested, 0 stopped
    std::function<bool()> serverBusy_;
};

} // namespace kernel::vtc
