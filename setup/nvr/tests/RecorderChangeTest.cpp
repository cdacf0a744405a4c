// Committing, renaming and removing a recorder in the working copies, and what follows in
// patterns, start-up lists and full-screen sequences.
#include "setup/nvr/AfterRecorderChange.h"
#include "setup/nvr/RecorderCommit.h"
#include "setup/nvr/RecorderRemoval.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/emapdb/EMap.h"
#include "common/views/ViewGlobals.h"
#include "setup/configdb/WorkingCopies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

namespace db = Module_DB_Access;
using namespace setup::nvr;

// Full-screen sequence rows kept in memory, one per window and kind.
struct MemoryRows {
    // Sequence rows for each kind, kept by window number. rows() hands the code under test
    // closures over these maps, so the stored rows are these maps.
    std::map<int, db::FullscreenSEQInfo> byChannel, byRecorder, byPattern;
    FullscreenRows rows()
    {
        const auto reader = [](std::map<int, db::FullscreenSEQInfo>& m) {
            // operator[] creates an empty row the first time a window is read. Stamping
            // FullscreenID means that even a fresh row is written back under the window it was
            // read for.
            return [&m](int16_t w) {
                auto row = m[w];
                row.FullscreenID = w;
                return row;
            };
        };
        const auto writer = [](std::map<int, db::FullscreenSEQInfo>& m) {
            // The row's own FullscreenID picks the slot, so a row read through the matching reader
            // lands where it came from.
            return [&m](const db::FullscreenSEQInfo& r) { m[r.FullscreenID] = r; };
        };
        // Positional braces fill FullscreenRows with the three readers and then the three writers,
        // each in the order channel, recorder, pattern.
        return { reader(byChannel), reader(byRecorder), reader(byPattern), writer(byChannel),
            writer(byRecorder), writer(byPattern) };
    }
};

class RecorderChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All globals are reset first, so each test starts from the same working copies.
        db::ResetGlobals();
        db::ResetEMapGlobals();
        db::ResetAnalyticsGlobals();
        db::ResetViewGlobals();
        db::InitialSetValue();
        // Two recorders, numbered 1 and 2, each with four channels at distinct addresses. Each
        // gets an e-map node of type 2 whose ID is the recorder number and whose name is the
        // recorder's.
        for (int s = 0; s < 2; ++s) {
            auto& k = db::KDTEditList()[s];
            k.iKDT_Num = static_cast<int16_t>(s + 1);
            k.sKDT_Name = "NVR" + std::to_string(s + 1);
            k.sKDT_IP = "10.0.0." + std::to_string(s + 1);
            k.iKDT_HttpPort = 80;
            k.iKDT_Maxchannel = 4;
            for (int c = 0; c < 4; ++c) {
                k.iSub_Channel[c] = static_cast<int16_t>(c + 1);
                k.sSub_CH_IP[c] = "10.1." + std::to_string(s) + "." + std::to_string(c);
                k.iSub_CH_HttpPort[c] = 80;
            }
            db::EMapGroupInfo node;
            node.iMap_Type = 2;
            node.iMap_ID = static_cast<int16_t>(s + 1);
            node.sName = k.sKDT_Name;
            db::EMapGroupEditList().push_back(node);
        }
        db::EMapGroupInfo home;
        home.sName = "MainMap";
        // With the home map inserted in front, recorder 1's node sits at index 1 and recorder 2's
        // at index 2.
        db::EMapGroupEditList().insert(db::EMapGroupEditList().begin(), home);
        // There is one motion region per recorder, and both are on channel number 2 (index 1 of
        // the channel arrays).
        db::MotionROIEditList().assign(2, {});
        db::MotionROIEditList()[0].iServerNo = 1;
        db::MotionROIEditList()[1].iServerNo = 2;
        for (auto& r : db::MotionROIEditList())
            r.iChannelNo = 2;
        db::IntelligentSettingEditList()[0].bMotionEnable[1] = true;
        db::IntelligentSettingEditList()[0].bTripwireEnable[1] = true;
        db::PatternEditList() = {
            { "u", 1, 4, "1,65,-1,-1", "mixed", false }, // recorder 1 channel 2, recorder 2 channel 2
            { "u", 2, 4, "64,65,-1,-1", "second only", false },
        };
        // The committed pattern list starts equal to the working one.
        db::PatternList() = db::PatternEditList();
        // The removal test expects both of these to be reset to 0.
        db::DefaultStartEdit().iFullScreenStartSEQ = { 1, 2 };
    }
    AfterRecorderChange after()
    {
        return AfterRecorderChange({ db::KDTEditList(), db::PatternEditList(), db::PatternList(),
                                       db::DefaultStartEdit(), 2, &db::bDefaultStartChanged() },
            rows.rows());
    }
    // The closures from rows() refer to these maps, so the fixture member must outlive every
    // AfterRecorderChange built by after().
    MemoryRows rows;
};

