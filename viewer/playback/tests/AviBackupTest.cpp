/*
 * Tests AviBackup, the AVI back-up of one channel, against a fake PlaybackKernel that only records
 * what it is asked. A test picks a channel by its camera text, opens the start panel at a time,
 * picks a duration, then calls convert. The fake kernel's start call captures the BackupRequest.
 * Results then arrive through onResult, and only the back-up's own id ends it. The free functions
 * AviResult, CutCaption, DurationSeconds and AviIconTick are checked on their own with a default
 * AviState.
 */
#include "viewer/playback/AviBackup.h"

#include "common/time/LocalZone.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace viewer::playback {
namespace {

// Fake kernel: playback calls succeed and do nothing, and event pictures always fail. The AVI
// start and stop calls are logged so the tests can inspect the request and the stopped ids.
struct BackupKernel final : PlaybackKernel {
    int32_t Connect(const PlaybackConnect&, platform::tessaline::Tessaline&) override { return 0; }
    void Disconnect(platform::tessaline::Tessaline&) override { }
    int32_t GetCurrentPlayTime(platform::tessaline::Tessaline&) override { return 0; }
    int32_t GetEventPictureToFile(int32_t, const std::string&, int32_t, const std::string&,
        const std::string&, int32_t, int64_t, const std::string&, const std::string&, int32_t) override
    {
        return -1;
    }
    int32_t StartConvertToAVI(
        platform::tessaline::Tessaline&, const std::string&, const std::string&, int32_t) override
    {
        return 0;
    }
    void StopConvertToAVI(platform::tessaline::Tessaline&) override { }
    // The fake returns 41 as the back-up id only when the requested folder exists, so a request
    // succeeds only if AviBackup created the folder first.
    int32_t RDB_ConvertAVI_Start(const BackupRequest& r) override
    {
        requests.push_back(r);
        // The kernel opens its file in the folder; a missing folder fails.
        return std::filesystem::is_directory(r.folder) ? 41 : -1;
    }
    int32_t RDB_ConvertAVI_Stop(int32_t id) override
    {
        stopped.push_back(id);
        return 0;
    }
    std::vector<BackupRequest> requests;
    std::vector<int32_t> stopped;
};

class AviBackupTest : public ::testing::Test {
protected:
    // Forcing UTC and refreshing the zone makes the dates in file names independent of the host's
    // zone. The second sub-channel of recorder 0 is given camera 2, the one the tests choose.
    AviBackupTest()
    {
        setenv("TZ", "UTC", 1);
        common::time::RefreshZone();
        recorders[0].sKDT_IP = "127.0.0.1";
        recorders[0].iSub_ChannelID[1] = 2;
    }
    dv::test::TempDir app;
    BackupKernel kernel;
    Module_DB_Access::KDTArray recorders {};
    // avi is declared last, so the kernel, recorders and temp folder it is built from are
    // constructed before it.
    AviBackup avi { &kernel, recorders, app.path() };
};

TEST_F(AviBackupTest, OneMinuteBackUpGoesToItsOwnCreatedFolderWithTheStretchAsked)
{
    // "-" is refused, returns no message and leaves the channel unset at -1.
    EXPECT_FALSE(avi.chooseChannel("-"));
    EXPECT_EQ(avi.state().iAVIChannel, -1);
    avi.chooseChannel("2");
    avi.openStart(1'780'000'000);
    EXPECT_EQ(avi.durationIndex(), kDefaultAviDuration);
    avi.setDuration(0); // "1m"
    // With the second argument false, convert sends nothing and returns no message.
    EXPECT_FALSE(avi.convert(0, false)); // a query runs: nothing happens
    EXPECT_TRUE(kernel.requests.empty());
    ASSERT_FALSE(avi.convert(0, true));
    ASSERT_EQ(kernel.requests.size(), 1u);
    const auto& r = kernel.requests[0];
    // Camera "2" is found at sub-channel index 1, the slot set in the constructor.
    EXPECT_EQ(r.channelIndex, 1);
    EXPECT_EQ(r.camera, 2);
    EXPECT_EQ(r.end - r.begin, 60);
    // The folder sits under the app folder, by recorder and camera, and ends with a separator.
    EXPECT_EQ(std::filesystem::path(r.folder), app / "AVI" / "KDT1" / "CH2" / "");
    // The date and time come from the start 1,780,000,000 read in UTC.
    EXPECT_EQ(r.prefix, "CH2_20260528_202640-Created_");
    EXPECT_TRUE(avi.state().bAVIStart);
    // The bar's maximum equals the 60 seconds of "1m".
    EXPECT_EQ(avi.barMaximum(), 60);
    // While it runs the channel cannot change.
    EXPECT_EQ(avi.chooseChannel("1")->text, kTextConverting);
    EXPECT_EQ(avi.state().iAVIChannel, 2);
}

TEST_F(AviBackupTest, AStartBeforeTheYear2000IsRefused)
{
    avi.chooseChannel("2");
    // A start of 0 lies before 2000, so convert returns the error and sends no request. The panel
    // stays open.
    avi.openStart(0); // after a stop
    const auto m = avi.convert(0, true);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->fixed, "Convert Error !");
    EXPECT_TRUE(kernel.requests.empty());
    EXPECT_TRUE(avi.startPanelOpen());
    EXPECT_FALSE(avi.state().bAVIStart);
}

TEST_F(AviBackupTest, OnlyTheBackUpsOwnResultEndsIt)
{
    avi.chooseChannel("2");
    avi.openStart(1'780'000'000);
    ASSERT_FALSE(avi.convert(0, true));
    // A pane recording ends meanwhile: its message shows, the back-up goes on.
    const auto other = avi.onResult(3, 258);
    EXPECT_EQ(other.text, kTextAviComplete);
    EXPECT_TRUE(avi.state().bAVIStart);
    EXPECT_FALSE(avi.barFull());
    avi.openStart(1'780'000'000);
    EXPECT_FALSE(avi.startPanelOpen()); // a second cannot start
    avi.stop();
    // stop passes the id the kernel returned at start.
    EXPECT_EQ(kernel.stopped, (std::vector<int32_t> { 41 }));
    const auto own = avi.onResult(41, 259);
    EXPECT_TRUE(avi.barFull());
    EXPECT_TRUE(own.lineBreak);
}

TEST(AviResultTable, MessagesAndBar)
{
    AviState s;
    struct Row {
        int32_t result;
        bool fill;
        int text;
        std::string fixed;
    };
    // Each row maps a result code to a bar fill, a text id and a fixed text. Code 300 fills
    // nothing and only gives text 230.
    const Row rows[] = { { 257, true, 228, "FileName" }, { 260, true, 0, "Disk Full !  FileName" },
        { 261, true, 0, "Video Format Change !  \r\nFileName" },
        { 262, true, 0, "Video Size Change !  FileName" }, { 300, false, 230, "" } };
    for (const auto& r : rows) {
        const auto e = AviResult(s, 5, r.result);
        EXPECT_TRUE(e.endsBackup);
        EXPECT_EQ(e.fillBar, r.fill) << r.result;
        EXPECT_EQ(e.text, r.text) << r.result;
        EXPECT_EQ(e.fixed, r.fixed) << r.result;
    }
    // Captions longer than six characters keep six and get "..": "Stopping" becomes "Stoppi..".
    EXPECT_EQ(CutCaption("Stopping"), "Stoppi..");
    EXPECT_EQ(CutCaption("Stop"), "Stop");
    EXPECT_EQ(DurationSeconds("10m"), 600);
    // A duration with no number yields no value.
    EXPECT_FALSE(DurationSeconds("m"));
}

TEST(AviIcon, CyclesWhileRecording)
{
    AviState s;
    // Without recording the icon stays 36. While pane 0 records, each tick steps 36 to 39 and
    // wraps back to 36.
    EXPECT_EQ(AviIconTick(s, 0), 36);
    s.bAVIRecord[0] = true;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(AviIconTick(s, 0));
    EXPECT_EQ(seen, (std::vector<int> { 36, 37, 38, 39, 36 }));
}

} // namespace
} // namespace viewer::playback
