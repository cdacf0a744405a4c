// The framework's single-thread behaviour: payload classes, queue limits, peeking,
// registration and the reference-counted start and stop.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <thread>
#include <vector>

#include "MctFixture.h"
#include "kernel/base/Semaphore.h"
#include "kernel/base/Status.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/mct/ParamPool.h"

using namespace kernel::mct;
using mct_test::MctTest;
using namespace std::chrono_literals;

namespace {

std::vector<uint8_t> pattern(std::size_t n, uint8_t seed)
{
    // Byte i depends on its position and on its 1024-byte block index. For example, with seed s,
    // byte 0 is s and byte 1024 is s + 7168 + 1, which is s + 1 in the low byte. Swapped or
    // repeated chain blocks would therefore not compare equal.
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + i / 1024);
    return v;
}

std::array<std::size_t, ParamPool::kClasses> freeCounts()
{
    std::array<std::size_t, ParamPool::kClasses> a {};
    for (int c = 0; c < ParamPool::kClasses; ++c)
        a[c] = MCT_FreeParamBlocks(c);
    return a;
}

} // namespace

// Each case gives a payload size, the class its blocks must come from and how many blocks it
// takes. For example, 65535 bytes need 65535 / 1024 rounded up, which is 64 class-4 blocks.
TEST_F(MctTest, PayloadsTakeTheirSizeClassAndArriveWhole)
{
    struct Case {
        std::size_t bytes;
        int sizeClass;
        std::size_t blocks;
    };
    // 4616 bytes is the longest payload of the system (the CGI engine's result record).
    const Case cases[] = { { 1, 0, 1 }, { 64, 0, 1 }, { 65, 1, 1 }, { 128, 1, 1 }, { 129, 2, 1 },
        { 512, 3, 1 }, { 513, 4, 1 }, { 1024, 4, 1 }, { 1025, 4, 2 }, { 4616, 4, 5 }, { 65535, 4, 64 } };
    const int self = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    const int peer = MCT_RegisterModule(MCT_CLASS_CGI, 0);
    ASSERT_GT(self, 0);
    ASSERT_GT(peer, 0);
    for (const auto& c : cases) {
        const auto before = freeCounts();
        const auto data = pattern(c.bytes, static_cast<uint8_t>(c.bytes));
        // Key 3 and flags 1 and 2 are carried by the message, but nothing checks them on receipt.
        ASSERT_EQ(MCT_SendMessage(peer, CGI_MSG_QUERY_RESULT, 3, self, 1, 2, data.data(),
                      static_cast<uint32_t>(data.size())),
            0)
            << c.bytes;
        const auto during = freeCounts();
        // Only the expected class is compared, so a payload placed in the wrong class shows up as
        // a wrong count.
        EXPECT_EQ(before[c.sizeClass] - during[c.sizeClass], c.blocks) << c.bytes;

        std::vector<uint8_t> out(65535, 0xEE);
        uint16_t len = static_cast<uint16_t>(out.size());
        uint16_t src = 0;
        EXPECT_EQ(MCT_PeekMessage(self, &src, out.data(), &len), CGI_MSG_QUERY_RESULT);
        EXPECT_EQ(src, peer);
        // The output buffer starts filled with 0xEE and is 65535 bytes long, so every case fits in
        // one peek.
        ASSERT_EQ(len, c.bytes);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << c.bytes;
        // Taking the message gave its blocks back, so the pool is as it was before the send.
        EXPECT_EQ(freeCounts(), before) << c.bytes;
    }
}

