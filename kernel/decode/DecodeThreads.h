#pragma once
// The decode threads shared by every video decode module of the process, and their work
// list. Each pass of a thread takes the next idle module, decodes at most one of its
// frames and moves on; thread 0 also measures the rates of all listed modules.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kernel::decode {

class CVideoDecodeModule;

inline constexpr int kDecodeThreadCount = 32;
inline constexpr int kIdleSleepMs = 15; // after a pass with nothing to decode
inline constexpr int kEmptyListSleepMs = 30; // no module listed
inline constexpr int kWaitPollMs = 10; // removal and size requests wait for idle
inline constexpr int32_t kDefaultMeasureIntervalMs = 2500;
inline constexpr int32_t kMinMeasureIntervalMs = 100;
inline constexpr int32_t kAveragedSpanMs = 2000; // shorter intervals are averaged over ~2 s
inline constexpr uint16_t kDecodeModuleClass = 90;

class DecodeThreads {
public:
    static DecodeThreads& process();

    DecodeThreads() = default;
    ~DecodeThreads();
    DecodeThreads(const DecodeThreads&) = delete;
    DecodeThreads& operator=(const DecodeThreads&) = delete;

    // true when this call started them, false when they were running already.
    bool start(int threadCount = kDecodeThreadCount);
    // 0 stopped (or not running); -1 while modules are listed (nothing changes).
    int stop();
    bool started() const;

    void add(CVideoDecodeModule& m);
    void remove(CVideoDecodeModule& m); // waits until the module is idle
    void requestInfo(CVideoDecodeModule& m); // waits until idle, then flags a size report
    std::size_t listed() const;

    int setInterval(int32_t intervalMs);
    int32_t intervalMs() const { return interval_.load(); }
    // The threads' message module (class 90) for media-cache notices; 0 when there is none.
    uint16_t moduleId() const { return moduleId_.load(); }
    int32_t periods() const { return periods_.load(); }

private:
    void run(int index);
    CVideoDecodeModule* take(std::size_t& position);
    void release(CVideoDecodeModule& m);
    void waitIdle(CVideoDecodeModule& m, std::unique_lock<std::mutex>& lock);
    bool sleepFor(int ms);

    mutable std::mutex listMutex_;
    std::vector<CVideoDecodeModule*> list_;
    std::vector<std::thread> threads_;
    std::mutex quitMutex_;
    std::condition_variable quitSignal_;
    bool quit_ = false;
    bool started_ = false;
    std::atomic<int32_t> interval_ { kDefaultMeasureIntervalMs };
    std::atomic<int32_t> periods_ { 1 };
    std::atomic<uint16_t> moduleId_ { 0 };
};

} // namespace kernel::decode