TEST_F(RecorderChange, ARenameReachesTheEMapNodeAndTheIcons)
{
    auto edit = OpenRecorder(1);
    edit.nameBox = "nvr1"; // a change of letter case is a change
    // ASSERT stops the test here, so the commit is never run on a refused edit.
    ASSERT_EQ(CheckCommit(edit), CommitCheck::Commit);
    auto checks = after();
    CommitRecorder(edit, checks);
    EXPECT_EQ(db::KDTEditList()[0].sKDT_Name, "nvr1");
    EXPECT_TRUE(db::KDTEditList()[0].bModified);
    // Index 1 is recorder 1's node because the home map sits at index 0.
    EXPECT_EQ(db::EMapGroupEditList()[1].sName, "nvr1");
    EXPECT_TRUE(db::EMapGroupEditList()[1].bChanged);
    EXPECT_EQ(db::EMapIconEditList()[0].iconSlots[3].sParent, "nvr1");
    // Renaming alone drops no region and resets no analytics setting.
    EXPECT_EQ(db::MotionROIEditList().size(), 2u);
    EXPECT_TRUE(db::IntelligentSettingEditList()[0].bMotionEnable[1]);
}

TEST_F(RecorderChange, AnEmptiedNameIsRefusedAndARecorderWithoutChannelsIsOfferedForRemoval)
{
    auto edit = OpenRecorder(1);
    edit.nameBox.clear();
    EXPECT_EQ(CheckCommit(edit), CommitCheck::EmptyName);
    // The edit is reopened so the emptied name from the first check does not carry over.
    edit = OpenRecorder(1);
    for (auto& ip : edit.current.sSub_CH_IP)
        ip.clear();
    edit.current.sSub_CH_IP[10] = "10.9.9.9"; // beyond the channel count: not a channel
    EXPECT_EQ(CheckCommit(edit), CommitCheck::AskRemoval);
}

TEST_F(RecorderChange, AMovedChannelLosesItsRegionsAndAnalytics)
{
    auto edit = OpenRecorder(1);
    edit.current.sSub_CH_IP[1] = "10.5.5.5";
    edit.current.sSub_CH_IP[2].clear(); // emptied: camera fields go, motion stays
    // This enables motion on the channel being emptied, to show that emptying keeps it.
    db::IntelligentSettingEditList()[0].bMotionEnable[2] = true;
    auto checks = after();
    CommitRecorder(edit, checks);
    // Recorder 1's region was on the moved channel and is dropped.
    ASSERT_EQ(db::MotionROIEditList().size(), 1u);
    EXPECT_EQ(db::MotionROIEditList()[0].iServerNo, 2); // the other recorder's region stays
    EXPECT_TRUE(db::MotionROIEditList()[0].bChanged);
    const auto& s = db::IntelligentSettingEditList()[0];
    EXPECT_FALSE(s.bMotionEnable[1]);
    EXPECT_FALSE(s.bTripwireEnable[1]);
    EXPECT_TRUE(s.bMotionEnable[2]);
    // Only index 1, the moved channel, is flagged as changed.
    EXPECT_TRUE(s.bChanged[1]);
    EXPECT_FALSE(s.bChanged[0]);
    const auto& k = db::KDTEditList()[0];
    // The emptied channel loses its channel ID but keeps its HTTP port.
    EXPECT_EQ(k.iSub_ChannelID[2], -1);
    EXPECT_EQ(k.iSub_CH_HttpPort[2], 80);
    EXPECT_EQ(k.lSub_CH_IntelligentID[1], -1);
    // The emptied channel's icon is detached from the recorder, while the moved channel's icon
    // keeps its parent.
    EXPECT_EQ(db::EMapIconEditList()[0].iconSlots[2].sParent, "");
    EXPECT_EQ(db::EMapIconEditList()[0].iconSlots[1].sParent, "NVR1");
}

