#pragma once
// Start and stop of a worker whose context carries `quit` (set by the stopper) and `ended`
// (set by the thread as it leaves). The flags are reset before the thread exists, so a
// stop that comes before the thread's first pass is still heard.
#include "kernel/base/Thread.h"

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

namespace kernel::control::workers {

inline constexpr std::size_t kWorkerStackBytes = 256 * 1024;

template <class Context>
bool startWorker(base::Thread& thread, Context& ctx, std::string_view name, std::function<void()> body)
{
    if (thread.joinable())
        return false;
    ctx.quit.store(false);
    ctx.ended.store(false);
    return thread.start(name, kWorkerStackBytes, std::move(body));
}

// Waits in 10 ms steps for the thread to leave, then joins it.
template <class Context> void stopWorker(base::Thread& thread, Context& ctx)
{
    if (!thread.joinable())
        return;
    ctx.quit.store(true);
    while (!ctx.ended.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    thread.join();
}

} // namespace kernel::control::workers
