/*
 * Tests the base layer through its public calls: thread names and stack sizes, semaphore counting
 * limits, the record pool's ownership and tag checks, intrusive list order and moves between
 * lists, timer ordering, cancellation and capacity, and the status codes and texts. Each test
 * builds its own objects, so none depends on another's state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <pthread.h>

#include "kernel/base/IntrusiveList.h"
#include "kernel/base/RecordPool.h"
#include "kernel/base/Semaphore.h"
#include "kernel/base/Status.h"
#include "kernel/base/Thread.h"
#include "kernel/base/TimerHeap.h"

using namespace kernel::base;
using namespace std::chrono_literals;

TEST(KernelThread, NameVisibleToOsAndStackAtLeast64KiB)
{
    struct Case {
        std::string name;
        std::size_t askedStack;
        std::string osName;
    };
    // The 19-character name is cut to its first 15 characters for the OS while currentName()
    // returns it whole, and 4 KiB or 8 KiB requests must come back as at least 64 KiB.
    const std::vector<Case> cases = {
        { "dns", 53248, "dns" },
        { "dns_timer", 8192, "dns_timer" },
        { "MCT_DispatchThread", 4096, "MCT_DispatchThr" },
        { "big", 1 << 20, "big" },
    };
    for (const auto& c : cases) {
        std::string seenOs;
        std::string seenFull;
        std::size_t stack = 0;
        Thread t;
        // The body stores what it sees in locals captured by reference; they are read only after
        // join() below.
        ASSERT_TRUE(t.start(c.name, c.askedStack, [&] {
            char buf[32] = {};
            pthread_getname_np(pthread_self(), buf, sizeof buf);
            seenOs = buf;
            seenFull = Thread::currentName();
            pthread_attr_t attr;
            pthread_getattr_np(pthread_self(), &attr);
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }));
        // Refused even if the first body has already finished, since the object stays held until
        // join().
        EXPECT_FALSE(t.start("again", 0, [] {})); // one thread per object
        t.join();
        EXPECT_EQ(seenOs, c.osName);
        EXPECT_EQ(seenFull, c.name);
        // The size read back may exceed the request, so only a lower bound, the larger of the
        // request and kMinStackBytes, is checked.
        EXPECT_GE(stack, std::max<std::size_t>(c.askedStack, Thread::kMinStackBytes)) << c.name;
    }
}

TEST(KernelSemaphore, MaximumCountMakesPostsWakeUpSignals)
{
    Semaphore s(0, 1);
    s.post();
    s.post(); // lost: already signalled
    EXPECT_TRUE(s.tryWait());
    EXPECT_FALSE(s.tryWait());
    EXPECT_FALSE(s.waitFor(1ms));

    // Maximum 3: five posts leave a count of 3, so exactly three tryWait calls succeed.
    Semaphore counting(0, 3);
    for (int i = 0; i < 5; ++i)
        counting.post();
    int taken = 0;
    while (counting.tryWait())
        ++taken;
    EXPECT_EQ(taken, 3);

    Semaphore cross(0, 1);
    Thread poster;
    // The post comes from another thread; wait() returns whether it lands before or after the wait
    // begins.
    ASSERT_TRUE(poster.start("poster", 0, [&] { cross.post(); }));
    cross.wait();
    poster.join();
}

namespace {
// Derives from PooledRecord so RecordPool accepts it and from ListNode so the list tests can link
// it.
struct Session : PooledRecord, ListNode<Session> {
    int value = 0;
};
} // namespace

TEST(KernelRecordPool, TagAndInUseChecks)
{
    RecordPool<Session> pool("VTC Session", 3);
    EXPECT_EQ(pool.freeCount(), 3u);
    Session* a = pool.acquire();
    Session* b = pool.acquire();
    Session* c = pool.acquire();
    ASSERT_TRUE(a && b && c);
    // With all three records out, a fourth acquire gets nullptr rather than blocking.
    EXPECT_EQ(pool.acquire(), nullptr); // nothing free
    EXPECT_EQ(pool.check(a), kSuccess);
    EXPECT_TRUE(a->hasTag("VTC Session"));

    a->value = 42;
    EXPECT_EQ(pool.release(a), kSuccess);
    EXPECT_EQ(a->value, 0); // reset on release
    // After release the record is reset and not in use, so both the check and a second release
    // fail.
    EXPECT_EQ(pool.check(a), kStatusInvalid); // not in use
    EXPECT_EQ(pool.release(a), kStatusInvalid); // double release refused

    // Right tag and in use, but its address lies outside the pool's array, so the pool refuses it
    // while checkRecord below accepts it.
    Session outsider;
    outsider.setTag("VTC Session");
    outsider.inUse = true;
    EXPECT_EQ(pool.check(&outsider), kStatusInvalid); // not one of the pool's records
    EXPECT_EQ(pool.check(nullptr), kStatusInvalid);

    // Changing a live record's tag is enough for the pool to refuse it.
    b->setTag("something else");
    EXPECT_EQ(pool.check(b), kStatusInvalid); // wrong tag
    EXPECT_EQ(checkRecord(&outsider, "VTC Session"), kSuccess);
    // A tag that is only a prefix of the stored one does not match; tags compare whole.
    EXPECT_EQ(checkRecord(&outsider, "VTC"), kStatusInvalid);
    EXPECT_GE(pool.indexOf(c), 0);
    EXPECT_EQ(pool.at(static_cast<std::size_t>(pool.indexOf(c))), c);
}

TEST(KernelIntrusiveList, OrderEraseAndMembership)
{
    Session s[4];
    IntrusiveList<Session> list;
    for (auto& x : s)
        list.pushBack(x);
    // Values are set after linking; the walk below still sees them because the list links the
    // records themselves.
    s[0].value = 0, s[1].value = 1, s[2].value = 2, s[3].value = 3;
    EXPECT_EQ(list.size(), 4u);
    EXPECT_TRUE(list.erase(s[1]));
    EXPECT_FALSE(list.erase(s[1]));
    list.pushFront(s[1]);
    std::vector<int> order;
    list.forEach([&](Session& r) { order.push_back(r.value); });
    // Erasing s[1] and pushing it to the front gives 1, 0, 2, 3; the second erase of the same
    // record reported false.
    EXPECT_EQ(order, (std::vector<int> { 1, 0, 2, 3 }));
    EXPECT_EQ(list.findIf([](Session& r) { return r.value == 2; }), &s[2]);
    EXPECT_TRUE(list.contains(s[3]));
    // Pushing an already linked record moves it to the back instead of adding it twice, so the
    // size stays 4.
    list.pushBack(s[1]); // moving a linked node relinks it
    EXPECT_EQ(list.back(), &s[1]);
    EXPECT_EQ(list.size(), 4u);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(s[0].linked());
}

TEST(KernelIntrusiveList, ListsNeverUnlinkEachOthersRecords)
{
    Session s[3];
    IntrusiveList<Session> a;
    IntrusiveList<Session> b;
    for (auto& r : s)
        a.pushBack(r);
    // Erasing through the wrong list changes nothing on either.
    EXPECT_FALSE(b.erase(s[1]));
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_TRUE(a.contains(s[1]));
    // Pushing a record held by another list moves it and keeps both counts right.
    b.pushBack(s[1]);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 1u);
    // With s[1] moved to b, list a links s[0] straight to s[2].
    EXPECT_EQ(a.nextOf(s[0]), &s[2]);
    EXPECT_TRUE(b.erase(s[1]));
    EXPECT_FALSE(s[1].linked());
}

TEST(KernelIntrusiveList, NextOfWalksWhileUnlinking)
{
    Session s[5];
    IntrusiveList<Session> list;
    IntrusiveList<Session> odd;
    for (int i = 0; i < 5; ++i) {
        s[i].value = i;
        list.pushBack(s[i]);
    }
    EXPECT_EQ(list.nextOf(s[0]), &s[1]);
    EXPECT_EQ(list.nextOf(s[4]), nullptr); // end of the list

    // Moving every odd record to another list while walking this one.
    for (Session* r = list.front(); r;) {
        // The next record is taken before r may be moved to odd, so the walk continues along this
        // list.
        Session* following = list.nextOf(*r);
        if (r->value % 2) {
            list.erase(*r);
            odd.pushBack(*r);
        }
        r = following;
    }
    std::vector<int> kept;
    for (Session* r = list.front(); r; r = list.nextOf(*r))
        kept.push_back(r->value);
    EXPECT_EQ(kept, (std::vector<int> { 0, 2, 4 }));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd.nextOf(s[1]), &s[3]);
    EXPECT_EQ(odd.nextOf(s[3]), nullptr);

    Session loose;
    EXPECT_EQ(list.nextOf(loose), nullptr); // not linked
    odd.clear();
    // After odd.clear() s[1] is linked nowhere, so nextOf gives nullptr.
    EXPECT_EQ(list.nextOf(s[1]), nullptr);
}

TEST(KernelTimerHeap, RunsDueTimersInOrderAndHonoursCancelAndCapacity)
{
    // Capacity 3: two timers due at once and one an hour away fill it, so a fourth schedule gets
    // kNoTimer.
    TimerHeap heap(3);
    std::vector<int> ran;
    const auto t1 = heap.schedule(0ms, [&] { ran.push_back(1); });
    const auto t2 = heap.schedule(0ms, [&] { ran.push_back(2); });
    const auto t3 = heap.schedule(1h, [&] { ran.push_back(3); });
    EXPECT_NE(t1, TimerHeap::kNoTimer);
    EXPECT_EQ(heap.schedule(0ms, [] {}), TimerHeap::kNoTimer); // full
    EXPECT_TRUE(heap.cancel(t2));
    EXPECT_FALSE(heap.cancel(t2));
    // Only t1 runs: t2 was cancelled and t3 is an hour off, so nextDelay then reports more than 59
    // minutes.
    EXPECT_EQ(heap.poll(), 1u);
    EXPECT_EQ(ran, std::vector<int> { 1 });
    ASSERT_TRUE(heap.nextDelay().has_value());
    EXPECT_GT(*heap.nextDelay(), 59min);
    EXPECT_TRUE(heap.cancel(t3));
    EXPECT_FALSE(heap.nextDelay().has_value());

    // A callback may schedule again (the refresh timer does).
    int count = 0;
    // Each poll runs the copy that was due, which schedules the next copy; once count reaches 3
    // nothing is scheduled and the loop below ends on a poll that ran nothing.
    std::function<void()> again = [&] {
        if (++count < 3)
            heap.schedule(0ms, again);
    };
    heap.schedule(0ms, again);
    while (heap.poll() > 0) { }
    EXPECT_EQ(count, 3);
}

TEST(KernelStatus, TextsForPlatformCodes)
{
    EXPECT_STREQ(statusText(kStatusInvalid), "invalid argument or record");
    EXPECT_STREQ(statusText(kStatusExists), "already exists");
    // The codes are fixed numbers, not just names; these lines pin three of them.
    EXPECT_EQ(kStatusPending, 70002);
    EXPECT_EQ(kStatusInvalidOp, 70013);
    EXPECT_EQ(kStatusExists, 70015);
}
