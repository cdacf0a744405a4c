/*
 * Turns the recorder form's data into GridModel columns and rows with language captions, without
 * touching any widget. Column widths are shares of the given twips width left after the fixed
 * picture columns are taken off. The channel list also reserves room for its scroll bar and
 * reports how many channels have an address.
 */
#include "setup/nvr/RecorderGrids.h"

#include "common/lang/LangText.h"

namespace setup::nvr {

namespace db = Module_DB_Access;
using grids::Cell;
using grids::Column;
using grids::GridModel;
using grids::kAlignCentre;
using grids::kAlignLeft;
using grids::Picture;

namespace {

QString text(int id)
{
    return Module_PublicFunction::GetLangText(id);
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Ticked and Configured keep their own pictures; Unticked and any other value draw the unticked
// box.
Picture tickPicture(Tick t)
{
    switch (t) {
    case Tick::Ticked:
        return Picture::Ticked;
    case Tick::Configured:
        return Picture::Configured;
    case Tick::Unticked:
        break;
    }
    return Picture::Unticked;
}

} // namespace

GridModel SearchListModel(const SearchList& list, int widthTwips)
{
    GridModel m;
    m.scrollBar = true;
    // The first column is a fixed picture column; the other five split the remaining width
    // 30/20/10/20/20.
    const auto w = grids::ShareWidths(widthTwips - grids::kPictureColumnTwips, { 0.3, 0.2, 0.1, 0.2, 0.2 });
    m.columns = { { {}, grids::kPictureColumnTwips, kAlignLeft }, { text(278), w[0], kAlignLeft },
        { text(363), w[1], kAlignLeft }, { text(364), w[2], kAlignCentre }, { text(381), w[3], kAlignLeft },
        { text(382), w[4], kAlignLeft } };
    for (const auto& r : list.rows)
        m.rows.push_back({ { {}, tickPicture(r.tick) }, { q(r.device.name) }, { q(r.device.address) },
            { QString::number(r.device.httpPort) }, { q(r.device.brand) }, { q(r.device.model) } });
    return m;
}

GridModel StatusModel(const std::vector<DetectStatusRow>& rows, int widthTwips)
{
    GridModel m;
    m.scrollBar = true;
    // No picture column here: all six text columns share the full width.
    const auto w = grids::ShareWidths(widthTwips, { 0.2, 0.15, 0.1, 0.15, 0.1, 0.3 });
    m.columns = { { text(278), w[0], kAlignLeft }, { text(363), w[1], kAlignLeft },
        { text(364), w[2], kAlignCentre }, { text(382), w[3], kAlignLeft }, { text(280), w[4], kAlignCentre },
        { text(403), w[5], kAlignLeft } };
    for (const auto& r : rows)
        m.rows.push_back({ { q(r.name) }, { q(r.ip) }, { q(r.port) }, { q(r.model) }, { q(r.channels) },
            { q(r.status) } });
    return m;
}

GridModel ChannelListModel(const db::KDTInfo& kdt, int widthTwips, int& valid)
{
    GridModel m;
    int w = widthTwips - 2 * grids::kPictureColumnTwips;
    // Six or more channels turn the scroll bar on and take 285 twips off the shared width, so the
    // four text columns shrink while the picture columns keep their size.
    m.scrollBar = kdt.iKDT_Maxchannel >= 6;
    if (m.scrollBar)
        w -= 285;
    const auto shares = grids::ShareWidths(w, { 0.1, 0.2, 0.1, 0.6 });
    m.columns = { { text(55), shares[0], kAlignCentre }, { text(363), shares[1], kAlignLeft },
        { text(364), shares[2], kAlignCentre }, { text(579), shares[3], kAlignLeft },
        { {}, grids::kPictureColumnTwips, kAlignLeft }, { {}, grids::kPictureColumnTwips, kAlignLeft } };
    valid = 0;
    // OrlaqPro channels show the RemoveFixed picture instead of Remove.
    const Picture remove = kdt.sKDT_DeviceType == "OrlaqPro" ? Picture::RemoveFixed : Picture::Remove;
    // Rows stop at iKDT_Maxchannel or the table's channel count, whichever is smaller. Every row
    // gets the modify picture, but only a channel with an address gets its address, port, name and
    // remove picture, and adds to valid.
    for (int i = 0; i < kdt.iKDT_Maxchannel && i < db::kMaxChannel; ++i) {
        std::vector<Cell> row { { QString::number(i + 1) }, {}, {}, {}, { {}, Picture::Modify }, {} };
        if (!kdt.sSub_CH_IP[i].empty()) {
            ++valid;
            row[1] = { q(kdt.sSub_CH_IP[i]) };
            row[2] = { QString::number(kdt.iSub_CH_HttpPort[i]) };
            row[3] = { q(kdt.sSub_CH_Name[i]) };
            row[5] = { {}, remove };
        }
        m.rows.push_back(std::move(row));
    }
    return m;
}

} // namespace setup::nvr
