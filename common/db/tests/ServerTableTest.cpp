/*
 * Round-trip tests for loading the KDT server table. Rows are written straight into the database,
 * GetKDTEx loads them, and the filled KDTList and KDTProList are compared against records built
 * alongside the rows. writeFullConfiguration fills every slot and channel with values that differ
 * per slot, channel and column, including commas and quotes in text, so a column read into the
 * wrong field or split wrongly shows up. Further tests cover conflicting and out-of-range rows, an
 * empty table, the first-run check, fish-eye mode parsing and GetZeroString.
 */
#include "common/db/KDTColumns.h"
#include "common/db/internal/FieldIO.h"
#include "common/db/tests/DbFixture.h"
#include "platform/db/Transaction.h"

namespace {

using namespace Module_DB_Access;
using platform::db::Value;

// Spreads three device types over the slots. Even k get one, k = 1, 5, 9, 13 a second, and k = 3,
// 7, 11, 15 the third, which the writer treats as having no Pro data.
std::string deviceTypeOf(int k)
{
    return k % 2 == 0 ? "OrlaqPro" : (k % 4 == 1 ? "KDT856" : "Orlaq");
}

// A value for a field that differs by slot, channel and column.
template <class T> T sample(int k, int c, int col)
{
    // Each type gets a value that traces back to its place. For example, int32 for slot 2, channel
    // 3, column 5 is 100000 + 2000 + 30 + 5 = 102035. Strings end in a comma and both quote kinds
    // to exercise escaping and splitting, and any other type falls to the int16 formula.
    if constexpr (std::is_same_v<T, std::string>)
        return "v" + std::to_string(k) + "." + std::to_string(c) + "." + std::to_string(col) + ",'\"";
    else if constexpr (std::is_same_v<T, bool>)
        return (k + c + col) % 2 == 1;
    else if constexpr (std::is_same_v<T, int32_t>)
        return 100000 + k * 1000 + c * 10 + col;
    else
        return static_cast<int16_t>(k * 100 + c + col);
}

// Writes 16 recorders of 64 channels and the records the loader must make of them.
void writeFullConfiguration(
    const platform::db::Connection& c, KDTArray& expected, std::array<KDTProInfo, kMaxKDT>& pro)
{
    // The column order here must match the order in which values are pushed into each row below:
    // recorder, channel, one preset column per preset number, stream, the video-id count, then the
    // Pro channel, stream and range columns.
    std::vector<std::string> names;
    for (const auto& col : recorderColumns())
        names.push_back(col.name);
    for (const auto& col : channelColumns())
        names.push_back(col.name);
    for (int n = 1; n <= kMaxPreset; ++n)
        names.push_back("sSub_CH_Preset" + std::to_string(n));
    for (const auto& col : streamColumns())
        names.push_back(col.name);
    names.push_back("iSub_CH_VideoIDCount");
    for (const auto& col : proChannelColumns())
        names.push_back(col.name);
    for (const auto& col : proStreamColumns())
        names.push_back(col.name);
    for (const auto& col : proRangeColumns())
        names.push_back(col.name);
    std::string sql = "INSERT INTO KDT (";
    std::string marks;
    for (size_t i = 0; i < names.size(); ++i) {
        sql += (i ? ", " : "") + names[i];
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";

    // One transaction and one prepared statement cover all kMaxKDT × kMaxChannel rows. The
    // statement is reset and rebound for each row.
    platform::db::Transaction t(c);
    auto st = c.prepare(sql);
    for (int k = 0; k < kMaxKDT; ++k) {
        for (int ch = 0; ch < kMaxChannel; ++ch) {
            // Every channel row of a slot repeats the same recorder values, because col restarts
            // at 0 for each row and the recorder samples always use channel 0.
            KDTInfo& e = expected[k];
            std::vector<Value> row;
            int col = 0;
            for (const auto& rc : recorderColumns()) {
                std::visit(
                    [&](auto m) {
                        using T = std::remove_reference_t<decltype(e.*m)>;
                        e.*m = sample<T>(k, 0, col++);
                    },
                    rc.field);
            }
            // These overwrite sampled values before the row is built, so the row and the expected
            // record agree on slot number, id, device type and channel count.
            e.iKDT_Num = static_cast<int16_t>(k + 1);
            e.iKDTId = static_cast<int16_t>(k + 1);
            e.sKDT_DeviceType = deviceTypeOf(k);
            e.iKDT_Maxchannel = kMaxChannel;
            for (const auto& rc : recorderColumns())
                std::visit([&](auto m) { row.push_back(Module_DB_Access::detail::toValue(e.*m)); }, rc.field);
            for (const auto& cc : channelColumns())
                std::visit(
                    [&](auto m) {
                        using T = typename std::remove_reference_t<decltype(e.*m)>::value_type;
                        (e.*m)[ch] = sample<T>(k, ch, col++);
                    },
                    cc.field);
            // Set after sampling the channel columns but before pushing them, so the written row
            // carries these values too.
            e.iSub_Channel[ch] = static_cast<int16_t>(ch + 1);
            // The fish-eye text and its expected parse. Panorama has 1 lens from 0 with caps 0 to
            // 2 set. Quad has 4 lenses from 1, with caps following the bits of the channel number,
            // e.g. ch 5 sets caps 0 and 2.
            e.sSub_CH_MD_FishEyeModeList[ch] = "panorama:1,0,7;quad:4,1," + std::to_string(ch);
            e.Sub_CH_FishEyeModes[ch] = { { "panorama", 1, 0, {} }, { "quad", 4, 1, {} } };
            e.Sub_CH_FishEyeModes[ch][0].bCap[0] = e.Sub_CH_FishEyeModes[ch][0].bCap[1]
                = e.Sub_CH_FishEyeModes[ch][0].bCap[2] = true;
            for (int b = 0; b < 13; ++b)
                e.Sub_CH_FishEyeModes[ch][1].bCap[b] = (ch >> b) & 1;
            for (const auto& cc : channelColumns())
                std::visit(
                    [&](auto m) { row.push_back(Module_DB_Access::detail::toValue((e.*m)[ch])); }, cc.field);
            // Each preset column holds "number,name,image". Preset 3's name itself contains commas
            // and quotes, and the test expects it back whole, so a split at every comma would
            // fail.
            for (int n = 0; n < kMaxPreset; ++n) {
                auto& p = e.Sub_CH_Presets[ch];
                p.iSub_CH_PresetNo[n] = static_cast<int16_t>(10 + n);
                // Names synced from a recorder may hold "," and quotes.
                p.sSub_CH_PresetName[n] = n == 3 ? "Gate, east \"3\" & co," : "Gate " + std::to_string(n);
                p.sSub_CH_PresetImage[n] = "gate" + std::to_string(n) + ".jpg";
                row.emplace_back(
                    std::to_string(10 + n) + "," + p.sSub_CH_PresetName[n] + "," + p.sSub_CH_PresetImage[n]);
            }
            for (const auto& cc : streamColumns())
                std::visit(
                    [&](auto m) {
                        using T = typename std::remove_reference_t<decltype(e.*m)>::value_type;
                        (e.*m)[ch] = sample<T>(k, ch, col++);
                        row.push_back(Module_DB_Access::detail::toValue((e.*m)[ch]));
                    },
                    cc.field);
            // Only slots not of the third type get Pro values and a video-id count in the expected
            // records, yet the row always carries them. The loader must leave those fields
            // untouched for the third type.
            const bool xml = deviceTypeOf(k) != "Orlaq";
            if (xml)
                e.iSub_CH_VideoIDCount[ch] = 3;
            row.emplace_back(3);
            auto& p = pro[k];
            for (const auto& pc : proChannelColumns())
                std::visit(
                    [&](auto m) {
                        using T = typename std::remove_reference_t<decltype(p.*m)>::value_type;
                        const T v = sample<T>(k, ch, col++);
                        if (xml)
                            (p.*m)[ch] = v;
                        row.push_back(Module_DB_Access::detail::toValue(v));
                    },
                    pc.field);
            // Each Pro stream column is one text of kMaxStream segments joined by ';'. Strings
            // become F<k>_<i>, true is written as 'True' and false as '0', and numbers as plain
            // digits. col then jumps by kMaxStream so the next column's samples do not overlap.
            auto& s = p.CH_Pro_Streams[ch];
            for (const auto& sc : proStreamColumns())
                std::visit(
                    [&](auto m) {
                        using T = typename std::remove_reference_t<decltype(s.*m)>::value_type;
                        std::string text;
                        for (int i = 0; i < kMaxStream; ++i) {
                            const T v = sample<T>(k, ch, col + i);
                            if (xml)
                                (s.*m)[i] = v;
                            std::string segment;
                            if constexpr (std::is_same_v<T, std::string>)
                                segment = "F" + std::to_string(k) + "_" + std::to_string(i);
                            else if constexpr (std::is_same_v<T, bool>)
                                segment = v ? "True" : "0";
                            else
                                segment = std::to_string(v);
                            if constexpr (std::is_same_v<T, std::string>)
                                if (xml)
                                    (s.*m)[i] = segment;
                            text += (i ? ";" : "") + segment;
                        }
                        col += kMaxStream;
                        row.emplace_back(text);
                    },
                    sc.field);
            // Range text separates streams by ';' and values by ','. For example, channel 4 gives
            // "30,25,4;15;5", expected as {30,25,4}, {15} and {5}.
            for (const auto& rc : proRangeColumns()) {
                if (xml) {
                    ((s.*(rc.ranges))[0].*(rc.list)) = { 30, 25, static_cast<int16_t>(ch) };
                    ((s.*(rc.ranges))[1].*(rc.list)) = { 15 };
                    ((s.*(rc.ranges))[2].*(rc.list)) = { 5 };
                }
                row.emplace_back("30,25," + std::to_string(ch) + ";15;5");
            }
            // Reset before binding so the statement can run again for the next row. step is
            // repeated until it reports no more rows.
            st.reset();
            st.bindAll(row);
            while (st.step()) { }
        }
    }
    t.commit();
}

class ServerTable : public dbtest::DbFixture { };

TEST_F(ServerTable, FullConfigurationReadsBackFieldForField)
{
    auto expected = std::make_unique<KDTArray>();
    auto expectedPro = std::make_unique<std::array<KDTProInfo, kMaxKDT>>();
    writeFullConfiguration(*DBConnection(), *expected, *expectedPro);
    bool resetCalled = false;
    // The callback captures a local, so it is cleared right after GetKDTEx rather than left
    // installed past this test.
    SetProConnectionTableReset([&] { resetCalled = true; });
    GetKDTEx();
    SetProConnectionTableReset({});
    EXPECT_TRUE(resetCalled);
    // 16 and 64 follow from every slot and channel being filled, and a full table no longer counts
    // as a first run.
    EXPECT_EQ(MaxKDTNum(), 16);
    EXPECT_EQ(MaxKDTChannelCount(), 64);
    EXPECT_FALSE(CheckInitialRun());
    for (int k = 0; k < kMaxKDT; ++k) {
        const KDTInfo& got = KDTList()[k];
        const KDTInfo& want = (*expected)[k];
        for (const auto& rc : recorderColumns())
            std::visit([&](auto m) { EXPECT_EQ(got.*m, want.*m) << rc.name << " slot " << k; }, rc.field);
        EXPECT_EQ(got.iKDTId, k + 1);
        for (int c = 0; c < kMaxChannel; ++c) {
            for (const auto& cc : channelColumns())
                std::visit(
                    [&](auto m) { ASSERT_EQ((got.*m)[c], (want.*m)[c]) << cc.name << " " << k << "/" << c; },
                    cc.field);
            for (const auto& cc : streamColumns())
                std::visit(
                    [&](auto m) { ASSERT_EQ((got.*m)[c], (want.*m)[c]) << cc.name << " " << k << "/" << c; },
                    cc.field);
            ASSERT_EQ(got.iSub_CH_VideoIDCount[c], want.iSub_CH_VideoIDCount[c]);
            const auto& gp = got.Sub_CH_Presets[c];
            const auto& wp = want.Sub_CH_Presets[c];
            ASSERT_EQ(gp.iSub_CH_PresetNo, wp.iSub_CH_PresetNo);
            ASSERT_EQ(gp.sSub_CH_PresetName, wp.sSub_CH_PresetName);
            ASSERT_EQ(gp.sSub_CH_PresetImage, wp.sSub_CH_PresetImage);
            ASSERT_EQ(got.Sub_CH_FishEyeModes[c].size(), 2u);
            for (size_t i = 0; i < 2; ++i) {
                ASSERT_EQ(got.Sub_CH_FishEyeModes[c][i].sMode, want.Sub_CH_FishEyeModes[c][i].sMode);
                ASSERT_EQ(
                    got.Sub_CH_FishEyeModes[c][i].iLensCount, want.Sub_CH_FishEyeModes[c][i].iLensCount);
                ASSERT_EQ(
                    got.Sub_CH_FishEyeModes[c][i].iFirstLens, want.Sub_CH_FishEyeModes[c][i].iFirstLens);
                ASSERT_EQ(got.Sub_CH_FishEyeModes[c][i].bCap, want.Sub_CH_FishEyeModes[c][i].bCap);
            }
            const KDTProInfo& pg = KDTProList()[k];
            const KDTProInfo& pw = (*expectedPro)[k];
            for (const auto& pc : proChannelColumns())
                std::visit(
                    [&](auto m) { ASSERT_EQ((pg.*m)[c], (pw.*m)[c]) << pc.name << " " << k << "/" << c; },
                    pc.field);
            for (const auto& sc : proStreamColumns())
                std::visit(
                    [&](auto m) {
                        ASSERT_EQ(pg.CH_Pro_Streams[c].*m, pw.CH_Pro_Streams[c].*m)
                            << sc.name << " " << k << "/" << c;
                    },
                    sc.field);
            for (const auto& rc : proRangeColumns())
                for (int s = 0; s < kMaxStream; ++s)
                    ASSERT_EQ(((pg.CH_Pro_Streams[c].*(rc.ranges))[s].*(rc.list)),
                        ((pw.CH_Pro_Streams[c].*(rc.ranges))[s].*(rc.list)))
                        << rc.name << " " << k << "/" << c << "/" << s;
        }
    }
}

TEST_F(ServerTable, BadRowsStoreWhatTheyCanAndLimitsFollowTheSlots)
{
    const auto& c = *DBConnection();
    // Two rows claim slot 1. The second, read later, brings a new name, a Null port and channel
    // number 65, past the channel range. Presets 2 and 3 carry text without and with a comma.
    c.execute("INSERT INTO KDT (iKDT_Num, sKDT_IP, sKDT_Name, iKDT_Maxchannel, iSub_Channel, sSub_CH_IP, "
              "iKDT_HttpPort, sSub_CH_Preset2, sSub_CH_Preset3)"
              " VALUES (1, '10.0.0.1', 'first', 4, 1, '10.0.1.1', 80, '12', '3,Door')");
    c.execute("INSERT INTO KDT (iKDT_Num, sKDT_IP, sKDT_Name, iKDT_Maxchannel, iSub_Channel, iKDT_HttpPort) "
              "VALUES (1, '10.0.0.1', 'later', 4, 65, NULL)");
    c.execute("INSERT INTO KDT (iKDT_Num, sKDT_IP, iKDT_Maxchannel, iSub_Channel, iKDT_HttpPort) VALUES (6, "
              "'10.0.0.6', 8, 2, 81)");
    // Slot 17 lies beyond the slots, so neither its row nor its 32 channels count toward the
    // limits checked below.
    c.execute("INSERT INTO KDT (iKDT_Num, sKDT_IP, iKDT_Maxchannel, iSub_Channel, iKDT_HttpPort) VALUES (17, "
              "'10.0.0.17', 32, 1, 82)");
    // Slot 7 spells the type in lower case. Slot 8 gives only two GOP values and an empty middle
    // BPS value, so those segments must keep what is already in KDTProList.
    c.execute("INSERT INTO KDT (iKDT_Num, sKDT_IP, sKDT_DeviceType, iSub_Channel, sCH_Pro_FMT, sCH_Pro_GOP, "
              "sCH_Pro_BPSLower)"
              " VALUES (7, '10.0.0.7', 'orlaqpro', 1, 'H264;H264;MJPEG', '30;15', '512;;128')");
    c.execute("INSERT INTO KDT (iKDT_Num, sKDT_IP, sKDT_DeviceType, iSub_Channel, sCH_Pro_FMT, sCH_Pro_GOP, "
              "sCH_Pro_BPSLower, iKDT_HttpPort)"
              " VALUES (8, '10.0.0.8', 'OrlaqPro', 1, 'H264;H264;MJPEG', '30;15', '512;;128', 1)");
    // Set before loading. These are exactly the segments slot 8's row leaves out, and the checks
    // expect them to survive.
    KDTProList()[7].CH_Pro_Streams[0].iCH_Pro_GOP[2] = 99;
    KDTProList()[7].CH_Pro_Streams[0].BPSRange[1].iLower = { 7 };
    GetKDTEx();
    const auto& list = KDTList();
    EXPECT_EQ(list[0].sKDT_Name, "later"); // the row read later wins
    EXPECT_EQ(list[0].iKDT_HttpPort, 80); // a Null port keeps the value
    EXPECT_EQ(list[0].iKDT_SummerTime, 0);
    EXPECT_EQ(list[0].Sub_CH_Presets[0].iSub_CH_PresetNo[1], 2);
    EXPECT_EQ(list[0].Sub_CH_Presets[0].iSub_CH_PresetNo[2], 3);
    EXPECT_EQ(list[0].Sub_CH_Presets[0].sSub_CH_PresetName[2], "Door");
    EXPECT_EQ(list[0].sSub_CH_IP[0], "10.0.1.1");
    EXPECT_EQ(list[5].iKDT_HttpPort, 81);
    // The limits come from the highest slot used, 8, and the largest channel count among slots in
    // range: 8 from slot 6, not 32 from slot 17.
    EXPECT_EQ(MaxKDTNum(), 8);
    EXPECT_EQ(MaxKDTChannelCount(), 8);
    EXPECT_TRUE(KDTProList()[6].CH_Pro_Streams[0].sCH_Pro_FMT[0].empty()); // case differs: no Pro columns
    const auto& s = KDTProList()[7].CH_Pro_Streams[0];
    EXPECT_EQ(s.sCH_Pro_FMT, (PerStream<std::string> { "H264", "H264", "MJPEG" }));
    EXPECT_EQ(s.iCH_Pro_GOP, (PerStream<int16_t> { 30, 15, 99 }));
    EXPECT_EQ(s.BPSRange[0].iLower, std::vector<int16_t> { 512 });
    EXPECT_EQ(s.BPSRange[1].iLower, std::vector<int16_t> { 7 });
    EXPECT_EQ(s.BPSRange[2].iLower, std::vector<int16_t> { 128 });
}

TEST_F(ServerTable, EmptyTableAndFirstRun)
{
    GetKDTEx();
    EXPECT_EQ(MaxKDTNum(), 0);
    EXPECT_EQ(MaxKDTChannelCount(), 0);
    EXPECT_TRUE(CheckInitialRun());
    // CheckInitialRun counts a channel IP only within the slot's channel count. Index 2 lies past
    // a count of 2; index 1 does not.
    KDTList()[3].iKDT_Maxchannel = 2;
    KDTList()[3].sSub_CH_IP[2] = "10.0.0.9"; // outside the channel count
    EXPECT_TRUE(CheckInitialRun());
    KDTList()[3].sSub_CH_IP[1] = "10.0.0.9";
    EXPECT_FALSE(CheckInitialRun());
}

TEST(FishEye, ParsesModesAndKeepsListForShortText)
{
    std::vector<FisheyeModeInfo> modes(1);
    modes[0].sMode = "old";
    // A short text such as " x " leaves the list as it was. A full text is split at ';' into modes
    // and each mode at ':' and ','. The trailing ';' yields a fourth, empty mode, and 'bare' gives
    // a mode with a name only.
    FishEyeModeListPaser(modes, " x ");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].sMode, "old");
    FishEyeModeListPaser(modes, "panorama:1,0,7;quad:4,1,0;bare;");
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[0].sMode, "panorama");
    EXPECT_TRUE(modes[0].bCap[0] && modes[0].bCap[1] && modes[0].bCap[2] && !modes[0].bCap[3]);
    EXPECT_EQ(modes[1].iLensCount, 4);
    EXPECT_EQ(modes[1].iFirstLens, 1);
    EXPECT_EQ(modes[2].sMode, "bare");
    EXPECT_EQ(modes[3].sMode, "");
}

TEST(Connections, GetZeroString)
{
    // Zero and negative counts both give an empty string.
    EXPECT_EQ(GetZeroString(0), "");
    EXPECT_EQ(GetZeroString(-5), "");
    EXPECT_EQ(GetZeroString(360), std::string(360, '0'));
}

} // namespace
