/*
 * Turns events and recorder slots into display texts: the rows of the event grids, the reverse
 * reading of a clicked row, and the info panel's values. Both directions share one column layout:
 * RowOf writes the event id as "SSSCCC-time" with the recorder and channel 1-based, and EventOfRow
 * reads recorder, channel, time and type back from the columns and shifts them to 0-based. Bounds
 * come from kMaxKDT and kMaxChannel together with the size of the slot list actually passed.
 */
#include "viewer/events/EventMonitorRows.h"

#include "common/db/KDTInfo.h"
#include "common/devicecmd/XmlReply.h"
#include "common/lang/LangText.h"
#include "common/time/Module_Time.h"
#include "common/time/modTimeZone.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace viewer::events::EventMonitorRows {

namespace {

using Module_DB_Access::kMaxChannel;
using Module_DB_Access::kMaxKDT;

std::string text(int n)
{
    return Module_PublicFunction::GetLangText(n).toStdString();
}

bool inSlots(int server, int channel, size_t kdts)
{
    // Checks 0-based indices against both the fixed maxima and the list size, so the slot and
    // channel-name lookups stay in range.
    return server >= 0 && server < kMaxKDT && static_cast<size_t>(server) < kdts && channel >= 0
        && channel < kMaxChannel;
}

} // namespace

int NameColumnWidth(int gridWidthPx)
{
    const int used = std::accumulate(kColWidths.begin(), kColWidths.end(), 0);
    // Grid pixels become twips at 15 per pixel and the fixed columns' sum of 11550 is taken out:
    // an 800 px grid gives 12000 - 11550 = 450, and a narrower one gives 0.
    return std::max(0, gridWidthPx * 15 - used);
}

std::string ListTimeText(int64_t utc)
{
    const auto local = modTimeZone::ConvertUTCToLocal(common::time::DateFromStored(utc));
    // A conversion giving the zero date yields empty text, which also keeps LocalTimeWithDst from
    // adding the mark.
    return local == common::time::kZeroDate ? std::string() : common::time::FormatDateTime(local);
}

std::string LocalTimeWithDst(int64_t utc)
{
    std::string out = ListTimeText(utc);
    if (!out.empty()
        && Module_Time::IsDaylightSaving(std::chrono::sys_seconds { std::chrono::seconds { utc } }))
        out += "(DST)";
    return out;
}

std::optional<EventRow> RowOf(
    int number, const CurrentEventRec& e, std::span<const Module_DB_Access::KDTInfo> kdts)
{
    if (!inSlots(e.iServer, e.iChannel, kdts.size()))
        return std::nullopt;
    const auto& slot = kdts[static_cast<size_t>(e.iServer)];
    char key[16];
    // Server 0, channel 4 gives "001005-", and a time of 123 then makes the id "001005-123".
    std::snprintf(key, sizeof key, "%03d%03d-", e.iServer + 1, e.iChannel + 1);
    EventRow row;
    row.eventType = e.iEventType;
    row.cells[kColItem] = std::to_string(number);
    row.cells[kColEventId] = key + std::to_string(e.lTime);
    row.cells[kColTime] = ListTimeText(e.lTime);
    row.cells[kColNvr] = std::to_string(e.iServer + 1);
    row.cells[kColCh] = std::to_string(e.iChannel + 1);
    // The on-line text reflects the slot when the row is drawn, not when the event happened.
    row.cells[kColOnline] = slot.bKDT_Reachable ? "ON" : "OFF";
    row.cells[kColName] = slot.sSub_CH_Name[static_cast<size_t>(e.iChannel)];
    row.cells[kColType] = std::to_string(e.iEventType);
    return row;
}

