// The framework under contention: many senders to one full queue, a quit while senders
// are still sending, and modules starting and stopping the framework from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "MctFixture.h"
#include "kernel/base/Status.h"
#include "kernel/mct/MessageFramework.h"

using namespace kernel::mct;
using mct_test::MctTest;
using namespace std::chrono_literals;

namespace {

// Data messages carry the payloads built below. Empty ones carry none and must arrive with length
// 0.
constexpr uint16_t kDataCode = VTC_Msg_Data;
constexpr uint16_t kEmptyCode = RPM_MSG_VIDEO_START;
// Sizes that cover one small block, a chain and the longest payload of the system.
constexpr uint32_t kSizes[] = { 8, 100, 1025, 4616 };
// The sender and sequence header takes the first 8 bytes, so the smallest size holds only the
// header.
constexpr uint32_t kHeader = 8;

struct Header {
    uint32_t sender;
    uint32_t seq;
};

std::vector<uint8_t> makePayload(uint32_t sender, uint32_t seq)
{
    // The size cycles with seq: seq 0 gives 8 bytes, 1 gives 100, 2 gives 1025 (a two-block
    // chain), 3 gives 4616, and 4 gives 8 again. The body bytes depend on sender, seq and
    // position, so a payload mixed up with another one, or only partly copied, shows.
    const uint32_t n = kSizes[seq % std::size(kSizes)];
    std::vector<uint8_t> v(n);
    const Header h { sender, seq };
    std::memcpy(v.data(), &h, kHeader);
    for (uint32_t i = kHeader; i < n; ++i)
        v[i] = static_cast<uint8_t>(sender * 31 + seq + i);
    return v;
}

bool payloadIntact(const uint8_t* p, uint32_t n)
{
    // The expected length and every byte are rebuilt from the header alone. For example, sender 1
    // seq 2 must be 1025 bytes long, with byte 8 equal to 31 + 2 + 8 = 41.
    Header h;
    std::memcpy(&h, p, kHeader);
    if (n != kSizes[h.seq % std::size(kSizes)])
        return false;
    for (uint32_t i = kHeader; i < n; ++i)
        if (p[i] != static_cast<uint8_t>(h.sender * 31 + h.seq + i))
            return false;
    return true;
}

} // namespace

