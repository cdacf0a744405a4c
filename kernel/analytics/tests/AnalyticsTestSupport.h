/*
 * Builds test inputs for the analytics kernels. makeScene writes an ffmpeg lavfi filter graph and
 * encodes it as an MJPEG clip. decodeThrough replays that clip's packets one by one through a live
 * decode module, driven by a SteppedClock so timing is deterministic, and hands each decoded
 * picture to the given callbacks. createDatabase creates a Database.mdb with the seven analytics
 * tables, and addMotionRoi adds a MotionROI row with every cell selected.
 */
#pragma once
// Shared helpers of the analytics tests: synthetic scenes made by the real ffmpeg, decoded
// through the kernel's video decode module, and an analytics configuration database.
#include "kernel/decode/CVideoDecodeModule.h"
#include "kernel/decode/DecodeClock.h"
#include "kernel/decode/tests/QueueFrameSource.h"
#include "kernel/media/MediaFrames.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"
#include "tests/support/MediaFixtures.h"
#include "tools/simulator/media/PacketReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kernel::analytics::testing {

// The same 352 x 240 size the kernel tests use for their small pictures.
inline constexpr int kSceneWidth = 352;
inline constexpr int kSceneHeight = 240;

// A still, textured scene (a grid on grey) with `extra` filters after it, `seconds` long
// at `fps`; `overlay` (optional) is an overlay of a 40 x 40 white box with that x expression.
inline dv::test::MediaClip makeScene(
    const std::string& name, double seconds, int fps, const std::string& boxX, const std::string& extra)
{
    const std::string size = std::to_string(kSceneWidth) + "x" + std::to_string(kSceneHeight);
    std::string graph = "color=c=0x404040:s=" + size + ":r=" + std::to_string(fps)
        + ":d=" + std::to_string(seconds)
        + ",drawgrid=w=16:h=16:t=2:c=0x202020,drawbox=x=200:y=30:w=60:h=50:c=0xC0C0C0:t=fill";
    if (!boxX.empty()) {
        // shortest=1 ends the overlay with the background, because the white box source has no
        // duration of its own. boxX is an ffmpeg expression, so it can move the box over time.
        graph += "[bg];color=c=white:s=40x40:r=" + std::to_string(fps) + "[box];[bg][box]overlay=x='" + boxX
            + "':y=150:shortest=1";
    }
    // Extra filters are chained after the background or overlay.
    if (!extra.empty())
        graph += "," + extra;
    // lavfi takes the graph's output from the pad labelled out0.
    graph += "[out0]";
    // Each packet is one JPEG picture, which decodeThrough pushes as stream_type::kJpeg.
    return dv::test::makeClip(name, { "-f", "lavfi", "-i", graph, "-c:v", "mjpeg", "-q:v", "3" });
}

// Time moves only through advance, so steady and wall time stay in step and repeat exactly on
// every run.
class SteppedClock final : public kernel::decode::DecodeClock {
public:
    int64_t steadyMs() const override { return steady; }
    std::chrono::system_clock::time_point wallNow() const override { return wall; }
    void advance(std::chrono::milliseconds ms)
    {
        steady += ms.count();
        wall += ms;
    }
    int64_t steady = 1000;
    std::chrono::system_clock::time_point wall { std::chrono::seconds(1719835200) };
};

// Decodes every frame of `clip` with a live video decode module, one frame per step of
// `frameMs`, handing each picture to `itl` (the analytics consumer) and `motion`.
struct DecodeRun {
    // Counts decode passes that ended in kPassDone.
    int pictures = 0;
};
inline DecodeRun decodeThrough(const dv::test::MediaClip& clip, std::chrono::milliseconds frameMs,
    SteppedClock& clock, kernel::decode::ItlFrameCallback itl, void* itlUser,
    kernel::decode::MotionFrameCallback motion = nullptr, void* motionUser = nullptr)
{
    DecodeRun run;
    const auto packets = simulator::media::readPackets(clip.file);
    // An empty clip reports the ffmpeg log that produced it.
    EXPECT_FALSE(packets.empty()) << clip.log;
    auto src = std::make_unique<kernel::decode::testing::QueueFrameSource>();
    // The raw pointer stays usable after ownership of the source moves into the module.
    auto* queue = src.get();
    kernel::decode::CVideoDecodeModule m;
    EXPECT_EQ(m.Create(std::move(src), false, clock), 0);
    if (itl)
        m.SetITLFrameCallback(itl, itlUser);
    if (motion)
        m.SetMotionFrameCallback(motion, motionUser);
    for (const auto& p : packets) {
        // The clock advances before each push, so every frame is frameMs later than the one
        // before.
        clock.advance(frameMs);
        queue->pushVideo(p.bytes, true, kernel::media::stream_type::kJpeg, 0);
        // At most 10 passes per packet, so a stalled decoder cannot hang the test.
        for (int guard = 0; guard < 10 && queue->queued() > 0; ++guard)
            if (m.DecodePass() == kernel::decode::kPassDone)
                ++run.pictures;
    }
    m.Release();
    return run;
}

