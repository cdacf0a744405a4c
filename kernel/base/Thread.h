#pragma once
// A joinable thread with a name the OS shows (ps, gdb, /proc/<pid>/task/*/comm) and
// a stack size of its own. Stacks are never smaller than kMinStackBytes, whatever the
// caller asks: callers ask for 4 KiB or 8 KiB, far too small for glibc on Linux.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <pthread.h>

namespace kernel::base {

class Thread {
public:
    static constexpr std::size_t kMinStackBytes = 64 * 1024;
    // The OS keeps 15 characters of a thread name; longer names are cut there.
    static constexpr std::size_t kMaxOsNameChars = 15;

    Thread() = default;
    ~Thread(); // joins a thread that is still joinable
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;

    // Starts `body` on a new thread. False when a thread is already held or the OS
    // refused to create one.
    bool start(std::string_view name, std::size_t stackBytes, std::function<void()> body);

    bool joinable() const { return started_; }
    void join();
    const std::string& name() const { return name_; }

    // The full name given to the calling thread by start(), or "" for other threads.
    static const std::string& currentName();

private:
    pthread_t handle_ {};
    bool started_ = false;
    std::string name_;
};

} // namespace kernel::base
