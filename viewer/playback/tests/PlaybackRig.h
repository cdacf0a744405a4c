/*
 * Shared pieces for the playback tests. PlaybackRig starts a simulated recorder over loopback that
 * serves an archive, points recorder slot 0 at it, sets the zone and a fake clock to the archive's
 * now, and builds a PlaybackSession whose engine talks to that recorder. FakeKernel answers
 * picture requests from the same archive by writing small BMPs and queuing their results;
 * deliverKernelPictures hands those results back to the engine inside runQuery's polling loop.
 * PlayKernel is a pane-side kernel that reports play time from the archive's group positions. A
 * test calls setUpRig, then makeSession, then chooses channels before searching; requestsSeen and
 * saw check what the device received.
 */
#pragma once
// A recorder of the simulator with its archive, the CGI and protocol controls, a fake clock
// and a stand-in for the kernel's event pictures, for the playback tests.
#include "viewer/playback/PlaybackKernel.h"
#include "viewer/playback/PlaybackSession.h"

#include "tools/simulator/devicehttp/ArchiveHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/media/MediaSource.h"

#include "platform/quillon/Quillon.h"
#include "platform/zephyrix/Zephyrix.h"

#include "common/time/LocalZone.h"

#include "platform/tessaline/Tessaline.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace viewer::playback::test {

using simulator::archive::Archive;
using simulator::devicehttp::waitUntil;

// Fixed current time in epoch seconds. setUpRig uses it by default as both the archive's now and
// the fake clock's wall time.
inline constexpr int64_t kNow = 1'780'000'000; // 2026-05-28 20:26:40 UTC

// Records each text number the session asks to show, in order, so tests can check the latest one
// with shown.back().
struct Messages final : PlaybackMessages {
    void showText(int n) override { shown.push_back(n); }
    std::vector<int> shown;
};

// Brand-1 pictures come from the kernel, which these tests do not load: a stand-in writes
// the file the kernel would write and reports it the way the control host routes it.
struct FakeKernel final : EventPictureKernel {
    // Result 1 when the archive holds a recording for the channel at that time, and 2 otherwise;
    // the file is written only in the first case. The call itself always returns 0. The outcome
    // waits in pending until the test delivers it, so results reach the engine later, not from
    // inside this call.
    int32_t GetEventPictureToFile(int32_t id, const std::string&, int32_t, const std::string&,
        const std::string&, int32_t channel, int64_t time, const std::string& folder, const std::string& name,
        int32_t) override
    {
        // Named folder/name.bmp. The same path is queued whether or not the file was written.
        const std::string path = folder + "/" + name + ".bmp";
        const bool ok = archive->recorded(channel, time);
        if (ok) {
            // Uses the simulator's colour for the channel; the search test reads it back at the
            // picture's centre within a tolerance of 40.
            const auto c = simulator::media::channelColour(channel);
            QImage image(8, 8, QImage::Format_RGB888);
            image.fill(QColor(c.r, c.g, c.b));
            image.save(QString::fromStdString(path), "BMP");
        }
        pending.push_back({ id, path, ok ? 1 : 2 });
        return 0;
    }
    struct Result {
        int32_t id;
        std::string path;
        int32_t result;
    };
    // Set by setUpRig to the rig's archive; recorded() is called on it, so it must be set before
    // any picture request.
    std::shared_ptr<Archive> archive;
    std::vector<Result> pending;
};

// The kernel's side of the panes: the play time is the position of the recorder's group the
// pane was connected to.
struct PlayKernel final : PlaybackKernel {
    // Keys the remembered group by the pane's address. Sets the pane's current channel to PaneCode
    // of the request's pane; Disconnect sets it back to -1 and forgets the group.
    int32_t Connect(const PlaybackConnect& r, platform::tessaline::Tessaline& video) override
    {
        connects.push_back(r);
        live[&video] = r.playGroup;
        video.set_lCurrentChannel(PaneCode(r.pane));
        return 0;
    }
    void Disconnect(platform::tessaline::Tessaline& video) override
    {
        live.erase(&video);
        video.set_lCurrentChannel(-1);
    }
    // Returns 0 for a pane that is not connected or whose group the archive does not return.
    // Otherwise it returns the group's position, narrowed to 32 bits.
    int32_t GetCurrentPlayTime(platform::tessaline::Tessaline& video) override
    {
        auto it = live.find(&video);
        if (it == live.end())
            return 0;
        const auto g = archive->group(it->second);
        return g ? static_cast<int32_t>(g->position) : 0;
    }
    // Always fails with -1 here; pictures are served by FakeKernel instead.
    int32_t GetEventPictureToFile(int32_t, const std::string&, int32_t, const std::string&,
        const std::string&, int32_t, int64_t, const std::string&, const std::string&, int32_t) override
    {
        return -1;
    }
    int32_t StartConvertToAVI(
        platform::tessaline::Tessaline& video, const std::string&, const std::string&, int32_t) override
    {
        recording.insert(&video);
        return 0;
    }
    void StopConvertToAVI(platform::tessaline::Tessaline& video) override { recording.erase(&video); }
    // Logs the request and returns 7 as the backup id. RDB_ConvertAVI_Stop logs each id it
    // receives in stopped.
    int32_t RDB_ConvertAVI_Start(const BackupRequest& r) override
    {
        backups.push_back(r);
        return 7;
    }
    int32_t RDB_ConvertAVI_Stop(int32_t id) override
    {
        stopped.push_back(id);
        return 0;
    }
    std::vector<BackupRequest> backups;
    std::vector<int32_t> stopped;
    std::shared_ptr<Archive> archive;
    std::set<platform::tessaline::Tessaline*> recording;
    std::vector<PlaybackConnect> connects;
    std::map<platform::tessaline::Tessaline*, int32_t> live;
};

