/*
 * Builds the GridModels of the overview pages from database records without touching widgets. Each
 * builder takes its headers from language texts and splits the width left after the fixed picture
 * columns (and a scroll bar, when shown) with ShareWidths. It then pushes one row per record that
 * qualifies. Picture columns hold Picture roles for the widget layer to map, while the analytics
 * grid adds icon strips by image-list position.
 */
#include "setup/grids/Overviews.h"

#include "common/lang/LangText.h"

#include <algorithm>
#include <cmath>

namespace setup::grids {

using Module_DB_Access::GroupInfo;
using Module_DB_Access::KDTInfo;
using Module_PublicFunction::GetLangText;

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

Column picture()
{
    // A fixed-width picture column with an empty header.
    return { QString(), kPictureColumnTwips, kAlignLeft };
}

} // namespace

int ConfiguredChannels(const KDTInfo& recorder)
{
    // Clamping keeps the loop inside the channel arrays; a negative maximum counts nothing.
    const int channels = std::clamp<int>(recorder.iKDT_Maxchannel, 0, Module_DB_Access::kMaxChannel);
    int n = 0;
    for (int c = 0; c < channels; ++c)
        if (!recorder.sSub_CH_IP[c].empty())
            ++n;
    return n;
}

QString RecorderModelCell(const KDTInfo& recorder)
{
    const std::string& model = recorder.sKDT_DisplayDeviceType;
    // Only a model starting with 'K' whose brand differs from that exact string shows "-". An
    // empty model shows empty.
    if (!model.empty() && model.front() == 'K' && recorder.sKDT_Brand != "Tolbrook")
        return QStringLiteral("-");
    return q(model);
}

GridModel RecorderOverview(const Module_DB_Access::KDTArray& recorders, int gridWidthTwips)
{
    GridModel m;
    const auto w
        = ShareWidths(gridWidthTwips - 2 * kPictureColumnTwips, { 0.10, 0.25, 0.25, 0.15, 0.10, 0.15 });
    m.columns = {
        { QStringLiteral("NVR"), w[0], kAlignCentre },
        { GetLangText(362), w[1], kAlignLeft },
        { GetLangText(363) + QLatin1Char(':') + GetLangText(364), w[2], kAlignLeft },
        { GetLangText(381), w[3], kAlignLeft },
        { GetLangText(382), w[4], kAlignLeft },
        { GetLangText(271), w[5], kAlignCentre },
        picture(),
        picture(),
    };
    for (const KDTInfo& r : recorders) {
        // Slots without an address are skipped, so rows are packed and a row's position is not its
        // slot; the first column carries iKDT_Num.
        if (r.sKDT_IP.empty())
            continue;
        m.rows.push_back({ { QString::number(r.iKDT_Num) }, { q(r.sKDT_Name) },
            { q(r.sKDT_IP) + QLatin1Char(':') + QString::number(r.iKDT_HttpPort) }, { q(r.sKDT_Brand) },
            { RecorderModelCell(r) }, { QString::number(ConfiguredChannels(r)) }, { {}, Picture::Modify },
            { {}, Picture::Remove } });
    }
    return m;
}

