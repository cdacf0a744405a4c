/*
 * Runs the shared decode threads over a list of module pointers. In each loop a thread takes the
 * next idle module, marks it busy under the list mutex, runs one DecodePass and then clears busy.
 * Removal and size requests wait for busy to clear, so no module is changed or dropped mid-pass.
 * Thread 0 also drains the message queue and measures every listed module once an interval has
 * elapsed. The lock order is the list mutex first, then the quit mutex or the module lock.
 */
#include "kernel/decode/DecodeThreads.h"

#include "kernel/decode/CVideoDecodeModule.h"
#include "kernel/mct/MessageFramework.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <pthread.h>

namespace kernel::decode {

DecodeThreads& DecodeThreads::process()
{
    static DecodeThreads threads;
    return threads;
}

DecodeThreads::~DecodeThreads()
{
    {
        std::lock_guard lock(quitMutex_);
        quit_ = true;
    }
    quitSignal_.notify_all();
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
}

bool DecodeThreads::start(int threadCount)
{
    // Holding quitMutex_ through setup keeps the new threads at their first quit check until
    // moduleId_ and started_ are set.
    std::lock_guard guard(quitMutex_);
    if (started_)
        return false;
    quit_ = false;
    mct::MCT_InitLibrary();
    threads_.reserve(static_cast<std::size_t>(threadCount));
    for (int i = 0; i < threadCount; ++i)
        threads_.emplace_back([this, i] { run(i); });
    // Without a running message framework the readers get no notices and the threads
    // simply poll their modules.
    const int id = mct::MCT_RegisterModule(kDecodeModuleClass, 0);
    // A failed registration leaves 0, and run then skips the message queue.
    moduleId_ = id > 0 ? static_cast<uint16_t>(id) : 0;
    started_ = true;
    return true;
}

int DecodeThreads::stop()
{
    {
        // With listMutex_ held, no module can be added between the empty check and setting quit_.
        std::lock_guard list(listMutex_);
        std::lock_guard guard(quitMutex_);
        if (!started_)
            return 0;
        if (!list_.empty())
            return -1;
        quit_ = true;
    }
    quitSignal_.notify_all();
    // Joined with no lock held, because a running thread needs both mutexes to reach its quit
    // check.
    for (auto& t : threads_)
        t.join();
    threads_.clear();
    if (const uint16_t id = moduleId_.exchange(0); id != 0)
        mct::MCT_UnregisterModule(id);
    mct::MCT_ShutdownLibrary();
    std::lock_guard guard(quitMutex_);
    // The flags are reset so that start can run again.
    started_ = false;
    quit_ = false;
    return 0;
}

bool DecodeThreads::started() const
{
    std::lock_guard guard(const_cast<std::mutex&>(quitMutex_));
    return started_;
}

void DecodeThreads::add(CVideoDecodeModule& m)
{
    std::lock_guard lock(listMutex_);
    // There is no duplicate check: a module added twice is listed twice, and remove erases every
    // entry.
    list_.push_back(&m);
    m.listed_ = true;
}

void DecodeThreads::waitIdle(CVideoDecodeModule& m, std::unique_lock<std::mutex>& lock)
{
    while (m.busy_) {
        // The mutex is released while waiting because release() needs it to clear busy_; holding
        // it would keep the pass from ever ending.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitPollMs));
        lock.lock();
    }
}

void DecodeThreads::remove(CVideoDecodeModule& m)
{
    std::unique_lock lock(listMutex_);
    waitIdle(m, lock);
    // The module is idle and the list mutex is held, so no thread can take it before it leaves the
    // list.
    list_.erase(std::remove(list_.begin(), list_.end(), &m), list_.end());
    m.listed_ = false;
}

void DecodeThreads::requestInfo(CVideoDecodeModule& m)
{
    std::unique_lock lock(listMutex_);
    waitIdle(m, lock);
    // The module lock is taken after the list mutex, which follows the lock order.
    std::lock_guard moduleLock(m.lock_);
    m.reportSize_ = true;
}

std::size_t DecodeThreads::listed() const
{
    std::lock_guard lock(listMutex_);
    return list_.size();
}

int DecodeThreads::setInterval(int32_t intervalMs)
{
    if (intervalMs < kMinMeasureIntervalMs)
        return -1;
    interval_ = intervalMs;
    if (intervalMs < kAveragedSpanMs)
        periods_ = std::min<int32_t>(
            (intervalMs / 2 + kAveragedSpanMs) / intervalMs, static_cast<int32_t>(kMeasureRing));
    else
        periods_ = 1;
    return 0;
}

CVideoDecodeModule* DecodeThreads::take(std::size_t& position)
{
    std::lock_guard lock(listMutex_);
    // Each thread keeps its own position; when it is past the end, because the list shrank or the
    // last scan finished, it restarts at 0.
    if (position >= list_.size())
        position = 0;
    // The scan runs only to the end of the list, without wrapping; a null result means no idle
    // module from there on.
    while (position < list_.size()) {
        CVideoDecodeModule* m = list_[position++];
        if (!m->busy_) {
            m->busy_ = true;
            return m;
        }
    }
    return nullptr;
}

void DecodeThreads::release(CVideoDecodeModule& m)
{
    std::lock_guard lock(listMutex_);
    m.busy_ = false;
}

bool DecodeThreads::sleepFor(int ms)
{
    std::unique_lock lock(quitMutex_);
    // Returns true after a full sleep and false once quit_ is set, which ends the caller's loop.
    return !quitSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return quit_; });
}

void DecodeThreads::run(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "VideoDecode_%d", index);
    pthread_setname_np(pthread_self(), name);
    std::size_t position = 0;
    const DecodeClock& clock = systemDecodeClock();
    int64_t periodStart = clock.steadyMs();
    for (;;) {
        {
            std::lock_guard guard(quitMutex_);
            if (quit_)
                break;
        }
        if (index == 0) {
            // The media-cache notices only wake; every listed module is polled anyway.
            if (const uint16_t id = moduleId_.load(); id != 0)
                while (mct::MCT_PeekMessage(id, nullptr, nullptr, nullptr) != 0) { }
        }
        bool empty = false;
        {
            std::lock_guard lock(listMutex_);
            empty = list_.empty();
        }
        if (empty) {
            if (!sleepFor(kEmptyListSleepMs))
                break;
            continue;
        }
        CVideoDecodeModule* m = take(position);
        if (!m) {
            if (!sleepFor(kIdleSleepMs))
                break;
            continue;
        }
        // DecodePass runs with no list lock held; busy_ alone keeps other threads off this module.
        const int result = m->DecodePass();
        release(*m);
        // Only thread 0 checks for a measurement, and only after finishing a pass; while it finds
        // nothing to take, the period keeps growing and Measure gets the longer elapsed time.
        if (index == 0) {
            const int64_t now = clock.steadyMs();
            if (now - periodStart >= interval_.load()) {
                std::lock_guard lock(listMutex_);
                for (CVideoDecodeModule* each : list_)
                    each->Measure(now - periodStart, interval_.load(), periods_.load());
                periodStart = now;
            }
        }
        // Only an idle pass sleeps; every other result, errors included, goes straight on to the
        // next module.
        if (result == kPassIdle && !sleepFor(kIdleSleepMs))
            break;
    }
}

int SetFrameRateInterval(int32_t intervalMs)
{
    // Applies to all modules; below 100 it returns -1 and keeps the old interval.
    return DecodeThreads::process().setInterval(intervalMs);
}

} // namespace kernel::decode