// Four registered senders each queue 1500 data messages plus 150 empty ones (seq 0, 10, up to
// 1490) into one queue. The receiver starts only once that queue is full, so most sends meet a
// full queue. Every message a send reported as queued must arrive whole and in its sender's order.
TEST_F(MctTest, ManySendersToAFullQueueLoseNothingTheyWereToldWasQueued)
{
    constexpr uint32_t kSenders = 4;
    constexpr uint32_t kPerSender = 1500; // data messages, plus one empty one every 10
    const int dest = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    ASSERT_GT(dest, 0);
    std::atomic<uint64_t> refused { 0 };
    std::atomic<bool> giveUp { false };

    std::vector<std::thread> senders;
    for (uint32_t s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            const int src = MCT_RegisterModule(MCT_CLASS_CGI, 0);
            for (uint32_t seq = 0; seq < kPerSender && !giveUp; ++seq) {
                const auto payload = makePayload(s, seq);
                // A full queue refuses; these senders retry (bounded) instead of dropping.
                for (int attempt = 0;; ++attempt) {
                    if (MCT_SendMessage(static_cast<uint16_t>(src), kDataCode, 0, static_cast<uint16_t>(dest),
                            0, 0, payload.data(), static_cast<uint32_t>(payload.size()))
                        == 0)
                        break;
                    ++refused;
                    // After about two million refusals the sender sets giveUp for all threads, so
                    // a stalled receiver ends the test instead of hanging it.
                    if (attempt > 2'000'000 || giveUp) {
                        giveUp = true;
                        return;
                    }
                    std::this_thread::yield();
                }
                if (seq % 10 == 0) {
                    // Refusals of empty messages are retried but not counted.
                    while (MCT_SendMessage(static_cast<uint16_t>(src), kEmptyCode, 0,
                               static_cast<uint16_t>(dest), 0, 0, nullptr, 0)
                            != 0
                        && !giveUp)
                        std::this_thread::yield();
                }
            }
        });
    }

    // Let the queue fill up before the receiver starts (bounded wait).
    for (int i = 0; i < 1000 && MCT_QueuedMessages(static_cast<uint16_t>(dest)) < kQueueSlots; ++i)
        std::this_thread::sleep_for(1ms);
    // The queue must hold exactly its 128 slots before any receive.
    EXPECT_EQ(MCT_QueuedMessages(static_cast<uint16_t>(dest)), kQueueSlots);

    std::vector<int64_t> lastSeq(kSenders, -1);
    uint32_t data = 0, empty = 0, corrupt = 0, outOfOrder = 0, idle = 0;
    std::vector<uint8_t> buf(4616);
    // idle counts consecutive 500 ms timeouts, and 20 in a row end the loop if the senders stopped
    // early.
    while (data < kSenders * kPerSender && idle < 20) {
        // The length is set again on every pass, because each receive overwrites it with the
        // payload's length.
        uint16_t len = static_cast<uint16_t>(buf.size());
        uint16_t src = 0;
        const uint16_t code = MCT_ReceiveMessage(static_cast<uint16_t>(dest), &src, buf.data(), &len, 500);
        if (code == 0) {
            ++idle;
            continue;
        }
        idle = 0;
        if (code == kEmptyCode) {
            // Only empty messages that really arrived with length 0 are counted.
            empty += len == 0;
            continue;
        }
        ASSERT_EQ(code, kDataCode);
        if (!payloadIntact(buf.data(), len)) {
            ++corrupt;
            continue;
        }
        Header h;
        std::memcpy(&h, buf.data(), kHeader);
        ASSERT_LT(h.sender, kSenders);
        // Each sender's seq must follow its last one, since refused sends are retried and never
        // skipped.
        if (static_cast<int64_t>(h.seq) != lastSeq[h.sender] + 1)
            ++outOfOrder;
        lastSeq[h.sender] = h.seq;
        ++data;
    }
    // Setting giveUp frees any sender still retrying an empty message. Once they are joined, the
    // empty messages still queued are taken without a buffer.
    giveUp = true;
    for (auto& t : senders)
        t.join();
    while (MCT_PeekMessage(static_cast<uint16_t>(dest), nullptr, nullptr, nullptr) == kEmptyCode)
        ++empty;

    EXPECT_EQ(data, kSenders * kPerSender);
    EXPECT_EQ(empty, kSenders * (kPerSender / 10));
    EXPECT_EQ(corrupt, 0u);
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_GT(refused.load(), 0u); // the queue really was full
}

// Four senders without a module (source 0) keep sending while the module's owner stops it the
// usual way. The owner sends MCT_QUIT to the module itself, joins its thread and unregisters it.
// Later sends must then be refused, and the payloads left behind must be back in the pool.
TEST_F(MctTest, QuitWhileOthersAreStillSending)
{
    const int module = MCT_RegisterModule(MCT_CLASS_VTC, 0);
    ASSERT_GT(module, 0);
    std::atomic<uint32_t> handled { 0 };
    std::thread serving([&] {
        std::vector<uint8_t> buf(4616);
        for (;;) {
            uint16_t len = static_cast<uint16_t>(buf.size());
            const uint16_t code
                = MCT_ReceiveMessage(static_cast<uint16_t>(module), nullptr, buf.data(), &len, 0);
            if (code == MCT_QUIT || code == 0)
                return;
            ++handled;
        }
    });

    std::atomic<bool> stop { false };
    std::atomic<uint32_t> accepted { 0 }, refusedAfterUnregister { 0 };
    std::atomic<bool> unregistered { false };
    std::vector<std::thread> senders;
    for (uint32_t s = 0; s < 4; ++s) {
        senders.emplace_back([&, s] {
            for (uint32_t seq = 0; !stop && seq < 1'000'000; ++seq) {
                const auto payload = makePayload(s, seq);
                const int r = MCT_SendMessage(0, kDataCode, 0, static_cast<uint16_t>(module), 0, 0,
                    payload.data(), static_cast<uint32_t>(payload.size()));
                // Refusals before the unregister are not counted, because those come from the full
                // queue.
                if (r == 0)
                    ++accepted;
                else if (unregistered)
                    ++refusedAfterUnregister;
            }
        });
    }
    // Wait until traffic flows, then stop the module the way its owner does.
    for (int i = 0; i < 2000 && handled < 200; ++i)
        std::this_thread::sleep_for(1ms);
    int quitAttempts = 0;
    // The quit is retried every 100 µs, up to 100000 times, because the queue may be full when it
    // is sent.
    while (MCT_SendMessage(
               static_cast<uint16_t>(module), MCT_QUIT, 0, static_cast<uint16_t>(module), 0, 0, nullptr, 0)
            != 0
        && quitAttempts < 100'000) {
        ++quitAttempts;
        std::this_thread::sleep_for(100us);
    }
    serving.join();
    // The unregister drops whatever the senders queued behind the quit.
    EXPECT_EQ(MCT_UnregisterModule(static_cast<uint16_t>(module)), 0);
    unregistered = true;
    // The wait lasts up to about 2 s, until at least 100 sends have been refused at the
    // unregistered id.
    for (int i = 0; i < 2000 && refusedAfterUnregister < 100; ++i)
        std::this_thread::sleep_for(1ms);
    stop = true;
    for (auto& t : senders)
        t.join();

    EXPECT_GT(handled.load(), 0u);
    // Every handled message was accepted first, and the rest of the accepted ones were dropped by
    // the unregister.
    EXPECT_GE(accepted.load(), handled.load());
    EXPECT_GE(refusedAfterUnregister.load(), 100u);
    EXPECT_TRUE(mct_test::allBlocksFree()); // messages left behind the quit were freed
}

