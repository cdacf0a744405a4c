/*
 * Turns a recorder's camera-search reply into rows, and the rows into a grid model. The CGI reply
 * is text with an "OK" first line followed by comma-separated camera lines. The XML reply is read
 * by the XML loader. CamSearchModel lays the rows out in four columns, and PickRow maps a grid
 * row, where the header is row 0, back to its CamRow.
 */
#include "setup/nvr/camerasearch/CameraSearch.h"

#include "common/lang/LangText.h"
#include "setup/deviceproto/ChannelCommands.h"
#include "setup/nvr/profiles/CameraCapability.h"
#include "setup/nvr/profiles/StreamLists.h"

namespace setup::nvr::camerasearch {

namespace {

// A missing field reads as empty, so a short line still makes a row.
std::string field(const std::vector<std::string>& f, size_t i)
{
    return i < f.size() ? f[i] : std::string();
}

} // namespace

std::optional<std::vector<CamRow>> RowsFromCgiReply(std::string_view reply)
{
    if (reply.empty())
        return std::nullopt;
    const auto lines = profiles::SplitLines(reply);
    // The first line must be exactly "OK". A CRLF reply leaves "OK\r" there and is refused, as the
    // tests show.
    if (lines[0] != "OK")
        return std::nullopt;
    std::vector<CamRow> rows;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i] == "\r")
            continue;
        const auto f = profiles::SplitText(lines[i], ",");
        // Fields map as brand 0, model 1, ip 3, port 4; field 2 is skipped. Blank and "\r" lines
        // were passed over above.
        rows.push_back({ field(f, 3), field(f, 0), field(f, 1), field(f, 4) });
    }
    if (rows.empty())
        return std::nullopt;
    return rows;
}

std::optional<std::vector<CamRow>> RowsFromXmlReply(std::string_view reply)
{
    if (reply.empty())
        return std::nullopt;
    std::vector<Module_XML::CamSearchEntry> list;
    if (Module_XML::Load_SearchCAMList_XML(reply, list) == 0)
        return std::nullopt; // no document: the earlier list stays on show
    std::vector<CamRow> rows;
    // Every parsed entry makes a row, with its numeric port turned to text. Unlike the CGI path,
    // an empty list is still returned as rows.
    for (const auto& e : list)
        rows.push_back({ e.sIP, e.sManufacturer, e.sModel, std::to_string(e.lHTTPPort) });
    return rows;
}

grids::GridModel CamSearchModel(const std::vector<CamRow>& rows, int widthTwips)
{
    grids::GridModel m;
    // The grid width is split 20/20/30/30 per cent across the ip, brand, model and port columns,
    // in that order.
    const auto w = grids::ShareWidths(widthTwips, { 0.2, 0.2, 0.3, 0.3 });
    const auto text = [](int n) { return Module_PublicFunction::GetLangText(n); };
    m.columns = { { text(379), w[0], grids::kAlignLeft }, { text(381), w[1], grids::kAlignLeft },
        { text(382), w[2], grids::kAlignLeft }, { text(551), w[3], grids::kAlignCentre } };
    m.scrollBar = true;
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    for (const auto& r : rows)
        m.rows.push_back({ { q(r.ip) }, { q(r.brand) }, { q(r.model) }, { q(r.port) } });
    return m;
}

std::optional<CameraPick> PickRow(const std::vector<CamRow>& rows, int gridRow)
{
    // Grid row 1 is rows[0]. Row 0 and anything past the last row give nothing.
    if (gridRow < 1 || gridRow > static_cast<int>(rows.size()))
        return std::nullopt;
    const auto& r = rows[static_cast<size_t>(gridRow - 1)];
    return CameraPick { r.model, r.ip, r.port };
}

} // namespace setup::nvr::camerasearch
