/*
 * Checks SaveMyKDT by filling slots through the recorder, channel, stream and pro column tables,
 * saving them and reading them back with GetKDTEx. Other tests pin down the stored text of lists,
 * flags and presets, and the removal of a cleared slot. They also cover a recorder number that
 * differs from its slot, a rollback seen from a second connection, the 64-channel limit, and a
 * German locale that changes no stored text. rowsOf counts one KDT row per stored channel.
 */
#include "setup/configdb/KDTWriter.h"
#include "common/db/Globals.h"
#include "common/db/KDTColumns.h"
#include "setup/configdb/tests/WriterFixture.h"
#include "tests/support/ProcessRunner.h"

#include <clocale>
#include <locale>

namespace {

using namespace Module_DB_Access;

constexpr const char* kLabel = "Module_DB_Access - SaveMyKDT";

// Gives a value that differs by slot, channel and column. For slot 3, channel 2, column 4, a
// 32-bit field gets 73024, which is outside the 16-bit range, and a 16-bit field gets -306. Flags
// alternate with the parity of the sum.
template <class T> T sample(int k, int c, int col)
{
    if constexpr (std::is_same_v<T, std::string>)
        return "t" + std::to_string(k) + "." + std::to_string(c) + "." + std::to_string(col);
    else if constexpr (std::is_same_v<T, bool>)
        return (k + c + col) % 2 == 1;
    else if constexpr (std::is_same_v<T, int32_t>)
        return 70000 + k * 1000 + c * 10 + col;
    else
        return static_cast<int16_t>(-(k * 100 + c + col));
}

// A recorder in `slot` with `channels` configured channels, every stored field set.
void fillSlot(int slot, int channels, const std::string& deviceType)
{
    auto& kdt = KDTList()[slot];
    auto& pro = KDTProList()[slot];
    // Both records are cleared first, so nothing from an earlier fill survives.
    kdt = {};
    pro = {};
    int col = 0;
    for (const auto& c : recorderColumns())
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(kdt.*member)>;
                kdt.*member = sample<T>(slot, 0, col++);
            },
            c.field);
    // These fixed fields overwrite the sample values. The number is the slot plus one, the value
    // SaveMyKDT stores the rows under.
    kdt.iKDT_Num = static_cast<int16_t>(slot + 1);
    kdt.iKDT_Maxchannel = static_cast<int16_t>(channels);
    kdt.sKDT_IP = "10.0.0." + std::to_string(slot + 1);
    kdt.sKDT_DeviceType = deviceType;
    kdt.iKDT_SummerTime = 1;
    for (int ch = 0; ch < channels; ++ch) {
        const auto i = static_cast<size_t>(ch);
        // The column counter restarts for each channel and runs on through the stream and pro
        // columns, so no two columns of a channel share a value.
        col = 0;
        for (const auto& c : channelColumns())
            std::visit(
                [&](auto member) {
                    using T = typename std::remove_reference_t<decltype(kdt.*member)>::value_type;
                    (kdt.*member)[i] = sample<T>(slot, ch, col++);
                },
                c.field);
        for (const auto& c : streamColumns())
            std::visit(
                [&](auto member) {
                    using T = typename std::remove_reference_t<decltype(kdt.*member)>::value_type;
                    (kdt.*member)[i] = sample<T>(slot, ch, col++);
                },
                c.field);
        // Channel numbers are one-based positions.
        kdt.iSub_Channel[i] = static_cast<int16_t>(ch + 1);
        kdt.sSub_CH_MD_FishEyeModeList[i] = "";
        // Every preset is numbered; only the even ones get a name and an image.
        for (int n = 0; n < kMaxPreset; ++n) {
            auto& p = kdt.Sub_CH_Presets[i];
            p.iSub_CH_PresetNo[static_cast<size_t>(n)] = static_cast<int16_t>(n + 1);
            if (n % 2 == 0) {
                p.sSub_CH_PresetName[static_cast<size_t>(n)] = "P" + std::to_string(n);
                p.sSub_CH_PresetImage[static_cast<size_t>(n)] = "p" + std::to_string(n) + ".jpg";
            }
        }
        // Pro fields are filled only for device types in the XML family, matching what
        // expectSlotsEqual compares.
        if (!IsXmlFamily(deviceType))
            continue;
        kdt.iSub_CH_VideoIDCount[i] = static_cast<int16_t>(3);
        for (const auto& c : proChannelColumns())
            std::visit(
                [&](auto member) {
                    using T = typename std::remove_reference_t<decltype(pro.*member)>::value_type;
                    (pro.*member)[i] = sample<T>(slot, ch, col++);
                },
                c.field);
        auto& streams = pro.CH_Pro_Streams[i];
        for (const auto& c : proStreamColumns())
            std::visit(
                [&](auto member) {
                    auto& per = streams.*member;
                    using T = typename std::remove_reference_t<decltype(per)>::value_type;
                    // Each stream column holds one value per stream; the counter then moves on by
                    // three so the next column gets new values.
                    for (int s = 0; s < kMaxStream; ++s)
                        per[static_cast<size_t>(s)] = sample<T>(slot, ch, col + s);
                    col += 3;
                },
                c.field);
        // Range lists of three, one and zero entries exercise the list joins checked in
        // StoredTextsOfListsFlagsAndNumbers.
        streams.FPSRange[0].iUpper = { 5, 10, 15 };
        streams.FPSRange[2].iUpper = { 30 };
        streams.BPSRange[1].iLower = { -2 };
    }
}

