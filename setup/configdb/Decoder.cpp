/*
 * Moves the one configured decoder unit between the tables KDV and KDV_CH and the static
 * KDVDeviceInfo in KDVDeviceList(). The column lists pair each column name with a member pointer
 * held in a variant. GetKDV reads and SaveMyKDV writes the same columns in the same order through
 * std::visit. Output settings and per-channel stream lists live in text columns that the String
 * and Parse helpers pack and unpack. GetKDV fills the unit in place, and SaveMyKDV replaces slot
 * 0's rows inside one transaction.
 */
#include "setup/configdb/Decoder.h"

#include "common/db/Module_DB_Access.h"
#include "common/db/internal/DbSteps.h"
#include "common/db/internal/FieldIO.h"
#include "common/db/internal/TextSplit.h"
#include "setup/configdb/WriteTransaction.h"

#include <charconv>

namespace Module_DB_Access {
namespace {

constexpr const char* kLoadLabel = "Module_DB_Access - GetKDV";

// This order is the order of the KDV insert's columns and values; iKDVIndex, sKDVScreen and
// sKDVScreen2 are handled outside this list.
const KDVColumn kUnit[] = {
    { "sIP", &KDVDeviceInfo::sIP },
    { "sDevicetype", &KDVDeviceInfo::sDevicetype },
    { "lHttpPort", &KDVDeviceInfo::lHttpPort },
    { "lStreamingPort", &KDVDeviceInfo::lStreamingPort },
    { "sUserName", &KDVDeviceInfo::sUserName },
    { "sPassword", &KDVDeviceInfo::sPassword },
    { "sBrand", &KDVDeviceInfo::sBrand },
    { "sModel", &KDVDeviceInfo::sModel },
    { "sVersion", &KDVDeviceInfo::sVersion },
    { "sDeviceName", &KDVDeviceInfo::sDeviceName },
    { "iMaxChSupport", &KDVDeviceInfo::iMaxChSupport },
    { "iTimeZone", &KDVDeviceInfo::iTimeZone },
    { "iSummerTime", &KDVDeviceInfo::iSummerTime },
};

// The 35 per-channel columns, each indexed by channel position on load and save; sCamVideoList is
// handled separately as packed text.
const KDVChannelColumn kChannel[] = {
    { "iCamCH", &KDVDeviceInfo::iCamCH },
    { "sCamName", &KDVDeviceInfo::sCamName },
    { "sCamIP", &KDVDeviceInfo::sCamIP },
    { "lCamHttpPort", &KDVDeviceInfo::lCamHttpPort },
    { "iCamNVRID", &KDVDeviceInfo::iCamNVRID },
    { "iCamNVRCH", &KDVDeviceInfo::iCamNVRCH },
    { "iCamAudio", &KDVDeviceInfo::iCamAudio },
    { "iCamCapPTZ", &KDVDeviceInfo::iCamCapPTZ },
    { "iCamCapPTZSpeedUpper", &KDVDeviceInfo::iCamCapPTZSpeedUpper },
    { "iCamCapPTZSpeedLower", &KDVDeviceInfo::iCamCapPTZSpeedLower },
    { "iCamCapPTZSpeedStep", &KDVDeviceInfo::iCamCapPTZSpeedStep },
    { "iCamCapPTZAutoPan", &KDVDeviceInfo::iCamCapPTZAutoPan },
    { "iCamCapPTZMove", &KDVDeviceInfo::iCamCapPTZMove },
    { "iCamCapPTZZoom", &KDVDeviceInfo::iCamCapPTZZoom },
    { "iCamCapPTZIris", &KDVDeviceInfo::iCamCapPTZIris },
    { "iCamCapPTZFocus", &KDVDeviceInfo::iCamCapPTZFocus },
    { "iCamCapPTZMoveCont", &KDVDeviceInfo::iCamCapPTZMoveCont },
    { "iCamCapPTZZoomCont", &KDVDeviceInfo::iCamCapPTZZoomCont },
    { "iCamCapPTZIrisCont", &KDVDeviceInfo::iCamCapPTZIrisCont },
    { "iCamCapPTZFocusCont", &KDVDeviceInfo::iCamCapPTZFocusCont },
    { "iCamCapAudioIn", &KDVDeviceInfo::iCamCapAudioIn },
    { "iCamCapAudioOut", &KDVDeviceInfo::iCamCapAudioOut },
    { "sCamLensMode", &KDVDeviceInfo::sCamLensMode },
    { "sCamLeftDisplayMode", &KDVDeviceInfo::sCamLeftDisplayMode },
    { "sCamRightDisplayMode", &KDVDeviceInfo::sCamRightDisplayMode },
    { "sCamAudioOutFMT", &KDVDeviceInfo::sCamAudioOutFMT },
    { "iCamAudioOutSampleRate", &KDVDeviceInfo::iCamAudioOutSampleRate },
    { "iCamAudioOutChannel", &KDVDeviceInfo::iCamAudioOutChannel },
    { "iCamAudioOutLength", &KDVDeviceInfo::iCamAudioOutLength },
    { "sCamModeList4FishEye", &KDVDeviceInfo::sCamModeList4FishEye },
    { "sCamMode4FishEye", &KDVDeviceInfo::sCamMode4FishEye },
    { "sCamModeCapList4FishEye", &KDVDeviceInfo::sCamModeCapList4FishEye },
    { "iCamMultiEnable", &KDVDeviceInfo::iCamMultiEnable },
    { "iCamMultiNum", &KDVDeviceInfo::iCamMultiNum },
    { "iCamMultiDynamicEnable", &KDVDeviceInfo::iCamMultiDynamicEnable },
};

std::string number(float v)
{
    char buffer[32];
    // to_chars gives the shortest text that reads back to the same float, e.g. 0.5f gives "0.5"
    // and 1.0f gives "1".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v); // shortest, "." whatever the locale
    return std::string(buffer, r.ptr);
}

// The whole text as a number ("." as the decimal point whatever the locale), or nothing.
template <class T> std::optional<T> parseWhole(const std::string& text)
{
    T v {};
    // Rejects trailing text and out-of-range values: "12" gives 12, while "12x", an empty text
    // and, for int16_t, "40000" give nothing.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc {} || r.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

// Only the resolution lists (to the single code 0) and stream lists (to one empty entry) are reset
// before a load, so a channel without a KDV_CH row keeps no stale list; every other field keeps
// what it held.
void resetLists(KDVDeviceInfo& unit)
{
    for (auto& screen : unit.arrKDVScreen)
        screen.arrResolution = { 0 };
    for (auto& list : unit.arrVideoList)
        list = { KDVVideoEntry {} };
}

template <class Column, class Read> void readRows(const char* table, Read read)
{
    // Any OpenRecset result other than 1 skips the table and leaves the unit as it is.
    if (OpenRecset(table) != 1)
        return;
    auto& rs = *DBRecordset();
    detail::step(kLoadLabel, [&] {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            read(rs);
    });
    rs.close();
}

} // namespace

std::array<KDVDeviceInfo, 1>& KDVDeviceList()
{
    // A function-local static holds one shared unit for the whole program, built on first call;
    // the edit list is a separate instance.
    static std::array<KDVDeviceInfo, 1> list;
    return list;
}
std::array<KDVDeviceInfo, 1>& KDVDeviceEditList()
{
    static std::array<KDVDeviceInfo, 1> list;
    return list;
}

std::span<const KDVColumn> kdvColumns()
{
    return kUnit;
}
std::span<const KDVChannelColumn> kdvChannelColumns()
{
    return kChannel;
}

std::string KDVScreenString(const KDVScreenSetting& s)
{
    std::string out;
    bool first = true;
    // Code 0 entries are skipped; codes {0,3,5}, box 0,0,0.5,1, windows "1,2" and current 3 give
    // "3,5;0,0,0.5,1;1,2;3".
    for (const int16_t code : s.arrResolution) {
        if (code == 0)
            continue;
        out += (first ? "" : ",") + std::to_string(code);
        first = false;
    }
    out += ";" + number(s.BoxLeft) + "," + number(s.BoxTop) + "," + number(s.BoxWidth) + ","
        + number(s.BoxHeight);
    out += ";" + s.sCHList + ";" + std::to_string(s.iCurResolution);
    return out;
}

void ParseKDVScreenString(const std::string& text, KDVScreenSetting& s)
{
    // For an empty text only the resolution list changes; box, windows and current resolution stay
    // as they were.
    if (text.empty()) {
        s.arrResolution = { 0 };
        return;
    }
    const auto fields = detail::split(text, ';');
    if (!fields[0].empty()) {
        const auto items = detail::split(fields[0], ',');
        // The list is resized to the item count and an item that does not parse becomes 0, so
        // "3,x" gives {3,0}.
        s.arrResolution.assign(items.size(), 0);
        for (size_t i = 0; i < items.size(); ++i)
            s.arrResolution[i] = parseWhole<int16_t>(items[i]).value_or(0);
    }
    if (fields.size() > 1 && !fields[1].empty()) {
        const auto box = detail::split(fields[1], ',');
        // Maps box positions to fields; a value that does not parse leaves its field unchanged,
        // and values after the fourth are ignored.
        float* fields[] = { &s.BoxLeft, &s.BoxTop, &s.BoxWidth, &s.BoxHeight };
        for (size_t i = 0; i < 4 && i < box.size(); ++i)
            if (const auto v = parseWhole<float>(box[i]))
                *fields[i] = *v;
    }
    if (fields.size() > 2 && !fields[2].empty())
        s.sCHList = fields[2];
    if (fields.size() > 3 && !fields[3].empty())
        if (const auto v = parseWhole<int16_t>(fields[3]))
            s.iCurResolution = *v;
}

std::string KDVVideoListString(const std::vector<KDVVideoEntry>& list)
{
    // An empty list is written as "," rather than empty text; each entry is "format,size" and
    // entries are joined by ";", e.g. "H264,1920x1080;MJPEG,640x480".
    if (list.empty())
        return ",";
    std::string out;
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? ";" : "") + list[i].sVideoFMT + "," + list[i].sVideoSize;
    return out;
}

std::vector<KDVVideoEntry> ParseKDVVideoList(const std::string& text)
{
    // Empty text gives one default entry, the same shape resetLists leaves.
    if (text.empty())
        return { KDVVideoEntry {} };
    std::vector<KDVVideoEntry> out;
    for (const auto& stream : detail::split(text, ';')) {
        const auto items = detail::split(stream, ',');
        // A stream without a "," gets an empty sVideoSize.
        out.push_back({ items[0], items.size() > 1 ? items[1] : std::string() });
    }
    return out;
}

void GetKDV()
{
    auto& unit = KDVDeviceList()[0];
    resetLists(unit);
    readRows<KDVColumn>("KDV", [&](const platform::db::Recordset& rs) {
        int16_t index = 0;
        // Rows whose iKDVIndex is not 1, or cannot be read, are skipped.
        if (!detail::step(kLoadLabel, [&] { index = rs.field("iKDVIndex").toInt16(); }) || index != 1)
            return;
        // Each column gets its own detail::step, so the others are still attempted when one read
        // fails.
        for (const auto& col : kdvColumns())
            detail::step(kLoadLabel,
                [&] { std::visit([&](auto m) { detail::assign(unit.*m, rs.field(col.name)); }, col.field); });
        unit.iKDVIndex = 1;
        const char* screens[] = { "sKDVScreen", "sKDVScreen2" };
        for (size_t o = 0; o < 2; ++o)
            detail::step(kLoadLabel,
                [&] { ParseKDVScreenString(rs.field(screens[o]).textOrEmpty(), unit.arrKDVScreen[o]); });
    });
    readRows<KDVChannelColumn>("KDV_CH", [&](const platform::db::Recordset& rs) {
        int16_t index = 0, channel = 0;
        // Channel numbers are 1-based: a row outside 1..kMaxChannel is dropped, and iCamCH 3 lands
        // at position 2.
        if (!detail::step(kLoadLabel,
                [&] {
                    index = rs.field("iKDVIndex").toInt16();
                    channel = rs.field("iCamCH").toInt16();
                })
            || index != 1 || channel < 1 || channel > kMaxChannel)
            return;
        const auto j = static_cast<size_t>(channel - 1);
        for (const auto& col : kdvChannelColumns())
            detail::step(kLoadLabel, [&] {
                std::visit([&](auto m) { detail::assign((unit.*m)[j], rs.field(col.name)); }, col.field);
            });
        unit.arrVideoList[j] = ParseKDVVideoList(rs.field("sCamVideoList").textOrEmpty());
    });
}

bool SaveMyKDV(int slot)
{
    // Only slot 0 exists; any other slot logs an error and writes nothing.
    if (slot != 0) {
        Module_Log::LogError(
            "Module_DB_Access - SaveMyKDV", "decoder slot " + std::to_string(slot) + " does not exist");
        return false;
    }
    return InOneTransaction("Module_DB_Access - SaveMyKDV", [&](const platform::db::Connection& db) {
        const auto& unit = KDVDeviceList()[0];
        // Both tables' rows for index slot + 1 are deleted first, so a unit with an empty sIP ends
        // with no KDV row at all.
        db.execute("DELETE FROM KDV WHERE iKDVIndex = ?", { slot + 1 });
        db.execute("DELETE FROM KDV_CH WHERE iKDVIndex = ?", { slot + 1 });
        if (!unit.sIP.empty()) {
            std::string sql = "INSERT INTO KDV (iKDVIndex";
            std::vector<platform::db::Value> row { detail::toValue(unit.iKDVIndex) };
            for (const auto& col : kdvColumns()) {
                sql += std::string(", ") + col.name;
                std::visit([&](auto m) { row.push_back(detail::toValue(unit.*m)); }, col.field);
            }
            sql += ", sKDVScreen, sKDVScreen2) VALUES (?";
            row.emplace_back(KDVScreenString(unit.arrKDVScreen[0]));
            row.emplace_back(KDVScreenString(unit.arrKDVScreen[1]));
            // One "?" is already in place for iKDVIndex, so row.size() - 1 more are added: 1 + 13
            // columns + 2 screens gives 16 values and 16 marks.
            for (size_t i = 1; i < row.size(); ++i)
                sql += ", ?";
            db.execute(sql + ")", row);
        }
        std::string sql = "INSERT INTO KDV_CH (iKDVIndex";
        for (const auto& col : kdvChannelColumns())
            sql += std::string(", ") + col.name;
        sql += ", sCamVideoList) VALUES (?";
        // Adds one mark per channel column plus one for sCamVideoList, 36 with the 35 columns,
        // after the first mark for iKDVIndex.
        for (size_t i = 0; i <= kdvChannelColumns().size(); ++i)
            sql += ", ?";
        auto insert = db.prepare(sql + ")");
        // Channels beyond iMaxChSupport or kMaxChannel, and those with an empty sCamIP, get no
        // KDV_CH row; a zero or negative iMaxChSupport writes none.
        const int channels = std::min<int>(unit.iMaxChSupport, kMaxChannel);
        for (int j = 0; j < channels; ++j) {
            if (unit.sCamIP[j].empty())
                continue;
            std::vector<platform::db::Value> row { detail::toValue(unit.iKDVIndex) };
            for (const auto& col : kdvChannelColumns())
                std::visit([&](auto m) { row.push_back(detail::toValue((unit.*m)[j])); }, col.field);
            row.emplace_back(KDVVideoListString(unit.arrVideoList[j]));
            // The prepared statement is reset before each bind so it can run again for the next
            // channel.
            insert.reset();
            insert.bindAll(row);
            insert.step();
        }
    });
}

bool DelKDVPattern(const std::string& owner, int16_t unit, int16_t screen)
{
    // Removes every pattern row matching owner, unit index and screen index together, in one
    // transaction.
    return InOneTransaction("Module_DB_Access - DelKDVPattern", [&](const platform::db::Connection& db) {
        db.execute("DELETE FROM KDV_Pattern WHERE sOwner = ? AND iKDVIndex = ? AND iScreenIndex = ?",
            { owner, detail::toValue(unit), detail::toValue(screen) });
    });
}

} // namespace Module_DB_Access