TEST_F(MctTest, EmptyPayloadsArriveWithLengthZero)
{
    const int id = MCT_RegisterModule(MCT_CLASS_AUDIO, 0);
    const uint8_t byte = 9;
    // MCT_QUIT here is an ordinary queued message, since no serving thread reads this module.
    ASSERT_EQ(MCT_SendMessage(id, MCT_QUIT, 0, id, 0, 0, &byte, 0), 0); // pointer, length 0
    ASSERT_EQ(MCT_SendMessage(id, MCT_QUIT, 0, id, 0, 0, nullptr, 0), 0); // no pointer
    ASSERT_EQ(MCT_SendMessage(id, MCT_QUIT, 0, id, 0, 0, nullptr, 100), 0); // no pointer, a length
    for (int i = 0; i < 3; ++i) {
        uint8_t buf[16];
        uint16_t len = sizeof buf;
        EXPECT_EQ(MCT_PeekMessage(id, nullptr, buf, &len), MCT_QUIT);
        EXPECT_EQ(len, 0);
    }
    // The three messages were the only ones queued, so a fourth peek finds the queue empty.
    EXPECT_EQ(MCT_PeekMessage(id, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(mct_test::allBlocksFree());
}

TEST_F(MctTest, PeekWithTooSmallBufferLeavesTheMessageQueued)
{
    const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    const auto data = pattern(20, 1);
    ASSERT_EQ(MCT_SendMessage(id, GEP_MSG_RESULT, 0, id, 0, 0, data.data(), 20), 0);
    ASSERT_EQ(MCT_SendMessage(id, RPM_MSG_VIDEO_START, 0, id, 0, 0, nullptr, 0), 0);

    uint8_t small[10];
    uint16_t len = sizeof small;
    EXPECT_EQ(MCT_PeekMessage(id, nullptr, small, &len), GEP_MSG_RESULT);
    // The result is the code while the length reports the size needed, and both messages stay
    // queued.
    EXPECT_EQ(len, 20); // the size needed
    EXPECT_EQ(MCT_QueuedMessages(id), 2);

    // The same holds for the waiting receive: it returns at once with the size needed.
    len = sizeof small;
    // The message is already queued, so the receive returns at once instead of waiting the 50 ms.
    EXPECT_EQ(MCT_ReceiveMessage(id, nullptr, small, &len, 50), GEP_MSG_RESULT);
    EXPECT_EQ(len, 20);

    uint8_t big[20];
    len = sizeof big;
    EXPECT_EQ(MCT_PeekMessage(id, nullptr, big, &len), GEP_MSG_RESULT);
    EXPECT_EQ(len, 20);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), big));
    // len still holds 20 from the previous call, which is enough, and the message without payload
    // sets it to 0.
    EXPECT_EQ(MCT_PeekMessage(id, nullptr, big, &len), RPM_MSG_VIDEO_START);
    EXPECT_EQ(len, 0);

    // Without a buffer the caller asks for the message to be taken and its payload dropped.
    ASSERT_EQ(MCT_SendMessage(id, GEP_MSG_RESULT, 0, id, 0, 0, data.data(), 20), 0);
    // With no buffer and no length the message is taken, its payload goes back and the queue is
    // empty.
    EXPECT_EQ(MCT_PeekMessage(id, nullptr, nullptr, nullptr), GEP_MSG_RESULT);
    EXPECT_EQ(MCT_QueuedMessages(id), 0);
    EXPECT_TRUE(mct_test::allBlocksFree());
}

TEST_F(MctTest, QueueHolds128AndWakesTheReceiverWhenFull)
{
    const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    kernel::base::Semaphore signal(0, 1);
    ASSERT_EQ(MCT_SetModuleSignal(id, &signal), 0);
    const uint32_t v = 7;
    for (int i = 0; i < kQueueSlots; ++i)
        ASSERT_EQ(MCT_SendMessage(0, VTC_Msg_Disconnect, 0, id, 0, 0, &v, 4), 0) << i;
    // This drains the posts made by the 128 accepted sends, so the next tryWait sees only the
    // refused send's post.
    while (signal.tryWait()) { }
    EXPECT_EQ(MCT_SendMessage(0, VTC_Msg_Disconnect, 0, id, 0, 0, &v, 4), kMctFail);
    EXPECT_TRUE(signal.tryWait()); // woken although nothing was queued
    EXPECT_EQ(MCT_QueuedMessages(id), kQueueSlots);
    // Every 4-byte payload uses a 64-byte block, so 1024 - 128 = 896 are free. The refused send's
    // block was therefore returned.
    EXPECT_EQ(MCT_FreeParamBlocks(0), ParamPool::kBlockCount[0] - kQueueSlots); // refused payload freed

    EXPECT_EQ(MCT_PeekMessage(id, nullptr, nullptr, nullptr), VTC_Msg_Disconnect);
    // Taking one message frees one slot, and the next send is accepted again.
    EXPECT_EQ(MCT_SendMessage(0, VTC_Msg_Disconnect, 0, id, 0, 0, &v, 4), 0);
    // The signal is cleared before the unregister because the local semaphore ends with the test.
    ASSERT_EQ(MCT_SetModuleSignal(id, nullptr), 0);
    EXPECT_EQ(MCT_UnregisterModule(static_cast<uint16_t>(id)), 0); // drops the 128 queued
    EXPECT_TRUE(mct_test::allBlocksFree());
}

