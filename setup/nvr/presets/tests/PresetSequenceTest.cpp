// The preset sequence page's lists.
#include "setup/nvr/presets/PresetSequence.h"

#include "setup/deviceproto/RecorderCgi.h"

#include <gtest/gtest.h>

namespace {

using namespace setup::nvr::presets;
using Strings = std::vector<std::string>;

// Rows always cover presets 1 to 8. Each name is taken from the record index whose ID matches, so
// ID[0] = 3 names preset 3 "Gate", and zero IDs name nothing. A CGI answer with nine entries is
// cut to eight.
TEST(PresetSequence, EntriesFromReplies)
{
    Module_XML::PresetListRec r;
    r.ID = { 3, 1, 0, 0, 0, 0, 0, 0 };
    r.Name[0] = "Gate";
    r.Name[1] = "Dock";
    EXPECT_EQ(XmlPresetEntries(r), (Strings { "1:Dock", "2:", "3:Gate", "4:", "5:", "6:", "7:", "8:" }));
    EXPECT_EQ(CgiPresetEntries("1:a,2:b,3:c,4:d,5:e,6:f,7:g,8:h,9:i").size(), 8u);
}

// Spaces around numbers are ignored. Each listed preset moves from the pool to the sequence once,
// in list order. The repeated 3 and the absent 7 are dropped.
TEST(PresetSequence, PlacementTakesEachListedPresetOnce)
{
    SequenceLists l;
    l.presets = { "1:a", "2:b", "3:c", "4:d" };
    PlaceSequence(l, "3, 1,3,7");
    EXPECT_EQ(l.sequence, (Strings { "3:c", "1:a" }));
    EXPECT_EQ(l.presets, (Strings { "2:b", "4:d" }));
}

// Adding skips the unnamed "2:". A removed entry goes back into the pool in number order. Moving
// up keeps the selection on the moved entry, and a move at either end does nothing. SequenceText
// joins the numbers with commas, and an empty sequence gives "".
TEST(PresetSequence, Editing)
{
    SequenceLists l;
    l.presets = { "1:a", "2:", "4:d" };
    l.sequence = { "3:c" };
    l.presetSel = 1;
    AddSelected(l); // no name: stays
    EXPECT_EQ(l.presets.size(), 3u);
    l.seqSel = 0;
    RemoveSelected(l);
    EXPECT_EQ(l.presets, (Strings { "1:a", "2:", "3:c", "4:d" }));
    l.presetSel = 0;
    AddSelected(l);
    l.presetSel = 2;
    AddSelected(l);
    EXPECT_EQ(l.sequence, (Strings { "1:a", "4:d" }));
    l.seqSel = 1;
    MoveUp(l);
    EXPECT_EQ(l.sequence, (Strings { "4:d", "1:a" }));
    EXPECT_EQ(l.seqSel, 0);
    MoveUp(l);
    EXPECT_EQ(l.seqSel, 0);
    EXPECT_FALSE(MoveButtonsFor(l).up);
    MoveDown(l);
    EXPECT_EQ(l.sequence, (Strings { "1:a", "4:d" }));
    MoveDown(l);
    EXPECT_EQ(l.seqSel, 1);
    EXPECT_FALSE(MoveButtonsFor(l).down);
    EXPECT_EQ(SequenceText(l), "1,4");
    l.sequence.clear();
    EXPECT_EQ(SequenceText(l), "");
}

// Seconds map to combo positions: "10" gives position 4. Unlisted or empty seconds fall back to
// kDefaultDwell, as do positions outside 0 to 8. An unreadable CGI dwell comes through as position
// 0.
TEST(PresetSequence, Dwell)
{
    EXPECT_EQ(DwellForSeconds("10"), 4);
    EXPECT_EQ(DwellForSeconds("7"), kDefaultDwell);
    EXPECT_EQ(DwellForSeconds(""), kDefaultDwell);
    EXPECT_EQ(DwellForPosition(8), 8);
    EXPECT_EQ(DwellForPosition(9), kDefaultDwell);
    EXPECT_EQ(DwellForPosition(-1), kDefaultDwell);
    EXPECT_EQ(DwellForPosition(ModuleCGI::ReadPresetSeqDwell("camera_c1.ptz.presetseqdwell=x")), 0);
}

// DwellTime 45 opens as position 7. The sequence keeps the recorder's order, 2 then 1, leaving six
// presets in the pool. Without a preset list the opening is incomplete, empty and silent. A blank,
// unparsable or RET -1 sequence reply gives text 7 with the full pool. RET 0 without a sequence is
// complete, with the default dwell.
TEST(PresetSequence, OpeningAnXmlRecorder)
{
    Module_XML::PresetListRec r;
    r.ID = { 1, 2, 0, 0, 0, 0, 0, 0 };
    r.Name[0] = "Gate";
    r.Name[1] = "Dock";
    const std::string seq = R"(<RESPONSE ID="32858" RET="0"><CHList><CH No="1"><SeqList><Seq><PresetList>)"
                            R"(<Preset ID="2" DwellTime="45"/><Preset ID="1" DwellTime="45"/>)"
                            R"(</PresetList></Seq></SeqList></CH></CHList></RESPONSE>)";
    SequenceOpening o = XmlOpening(r, seq);
    EXPECT_TRUE(o.complete);
    EXPECT_EQ(o.lists.sequence, (Strings { "2:Dock", "1:Gate" }));
    EXPECT_EQ(o.lists.presets.size(), 6u);
    EXPECT_EQ(o.lists.dwell, 7);

    o = XmlOpening(std::nullopt, seq); // refused preset list: nothing, silently
    EXPECT_FALSE(o.complete);
    EXPECT_TRUE(o.lists.presets.empty());
    EXPECT_EQ(o.message, 0);

    for (const char* unread : { "", " ", "no document", R"(<RESPONSE ID="32858" RET="-1"/>)" }) {
        o = XmlOpening(r, unread); // text 7, the presets shown, no sequence
        EXPECT_FALSE(o.complete) << unread;
        EXPECT_EQ(o.message, 7) << unread;
        EXPECT_EQ(o.lists.presets.size(), 8u) << unread;
        EXPECT_TRUE(o.lists.sequence.empty()) << unread;
        EXPECT_EQ(o.lists.dwell, kDefaultDwell) << unread;
    }

    o = XmlOpening(r, R"(<RESPONSE ID="32858" RET="0"/>)"); // no sequence, no dwell
    EXPECT_TRUE(o.complete && o.lists.sequence.empty());
    EXPECT_EQ(o.lists.dwell, kDefaultDwell);
}

// The CGI list is cut to presets 1 to 8, so 9 is dropped, the second 8 is ignored and two entries
// remain. Dwell 12 is outside the positions, so the default is used.
TEST(PresetSequence, OpeningAPlainCgiRecorder)
{
    const SequenceOpening o = CgiOpening("1:a,2:b,3:c,4:d,5:e,6:f,7:g,8:h,9:i", " 9 , 8,1,8", 12);
    EXPECT_EQ(o.lists.sequence, (Strings { "8:h", "1:a" }));
    EXPECT_EQ(o.lists.presets.size(), 6u);
    EXPECT_EQ(o.lists.dwell, kDefaultDwell);
    EXPECT_TRUE(o.complete);
}

TEST(PresetSequence, Controls)
{
    struct Case {
        const char* family;
        bool complete;
        SequenceControls want;
    };
    // OK and editing are on only for a complete opening of a family other than "OrlaqPro". Cancel
    // is on in every case.
    for (const Case& c : { Case { "KDT856", true, { true, true, true } },
             Case { "KDT", true, { true, true, true } }, Case { "OrlaqPro", true, { false, true, false } },
             Case { "KDT856", false, { false, true, false } } }) {
        const SequenceControls got = SequenceControlsFor(c.family, c.complete);
        EXPECT_EQ(got.ok, c.want.ok) << c.family << c.complete;
        EXPECT_EQ(got.cancel, c.want.cancel) << c.family;
        EXPECT_EQ(got.edit, c.want.edit) << c.family << c.complete;
    }
}

// A refused write shows 722 and keeps the lists and OK without saving. A write that succeeds shows
// nothing, clears the lists and saves.
TEST(PresetSequence, RefusedWriteKeepsThePage)
{
    const SequenceWriteOutcome refused = AfterSequenceWrite(false);
    EXPECT_EQ(refused.message, 722);
    EXPECT_FALSE(refused.clearLists);
    EXPECT_TRUE(refused.okEnabled);
    EXPECT_FALSE(refused.save);
    const SequenceWriteOutcome ok = AfterSequenceWrite(true);
    EXPECT_EQ(ok.message, 0);
    EXPECT_TRUE(ok.clearLists && ok.save);
}

} // namespace
