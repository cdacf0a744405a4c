/*
 * Runs one context's poll thread. start builds a loop-back pair on the main queue and launches a
 * thread that repeats poll passes until requestStop moves the run flag from 1 to 2. Each pass
 * serves session timers, main-data timers and main-queue events, and repeats while work remains;
 * only then does it serve bulk timers and bulk events.
 */
#include "kernel/vtc/VtcContext.h"

#include <thread>

namespace kernel::vtc {

using namespace std::chrono;

// Each heap is sized 2n + 2, so n = 4 connections gives 10 entries per heap.
VTCComm::VTCComm(std::size_t n)
    : sessionHeap(2 * n + 2)
    , mainDataHeap(2 * n + 2)
    , bulkDataHeap(2 * n + 2)
{
}

VTCComm::~VTCComm()
{
    // Stopping and joining first means the poll thread no longer runs the main queue when the
    // loop-back pair is destroyed.
    requestStop();
    join();
    if (loopback_)
        kernel::net::VTC_DestroyLoopbackPair(loopback_);
}

bool VTCComm::start(std::function<bool()> serverBusy)
{
    serverBusy_ = std::move(serverBusy);
    if (kernel::net::VTC_CreateLoopbackPair(mainQueue, loopback_) != 0)
        return false;
    // The bulk queue has no loop-back pair; keep it from running out of work.
    runFlag_ = 1;
    if (!thread_.start("VTCPollEvent", kPollThreadStack, [this] { run(); })) {
        runFlag_ = 0;
        return false;
    }
    return true;
}

void VTCComm::requestStop()
{
    int expected = 1;
    // Only a running flag (1) becomes 2; a flag of 0 stays 0, so calling this before start or
    // after the loop ended changes nothing.
    runFlag_.compare_exchange_strong(expected, 2);
}

void VTCComm::join()
{
    if (thread_.joinable())
        thread_.join();
}

void VTCComm::run()
{
    // The guards keep both queues from stopping when they run out of work, which would make later
    // run_one_for calls return at once.
    auto guardMain = asio::make_work_guard(mainQueue);
    auto guardBulk = asio::make_work_guard(bulkQueue);
    bool first = true;
    while (runFlag_.load() == 1) {
        pollPass(first ? kFirstPassWait : kPassWait);
        first = false;
    }
    runFlag_ = 0;
}

int VTCComm::pollPass(milliseconds longestWait)
{
    try {
        bool again = true;
        while (again && runFlag_.load() == 1) {
            sessionHeap.poll();
            auto delay = sessionHeap.nextDelay();
            for (int i = 0; i < kDataHeapPollsPerPass; ++i)
                if (mainDataHeap.poll() == 0)
                    break;
            if (auto d = mainDataHeap.nextDelay())
                delay = d;
            // Example: a timer due in 3 ms gives a 3 ms wait; no timer, or one 50 ms away, gives
            // longestWait.
            auto wait = delay ? duration_cast<milliseconds>(*delay) : longestWait;
            if (wait > longestWait)
                wait = longestWait;
            std::size_t events = 0;
            for (int i = 0; i < kMainPollsPerPass; ++i) {
                events = i == 0 ? mainQueue.run_one_for(wait) : mainQueue.poll_one();
                if (events == 0)
                    break;
            }
            // Loops again when the last main poll ran an event, main-data timers remain, or the
            // busy callback says so.
            again = events > 0 || mainDataHeap.size() > 0 || (serverBusy_ && serverBusy_());
        }
        bulkDataHeap.poll();
        for (int i = 0; i < kBulkPollsPerPass; ++i)
            if (bulkQueue.poll_one() == 0)
                break;
        return 0;
    } catch (...) {
        return -1;
    }
}

} // namespace kernel::vtc
