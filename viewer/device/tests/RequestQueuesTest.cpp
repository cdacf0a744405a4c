/*
 * Tests of the two request queues, where group entries are kind 0 and XML entries are kind 1.
 * GetFreeSyncSlot hands out an entry, and the response calls mark a handle finished with a status
 * and a time. On each tick, GetKDTGroupReturn or GetProXMLReturn hands a finished entry to the
 * done callback, releases its handle through RequestControl and frees the entry. A refused release
 * is retried on later ticks. An entry that waits too long is given up and reported through the
 * optional failure callback.
 */
#include "viewer/device/RequestQueues.h"

#include "common/devicecmd/RequestControl.h"
#include "common/util/SyncSlots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace viewer::device {
namespace {

// The same second on both clocks.
QueueNow At(int64_t s)
{
    // The first second is the UTC time a failure is reported with; the second is the monotonic
    // second that waiting is counted on (see the give-up test).
    return { s, s };
}

// Records every release as (kind, handle); while refuse is set, each release returns -3 as a
// refusal.
class FakeControl : public RequestControl {
public:
    int ReleaseRequest(int kind, int handle) override
    {
        releases.emplace_back(kind, handle);
        return refuse ? -3 : 0;
    }
    std::string GetRequestTag(int) override { return {}; }
    std::string GetCGIReply(int) override { return {}; }
    std::string GetXMLReply(int) override { return {}; }
    std::string GetCommandReply(int) override { return {}; }
    std::vector<std::pair<int, int>> releases;
    bool refuse = false;
};

// Takes a free entry in the queue that kind selects (0 for group, anything else for XML), stamps
// it with the handle and server 3, and returns its index.
int32_t send(std::vector<RecSyncRec>& group, std::vector<RecSyncRec>& xml, int16_t kind, int32_t handle)
{
    const int32_t k = Module_PublicFunction::GetFreeSyncSlot(kind, group, xml);
    auto& q = kind == 0 ? group : xml;
    q[static_cast<size_t>(k)].lHandle = handle;
    q[static_cast<size_t>(k)].lServer = 3;
    return k;
}

TEST(RequestQueuesTest, OneFinishedGroupEntryPerTickInIndexOrder)
{
    // Each queue starts with one entry, so the second group send grows the group queue to two
    // entries.
    std::vector<RecSyncRec> group(1), xml(1);
    send(group, xml, 0, 11);
    send(group, xml, 0, 12);
    EXPECT_TRUE(Module_PublicFunction::CheckKDTRecSyncing(group, 3));
    // Handle 12 finishes first, at 500; handle 11 finishes later, at 501, with status -5.
    ControlKDT::CGIGroupResponse(group, 12, 12, 1, 500);
    ControlKDT::CGIGroupResponse(group, 11, 12, -5, 501);
    ControlKDT::CGIGroupResponse(group, 99, 12, 1, 502); // unknown handle: nothing
    FakeControl control;
    std::vector<int32_t> served;
    auto onDone = [&](RequestControl&, int32_t h, int32_t, int32_t kind, int32_t result, int32_t t) {
        served.push_back(h);
        EXPECT_EQ(kind, 12);
        EXPECT_EQ(result, h == 11 ? -5 : 1);
        EXPECT_EQ(t, h == 11 ? 501 : 500);
    };
    // Only one finished entry is served per tick, in index order: handle 11 at index 0 goes before
    // handle 12, even though 12 finished first.
    ControlKDT::GetKDTGroupReturn(group, control, onDone, At(1000));
    EXPECT_EQ(served, std::vector<int32_t>({ 11 }));
    ControlKDT::GetKDTGroupReturn(group, control, onDone, At(1000));
    EXPECT_EQ(served, std::vector<int32_t>({ 11, 12 }));
    EXPECT_EQ(control.releases, (std::vector<std::pair<int, int>> { { 0, 11 }, { 0, 12 } }));
    // Once both entries are served, no entry for server 3 counts as syncing.
    EXPECT_FALSE(Module_PublicFunction::CheckKDTRecSyncing(group, 3));
    EXPECT_EQ(group.size(), 2u);
    EXPECT_TRUE(group[0].lHandle < 0 && !group[0].bInUse);
}

TEST(RequestQueuesTest, StatusOtherThanOneIsFreedUnreadAndUnreleased)
{
    std::vector<RecSyncRec> group(1), xml(1);
    const int32_t k = send(group, xml, 1, 21);
    // Status 0 rather than 1 makes this a failure.
    ControlPro::ProXMLResponse(xml, 21, 0, 700);
    FakeControl control;
    int calls = 0;
    std::vector<std::string> failed;
    // The done callback must not run. The failure callback gets the index, the result 0 and the
    // time 700, and can still read the entry's server.
    ControlPro::GetProXMLReturn(
        xml, control, [&](auto&&...) { ++calls; }, At(1000),
        [&](int32_t index, int32_t result, int64_t returnTime) {
            // Told before the entry is freed, so the sender can still read what it asked.
            failed.push_back(std::to_string(index) + " " + std::to_string(result) + " "
                + std::to_string(returnTime) + " " + std::to_string(xml[static_cast<size_t>(index)].lServer));
        });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(failed, (std::vector<std::string> { std::to_string(k) + " 0 700 3" }));
    // A failed entry is freed without any release of its handle.
    EXPECT_TRUE(control.releases.empty());
    EXPECT_EQ(xml[static_cast<size_t>(k)].lHandle, -1);
    EXPECT_EQ(xml[static_cast<size_t>(k)].lServer, -1);
    EXPECT_FALSE(xml[static_cast<size_t>(k)].bInUse);
    // The freed entry is taken again instead of growing the queue.
    EXPECT_EQ(Module_PublicFunction::GetFreeSyncSlot(1, group, xml), k);
}

TEST(RequestQueuesTest, RefusedReleaseIsRetriedOnLaterTicksNotLeaked)
{
    std::vector<RecSyncRec> group(1), xml(1);
    send(group, xml, 1, 31);
    ControlPro::ProXMLResponse(xml, 31, 1, 700);
    FakeControl control;
    // Every release is refused, so the entry cannot be freed yet.
    control.refuse = true;
    int calls = 0;
    ControlPro::GetProXMLReturn(
        xml, control, [&](auto&&...) { ++calls; }, At(1000));
    // The reply was routed on the first tick; the entry keeps handle 31 and is marked
    // bReleasePending, not done.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(xml[0].lHandle, 31);
    EXPECT_FALSE(xml[0].bDone);
    EXPECT_TRUE(xml[0].bReleasePending);
    // Still refused at 1001, so handle 31 stays in the entry.
    ControlPro::GetProXMLReturn(
        xml, control, [&](auto&&...) { ++calls; }, At(1001));
    EXPECT_EQ(xml[0].lHandle, 31);
    control.refuse = false;
    ControlPro::GetProXMLReturn(
        xml, control, [&](auto&&...) { ++calls; }, At(1002));
    // The later successful release frees the entry without routing the reply a second time.
    EXPECT_EQ(calls, 1); // routed once only
    EXPECT_EQ(xml[0].lHandle, -1);
    EXPECT_FALSE(xml[0].bInUse);
    EXPECT_EQ(control.releases.back(), std::make_pair(1, 31));
}

TEST(RequestQueuesTest, ReplyThatNeverComesTimesOutAndFreesItsEntry)
{
    std::vector<RecSyncRec> group(1), xml(1);
    send(group, xml, 1, 41);
    send(group, xml, 0, 42);
    // This group entry (index 1) is taken but never given a handle; it must still be freed by the
    // timeout.
    Module_PublicFunction::GetFreeSyncSlot(0, group, xml); // taken and never sent
    FakeControl control;
    // The first ticks at 1000 start the wait. Ticks at exactly 1000 + kRequestGiveUp_s do not give
    // up yet; give-up comes one second later.
    ControlPro::GetProXMLReturn(xml, control, {}, At(1000));
    ControlKDT::GetKDTGroupReturn(group, control, {}, At(1000));
    ControlPro::GetProXMLReturn(xml, control, {}, At(1000 + kRequestGiveUp_s));
    ControlKDT::GetKDTGroupReturn(group, control, {}, At(1000 + kRequestGiveUp_s));
    EXPECT_EQ(xml[0].lHandle, 41);
    EXPECT_TRUE(Module_PublicFunction::CheckKDTRecSyncing(group, 3));
    std::vector<std::pair<int32_t, int32_t>> givenUp;
    int64_t reportedTime = 0;
    // Waiting is counted on the monotonic seconds; the failure is reported at the UTC time.
    ControlPro::GetProXMLReturn(
        xml, control, {}, { 9000, 1001 + kRequestGiveUp_s }, [&](int32_t index, int32_t result, int64_t t) {
            givenUp.emplace_back(index, result);
            reportedTime = t;
        });
    EXPECT_EQ(reportedTime, 9000);
    ControlKDT::GetKDTGroupReturn(group, control, {}, At(1001 + kRequestGiveUp_s));
    // Only the XML entry is reported, as index 0 with result -163; these group ticks pass no
    // failure callback.
    EXPECT_EQ(givenUp, (std::vector<std::pair<int32_t, int32_t>> { { 0, -163 } }));
    EXPECT_EQ(xml[0].lHandle, -1);
    EXPECT_FALSE(xml[0].bInUse);
    EXPECT_FALSE(Module_PublicFunction::CheckKDTRecSyncing(group, 3));
    EXPECT_FALSE(group[1].bInUse);
    // Only the two entries that had handles are released; the entry that was never sent frees with
    // no release.
    EXPECT_EQ(control.releases, (std::vector<std::pair<int, int>> { { 1, 41 }, { 0, 42 } }));
}

} // namespace
} // namespace viewer::device
