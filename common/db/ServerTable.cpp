/*
 * Loads table KDT into KDTList and, for recorders of the XML family, into KDTProList. Each row is
 * one channel of one recorder, placed by its iKDT_Num (slot 1-16) and iSub_Channel (channel 1-64),
 * so every row of a recorder rewrites its recorder-wide columns. The column lists of KDTColumns.h
 * drive the reads through member pointers chosen by std::visit. Each field is read in its own
 * detail::step, so one bad value costs only that field. Afterwards the recordset is closed and the
 * recorder and channel maxima are derived.
 */
#include "common/db/KDTColumns.h"
#include "common/db/Module_DB_Access.h"
#include "common/db/internal/DbSteps.h"
#include "common/db/internal/FieldIO.h"
#include "common/db/internal/TextSplit.h"
#include "platform/db/DbError.h"

namespace Module_DB_Access {
namespace {

using platform::db::DbError;
using platform::db::Recordset;
using platform::db::Value;

constexpr const char* kLabel = "Module_DB_Access - GetKDTEx";

// The host's reset lives in a function-local static, which stays empty until
// SetProConnectionTableReset stores one.
std::function<void()>& proConnectionReset()
{
    static std::function<void()> reset;
    return reset;
}

bool isXmlFamily(const std::string& deviceType)
{
    return deviceType == "OrlaqPro" || deviceType == "KDT856";
}

// The per-stream step: "a;b;c" sets stream 0, 1 and 2; a missing value is an error.
template <class T> void readStreams(PerStream<T>& target, const Value& v, const char* name)
{
    // An empty column leaves all three streams untouched. Otherwise "a;b" sets streams 0 and 1 and
    // logs stream 2 as missing, leaving it as it was.
    const std::string text = v.textOrEmpty();
    if (text.empty())
        return;
    const auto parts = detail::split(text, ';');
    for (size_t s = 0; s < kMaxStream; ++s) {
        detail::step(kLabel, [&] {
            if (s >= parts.size())
                throw DbError(std::string(name) + ": stream " + std::to_string(s) + " is missing");
            detail::assign(target[s], Value(parts[s]));
        });
    }
}

// Each stream part is a comma list, stored into the list chosen by the member pointer: "1,2;3;4"
// gives {1,2}, {3}, {4}. A missing stream is logged and skipped, and an empty part keeps its list.
// A value that fails to convert is logged and stays 0, so "5,x" gives {5,0}.
void readRanges(PerStream<KDTProRanges>& ranges, std::vector<int16_t> KDTProRanges::*list, const Value& v,
    const char* name)
{
    const std::string text = v.textOrEmpty();
    if (text.empty())
        return;
    const auto parts = detail::split(text, ';');
    for (size_t s = 0; s < kMaxStream; ++s) {
        if (s >= parts.size()) {
            Module_Log::LogError(kLabel, std::string(name) + ": stream " + std::to_string(s) + " is missing");
            continue;
        }
        if (parts[s].empty())
            continue;
        const auto values = detail::split(parts[s], ',');
        std::vector<int16_t> out(values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i)
            detail::step(kLabel, [&] { out[i] = Value(values[i]).toInt16(); });
        ranges[s].*list = std::move(out);
    }
}

// c is the channel index 0-63. The same c selects CH_Pro_Streams[c], which the stream and range
// columns fill.
void readProColumns(const Recordset& rs, KDTProInfo& pro, size_t c)
{
    for (const auto& col : proChannelColumns())
        detail::step(kLabel, [&] {
            std::visit([&](auto member) { detail::assign((pro.*member)[c], rs.field(col.name)); }, col.field);
        });
    auto& streams = pro.CH_Pro_Streams[c];
    for (const auto& col : proStreamColumns()) {
        detail::step(kLabel, [&] {
            const Value v = rs.field(col.name);
            std::visit([&](auto member) { readStreams(streams.*member, v, col.name); }, col.field);
        });
    }
    for (const auto& col : proRangeColumns())
        detail::step(
            kLabel, [&] { readRanges(streams.*(col.ranges), col.list, rs.field(col.name), col.name); });
}

void readPresets(const Recordset& rs, KDTPresetInfo& presets)
{
    for (int n = 1; n <= kMaxPreset; ++n) {
        detail::step(kLabel, [&] {
            const std::string text = rs.field("sSub_CH_Preset" + std::to_string(n)).textOrEmpty();
            const size_t i = static_cast<size_t>(n - 1);
            // Text of two characters or fewer is an empty slot: its number becomes the slot number
            // n, and its name and picture keep what they held.
            if (text.size() <= 2) {
                presets.iSub_CH_PresetNo[i] = static_cast<int16_t>(n);
                return;
            }
            // Number first, picture last: a name synced from a recorder may hold ",".
            const auto parts = detail::split(text, ',');
            presets.iSub_CH_PresetNo[i] = Value(parts[0]).toInt16();
            if (parts.size() < 2)
                throw DbError("preset " + std::to_string(n) + " has no name");
            if (parts.size() < 3) {
                presets.sSub_CH_PresetName[i] = parts[1];
                throw DbError("preset " + std::to_string(n) + " has no picture");
            }
            // The name is everything between the first and last comma, so "3,Gate, north,p.jpg"
            // gives the name "Gate, north" and the picture "p.jpg". The number is set before the
            // checks, so it stays even when a part is missing.
            const size_t first = text.find(',') + 1;
            presets.sSub_CH_PresetName[i] = text.substr(first, text.rfind(',') - first);
            presets.sSub_CH_PresetImage[i] = parts.back();
        });
    }
}

// One row of table KDT into its slot and channel (steps 4 to 9 of the loader).
void readRow(const Recordset& rs)
{
    // slot stays null when iKDT_Num is unreadable or outside 1-16. Every later step then throws
    // through requireSlot, so the row is logged column by column instead of being cut short.
    KDTInfo* slot = nullptr;
    int k = -1;
    detail::step(kLabel, [&] {
        const int16_t num = rs.field("iKDT_Num").toInt16();
        if (num < 1 || num > kMaxKDT)
            throw DbError("recorder number " + std::to_string(num) + " is outside 1 to 16");
        k = num - 1;
        slot = &KDTList()[k];
        slot->iKDTId = static_cast<int16_t>(k + 1);
    });
    const auto requireSlot = [&] {
        if (!slot)
            throw DbError("subscript out of range: no recorder slot for this row");
    };
    for (const auto& col : recorderColumns()) {
        detail::step(kLabel, [&] {
            requireSlot();
            const Value v = rs.field(col.name);
            const std::string_view name = col.name;
            // These two columns may be null and then read as 0 instead of raising an error.
            // std::get needs them to be listed with int16_t members.
            if (v.isNull() && (name == "iKDT_SummerTime" || name == "iKDT_TimeZoneNum")) {
                slot->*std::get<int16_t KDTInfo::*>(col.field) = 0;
                return;
            }
            std::visit([&](auto member) { detail::assign(slot->*member, v); }, col.field);
        });
    }

    int c = -1;
    detail::step(kLabel, [&] {
        requireSlot();
        const int16_t ch = rs.field("iSub_Channel").toInt16();
        if (ch < 1 || ch > kMaxChannel)
            throw DbError("channel number " + std::to_string(ch) + " is outside 1 to 64");
        c = ch - 1;
    });
    const auto requireChannel = [&] {
        requireSlot();
        if (c < 0)
            throw DbError("subscript out of range: no channel for this row");
    };
    for (const auto& col : channelColumns())
        detail::step(kLabel, [&] {
            requireChannel();
            std::visit(
                [&](auto member) { detail::assign((slot->*member)[c], rs.field(col.name)); }, col.field);
        });
    detail::step(kLabel, [&] {
        requireChannel();
        // An empty mode list leaves the channel's earlier parsed modes in place.
        if (!slot->sSub_CH_MD_FishEyeModeList[c].empty())
            FishEyeModeListPaser(slot->Sub_CH_FishEyeModes[c], slot->sSub_CH_MD_FishEyeModeList[c]);
    });
    // Without a slot or channel, eight logged errors stand in for the eight preset columns.
    if (slot && c >= 0)
        readPresets(rs, slot->Sub_CH_Presets[c]);
    else
        for (int n = 0; n < kMaxPreset; ++n)
            detail::step(kLabel, requireChannel);
    for (const auto& col : streamColumns())
        detail::step(kLabel, [&] {
            requireChannel();
            std::visit(
                [&](auto member) { detail::assign((slot->*member)[c], rs.field(col.name)); }, col.field);
        });
    // The device type was just read from this row's recorder columns. Pro records share the slot
    // index k with KDTList.
    if (slot && c >= 0 && isXmlFamily(slot->sKDT_DeviceType)) {
        detail::step(
            kLabel, [&] { detail::assign(slot->iSub_CH_VideoIDCount[c], rs.field("iSub_CH_VideoIDCount")); });
        readProColumns(rs, KDTProList()[k], static_cast<size_t>(c));
    }
}

} // namespace

void SetProConnectionTableReset(std::function<void()> reset)
{
    proConnectionReset() = std::move(reset);
}

void GetKDTEx()
{
    if (OpenRecset("KDT") == 1) {
        detail::step(kLabel, [] {
            if (proConnectionReset())
                proConnectionReset()();
        });
        Recordset& rs = *DBRecordset();
        int64_t rows = 0;
        detail::step(kLabel, [&] { rows = rs.recordCount(); });
        if (rows > 0) {
            detail::step(kLabel, [&] { rs.moveFirst(); });
            for (int64_t i = 0; i < rows; ++i) {
                readRow(rs);
                detail::step(kLabel, [&] {
                    if (!rs.eof())
                        rs.moveNext();
                });
            }
        }
    }
    detail::step(kLabel, [] {
        if (auto* rs = DBRecordset())
            rs->close();
    });
    // GetKDTEx clears no slot, so a slot that no row names keeps its earlier contents. MaxKDTNum
    // is the iKDT_Num of the highest slot with an IP: with slots 0 and 4 in use it is slot 4's
    // number, and it is 0 when no slot has an IP.
    auto& list = KDTList();
    MaxKDTNum() = 0;
    for (int k = kMaxKDT - 1; k >= 0; --k) {
        if (!list[k].sKDT_IP.empty()) {
            MaxKDTNum() = list[k].iKDT_Num;
            break;
        }
    }
    MaxKDTChannelCount() = 0;
    for (const auto& slot : list)
        if (!slot.sKDT_IP.empty() && slot.iKDT_Maxchannel > MaxKDTChannelCount())
            MaxKDTChannelCount() = slot.iKDT_Maxchannel;
}

bool CheckInitialRun()
{
    // Returns true only when no slot has an IP on any channel below its iKDT_Maxchannel. Channels
    // past that count are not checked, and a count above 64 is logged and gives false once the
    // scan reaches index 64.
    for (const auto& slot : KDTList()) {
        for (int c = 0; c < slot.iKDT_Maxchannel; ++c) {
            if (c >= kMaxChannel) {
                Module_Log::LogError("Module_DB_Access - CheckInitialRun",
                    "subscript out of range: channel index " + std::to_string(c));
                return false;
            }
            if (!slot.sSub_CH_IP[c].empty())
                return false;
        }
    }
    return true;
}

void FishEyeModeListPaser(std::vector<FisheyeModeInfo>& modes, const std::string& listText)
{
    constexpr const char* label = "Module_DB_Access - FishEyeModeListPaser";
    // Text shorter than two characters after trimming leaves modes unchanged. Otherwise modes is
    // replaced whole by the parsed list.
    if (detail::trim(listText).size() < 2)
        return;
    const auto items = detail::split(listText, ';');
    std::vector<FisheyeModeInfo> parsed(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto colon = items[i].find(':');
        parsed[i].sMode = items[i].substr(0, colon);
        if (colon == std::string::npos)
            continue; // a bare word: the mode without lens data
        const auto values = detail::split(items[i].substr(colon + 1), ',');
        const auto number = [&](size_t n) -> int16_t {
            if (n >= values.size())
                throw DbError("fisheye mode '" + parsed[i].sMode + "' lacks value " + std::to_string(n + 1));
            return Value(values[n]).toInt16();
        };
        // A missing or bad value is logged and leaves that field at 0, while the other values
        // still load.
        detail::step(label, [&] { parsed[i].iLensCount = number(0); });
        detail::step(label, [&] { parsed[i].iFirstLens = number(1); });
        // Bit b of the third value sets bCap[b] for b from 0 to 12, so "Wall:4,1,5" gives 4
        // lenses, first lens 1, and sets bCap[0] and bCap[2].
        detail::step(label, [&] {
            const int16_t caps = number(2);
            for (int b = 0; b < 13; ++b)
                parsed[i].bCap[b] = (caps >> b) & 1;
        });
    }
    modes = std::move(parsed);
}

} // namespace Module_DB_Access
