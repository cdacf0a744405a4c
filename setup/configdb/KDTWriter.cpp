/*
 * Turns one recorder slot's channels into rows of table KDT and stores them. columnNames and
 * BuildKDTRows walk the same column lists in the same order, so names and values line up position
 * by position. Both add the extra xml-family columns only for the device types IsXmlFamily
 * accepts. Per-stream and per-range values are joined into text, and SaveMyKDT deletes the slot's
 * rows and inserts the built ones in one transaction.
 */
#include "setup/configdb/KDTWriter.h"

#include "common/db/Globals.h"
#include "common/db/KDTColumns.h"
#include "common/db/internal/FieldIO.h"
#include "common/log/Module_Log.h"
#include "platform/db/DbError.h"
#include "setup/configdb/WriteTransaction.h"

namespace Module_DB_Access {
namespace {

constexpr const char* kLabel = "Module_DB_Access - SaveMyKDT";

using platform::db::Value;

std::string streamValue(const std::string& v)
{
    return v;
}
std::string streamValue(int16_t v)
{
    return std::to_string(v);
}
std::string streamValue(bool v)
{
    // Booleans are stored as the words "True" and "False".
    return v ? "True" : "False";
}

template <class T> std::string joinValues(const PerStream<T>& values)
{
    std::string out;
    // Streams are joined by ";" with no trailing separator, e.g. {1,2,3} gives "1;2;3".
    for (size_t s = 0; s < values.size(); ++s) {
        if (s > 0)
            out += ';';
        out += streamValue(values[s]);
    }
    return out;
}

// The column names in the order of the row values BuildKDTRows makes.
std::vector<std::string> columnNames(bool xmlFamily)
{
    // A name added here must be pushed at the same place in BuildKDTRows, or every later value
    // lands in the wrong column.
    std::vector<std::string> names;
    for (const auto& c : recorderColumns())
        names.emplace_back(c.name);
    names.emplace_back("iKDTId"); // stored only: the loader numbers the slot itself
    for (const auto& c : channelColumns())
        names.emplace_back(c.name);
    names.emplace_back("iPower"); // stored only
    for (const auto& c : streamColumns())
        names.emplace_back(c.name);
    for (int n = 1; n <= kMaxPreset; ++n)
        names.emplace_back("sSub_CH_Preset" + std::to_string(n));
    if (xmlFamily) {
        names.emplace_back("iSub_CH_VideoIDCount");
        for (const auto& c : proChannelColumns())
            names.emplace_back(c.name);
        for (const auto& c : proStreamColumns())
            names.emplace_back(c.name);
        for (const auto& c : proRangeColumns())
            names.emplace_back(c.name);
    }
    return names;
}

std::string insertSql(const std::vector<std::string>& columns)
{
    std::string sql = "INSERT INTO \"KDT\" (";
    std::string marks;
    // One placeholder per column, with each name passed through quoteName, so two columns give
    // "?,?" after VALUES.
    for (size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? "," : "") + platform::db::quoteName(columns[i]);
        marks += i ? ",?" : "?";
    }
    return sql + ") VALUES (" + marks + ")";
}

} // namespace

std::string JoinStreams(const PerStream<std::string>& values)
{
    return joinValues(values);
}
std::string JoinStreams(const PerStream<int16_t>& values)
{
    return joinValues(values);
}
std::string JoinStreams(const PerStream<bool>& values)
{
    return joinValues(values);
}

std::string JoinRanges(const PerStream<KDTProRanges>& ranges, std::vector<int16_t> KDTProRanges::*list)
{
    std::string out;
    // Streams are separated by ";" and a stream's values by ",", so {1,2} followed by {} gives
    // "1,2;".
    for (size_t s = 0; s < ranges.size(); ++s) {
        if (s > 0)
            out += ';';
        const auto& values = ranges[s].*list;
        for (size_t i = 0; i < values.size(); ++i)
            out += (i ? "," : "") + std::to_string(values[i]);
    }
    return out;
}

std::string PresetText(const KDTPresetInfo& presets, int index)
{
    const auto i = static_cast<size_t>(index);
    const std::string number = std::to_string(presets.iSub_CH_PresetNo[i]);
    // An unnamed preset is stored as its number alone and a named one as number, name and image,
    // e.g. "5,Gate,g.jpg".
    if (presets.sSub_CH_PresetName[i].empty())
        return number;
    return number + "," + presets.sSub_CH_PresetName[i] + "," + presets.sSub_CH_PresetImage[i];
}

