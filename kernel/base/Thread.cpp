/*
 * Runs a callable on a pthread with a chosen stack size and name. start() hands the name and body
 * to the new thread in a heap block that the thread owns and frees; the entry sets the OS name,
 * stores the full name in a per-thread string and runs the body. join() and the destructor wait
 * for the thread, or detach it when called from that thread itself, and moves clear the source's
 * started flag so only one object joins.
 */
#include "kernel/base/Thread.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kernel::base {
namespace {

thread_local std::string t_threadName;

struct StartBlock {
    std::string name;
    std::function<void()> body;
};

void* threadEntry(void* arg)
{
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(arg));
    // The OS name is cut to kMaxOsNameChars because Linux refuses longer names; the full name
    // stays readable through currentName().
    const std::string osName = block->name.substr(0, Thread::kMaxOsNameChars);
    ::pthread_setname_np(::pthread_self(), osName.c_str());
    t_threadName = block->name;
    block->body();
    return nullptr;
}

} // namespace

Thread::~Thread()
{
    join();
}

// handle_ is copied but started_ is taken, so the source no longer joins or detaches the thread.
Thread::Thread(Thread&& other) noexcept
    : handle_(other.handle_)
    , started_(std::exchange(other.started_, false))
    , name_(std::move(other.name_))
{
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        join();
        handle_ = other.handle_;
        started_ = std::exchange(other.started_, false);
        name_ = std::move(other.name_);
    }
    return *this;
}

bool Thread::start(std::string_view name, std::size_t stackBytes, std::function<void()> body)
{
    if (started_)
        return false;
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0)
        return false;
    ::pthread_attr_setstacksize(&attr, std::max(stackBytes, kMinStackBytes));
    auto block = std::make_unique<StartBlock>(StartBlock { std::string(name), std::move(body) });
    const int rc = ::pthread_create(&handle_, &attr, &threadEntry, block.get());
    ::pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    // Ownership passes only after pthread_create succeeded; on failure the unique_ptr still frees
    // the block.
    block.release(); // the new thread owns it now
    started_ = true;
    name_ = std::string(name);
    return true;
}

void Thread::join()
{
    if (!started_)
        return;
    if (::pthread_equal(handle_, ::pthread_self())) {
        // A thread cannot wait for itself; let it run to its end on its own.
        ::pthread_detach(handle_);
    } else {
        ::pthread_join(handle_, nullptr);
    }
    started_ = false;
}

const std::string& Thread::currentName()
{
    return t_threadName;
}

} // namespace kernel::base