GridModel UserOverview(
    const TmpUserList& users, const std::array<GroupInfo, 7>& groups, int gridWidthTwips, int32_t& adminCount)
{
    GridModel m;
    const auto shown = std::count_if(
        users.begin(), users.end(), [](const Module_DB_Access::UserInfo& u) { return !u.sUser.empty(); });
    // The scroll bar appears once 8 or more users have a non-empty name, and its width is then
    // taken off the shared width.
    m.scrollBar = shown >= 8;
    const int available = gridWidthTwips - 2 * kPictureColumnTwips - (m.scrollBar ? kScrollBarTwips : 0);
    const auto w = ShareWidths(available, { 0.4, 0.6 });
    // The first column is zero width. It holds i, the position in the full users list, counting
    // skipped entries, so a row maps back to its user.
    m.columns = { { QString(), 0, kAlignLeft }, { GetLangText(362), w[0], kAlignLeft },
        { GetLangText(423), w[1], kAlignLeft }, picture(), picture() };
    adminCount = 0;
    for (size_t i = 0; i < users.size(); ++i) {
        const auto& u = users[i];
        if (u.sUser.empty() || u.sUser == "Empty")
            continue;
        // A user whose group index is outside the array is still shown, with an empty group cell.
        const bool known = u.iGroup >= 0 && u.iGroup < static_cast<int>(groups.size());
        const QString group = known ? q(groups[u.iGroup].Name) : QString();
        m.rows.push_back({ { QString::number(i) }, { q(u.sUser) }, { group }, { {}, Picture::Modify },
            { {}, Picture::Remove } });
        // Only shown users are counted, so "Empty" entries never add administrators.
        if (u.iGroup == 0)
            ++adminCount;
    }
    return m;
}

GridModel GroupOverview(const std::array<GroupInfo, 7>& groups, int gridWidthTwips)
{
    GridModel m;
    // Each of the five text and right columns gets a fifth of the width after one picture column;
    // for example, 5480 twips gives 1000 each.
    const int share = static_cast<int>(std::nearbyint((gridWidthTwips - kPictureColumnTwips) * 0.2));
    m.columns = { { GetLangText(423), share, kAlignCentre }, { GetLangText(100), share, kAlignCentre },
        { GetLangText(432), share, kAlignCentre }, { GetLangText(740), share, kAlignCentre },
        { QStringLiteral("KDV"), share, kAlignCentre }, { QString(), kPictureColumnTwips, kAlignCentre } };
    const auto right = [](int16_t v) {
        // Only the value 1 counts as granted; every other value shows as denied.
        return Cell { {}, v == 1 ? Picture::RightGranted : Picture::RightDenied };
    };
    for (const GroupInfo& g : groups)
        m.rows.push_back({ { q(g.Name) }, right(g.Live), right(g.Setting), right(g.Export),
            right(g.KDVControl), { {}, Picture::Modify } });
    return m;
}

GridModel AnalyticsOverview(const AnalyticsSources& src, int gridWidthTwips)
{
    struct Listed {
        int slot, channel;
    };
    std::vector<Listed> listed;
    // Every recorder slot is scanned, including ones without an address, and channels are clamped
    // as in ConfiguredChannels.
    for (int s = 0; s < Module_DB_Access::kMaxKDT; ++s) {
        const KDTInfo& r = src.recorders[s];
        const int channels = std::clamp<int>(r.iKDT_Maxchannel, 0, Module_DB_Access::kMaxChannel);
        for (int c = 0; c < channels; ++c)
            if (r.lSub_CH_IntelligentID[c] > 0 || r.bSub_CH_Cam_MD_Enabled[c])
                listed.push_back({ s, c });
    }
    GridModel m;
    // The scroll bar is added at 17 or more listed channels.
    m.scrollBar = listed.size() >= 17;
    const int available = gridWidthTwips - 2 * kPictureColumnTwips - (m.scrollBar ? kScrollBarTwips : 0);
    const auto w = ShareWidths(available, { 0.10, 0.10, 0.30, 0.50 });
    m.columns = { { QStringLiteral("NVR"), w[0], kAlignCentre }, { GetLangText(55), w[1], kAlignCentre },
        { GetLangText(183), w[2], kAlignLeft }, { GetLangText(779), w[3], kAlignLeft }, picture(),
        picture() };
    const auto on = [](int s, int c) {
        // Slots and channels are 0-based here, while record rows store 1-based server and channel
        // numbers.
        return [s, c](const auto& row) { return row.iServerNo == s + 1 && row.iChannelNo == c + 1; };
    };
    for (const Listed& entry : listed) {
        // Plain variables: the lambdas below capture them, which older compilers refuse for
        // structured bindings.
        const int s = entry.slot;
        const int c = entry.channel;
        const KDTInfo& r = src.recorders[s];
        const auto& set = src.settings[s];
        std::vector<int> icons;
        if (set.bMotionEnable[c]) {
            // A motion region counts only if some row of this channel has a grid string containing
            // '1'; rows with no ticked cell give the grey icon.
            const bool region = std::any_of(src.motion.begin(), src.motion.end(), [&](const auto& row) {
                return on(s, c)(row)
                    && std::any_of(row.sGridRow.begin(), row.sGridRow.end(),
                        [](const std::string& g) { return g.find('1') != std::string::npos; });
            });
            // The strip order is fixed: motion, malicious attack, object loss, tripwire, then
            // camera motion.
            icons.push_back(region ? 6 : 19);
        }
        if (set.bMaliciousEnable[c])
            icons.push_back(7);
        if (set.bObjectLossEnable[c])
            icons.push_back(std::any_of(src.objectLoss.begin(), src.objectLoss.end(), on(s, c)) ? 15 : 21);
        if (set.bTripwireEnable[c])
            icons.push_back(std::any_of(src.tripwire.begin(), src.tripwire.end(), on(s, c)) ? 16 : 22);
        if (r.bSub_CH_Cam_MD_Enabled[c])
            icons.push_back(23);
        // The channel column shows iSub_Channel[c], not the position c.
        m.rows.push_back({ { QString::number(r.iKDT_Num) }, { QString::number(r.iSub_Channel[c]) },
            { q(r.sSub_CH_Name[c]) }, { {}, Picture::None, icons }, { {}, Picture::Modify },
            { {}, Picture::Remove } });
    }
    return m;
}

