/*
 * Builds the settings form's two grids as plain models from IntelligentFormState: the channel
 * choice with its mode tick boxes for page 0, and the single settings row for page 1. Column
 * widths come from the layout shares, and each tick box comes from the same checked-state
 * functions the click handlers use.
 */
#include "setup/analytics/IntelligentGrids.h"

#include "common/lang/LangText.h"
#include "setup/analytics/IntelligentLayout.h"
#include "setup/analytics/settings/ChannelSettings.h"

namespace setup::analytics {

namespace db = Module_DB_Access;
using grids::Cell;
using grids::Picture;
using Module_PublicFunction::GetLangText;

namespace {

Picture box(bool on)
{
    return on ? Picture::Ticked : Picture::Unticked;
}

// Turns the shares into widths for the given total through ShareWidths, with every column centred.
template <std::size_t N>
std::vector<grids::Column> columns(
    const std::array<double, N>& shares, int widthTwips, const std::array<QString, N>& headers)
{
    const auto widths = grids::ShareWidths(widthTwips, std::vector<double>(shares.begin(), shares.end()));
    std::vector<grids::Column> out;
    for (std::size_t i = 0; i < N; ++i)
        out.push_back({ headers[i], widths[i], grids::kAlignCentre });
    return out;
}

} // namespace

grids::GridModel ChannelChoiceGrid(const IntelligentFormState& state, int gridWidthTwips)
{
    grids::GridModel m;
    // With no recorder chosen, the model has no columns and no rows.
    if (!state.server)
        return m;
    const auto& k = state.TmpKDT;
    const int channels = std::clamp<int>(k.iKDT_Maxchannel, 0, db::kMaxChannel);
    int withAddress = 0;
    for (int c = 0; c < channels; ++c)
        withAddress += k.sSub_CH_IP[std::size_t(c)].empty() ? 0 : 1;
    m.scrollBar = withAddress >= layout::kChoiceScrollBarFrom;
    m.columns = columns(layout::kChoiceShares, gridWidthTwips - (m.scrollBar ? layout::kScrollBarTwips : 0),
        std::array<QString, 8> { QStringLiteral("NVR"), GetLangText(55), GetLangText(183) });
    m.columns[2].alignment = grids::kAlignLeft;
    for (int c = 0; c < channels; ++c) {
        const auto i = std::size_t(c);
        // Channels with no address, an analytics id of 1 or more, or the camera event enabled are
        // left out of the list.
        if (k.sSub_CH_IP[i].empty() || k.lSub_CH_IntelligentID[i] >= 1 || k.bSub_CH_Cam_MD_Enabled[i])
            continue;
        std::vector<Cell> row { Cell(QString::number(*state.server + 1)),
            Cell(QString::number(k.iSub_Channel[i])), Cell(QString::fromStdString(k.sSub_CH_Name[i])) };
        for (int column = 3; column <= 7; ++column)
            row.emplace_back(QString(), box(ChoiceBoxChecked(state, int16_t(column), int16_t(c))));
        m.rows.push_back(std::move(row));
    }
    return m;
}

grids::GridModel ChannelSettingsGrid(const IntelligentFormState& state, int gridWidthTwips)
{
    grids::GridModel m;
    m.columns = columns(layout::kSettingsShares, gridWidthTwips,
        std::array<QString, 7> { QStringLiteral("NVR"), GetLangText(55), GetLangText(191), GetLangText(677),
            GetLangText(675), GetLangText(676), GetLangText(781) });
    // The header row is built even when no recorder is chosen, but the data row needs one.
    if (!state.server)
        return m;
    std::vector<Cell> row { Cell(QString::number(*state.server + 1)),
        Cell(QString::number(state.channel + 1)) };
    for (int column = 2; column <= kSettingsCameraColumn; ++column)
        row.emplace_back(QString(), box(SettingsBoxChecked(state, column)));
    m.rows.push_back(std::move(row));
    return m;
}

} // namespace setup::analytics