TEST_F(RecorderChange, RemovingARecorderRemovesItsRowsAndItsReferences)
{
    // Two entries; removing one leaves a single entry, and FilterList empties any list left with
    // fewer than two.
    rows.byChannel[0].ChannelList = "1\\1,2\\2";
    rows.byRecorder[1].NVRList = "1,2";
    db::DefaultStartEdit().sSEQKDTList = "1,2,3";
    db::DefaultStartEdit().iSEQMode = 1;
    db::GroupEditList()[3].CHPrivilege[1] = "0:";
    db::KDTEditList()[1].sKDT_IP = "10.0.0.2";
    db::KDTEditList()[2].sKDT_IP = "10.0.0.3";
    int saves = 0;
    auto checks = after();
    // The flag is cleared after after() is built, so the check further down proves that RemoveKDT
    // itself sets it.
    db::bDefaultStartChanged() = false;

    // The second port counts saves; removal must save exactly once.
    RemoveKDT(2, checks, { nullptr, [&] { ++saves; } });

    EXPECT_EQ(saves, 1);
    const auto& k = db::KDTEditList()[1];
    EXPECT_TRUE(k.sKDT_IP.empty());
    EXPECT_TRUE(k.bModified);
    EXPECT_EQ(k.iKDT_VideoPort, 554);
    EXPECT_TRUE(k.sSub_CH_IP[0].empty());
    // 193 is also the length DefaultRecorderRights returns in the wizard tests.
    EXPECT_EQ(db::GroupEditList()[3].CHPrivilege[1].size(), 193u);
    EXPECT_EQ(db::GroupList()[3].CHPrivilege[1].size(), 193u);
    EXPECT_TRUE(std::ranges::none_of(
        db::EMapGroupEditList(), [](const auto& n) { return n.iMap_Type == 2 && n.iMap_ID == 2; }));
    ASSERT_EQ(db::MotionROIEditList().size(), 1u);
    EXPECT_EQ(db::MotionROIEditList()[0].iServerNo, 1);
    // Patterns: recorder 2's panes emptied; a pattern left without channels is emptied.
    EXPECT_EQ(db::PatternEditList()[0].sCHSequence, "1,-1,-1,-1");
    EXPECT_EQ(db::PatternEditList()[0].sName, "mixed");
    // Both of this pattern's panes belonged to recorder 2, so the whole pattern is emptied.
    EXPECT_EQ(db::PatternEditList()[1].sName, "");
    EXPECT_TRUE(db::PatternEditList()[1].bChanged);
    // Start-up lists.
    EXPECT_EQ(db::DefaultStartEdit().sSEQKDTList, "1,3");
    EXPECT_TRUE(db::bDefaultStartChanged()); // so the save writes it
    EXPECT_EQ(db::DefaultStartEdit().iSEQMode, 1);
    EXPECT_EQ(rows.byChannel[0].ChannelList, ""); // one entry is too few
    EXPECT_EQ(db::DefaultStartEdit().iFullScreenStartSEQ[0], 0);
    EXPECT_EQ(rows.byRecorder[1].NVRList, "");
    EXPECT_EQ(db::DefaultStartEdit().iFullScreenStartSEQ[1], 0);
    EXPECT_EQ(CustomEventsOff(2), "&customevent_c1=0&customevent_c2=0");
}

// FilterList keeps the entries the predicate accepts, and returns true only when it had to empty
// the list.
TEST(ListFilter, FewerThanTwoEntriesEmptyTheList)
{
    std::string list = "1,2,3";
    // Keeping all but "2" leaves "1,3", which is two entries, so the list stays and the result is
    // false.
    EXPECT_FALSE(FilterList(list, [](const std::string& e) { return e != "2"; }));
    EXPECT_EQ(list, "1,3");
    // Only "1" passes, and a single entry is too few, so the list is emptied and the result is
    // true.
    EXPECT_TRUE(FilterList(list, [](const std::string& e) { return e == "1"; }));
    EXPECT_EQ(list, "");
}

} // namespace
