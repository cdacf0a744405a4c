// Manual recording from panes: the XML families' flags and stop requests, the other
// recorders' slots, and that one family's rebuild leaves the other's lists alone.
#include "viewer/live/ManualRecording.h"

#include <gtest/gtest.h>

using namespace viewer::live;

namespace {

// Builds the 64-pane channel table, with -1 marking an empty pane; each listed pair overwrites its
// pane, so pane indexes must lie in 0..63.
std::array<int32_t, 64> Panes(std::initializer_list<std::pair<int, int32_t>> shown)
{
    std::array<int32_t, 64> panes {};
    panes.fill(-1);
    for (const auto& [pane, code] : shown)
        panes[static_cast<size_t>(pane)] = code;
    return panes;
}

// Marks which of the 16 recorders belong to the XML family; server numbers must lie in 0..15.
std::array<bool, 16> XmlAt(std::initializer_list<int> servers)
{
    std::array<bool, 16> xml {};
    for (int s : servers)
        xml[static_cast<size_t>(s)] = true;
    return xml;
}

} // namespace

TEST(ManualRecordingLists, EntryHelpers)
{
    EXPECT_EQ(RemoveChannelNumber("2,5,7", 5), "2,7");
    // Empty entries are dropped along with the removed number, so removing 2 from "2,,5," leaves
    // "5".
    EXPECT_EQ(RemoveChannelNumber("2,,5,", 2), "5");
    EXPECT_EQ(RemoveChannelNumber("5", 5), "");
    EXPECT_EQ(AppendChannelNumber("", 5), "5");
    EXPECT_EQ(AppendChannelNumber("2,", 5), "2,5");
    EXPECT_TRUE(ListHoldsChannel("12,5,3", 5));
    EXPECT_FALSE(ListHoldsChannel("15,25", 5));
}

TEST(ManualRecordingLists, XmlRecorderStartsAndStopsOnClicks)
{
    ManualRecording rec;
    const auto xml = XmlAt({ 1 });
    // A code is server * 64 + slot and the lists hold slot + 1, so code 68 is server 1, slot 4,
    // listed as "5".
    const int32_t ch5 = 64 + 4;
    const auto panes = Panes({ { 0, ch5 }, { 1, 64 + 1 } });
    ManualRecClick click = rec.Click(0, ch5, panes, xml);
    EXPECT_TRUE(click.handled);
    EXPECT_FALSE(click.sendStop);
    EXPECT_EQ(rec.ManualRecCHList(1), "5");
    EXPECT_EQ(rec.IconPicture(ch5), kManualRecIconOn);
    EXPECT_TRUE(rec.xmlFlag(ch5));

    rec.Click(1, 64 + 1, panes, xml);
    EXPECT_EQ(rec.ManualRecCHList(1), "5,2");
    // A second click on a listed channel removes it and returns the stop request for server 1,
    // channel number 2.
    click = rec.Click(1, 64 + 1, panes, xml);
    EXPECT_TRUE(click.sendStop);
    EXPECT_EQ(click.channelNumber, 2);
    EXPECT_EQ(click.server, 1);
    EXPECT_EQ(rec.ManualRecCHList(1), "5");
    EXPECT_EQ(rec.IconPicture(ch5), kManualRecIconOn);
    EXPECT_EQ(rec.IconPicture(64 + 1), kManualRecIconOff);
}

TEST(ManualRecordingLists, OtherRecorderFollowsThePaneSlots)
{
    ManualRecording rec;
    const auto xml = XmlAt({});
    // Code 199 is server 3, slot 7, so its list entry is 8; pane 4 shows another slot of the same
    // server and is not added.
    const int32_t code = 3 * 64 + 7;
    const auto panes = Panes({ { 0, code }, { 3, code }, { 4, 3 * 64 } });
    rec.Click(0, code, panes, xml);
    EXPECT_EQ(rec.ManualRecCHList(3), "8,8"); // listed once per pane that shows it
    EXPECT_EQ(rec.IconPicture(code), kManualRecIconOn);
    // A click on either pane that shows the channel clears both entries, and no stop request is
    // sent because server 3 is not flagged as XML.
    const ManualRecClick stop = rec.Click(3, code, panes, xml);
    EXPECT_FALSE(stop.sendStop);
    EXPECT_EQ(rec.ManualRecCHList(3), "");
    EXPECT_EQ(rec.IconPicture(code), kManualRecIconOff);
}

TEST(ManualRecordingLists, ClicksOnTheOtherFamilyLeaveXmlRecordingRunning)
{
    ManualRecording rec;
    const auto xml = XmlAt({ 0 });
    const int32_t xmlCh = 2; // recorder 0, channel 3
    const int32_t kdtCh = 64 * 5 + 1; // recorder 5, channel 2
    const auto panes = Panes({ { 0, xmlCh }, { 1, kdtCh } });
    rec.Click(0, xmlCh, panes, xml);
    rec.Click(1, kdtCh, panes, xml);
    EXPECT_EQ(rec.ManualRecCHList(0), "3");
    EXPECT_EQ(rec.ManualRecCHList(5), "2");
    rec.Click(1, kdtCh, panes, xml);
    EXPECT_EQ(rec.ManualRecCHList(0), "3");
    EXPECT_EQ(rec.ManualRecCHList(5), "");
    EXPECT_TRUE(rec.xmlFlag(xmlCh));
}

TEST(ManualRecordingLists, EmptyPaneAndResetKeepFlags)
{
    ManualRecording rec;
    const auto xml = XmlAt({ 0 });
    const auto panes = Panes({ { 0, 4 } });
    // An empty pane (-1) is not handled.
    EXPECT_FALSE(rec.Click(2, -1, panes, xml).handled);
    rec.Click(0, 4, panes, xml);
    // Reset empties the lists but leaves the per-channel XML flags set.
    rec.Reset();
    EXPECT_EQ(rec.ManualRecCHList(0), "");
    // The flag stayed on: the next click stops and sends the stop request.
    EXPECT_TRUE(rec.Click(0, 4, panes, xml).sendStop);
    // Server numbers outside 0..15 give an empty list.
    EXPECT_EQ(rec.ManualRecCHList(-1), "");
    EXPECT_EQ(rec.ManualRecCHList(16), "");
}
