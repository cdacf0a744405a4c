/*
 * Applies the stored default start to the live grid in one pass. It shows either the plain start
 * split, or a fixed display (start split, named pattern or last session's channels) after hiding
 * every pane, or a 16-split with the sequence tab opened and started. Every grid step runs through
 * Guarded, so a throw is logged under CheckDefaultStart and the next step still runs.
 */
#include "viewer/main/MainViewerDefaultStart.h"

#include "common/splitlayout/SplitLayoutTable.h"
#include "common/views/ViewGlobals.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/main/MainViewerGuard.h"
#include "viewer/main/MainViewerLogic.h"
#include "viewer/sequence/SequencePanel.h"

#include <algorithm>

namespace viewer::main {

void ApplyDefaultStart(Module_DB_Access::DefaultStartRecord& d, viewer::live::LiveGrid& grid,
    viewer::sequence::SequencePanel& sequence, const std::function<void()>& openSequenceTab)
{
    auto& g = grid;
    constexpr const char* kProc = "CheckDefaultStart";
    // No recorder is chosen yet, so this is the paging of all recorders.
    const auto pagingReset = [&] { g.settlePaging(); };
    // Each pane's OSD size follows the height in twips of its video inside the pane. Only the
    // pattern start and the last-layout start apply it.
    const auto osdSizes = [&] {
        for (int p = 0; p < viewer::live::kPaneCount; ++p)
            g.Video(p).set_lOsdSize(
                common::splitlayout::OsdSizeForHeightTwips(g.pane(p).childTwips(g.Video(p)).height()));
    };
    int32_t start = 0;
    // With this flag at 0, only the start split is shown; the fix and sequence starts are not
    // looked at.
    if (d.iForm_MainViewer == 0) {
        Guarded(kProc, [&] { g.ChangeSplitMode(0, true, start, d.iStartSplit); });
        pagingReset();
        return;
    }
    // Every fix mode returns, so a fix start never reaches the sequence start below.
    if (d.bFixStart) {
        for (int p = 0; p < viewer::live::kPaneCount; ++p)
            Guarded(kProc, [&] {
                g.initialICON(p);
                g.pane(p).hide();
            });
        const auto& patterns = Module_DB_Access::PatternList();
        const bool named
            = std::any_of(patterns.begin(), patterns.end(), [](const auto& e) { return !e.sName.empty(); });
        switch (d.iFixDisplayMode) {
        case 0:
            Guarded(kProc, [&] { g.ChangeSplitMode(0, true, start, d.iStartSplit); });
            pagingReset();
            return;
        case 1:
            if (!d.sStartPatternName.empty() && named) {
                // Only the first pattern whose name matches is connected, and its list index goes
                // to Video_Connect as the index.
                for (size_t i = 0; i < patterns.size(); ++i) {
                    if (patterns[i].sName != d.sStartPatternName)
                        continue;
                    Guarded(kProc, [&] {
                        const int16_t split = patterns[i].iSplit;
                        g.ComponentLocation(split, 0);
                        int32_t index = static_cast<int32_t>(i);
                        g.Video_Connect(1, index, split, std::string());
                        g.showStoredLayout(split);
                    });
                    break;
                }
                osdSizes();
                return;
            }
            Guarded(kProc, [&] { g.ChangeSplitMode(0, true, start, 16); });
            pagingReset();
            return;
        case 2:
            Guarded(kProc, [&] {
                // A stored channel list that is non-empty but holds no channel is rebuilt from the
                // KDT list for the last split and written back into d. An empty list is kept as it
                // is.
                if (!d.MVChannel.empty() && !HasAnyChannel(d.MVChannel))
                    d.MVChannel = BuildDefaultStartChannelList(Module_DB_Access::KDTList(), d.iLastSplit);
                g.ComponentLocation(d.iLastSplit, 0);
                g.Video_Connect(4, start, d.iLastSplit, d.MVChannel);
                g.showStoredLayout(d.iLastSplit);
            });
            osdSizes();
            return;
        default:
            return;
        }
    }
    // Each of the four steps is guarded on its own, so the sequence is still filled and started
    // even if opening the tab throws.
    if (d.bSEQStart) {
        Guarded(kProc, [&] { g.ChangeSplitMode(0, true, start, 16); });
        Guarded(kProc, [&] { openSequenceTab(); });
        Guarded(kProc, [&] { sequence.FillValuetoLIST(d); });
        Guarded(kProc, [&] { sequence.StartFromDefault(d); });
    }
}

} // namespace viewer::main