// Compares every stored field of two slots. Channels without an address are skipped because they
// have no row. Presets are compared through PresetText, and pro fields only for the XML family.
void expectSlotsEqual(const KDTInfo& a, const KDTInfo& b, const KDTProInfo& pa, const KDTProInfo& pb)
{
    for (const auto& c : recorderColumns())
        std::visit([&](auto member) { EXPECT_EQ(a.*member, b.*member) << c.name; }, c.field);
    for (int ch = 0; ch < a.iKDT_Maxchannel; ++ch) {
        const auto i = static_cast<size_t>(ch);
        if (a.sSub_CH_IP[i].empty())
            continue; // not stored
        for (const auto& c : channelColumns())
            std::visit([&](auto member) { EXPECT_EQ((a.*member)[i], (b.*member)[i]) << c.name; }, c.field);
        for (const auto& c : streamColumns())
            std::visit([&](auto member) { EXPECT_EQ((a.*member)[i], (b.*member)[i]) << c.name; }, c.field);
        for (int n = 0; n < kMaxPreset; ++n)
            EXPECT_EQ(PresetText(a.Sub_CH_Presets[i], n), PresetText(b.Sub_CH_Presets[i], n));
        if (!IsXmlFamily(a.sKDT_DeviceType))
            continue;
        EXPECT_EQ(a.iSub_CH_VideoIDCount[i], b.iSub_CH_VideoIDCount[i]);
        for (const auto& c : proChannelColumns())
            std::visit([&](auto member) { EXPECT_EQ((pa.*member)[i], (pb.*member)[i]) << c.name; }, c.field);
        const auto& sa = pa.CH_Pro_Streams[i];
        const auto& sb = pb.CH_Pro_Streams[i];
        for (const auto& c : proStreamColumns())
            std::visit([&](auto member) { EXPECT_EQ(sa.*member, sb.*member) << c.name; }, c.field);
        for (int s = 0; s < kMaxStream; ++s) {
            EXPECT_EQ(sa.FPSRange[s].iUpper, sb.FPSRange[s].iUpper);
            EXPECT_EQ(sa.BPSRange[s].iLower, sb.BPSRange[s].iLower);
        }
    }
}

int64_t rowsOf(const platform::db::Connection& c, int number)
{
    return c.scalar("SELECT COUNT(*) FROM KDT WHERE iKDT_Num = ?", { number }).toInt64();
}

class KDTWriter : public configdbtest::WriterFixture { };

TEST_F(KDTWriter, RecordersRoundTripThroughTheLoader)
{
    fillSlot(0, 4, "OrlaqPro");
    fillSlot(3, 64, "Orlaq");
    fillSlot(5, 2, "KDT856");
    KDTList()[3].sSub_CH_IP[10].clear(); // no address, no row
    KDTList()[3].sSub_CH_Name[11].clear(); // an address without a name keeps its row
    const auto saved = KDTList();
    const auto savedPro = KDTProList();
    for (int slot : { 0, 3, 5 })
        ASSERT_TRUE(SaveMyKDT(slot));
    ASSERT_TRUE(SaveMyKDT(3)); // twice is the same as once
    // Sixty-four channels less the one without an address give 63 rows, even after the second
    // save.
    EXPECT_EQ(rowsOf(*DBConnection(), 4), 63);

    ResetGlobals();
    GetKDTEx();
    for (int slot : { 0, 3, 5 }) {
        SCOPED_TRACE(slot);
        expectSlotsEqual(saved[slot], KDTList()[slot], savedPro[slot], KDTProList()[slot]);
    }
    EXPECT_TRUE(KDTList()[3].sSub_CH_IP[10].empty());
    EXPECT_EQ(errorRecords(kLabel), 0);
}

