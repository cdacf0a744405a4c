/*
 * Widget-free rules of the main viewer: the side-tab rows and marker, tab-click outcomes, the
 * 64-entry pane channel lists and the CPU bar. AfterTabClick applies a DecideTabClick result;
 * Ignored and RefusedFullScreen clicks leave the state unchanged.
 */
#include "viewer/main/MainViewerLogic.h"

#include <QStringList>

#include <cmath>

namespace viewer::main {

TabRowLayout ChangeMenuPosition(int index)
{
    TabRowLayout L;
    const bool lowerChosen = index > 2;
    for (int i : kSideTabs) {
        const bool upperRow = i <= 2;
        // The chosen row always gets 350 and the other row 35: index 3 puts tabs 0-2 at 35 and
        // tabs 3, 4 and 9 at 350. Labels sit 15 lower only while the upper row is chosen.
        const bool front = upperRow != lowerChosen;
        const int shape = front ? 350 : 35;
        L.shapeTop[static_cast<size_t>(i)] = shape;
        L.labelTop[static_cast<size_t>(i)] = lowerChosen ? shape : shape + 15;
    }
    // Any index other than 0-4 and 9 leaves markerLeft empty.
    switch (index) {
    case 0:
    case 3:
        L.markerLeft = 10;
        break;
    case 1:
    case 4:
        L.markerLeft = 1100;
        break;
    case 2:
    case 9:
        L.markerLeft = 2180;
        break;
    default:
        break;
    }
    return L;
}

TabClick DecideTabClick(int index, bool fullScreenOnMainMonitor, bool sequenceRunning)
{
    TabClick c;
    // Checked first, so for index 4 it wins over every other rule.
    if (index == 4 && fullScreenOnMainMonitor) {
        c.kind = TabClick::Kind::RefusedFullScreen;
        return c;
    }
    if (index == 7 || index == 8 || index > 9 || index < 0)
        return c;
    if (index == 5 || index == 6) {
        c.kind = TabClick::Kind::PtzPage;
        c.page = index - 5;
        return c;
    }
    c.kind = TabClick::Kind::SidePage;
    c.page = index == 9 ? 5 : index;
    c.asksFirst = sequenceRunning;
    c.opensSequence = index == 4;
    return c;
}

MainViewerState AfterTabClick(MainViewerState state, const TabClick& click)
{
    if (click.kind == TabClick::Kind::PtzPage) {
        state.ptzPage = click.page;
    } else if (click.kind == TabClick::Kind::SidePage) {
        state.sidePage = click.page;
        state.sequenceTab = click.opensSequence;
    }
    return state;
}

int SideTabColumn(int index)
{
    switch (index) {
    case 0:
    case 3:
        return 0;
    case 1:
    case 4:
        return 1;
    default:
        return 2;
    }
}

std::string BuildDefaultStartChannelList(const Module_DB_Access::KDTArray& kdt, int lastSplit)
{
    std::string out;
    // A flat cursor k * 64 + l across all servers' slots; each pane takes the first address at or
    // after it, so no slot is given twice.
    int search = 0;
    for (int j = 0; j < 64; ++j) {
        int code = -1;
        if (j < lastSplit) {
            for (int k = search / 64; k < Module_DB_Access::kMaxKDT && code < 0; ++k) {
                const auto& s = kdt[static_cast<size_t>(k)];
                const int first = k == search / 64 ? search % 64 : 0;
                const int last = std::min<int>(s.iKDT_Maxchannel, Module_DB_Access::kMaxChannel);
                for (int l = first; l < last; ++l)
                    if (!s.sSub_CH_IP[static_cast<size_t>(l)].empty()) {
                        code = k * 64 + l;
                        break;
                    }
            }
            // When the slots run out the cursor stays, so every later pane gets -1 too. Example:
            // addresses at server 0 slots 0 and 2 and server 1 slot 5, with lastSplit 4, give
            // "0,2,69,-1" followed by sixty more -1.
            if (code >= 0)
                search = code + 1;
        }
        if (j > 0)
            out += ',';
        out += std::to_string(code);
    }
    return out;
}

std::string BuildKeptLayout(const std::array<int32_t, 64>& paneChannels, int split)
{
    std::string out;
    for (int i = 0; i < 64; ++i) {
        if (i > 0)
            out += ',';
        // A split of 0 or less gives all -1; 64 or more keeps every pane's channel.
        out += std::to_string(i < split ? paneChannels[static_cast<size_t>(i)] : -1);
    }
    return out;
}

bool HasAnyChannel(std::string_view list)
{
    size_t pos = 0;
    // The <= lets an empty last item through, so "", "-1," and "-1,,-1" all return true, as does "
    // -1".
    while (pos <= list.size()) {
        const size_t comma = list.find(',', pos);
        const std::string_view item
            = list.substr(pos, comma == std::string_view::npos ? list.npos : comma - pos);
        if (item != "-1")
            return true;
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    return false;
}

int CountConfiguredChannels(const Module_DB_Access::KDTArray& kdt)
{
    int n = 0;
    for (const auto& s : kdt)
        for (int l = 0; l < std::min<int>(s.iKDT_Maxchannel, Module_DB_Access::kMaxChannel); ++l)
            if (!s.sSub_CH_IP[static_cast<size_t>(l)].empty())
                ++n;
    return n;
}

int CpuBarValue(const QString& loadText)
{
    int i = 0;
    const QString t = loadText.trimmed();
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    // Only a leading sign, digits and dots are kept: "12.5%" gives 13, while "1.2.3" or a lone "+"
    // fail to convert and give 0.
    while (i < t.size() && (t[i].isDigit() || t[i] == '.'))
        ++i;
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    if (!ok)
        return 0;
    // Negative values give 1, not 0.
    if (v < 0)
        return 1;
    if (v > 100)
        return 100;
    return static_cast<int>(std::lround(v));
}

} // namespace viewer::main