bool IsXmlFamily(const std::string& deviceType)
{
    return deviceType == "KDT856" || deviceType == "OrlaqPro";
}

KDTRows BuildKDTRows(const KDTInfo& kdt, const KDTProInfo& pro, int slot)
{
    // Checked first because the channel loop indexes the per-channel arrays up to iKDT_Maxchannel.
    if (kdt.iKDT_Maxchannel > kMaxChannel)
        throw platform::db::DbError("recorder " + std::to_string(slot + 1) + " has "
            + std::to_string(kdt.iKDT_Maxchannel) + " channels, at most 64 are stored");
    const bool xml = IsXmlFamily(kdt.sKDT_DeviceType);
    KDTRows out { columnNames(xml), {} };
    const auto number = static_cast<int16_t>(slot + 1);
    // The stored number is always slot + 1; a different iKDT_Num is only logged, and only for a
    // recorder with channels.
    if (kdt.iKDT_Num != number && kdt.iKDT_Maxchannel > 0)
        Module_Log::LogError(kLabel,
            "recorder number " + std::to_string(kdt.iKDT_Num) + " stored as " + std::to_string(number)
                + ", the number of its slot");
    for (int c = 0; c < kdt.iKDT_Maxchannel; ++c) {
        const auto ch = static_cast<size_t>(c);
        // Channels without an IP get no row, so a recorder with none yields no rows.
        if (kdt.sSub_CH_IP[ch].empty())
            continue;
        std::vector<Value> row;
        row.reserve(out.columns.size());
        for (const auto& col : recorderColumns())
            std::visit([&](auto member) { row.push_back(detail::toValue(kdt.*member)); }, col.field);
        // Overwrites the loaded iKDT_Num with the slot's number, so slot 2 is stored as 3.
        row[0] = Value(static_cast<int>(number)); // iKDT_Num leads the recorder columns
        row.push_back(detail::toValue(kdt.iKDTId));
        const size_t channelAt = row.size();
        for (const auto& col : channelColumns())
            std::visit([&](auto member) { row.push_back(detail::toValue((kdt.*member)[ch])); }, col.field);
        if (kdt.iSub_Channel[ch] != c + 1) {
            Module_Log::LogError(kLabel,
                "recorder " + std::to_string(number) + ": channel number "
                    + std::to_string(kdt.iSub_Channel[ch]) + " stored as " + std::to_string(c + 1));
            // Likewise, position c is stored as channel c + 1 whatever iSub_Channel held.
            row[channelAt] = Value(c + 1); // iSub_Channel leads the channel columns
        }
        row.push_back(detail::toValue(kdt.iPower[ch]));
        for (const auto& col : streamColumns())
            std::visit([&](auto member) { row.push_back(detail::toValue((kdt.*member)[ch])); }, col.field);
        for (int n = 0; n < kMaxPreset; ++n)
            row.emplace_back(PresetText(kdt.Sub_CH_Presets[ch], n));
        if (xml) {
            row.push_back(detail::toValue(kdt.iSub_CH_VideoIDCount[ch]));
            for (const auto& col : proChannelColumns())
                std::visit(
                    [&](auto member) { row.push_back(detail::toValue((pro.*member)[ch])); }, col.field);
            const auto& streams = pro.CH_Pro_Streams[ch];
            for (const auto& col : proStreamColumns())
                std::visit([&](auto member) { row.emplace_back(JoinStreams(streams.*member)); }, col.field);
            for (const auto& col : proRangeColumns())
                row.emplace_back(JoinRanges(streams.*(col.ranges), col.list));
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

bool SaveMyKDT(int slot)
{
    if (slot < 0 || slot >= kMaxKDT) {
        Module_Log::LogError(kLabel, "recorder slot " + std::to_string(slot) + " is outside 0 to 15");
        return false;
    }
    return InOneTransaction(kLabel, [slot](const platform::db::Connection& db) {
        // The rows are built inside the transaction before the delete, so a throw from
        // BuildKDTRows leaves the slot's existing rows in place.
        const auto built = BuildKDTRows(KDTList()[slot], KDTProList()[slot], slot);
        db.execute("DELETE FROM \"KDT\" WHERE iKDT_Num = ?", { slot + 1 });
        // With no rows to insert, the slot's rows are simply removed.
        if (built.rows.empty())
            return;
        auto insert = db.prepare(insertSql(built.columns));
        for (const auto& row : built.rows) {
            insert.reset();
            insert.bindAll(row);
            insert.step();
        }
    });
}

} // namespace Module_DB_Access