TEST_F(KDTWriter, StoredTextsOfListsFlagsAndNumbers)
{
    fillSlot(1, 1, "KDT856");
    auto& s = KDTProList()[1].CH_Pro_Streams[0];
    s.bCH_Pro_GOPCap = { true, false, true };
    s.sCH_Pro_FMT = { "", "", "" };
    s.iCH_Pro_GOP = { -5, 0, 30 };
    s.sCH_Pro_Resolution = { "1920x1080,a", "b;c", "" };
    KDTList()[1].Sub_CH_Presets[0].sSub_CH_PresetName[1] = "";
    KDTList()[1].Sub_CH_Presets[0].sSub_CH_PresetImage[1] = "ignored.jpg";
    KDTList()[1].Sub_CH_Presets[0].sSub_CH_PresetName[2] = "Gate";
    KDTList()[1].Sub_CH_Presets[0].sSub_CH_PresetImage[2] = "";
    ASSERT_TRUE(SaveMyKDT(1));
    const auto out = shell(db(),
        "SELECT sCH_Pro_FPSUpper, sCH_Pro_BPSLower, sCH_Pro_GOPCap, sCH_Pro_FMT, sCH_Pro_GOP, "
        "sCH_Pro_Resolution, sSub_CH_Preset1, sSub_CH_Preset2, sSub_CH_Preset3, iKDT_HttpPort FROM KDT;");
    // Within a stream, list values join with commas, and streams join with semicolons. Flags are
    // stored as True or False. A preset stores its number, then its name and image only when it
    // has a name. So an image without a name is dropped, and a name without an image keeps its
    // trailing comma.
    EXPECT_EQ(out,
        "5,10,15;;30|;-2;|True;False;True|;;|-5;0;30|1920x1080,a;b;c;|1,P0,p0.jpg|2|3,Gate,|"
            + std::to_string(KDTList()[1].iKDT_HttpPort) + "\n");
    // A plain recorder leaves the XML family's columns at the table's defaults.
    fillSlot(2, 1, "orlaqpro");
    ASSERT_TRUE(SaveMyKDT(2));
    // The lower-case device type is treated as a plain recorder.
    EXPECT_EQ(shell(db(), "SELECT sCH_Pro_GOPCap IS NULL FROM KDT WHERE iKDT_Num = 3;"), "1\n");
}

TEST_F(KDTWriter, ARemovedRecorderLosesItsRowsAndOtherSlotsAreUntouched)
{
    fillSlot(0, 3, "Orlaq");
    fillSlot(1, 2, "Orlaq");
    ASSERT_TRUE(SaveMyKDT(0));
    ASSERT_TRUE(SaveMyKDT(1));
    KDTList()[0] = {}; // removed: number 0, no channels
    ASSERT_TRUE(SaveMyKDT(0));
    EXPECT_EQ(rowsOf(*DBConnection(), 1), 0);
    EXPECT_EQ(rowsOf(*DBConnection(), 2), 2);
}

TEST_F(KDTWriter, ANumberThatDiffersFromTheSlotIsStoredUnderTheSlotAndLogged)
{
    fillSlot(4, 2, "Orlaq");
    KDTList()[4].iKDT_Num = 9;
    KDTList()[4].iSub_Channel[1] = 0;
    ASSERT_TRUE(SaveMyKDT(4));
    // The rows go under number 5, taken from slot 4, not under 9.
    EXPECT_EQ(rowsOf(*DBConnection(), 5), 2);
    EXPECT_EQ(rowsOf(*DBConnection(), 9), 0);
    // The zero channel number is stored as 2, the channel's position, and the two corrected values
    // leave two error records.
    EXPECT_EQ(shell(db(), "SELECT iSub_Channel FROM KDT ORDER BY iSub_Channel;"), "1\n2\n");
    EXPECT_EQ(errorRecords(kLabel), 2);
}