int EventServerFillColumn(int kind)
{
    // The warning-sound grid (kind 3) fills column 2; every other kind fills column 1.
    return kind == 3 ? 2 : 1;
}

GridModel EventServerGrid(int kind, const std::array<Module_DB_Access::ListenServerInfo, 3>& servers)
{
    GridModel m;
    const QString item = GetLangText(174);
    // Mail lists 2 entries, warning sound 1, and FTP and alert 3. Any kind outside 0 to 2 is built
    // as the warning-sound grid.
    const int entries = kind == 0 ? 2 : kind == 3 ? 1 : 3;
    switch (kind) {
    case 0:
        m.columns = { { item, 0, kAlignCentre }, { GetLangText(464), 0, kAlignLeft },
            { GetLangText(470), 0, kAlignCentre }, { GetLangText(465), 0, kAlignLeft }, picture() };
        break;
    case 1:
    case 2:
        m.columns = { { item, 0, kAlignCentre }, { GetLangText(469), 0, kAlignLeft },
            { GetLangText(470), 0, kAlignCentre }, picture() };
        break;
    default:
        m.columns = { { item, 0, kAlignCentre }, { GetLangText(472), 0, kAlignLeft },
            { GetLangText(473), 0, kAlignLeft }, picture() };
        break;
    }
    for (int n = 1; n <= entries; ++n) {
        const auto& s = servers[n - 1];
        std::vector<Cell> row { { QString::number(n) } };
        std::vector<QString> values;
        bool filled = false;
        switch (kind) {
        case 0:
            // Each kind decides whether an entry is filled from one key field; for mail this is
            // the sender address, not the server.
            filled = !s.sMailFrom.empty();
            values = { q(s.sMailServer), QString::number(s.lMailPort), q(s.sMailUser) };
            break;
        case 1:
            filled = !s.sFTPserverIP.empty();
            values = { q(s.sFTPserverIP), QString::number(s.iFTPPort) };
            break;
        case 2:
            filled = !s.sAlertIP.empty();
            values = { q(s.sAlertIP), QString::number(s.iAlertPort) };
            break;
        default:
            filled = !s.sWaringName.empty();
            values = { q(s.sWaringName), q(s.sWarningPath) };
            break;
        }
        for (const QString& v : values)
            row.push_back({ filled ? v : QString() });
        row.push_back({ {}, Picture::Modify });
        m.rows.push_back(std::move(row));
    }
    return m;
}

} // namespace setup::grids