// Runs without the fixture. Eight threads each run 40 full lifecycles of their own, so the
// reference counts in MCT_InitLibrary/MCT_Init and MCT_Deinit/MCT_ShutdownLibrary are raced. The
// framework may be built and torn down many times while other threads are using it.
TEST(MctLifecycleContention, ModulesStartAndStopTheFrameworkFromManyThreads)
{
    ASSERT_FALSE(MCT_IsRunning());
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                if (MCT_InitLibrary() != 0 || MCT_Init() != 0) {
                    ++failures;
                    continue;
                }
                const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, static_cast<uint16_t>(t));
                if (id <= 0) {
                    ++failures;
                } else {
                    // Eight messages of seq 0-7 cover each size twice. They go to the thread's own
                    // module and fit well within its 128 slots.
                    for (uint32_t seq = 0; seq < 8; ++seq) {
                        const auto payload = makePayload(static_cast<uint32_t>(t), seq);
                        if (MCT_SendMessage(static_cast<uint16_t>(id), kDataCode, 0,
                                static_cast<uint16_t>(id), 0, 0, payload.data(),
                                static_cast<uint32_t>(payload.size()))
                            != 0)
                            ++failures;
                    }
                    // Also some traffic for the dispatcher.
                    MCT_SendMessage(static_cast<uint16_t>(id), kEmptyCode, 0, 0, 0, 0, nullptr, 0);
                    // 4616 bytes is the largest of kSizes, so no peek here finds its buffer too
                    // small.
                    std::vector<uint8_t> buf(4616);
                    for (uint32_t seq = 0; seq < 8; ++seq) {
                        uint16_t len = static_cast<uint16_t>(buf.size());
                        // The messages must come back in the order they were sent, each payload
                        // whole.
                        if (MCT_PeekMessage(static_cast<uint16_t>(id), nullptr, buf.data(), &len) != kDataCode
                            || !payloadIntact(buf.data(), len))
                            ++failures;
                    }
                    if (MCT_UnregisterModule(static_cast<uint16_t>(id)) != 0)
                        ++failures;
                }
                // Its result is not checked; MCT_Deinit is documented to return 0 in every case.
                MCT_Deinit();
                if (MCT_ShutdownLibrary() != 0)
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(MCT_IsRunning());
    EXPECT_EQ(MCT_ShutdownLibrary(), kernel::base::kStatusNotFound); // every start was matched
    // The wait is bounded, because payloads sent to the dispatch thread may still be on their way
    // back to the pool.
    EXPECT_TRUE(mct_test::waitAllBlocksFree());
}