// The offscreen platform is set before asking for the shared application so that, if it is created
// now, it runs without a display.
inline QApplication& guiApp()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return dv::test::qtApp();
}

class PlaybackRig {
protected:
    // setUpRig changes TZ for the whole process, so the destructor puts it back to UTC and
    // refreshes the cached zone.
    ~PlaybackRig()
    {
        setenv("TZ", "UTC", 1);
        common::time::RefreshZone();
    }

    // Order matters here. The zone is set and refreshed first, so everything built afterward sees
    // that zone. The handlers are installed before the device starts. ASSERT_TRUE returns from
    // this function on failure, leaving everything after it unset. Only recorder slot 0 is filled,
    // with one sub-channel address per channel.
    void setUpRig(
        const std::string& deviceType, int64_t now = kNow, const char* zone = "UTC", int channels = 2)
    {
        type = deviceType;
        setenv("TZ", zone, 1);
        common::time::RefreshZone();
        guiApp();
        archive = std::make_shared<Archive>(Archive::makeDefault(channels, now));
        simulator::devicehttp::installArchiveHandlers(device.state(), archive);
        ASSERT_TRUE(device.start());
        kernel.archive = archive;
        // Starting the fake clock at the archive's now keeps the engine's current hour in line
        // with the archive's data.
        clock.setWall(common::time::Clock::WallTime {} + std::chrono::seconds(now));
        auto& r = recorders[0];
        r.sKDT_IP = "127.0.0.1";
        r.iKDT_HttpPort = device.httpPort();
        r.sKDT_UserName = "admin";
        r.sKDT_Password = "admin";
        r.sKDT_DeviceType = deviceType;
        r.iKDT_Maxchannel = static_cast<int16_t>(channels);
        for (int c = 0; c < channels; ++c)
            r.sSub_CH_IP[static_cast<size_t>(c)] = "127.0.0.1";
        r.bKDT_Reachable = true;
        // Protocol timeout of 2. The watchdog test reads it back as seconds.
        quillon.setTimeout(2);
    }

    EngineDeps engineDeps()
    {
        // Engine pictures are stored under EventSnapshot in the rig's temporary folder.
        return EngineDeps { quillon, zephyrix, &kernel, clock, recorders,
            (pictures / "EventSnapshot").string(), {} };
    }

    void makeSession()
    {
        SessionDeps deps { engineDeps(), &messages, {}, {}, 6 };
        session = std::make_unique<PlaybackSession>(deps);
    }

    // Hands the stand-in kernel's results to the engine, as the control host routes them.
    void deliverKernelPictures(QueryEngine& engine)
    {
        // Clearing after the loop means no result is delivered twice across polls.
        for (const auto& r : kernel.pending)
            engine.onKernelPictureResult(r.id, r.path, r.result, 0);
        kernel.pending.clear();
    }

    // Runs the engine until the query is over.
    bool runQuery()
    {
        // Delivers pending pictures on each poll, so results queued while the query runs reach the
        // engine. Returns false if bSearchReady never turns true within waitUntil's limit.
        return waitUntil([&] {
            deliverKernelPictures(session->engine());
            return session->state().bSearchReady;
        });
    }

    void chooseTwoChannels() { chooseChannels(2); }

    // The XML family logs in on its own, so channels are toggled only after both the client and
    // the device show a session; the "KDT" family skips this wait. Channels 0 to count-1 are
    // toggled, and search must then be enabled.
    void chooseChannels(int count)
    {
        session->chooseRecorder(0);
        if (type != "KDT") {
            ASSERT_TRUE(
                waitUntil([&] { return zephyrix.sessionCount() > 0 && device.loggedInSessions() > 0; }));
        }
        for (int c = 0; c < count; ++c)
            session->toggleChannel(static_cast<int16_t>(c));
        ASSERT_TRUE(session->searchEnabled());
    }

    bool anyRecorded(int64_t begin, int64_t end)
    {
        // Asks for a single unit over the whole span for channels 1 and 2. A text of "1" means
        // something was recorded anywhere in [begin, end).
        return archive->segmentText(1, begin, end, 1) == "1" || archive->segmentText(2, begin, end, 1) == "1";
    }

    std::vector<std::string> requestsSeen()
    {
        // Plain-CGI requests are logged as target plus body, and XML requests by the first 16
        // characters of their command. This lets saw match command numbers or XML ids by
        // substring.
        std::vector<std::string> out;
        for (const auto& r : device.state().received())
            out.push_back(
                (r.xmlCommand.isEmpty() ? r.target + " " + r.body : r.xmlCommand.left(16)).toStdString());
        return out;
    }
    bool saw(const std::string& what)
    {
        const auto seen = requestsSeen();
        return std::any_of(seen.begin(), seen.end(),
            [&](const std::string& s) { return s.find(what) != std::string::npos; });
    }

    std::string type;
    dv::test::TempDir pictures;
    std::shared_ptr<Archive> archive;
    simulator::devicehttp::SimulatedDevice device;
    FakeKernel kernel;
    common::time::FakeClock clock;
    Module_DB_Access::KDTArray recorders {};
    platform::quillon::Quillon quillon;
    platform::zephyrix::Zephyrix zephyrix;
    Messages messages;
    std::unique_ptr<PlaybackSession> session;
};

} // namespace viewer::playback::test