TEST_F(MctTest, SmallPayloadsFallBackToLargerClassesUntilThePoolIsEmpty)
{
    // 2176 blocks in all need 17 queues of 128 to hold them.
    std::vector<int> ids;
    for (int i = 0; i < 18; ++i)
        ids.push_back(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
    const uint8_t ten[10] = {};
    std::size_t sent = 0;
    auto sendOne = [&] {
        // sent / 128 moves to the next module once one module's queue holds 128 messages.
        const int dest = ids[sent / kQueueSlots];
        const int r = MCT_SendMessage(0, IM_MSG_MOTION_ALARM, 0, static_cast<uint16_t>(dest), 0, 0, ten, 10);
        if (r == 0)
            ++sent;
        return r;
    };
    for (std::size_t i = 0; i < ParamPool::kBlockCount[0]; ++i)
        ASSERT_EQ(sendOne(), 0);
    EXPECT_EQ(MCT_FreeParamBlocks(0), 0u);
    // The 1025th payload finds class 0 empty and takes a class-1 block.
    ASSERT_EQ(sendOne(), 0);
    EXPECT_EQ(MCT_FreeParamBlocks(1), ParamPool::kBlockCount[1] - 1); // took a 128-byte block
    while (sendOne() == 0) { }
    // At 2176 sent, sendOne targets ids[17], whose queue is empty, so the refusal came from the
    // exhausted pool and not from a full queue.
    EXPECT_EQ(sent, 2176u);
    for (int c = 0; c < ParamPool::kClasses; ++c)
        EXPECT_EQ(MCT_FreeParamBlocks(c), 0u);
    // Nothing is queued when the pool is exhausted, and a long payload fails whole.
    const auto big = pattern(3000, 0);
    // 3000 bytes would need a chain of three class-4 blocks, and none is left.
    EXPECT_EQ(MCT_SendMessage(
                  0, CGI_MSG_QUERY_RESULT, 0, static_cast<uint16_t>(ids.back()), 0, 0, big.data(), 3000),
        kMctFail);
    EXPECT_EQ(MCT_QueuedMessages(static_cast<uint16_t>(ids.back())), 0);
}

TEST_F(MctTest, LongPayloadFailsWholeWhenClassFourRunsShort)
{
    const int ids[2] = { MCT_RegisterModule(MCT_CLASS_CONTROL, 0), MCT_RegisterModule(MCT_CLASS_CONTROL, 0) };
    const int id = ids[1];
    const auto block = pattern(1024, 0);
    // 254 sends of 1024 bytes alternate between the two modules, 127 each, so no queue fills and
    // only 2 class-4 blocks remain.
    for (std::size_t i = 0; i < ParamPool::kBlockCount[4] - 2; ++i)
        ASSERT_EQ(
            MCT_SendMessage(0, VTC_Msg_Data, 0, static_cast<uint16_t>(ids[i % 2]), 0, 0, block.data(), 1024),
            0);
    const auto payload = pattern(4616, 3); // needs five blocks, two are left
    // The chain's five blocks are checked against the free count before any is taken, so the send
    // fails with nothing held.
    EXPECT_EQ(MCT_SendMessage(0, CGI_MSG_QUERY_RESULT, 0, id, 0, 0, payload.data(), 4616), kMctFail);
    EXPECT_EQ(MCT_FreeParamBlocks(4), 2u); // nothing kept of the failed chain
    // The 127 earlier messages are still all this module has queued.
    EXPECT_EQ(MCT_QueuedMessages(static_cast<uint16_t>(id)), kQueueSlots - 1);
}

TEST_F(MctTest, RefusedSends)
{
    const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    const std::vector<uint8_t> tooLong(kMaxPayloadBytes + 1);
    EXPECT_EQ(MCT_SendMessage(0, GEP_MSG_RESULT, 0, 256, 0, 0, nullptr, 0), kMctFail); // out of range
    // Only one module is registered in this test, so id 200 is free. The payload pointer is given
    // with a length of just 4.
    EXPECT_EQ(
        MCT_SendMessage(0, GEP_MSG_RESULT, 0, 200, 0, 0, tooLong.data(), 4), kMctFail); // not registered
    EXPECT_EQ(MCT_SendMessage(0, 0, 0, id, 0, 0, nullptr, 0), kMctFail); // 0 is never a code
    // 65536 bytes is one more than the 16-bit receive length can report.
    EXPECT_EQ(MCT_SendMessage(
                  0, GEP_MSG_RESULT, 0, id, 0, 0, tooLong.data(), static_cast<uint32_t>(tooLong.size())),
        kMctFail); // no receiver could take it
    EXPECT_EQ(MCT_QueuedMessages(id), 0);
    // No refused send kept a block or left a message.
    EXPECT_TRUE(mct_test::allBlocksFree());
}

TEST_F(MctTest, RegistrationIdsAndResults)
{
    EXPECT_EQ(MCT_RegisterModule(0, 0), -1);
    std::vector<int> ids;
    // Ids are handed out lowest free first, so 255 registrations take 1 through 255 in order.
    for (int i = 0; i < kMaxModuleId; ++i)
        ids.push_back(MCT_RegisterModule(MCT_CLASS_CONTROL, static_cast<uint16_t>(i)));
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 255);
    EXPECT_EQ(MCT_RegisterModule(MCT_CLASS_CONTROL, 0), -1);
    EXPECT_EQ(MCT_UnregisterModule(7), 0);
    EXPECT_EQ(MCT_UnregisterModule(7), kMctNotRegistered);
    // The lowest free id is 7 again, so re-registering reuses it.
    EXPECT_EQ(MCT_RegisterModule(MCT_CLASS_VTC, 0), 7);
    EXPECT_EQ(MCT_UnregisterModule(0), kMctFail);
    EXPECT_EQ(MCT_UnregisterModule(256), kMctFail);

    EXPECT_EQ(MCT_SetModuleThread(7, {}), kMctFail);
    EXPECT_EQ(MCT_SetModuleThread(7, std::this_thread::get_id()), 0);
    std::thread other([] {});
    EXPECT_EQ(MCT_SetModuleThread(7, other.get_id()), kMctFail); // the first stays
    other.join();
    EXPECT_EQ(MCT_SetModuleThread(300, std::this_thread::get_id()), kMctFail);
    // Once 9 is freed, setting its thread or signal fails and a peek on it returns 0.
    EXPECT_EQ(MCT_UnregisterModule(9), 0);
    EXPECT_EQ(MCT_SetModuleThread(9, std::this_thread::get_id()), kMctFail);
    EXPECT_EQ(MCT_SetModuleSignal(9, nullptr), kMctFail);
    EXPECT_EQ(MCT_SetModuleSignal(0, nullptr), kMctFail);
    EXPECT_EQ(MCT_PeekMessage(9, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(MCT_PeekMessage(0, nullptr, nullptr, nullptr), 0);
}

TEST_F(MctTest, DestinationZeroOnlyStopsTheDispatcher)
{
    // 300 bytes take a 512-byte class-3 block, and 50 of them stay within the dispatch ring. None
    // is MCT_QUIT, so the dispatch thread frees them all and the framework keeps running.
    const auto data = pattern(300, 5);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(MCT_SendMessage(0, GEP_MSG_RESULT, 0, 0, 0, 0, data.data(), 300), 0);
    EXPECT_TRUE(mct_test::waitAllBlocksFree()); // discarded, payloads back in the pool
    EXPECT_TRUE(MCT_IsRunning());
}

TEST_F(MctTest, ReceiveWaitsForAMessageOrTheTimeOut)
{
    const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    const auto t0 = std::chrono::steady_clock::now();
    // With the queue empty, the receive waits the full 50 ms and returns 0.
    EXPECT_EQ(MCT_ReceiveMessage(id, nullptr, nullptr, nullptr, 50), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 50ms);

    std::thread sender([id] {
        // The sender sends only after 20 ms, so the receive below, with timeout 0, must really
        // wait for it.
        std::this_thread::sleep_for(20ms);
        const uint32_t v = 0xABCD;
        MCT_SendMessage(0, RPM_MSG_VIDEO_START, 0, static_cast<uint16_t>(id), 0, 0, &v, 4);
    });
    uint32_t got = 0;
    // The buffer is exactly the 4-byte payload's size, so the message is taken.
    uint16_t len = sizeof got;
    EXPECT_EQ(MCT_ReceiveMessage(id, nullptr, &got, &len, 0), RPM_MSG_VIDEO_START);
    EXPECT_EQ(got, 0xABCDu);
    sender.join();

    // A receiver waiting for ever returns 0 when its module goes away.
    std::thread closer([id] {
        std::this_thread::sleep_for(20ms);
        MCT_UnregisterModule(static_cast<uint16_t>(id));
    });
    // The unregister from the other thread wakes the waiting receiver, which then returns 0.
    EXPECT_EQ(MCT_ReceiveMessage(id, nullptr, nullptr, nullptr, 0), 0);
    closer.join();
}

// Runs without the fixture, because the test starts and stops the framework and the library
// itself.
TEST(MctLifecycle, ReferenceCountedInitAndLibrary)
{
    ASSERT_FALSE(MCT_IsRunning());
    EXPECT_EQ(MCT_Init(), 0);
    EXPECT_EQ(MCT_Init(), 0);
    const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    EXPECT_GT(id, 0);
    // One of the two starts is still counted, so the framework stays up and the module stays
    // registered.
    EXPECT_EQ(MCT_Deinit(), 0);
    EXPECT_TRUE(MCT_IsRunning());
    EXPECT_EQ(MCT_SendMessage(0, GEP_MSG_RESULT, 0, id, 0, 0, nullptr, 0), 0);
    // The last Deinit tears everything down and unregisters every module, so the old id is refused
    // afterwards.
    EXPECT_EQ(MCT_Deinit(), 0);
    EXPECT_FALSE(MCT_IsRunning());
    EXPECT_EQ(MCT_SendMessage(0, GEP_MSG_RESULT, 0, id, 0, 0, nullptr, 0), kMctFail); // torn down
    EXPECT_EQ(MCT_RegisterModule(MCT_CLASS_CONTROL, 0), -1);
    EXPECT_EQ(MCT_Deinit(), 0); // harmless
    EXPECT_FALSE(MCT_IsRunning());

    EXPECT_EQ(MCT_ShutdownLibrary(), kernel::base::kStatusNotFound);
    // Two library starts need two shutdowns, and a third reports kStatusNotFound.
    EXPECT_EQ(MCT_InitLibrary(), 0);
    EXPECT_EQ(MCT_InitLibrary(), 0);
    EXPECT_EQ(MCT_ShutdownLibrary(), 0);
    EXPECT_EQ(MCT_ShutdownLibrary(), 0);
    EXPECT_EQ(MCT_ShutdownLibrary(), kernel::base::kStatusNotFound);

    // Started again, it works as new.
    EXPECT_EQ(MCT_Init(), 0);
    // The teardown cleared every registration, so ids begin again at 1.
    EXPECT_EQ(MCT_RegisterModule(MCT_CLASS_CONTROL, 0), 1);
    EXPECT_EQ(MCT_Deinit(), 0);
    EXPECT_TRUE(mct_test::waitAllBlocksFree());
}