// The seven analytics tables, as the configuration database holds them.
inline void createAnalyticsTables(const platform::db::Connection& c)
{
    // Columns that a test leaves out take their defaults, for example Sensitivity 50 and a
    // MotionROI size of 352 x 240.
    c.executeScript(R"(
CREATE TABLE "MotionSettings" ("Channel" INTEGER, "Enable" BOOLEAN DEFAULT 0, "Sensitivity" INTEGER DEFAULT 50,
  "AlarmInterval" INTEGER, "AlarmLevel" INTEGER, "History" INTEGER);
CREATE TABLE "MaliciousAttackSettings" ("Channel" INTEGER, "Enable" BOOLEAN DEFAULT 0, "Sensitivity" INTEGER DEFAULT 50,
  "AlarmInterval" INTEGER, "AlarmLevel" INTEGER, "Period" INTEGER);
CREATE TABLE "ObjectLossSettings" ("Channel" INTEGER, "Enable" BOOLEAN DEFAULT 0, "Sensitivity" INTEGER DEFAULT 50,
  "AlarmInterval" INTEGER, "AlarmLevel" INTEGER, "Period" INTEGER);
CREATE TABLE "TripwireSettings" ("Channel" INTEGER, "Enable" BOOLEAN DEFAULT 0, "Sensitivity" INTEGER DEFAULT 50,
  "AlarmInterval" INTEGER);
CREATE TABLE "MotionROI" ("Channel" INTEGER, "Width" INTEGER DEFAULT 352, "Height" INTEGER DEFAULT 240,
  "ROI_00" TEXT, "ROI_01" TEXT, "ROI_02" TEXT, "ROI_03" TEXT, "ROI_04" TEXT, "ROI_05" TEXT, "ROI_06" TEXT,
  "ROI_07" TEXT, "ROI_08" TEXT, "ROI_09" TEXT, "ROI_10" TEXT, "ROI_11" TEXT, "ROI_12" TEXT, "ROI_13" TEXT,
  "ROI_14" TEXT, "ROI_15" TEXT, "ROI_16" TEXT, "ROI_17" TEXT, "ROI_18" TEXT, "ROI_19" TEXT, "ROI_20" TEXT,
  "ROI_21" TEXT, "ROI_22" TEXT, "ROI_23" TEXT);
CREATE TABLE "ObjectLossROI" ("Channel" INTEGER, "ID" SMALLINT, "Width" INTEGER, "Height" INTEGER,
  "LeftTopX" INTEGER, "LeftTopY" INTEGER, "RightBottomX" INTEGER, "RightBottomY" INTEGER);
CREATE TABLE "TripwireLine" ("Channel" INTEGER, "ID" SMALLINT, "Width" INTEGER, "Height" INTEGER,
  "LeftTopX" INTEGER, "LeftTopY" INTEGER, "RightBottomX" INTEGER, "RightBottomY" INTEGER, "Direction" INTEGER);
)");
}

inline platform::db::Connection createDatabase(const std::filesystem::path& folder)
{
    platform::db::Connection c;
    // Uses the file name and password that the kernel's settings store opens, creating the file if
    // it is not there.
    c.open(
        folder / "Database.mdb", platform::db::DatabasePassword(), platform::db::OpenMode::CreateIfMissing);
    createAnalyticsTables(c);
    return c;
}

// A motion grid row text: every cell in the region.
inline std::string fullRow()
{
    // One character per cell of a 32-cell grid row.
    return std::string(32, '1');
}

inline void addMotionRoi(const platform::db::Connection& c, int channel, int width, int height)
{
    std::string sql = "INSERT INTO MotionROI (Channel, Width, Height";
    // Column names ROI_00 to ROI_23, zero-padded to two digits.
    for (int i = 0; i < 24; ++i)
        sql += ", ROI_" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    sql += ") VALUES (?, ?, ?";
    // All 24 rows are inlined as text literals; only Channel, Width and Height are bound
    // parameters.
    for (int i = 0; i < 24; ++i)
        sql += ", '" + fullRow() + "'";
    sql += ")";
    c.execute(sql, { channel, width, height });
}

} // namespace kernel::analytics::testing
