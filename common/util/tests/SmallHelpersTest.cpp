/*
 * Tests small helpers on plain test types: the direction picked for an offset from a centre, how
 * the group and XML sync queues reserve, reuse and append entries, which entry the take procedures
 * return, the first-match index lookup over a member, and the no-recorder check with its message
 * callback. The Entry, Device and Slot types carry only the fields these templates read, and each
 * test builds its own data.
 */
#include "common/util/JudgmentDirection.h"
#include "common/util/RecorderLookup.h"
#include "common/util/SyncSlots.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

namespace {

using namespace Module_PublicFunction;

TEST(JudgmentDirection, Sectors)
{
    struct Case {
        int32_t x, y, expected;
    };
    // The boundary rows lie where |y| is exactly half or one and a half times |x|; these and the
    // origin all give PtzUp, so neither neighbouring sector owns its boundary.
    const Case cases[] = {
        { 0, 10, PtzUp },
        { 0, -10, PtzDown },
        { -10, 0, PtzLeft },
        { 10, 0, PtzRight },
        { 10, 10, PtzUpRight },
        { -10, 10, PtzUpLeft },
        { -10, -10, PtzDownLeft },
        { 10, -10, PtzDownRight },
        { 10, 4, PtzRight },
        { 10, 16, PtzUp },
        { -10, -16, PtzDown },
        { -10, 4, PtzLeft },
        // On a boundary line, and at the centre.
        { 10, 5, PtzUp },
        { 10, 15, PtzUp },
        { -10, -5, PtzUp },
        { 0, 0, PtzUp },
        { -10, 15, PtzUp },
        { 10, -15, PtzUp },
        // Large offsets do not overflow.
        { INT32_MAX, 0, PtzRight },
        { 0, INT32_MIN, PtzDown },
        { INT32_MIN, INT32_MIN, PtzDownLeft },
        { INT32_MAX, INT32_MAX, PtzUpRight },
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgmentDirection(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

// The fields the queues' entries carry, with the others the completion code fills.
struct Entry {
    int32_t lHandle = 0;
    int32_t lServer = 0;
    std::string sCHList;
    int32_t lResult = 0;
    bool bDone = false;
    bool bInUse = false;
    std::string sTag;
};

// One idle entry with lHandle -1, the form each queue starts in; a handle other than -1 marks an
// entry busy, as the XML test shows.
std::vector<Entry> FreshQueue()
{
    Entry e;
    e.lHandle = -1;
    return { e };
}

TEST(GetFreeSyncSlot, GroupQueue)
{
    auto group = FreshQueue();
    auto xml = FreshQueue();
    group[0].sCHList = "1,2";
    EXPECT_EQ(GetFreeSyncSlot(SyncQueueGroup, group, xml), 0);
    EXPECT_TRUE(group[0].bInUse);
    EXPECT_EQ(group[0].sCHList, ""); // emptied
    // Entry 0 is now in use, so with no free entry the queue grows: the new entry 1 has lHandle
    // and lServer -1 and is already reserved.
    EXPECT_EQ(GetFreeSyncSlot(SyncQueueGroup, group, xml), 1);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[1].lHandle, -1);
    EXPECT_EQ(group[1].lServer, -1);
    EXPECT_TRUE(group[1].bInUse);
    // The control host frees entry 0; it is handed out again before the queue grows.
    group[0] = Entry {};
    group[0].lHandle = -1;
    EXPECT_EQ(GetFreeSyncSlot(SyncQueueGroup, group, xml), 0);
    EXPECT_EQ(group.size(), 2u);
    EXPECT_EQ(xml.size(), 1u);
}

TEST(GetFreeSyncSlot, XmlQueueNeverHandsOneEntryToTwoCallers)
{
    auto group = FreshQueue();
    auto xml = FreshQueue();
    xml.push_back(xml[0]);
    xml[0].lHandle = 17; // busy
    xml[1].sTag = "old";
    xml[1].lServer = 3;
    // Entry 0 is skipped for its handle 17 and entry 1 is taken; reserving it resets its tag and
    // server.
    const int32_t first = GetFreeSyncSlot(SyncQueueXml, group, xml);
    EXPECT_EQ(first, 1); // the lowest free entry, before any is appended
    EXPECT_EQ(xml[1].sTag, "");
    EXPECT_EQ(xml[1].lServer, -1);
    EXPECT_EQ(xml.size(), 2u);
    // A second caller before the first stored its handle gets another entry.
    const int32_t second = GetFreeSyncSlot(SyncQueueXml, group, xml);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, 2);
    // Released as the control host does: free again, and reused.
    xml[1] = Entry {};
    xml[1].lHandle = -1;
    xml[1].lServer = -1;
    EXPECT_EQ(GetFreeSyncSlot(SyncQueueXml, group, xml), 1);
    EXPECT_EQ(group.size(), 1u);
    EXPECT_FALSE(group[0].bInUse);
}

TEST(GetFreeSyncSlot, OtherKindsChangeNothing)
{
    auto group = FreshQueue();
    auto xml = FreshQueue();
    // These kinds return 0 without reserving or appending, so a result of 0 alone does not tell an
    // ignored call from a reservation of entry 0.
    for (int16_t kind : { int16_t { 2 }, int16_t { -1 } }) {
        EXPECT_EQ(GetFreeSyncSlot(kind, group, xml), 0);
        EXPECT_FALSE(group[0].bInUse);
        EXPECT_FALSE(xml[0].bInUse);
        EXPECT_EQ(group.size() + xml.size(), 2u);
    }
}

TEST(GetFreeSyncSlot, TakeProceduresAlone)
{
    std::vector<Entry> empty;
    EXPECT_EQ(CheckKDTRecSyncArray(empty), -1);
    EXPECT_EQ(CheckProRecSyncArray(empty), -1);
    auto q = FreshQueue();
    q[0].bInUse = true; // reserved, not yet sent
    EXPECT_EQ(CheckKDTRecSyncArray(q), -1);
    q[0].bInUse = false;
    // A free entry is returned by index but, unlike a reservation by GetFreeSyncSlot, is left not
    // in use.
    EXPECT_EQ(CheckProRecSyncArray(q), 0);
    EXPECT_FALSE(q[0].bInUse);
}

struct Device {
    int16_t serverIndex = -1;
    std::string address;
};

TEST(GetNVRArrayIndex, FirstMatchElseZero)
{
    const std::vector<Device> devices = { { -1, "" }, { 4, "a" }, { 7, "b" }, { 9, "c" }, { 9, "d" } };
    // Two entries hold 9 and the first, index 3, is returned; a miss gives 0, the same as a match
    // at index 0.
    EXPECT_EQ(GetNVRArrayIndex(9, devices, &Device::serverIndex), 3);
    EXPECT_EQ(GetNVRArrayIndex(4, devices, &Device::serverIndex), 1);
    EXPECT_EQ(GetNVRArrayIndex(5, devices, &Device::serverIndex), 0);
    EXPECT_EQ(GetNVRArrayIndex(-1, devices, &Device::serverIndex), 0);
    EXPECT_EQ(GetNVRArrayIndex(3, std::vector<Device> {}, &Device::serverIndex), 0);
    // Without a member pointer the elements themselves are compared.
    EXPECT_EQ(GetNVRArrayIndex(2, std::vector<int16_t> { 0, 1, 2 }), 2);
}

struct Slot {
    std::string sKDT_IP;
};

TEST(CheckNoNVR, MessageOnlyWhenNoRecorder)
{
    std::array<Slot, 16> slots {};
    int shown = 0;
    auto tell = [&](int32_t text, int32_t title) {
        ++shown;
        EXPECT_EQ(text, 92);
        EXPECT_EQ(title, 570);
    };
    // Only the last of the 16 slots holds an address, so this passes only if the check reaches
    // slot 15.
    slots[15].sKDT_IP = "192.0.2.7";
    EXPECT_FALSE(CheckNoNVR(slots, &Slot::sKDT_IP, tell));
    EXPECT_EQ(shown, 0);
    slots[15].sKDT_IP.clear();
    EXPECT_TRUE(CheckNoNVR(slots, &Slot::sKDT_IP, tell));
    EXPECT_EQ(shown, 1);
}

} // namespace