std::vector<EventRow> RowsOf(
    std::span<const CurrentEventRec> list, std::span<const Module_DB_Access::KDTInfo> kdts, size_t maxRows)
{
    std::vector<EventRow> rows;
    for (const CurrentEventRec& e : list) {
        // The limit counts rows produced, so skipped or out-of-range entries do not use it up, and
        // row numbers stay consecutive.
        if (rows.size() >= maxRows)
            break;
        if (e.lTime < 1)
            continue;
        if (auto row = RowOf(static_cast<int>(rows.size()) + 1, e, kdts))
            rows.push_back(std::move(*row));
    }
    return rows;
}

std::optional<RowEvent> EventOfRow(const std::array<std::string, kListCols>& cells)
{
    const std::string& id = cells[kColEventId];
    const size_t dash = id.find('-');
    // An id without a dash gives no event.
    if (id.empty() || dash == std::string::npos)
        return std::nullopt;
    const auto server = Module_XML::ToInt32(cells[kColNvr]);
    const auto channel = Module_XML::ToInt32(cells[kColCh]);
    const auto time = Module_XML::ToInt32(std::string_view(id).substr(dash + 1));
    const auto type = Module_XML::ToInt16(cells[kColType]);
    // Recorder, channel and time must all parse and lie in range; an unreadable type falls back to
    // 0.
    if (!server || !channel || !time || *server < 1 || *server > kMaxKDT || *channel < 1
        || *channel > kMaxChannel)
        return std::nullopt;
    // The 1-based columns are shifted back to slot and channel indices.
    return RowEvent { *server - 1, *channel - 1, type.value_or(0), *time, cells[kColOnline] == "ON" };
}

int KindTextNumber(int16_t eventType)
{
    // The brand-1 codes 8193 and 12290 share the texts of 2001 and 3002, codes 1 to 3 share one
    // text, and any unlisted code gives text 728.
    switch (eventType) {
    case 2001:
    case 8193:
        return 191;
    case 1:
    case 2:
    case 3:
        return 192;
    case 2002:
        return 677;
    case 2005:
        return 682;
    case 2003:
        return 675;
    case 2006:
        return 681;
    case 2004:
        return 676;
    case 2007:
        return 699;
    case 2008:
        return 700;
    case 2009:
        return 701;
    case 4001:
        return 702;
    case 2011:
        return 727;
    case 3002:
    case 12290:
        return 747;
    default:
        return 728;
    }
}

std::array<std::string, kPanelRows> PanelLabels()
{
    return { "NVR NO. :", "NVR " + text(160), "NVR " + text(161), text(162), text(163), text(164), text(165),
        text(166), text(167) };
}

std::optional<std::array<std::string, kPanelRows>> PanelValues(int server, int channel, int16_t eventType,
    int64_t eventTime, std::span<const Module_DB_Access::KDTInfo> kdts, const std::optional<Contact>& contact)
{
    // Takes 1-based numbers and shifts them before the bounds check, so 0 or 17 gives nullopt.
    if (!inSlots(server - 1, channel - 1, kdts.size()))
        return std::nullopt;
    const auto& slot = kdts[static_cast<size_t>(server - 1)];
    std::array<std::string, kPanelRows> v;
    v[0] = std::to_string(server);
    v[1] = slot.sKDT_Name;
    v[2] = std::to_string(channel);
    v[3] = slot.sSub_CH_Name[static_cast<size_t>(channel - 1)];
    v[4] = text(KindTextNumber(eventType));
    v[5] = LocalTimeWithDst(eventTime);
    // Without a contact rows 6 and 7 stay empty; row 8 is left empty here.
    if (contact) {
        v[6] = contact->user;
        v[7] = contact->phone;
    }
    return v;
}

std::array<std::string, kPanelRows> ClearedPanel(const std::optional<Contact>& contact)
{
    std::array<std::string, kPanelRows> v;
    if (contact) {
        // The cleared panel indents the contact by two spaces and fills row 8 with text 189.
        v[6] = "  " + contact->user;
        v[7] = "  " + contact->phone;
    }
    v[8] = text(189);
    return v;
}

} // namespace viewer::events::EventMonitorRows