TEST_F(KDTWriter, AFailureAtTheNthInsertKeepsThePreviousRowsForEveryReader)
{
    fillSlot(2, 5, "OrlaqPro");
    ASSERT_TRUE(SaveMyKDT(2));
    const auto before = shell(db(), "SELECT * FROM KDT ORDER BY rowid;");
    fillSlot(2, 8, "OrlaqPro");
    KDTList()[2].sKDT_Name = "changed";

    auto reader = open(db());
    int inserts = 0;
    std::vector<int64_t> seen;
    // The probe runs before each KDT insert, records what a second connection sees, and fails the
    // fourth insert.
    probeInserts("KDT", [&] {
        seen.push_back(rowsOf(reader, 3)); // another connection, in the middle of the rewrite
        return ++inserts < 4;
    });
    EXPECT_FALSE(SaveMyKDT(2));
    EXPECT_EQ(inserts, 4);
    // The reader sees the five old rows throughout, because the deletes and inserts stay invisible
    // to it until a commit.
    EXPECT_EQ(seen, (std::vector<int64_t> { 5, 5, 5, 5 }));
    EXPECT_EQ(shell(db(), "SELECT * FROM KDT ORDER BY rowid;"), before);
    EXPECT_EQ(errorRecords(kLabel), 1);
    // The shared connection serves the next writer.
    probeInserts("KDT", [] { return true; });
    EXPECT_TRUE(SaveMyKDT(2));
    // The reader now sees all eight channels.
    EXPECT_EQ(rowsOf(reader, 3), 8);
}

TEST_F(KDTWriter, MoreThanSixtyFourChannelsIsRefusedWithoutTouchingTheSlot)
{
    fillSlot(6, 2, "Orlaq");
    ASSERT_TRUE(SaveMyKDT(6));
    KDTList()[6].iKDT_Maxchannel = 65;
    // Sixty-five channels are refused before the slot's rows change: the two earlier rows remain
    // and one error record is written.
    EXPECT_FALSE(SaveMyKDT(6));
    EXPECT_EQ(rowsOf(*DBConnection(), 7), 2);
    EXPECT_EQ(errorRecords(kLabel), 1);
}

} // namespace

namespace {

// A German locale built into the test's own folder (decimal comma, thousands dot).
class GermanLocale {
public:
    // Builds the de_DE locale with localedef into the folder. If that fails and no earlier build
    // is there, the object stays inactive and the test skips.
    explicit GermanLocale(const std::filesystem::path& folder)
    {
        const auto built = dv::test::runProcess(
            { "localedef", "-i", "de_DE", "-f", "UTF-8", (folder / "de_DE.UTF-8").string() });
        if (built.exitCode != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
            return;
        ::setenv("LOCPATH", folder.c_str(), 1);
        // LOCPATH lets the locale be found in the folder. The global C++ locale and the C locale
        // are both switched; a locale that cannot be loaded throws and leaves the object inactive.
        try {
            previous_ = std::locale::global(std::locale("de_DE.UTF-8"));
            ::setlocale(LC_ALL, "de_DE.UTF-8");
            active_ = true;
        } catch (const std::runtime_error&) {
        }
    }
    // Restores the locales only if they were switched, so an inactive object leaves them alone.
    ~GermanLocale()
    {
        if (active_) {
            std::locale::global(previous_);
            ::setlocale(LC_ALL, "C");
        }
        ::unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    std::locale previous_;
    bool active_ = false;
};

TEST_F(KDTWriter, StoredTextsAreTheSameUnderAGermanLocale)
{
    fillSlot(1, 2, "KDT856");
    KDTProList()[1].CH_Pro_Streams[0].FPSRange[0].iUpper = { 1000, -25, 30000 };
    KDTList()[1].iKDT_HttpPort = 1234567;
    ASSERT_TRUE(SaveMyKDT(1));
    const std::string query = "SELECT * FROM KDT ORDER BY rowid;";
    const auto plain = shell(db(), query);
    GermanLocale german(dir.path());
    if (!german.active())
        GTEST_SKIP() << "no German locale can be built here";
    // std::to_string formats with the C locale, so a decimal comma shows the switch took effect.
    ASSERT_NE(std::to_string(1.5).find(','), std::string::npos); // the locale is in effect
    ASSERT_TRUE(SaveMyKDT(1));
    EXPECT_EQ(shell(db(), query), plain);
    // Lists keep their comma separator, and numbers get no thousands dot.
    EXPECT_NE(plain.find("1000,-25,30000;"), std::string::npos);
    EXPECT_NE(plain.find("|1234567|"), std::string::npos);
}

} // namespace
