/*
 * Builds a gtest fixture around a FullScreenHost with two full-screen slots on two fake monitors,
 * a fake clock and fakes that record what the windows do: message boxes, PTZ calls, sequence-setup
 * requests, system-log lines and main-video stops. SetUp resets the database and session globals
 * before it fills the monitor table, each slot's stored monitor, the saved rows, and the per-slot
 * open flags and sequence modes. Tests add channels first and then call makeHost or open. They
 * advance the connect loop by calling ConnectTick themselves. TearDown releases the host's windows
 * before the base fixture tears down.
 */
#pragma once
// A host of two full-screen windows on two fake monitors, driven tick by tick on a fake
// clock: no event loop runs, so the window's own timers stay quiet.
#include "viewer/fullscreen/FullScreenHost.h"
#include "viewer/fullscreen/FullScreenPtz.h"

#include "common/login/MessageBoxSink.h"
#include "common/system/FakeMonitorProvider.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/time/Clock.h"
#include "common/views/FullScreen.h"
#include "common/views/FullscreenSEQ.h"
#include "common/views/ViewGlobals.h"
#include "common/views/tests/ViewTestSupport.h"
#include "platform/tessaline/Tessaline.h"
#include "tests/support/QtApp.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/service/SessionGlobals.h"

#include <set>
#include <string>
#include <vector>

namespace viewer::fullscreen::test {

// Lets a test set what GetRPMTry2RemoveCount reports. Everything else comes from FakeKernel.
class RemovingKernel : public viewer::live::test::FakeKernel {
public:
    int32_t removing = 0;
    int32_t GetRPMTry2RemoveCount() override { return removing; }
};

// Records each message text and returns the preset answer, which is Yes unless a test changes it.
class Boxes : public common::login::MessageBoxSink {
public:
    std::vector<QString> shown;
    int32_t answer = common::login::kAnswerYes;
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t) override
    {
        shown.push_back(text);
        return answer;
    }
};

// action and speed default to 0, so select and stop records compare with zeros in the defaulted
// ==.
struct PtzCall {
    std::string kind;
    int32_t channel;
    int action = 0, speed = 0;
    bool operator==(const PtzCall&) const = default;
};

class RecordingPtz : public FullScreenPtz {
public:
    std::vector<PtzCall> calls;
    void Select(int32_t channel) override { calls.push_back({ "select", channel }); }
    void Move(int32_t channel, int16_t action, int16_t speed) override
    {
        calls.push_back({ "move", channel, action, speed });
    }
    // A zoom is recorded as action 9 (in) or 10 (out), always with speed 10.
    void Zoom(int32_t channel, bool in) override { calls.push_back({ "zoom", channel, in ? 9 : 10, 10 }); }
    void Stop(int32_t channel) override { calls.push_back({ "stop", channel }); }
};

class FullScreenFixture : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        viewtest::ViewFixture::SetUp();
        dv::test::qtApp();
        Module_DB_Access::ResetGlobals();
        viewer::service::ResetSessionGlobals();
        // The monitor table is filled after the resets above, so the host sees two monitors.
        Module_GetMonitorInfo::FillMonitorTable(common::system::FakeMonitorProvider::twoPrimaryRight());
        // Stores monitor 1 for slot 0 and monitor 2 for slot 1.
        Module_DB_Access::ScreenLayoutInfo().Form_FullScreen = { 1, 2 };
        Module_DB_Access::GetFullScreen(2, false);
        // Both vectors are sized to two slots, which the host indexes by slot.
        viewer::service::FullScreenOpenFlags().assign(2, false);
        viewer::service::FullScreenSEQMode().assign(2, 0);
    }
    void TearDown() override
    {
        // Windows go before the base teardown, while the shared state they use still exists.
        host.ReleaseWindowObjects();
        viewtest::ViewFixture::TearDown();
    }
    void addChannels(std::initializer_list<int32_t> codes)
    {
        for (int32_t code : codes)
            viewer::live::test::AddChannel(code, "cam" + std::to_string(code));
    }
    // The host, made after the channels: the channel menu lists what exists at start-up.
    void makeHost()
    {
        FullScreenContext c;
        // Looked up on each call, so setting realKernel after the host exists still redirects
        // connects away from the fake.
        c.kernel = [this]() -> viewer::live::LiveKernel* {
            if (realKernel)
                return realKernel;
            return &kernel;
        };
        c.permitted = [this](int32_t code) { return !denied.contains(code); };
        c.ptzPermitted = [this](int32_t code) { return !ptzDenied.contains(code); };
        c.clock = &clock;
        c.messages = &boxes;
        c.ptz = &ptz;
        c.openSequenceSetup = [this](int s, int page) { setups.push_back({ s, page }); };
        c.systemLog = [this](const QString& s) { log.push_back(s.toStdString()); };
        c.mainMonitor = [this] { return mainMonitor; };
        c.mainVideoStop = [this](bool stop) { mainStops.push_back(stop); };
        host.setContext(c);
        // Creates one window per slot, both hidden until opened.
        host.CreateFullScreenWindows(2);
    }
    Form_FullScreen& open(int slot, int16_t mode = 0)
    {
        makeHost();
        host.OpenFullScreen(static_cast<int16_t>(slot), mode);
        return *host.Window(slot);
    }
    // Runs the connect loop until no pane is pending and a tick found nothing (bounded).
    void connectAll(Form_FullScreen& w)
    {
        // A reference into the shared pane state, so pending() reads the live values on every
        // tick.
        const auto& state = Module_DB_Access::FullScreenPaneState()[static_cast<size_t>(w.FullscreenIndex())];
        auto pending = [&] {
            for (size_t i = 0; i < state.lChannel.size(); ++i)
                if (state.lChannel[i] != -1 && !state.bConnected[i])
                    return true;
            return false;
        };
        // The bound of 64 panes times 3 tries plus 2 ticks covers every pane using all its tries
        // plus the final Done and Idle ticks.
        for (int i = 0; i < 64 * 3 + 2 && (pending() || !w.ConnectDone()); ++i)
            w.ConnectTick();
        ASSERT_FALSE(pending());
        ASSERT_TRUE(w.ConnectDone());
    }
    std::vector<int32_t> queued(const Form_FullScreen& w) const
    {
        // Lists the slot's pane channels in pane order, skipping panes set to -1.
        std::vector<int32_t> out;
        for (int32_t c :
            Module_DB_Access::FullScreenPaneState()[static_cast<size_t>(w.FullscreenIndex())].lChannel)
            if (c != -1)
                out.push_back(c);
        return out;
    }
    void saveSequence(int16_t mode, Module_DB_Access::FullscreenSEQInfo info, int16_t slot = 1)
    {
        info.ID = 1;
        info.UserName = "alice";
        info.FullscreenID = slot;
        // Mode 1 saves a by-channel sequence, mode 2 a by-recorder one, and any other mode a
        // pattern.
        if (mode == 1)
            Module_DB_Access::SaveFullscreenSEQByCH(0, "alice", info);
        else if (mode == 2)
            Module_DB_Access::SaveFullscreenSEQByNVR(0, "alice", info);
        else
            Module_DB_Access::SaveFullscreenSEQByPattern(0, "alice", info);
    }

    RemovingKernel kernel;
    viewer::live::LiveKernel* realKernel = nullptr; // the kernel control, in place of the fake
    common::time::FakeClock clock;
    Boxes boxes;
    RecordingPtz ptz;
    std::set<int32_t> denied, ptzDenied;
    std::vector<std::pair<int, int>> setups;
    std::vector<std::string> log;
    std::vector<bool> mainStops;
    // Puts the main viewer on monitor 1, so by default no full-screen window shares its monitor.
    int mainMonitor = 1;
    FullScreenHost host { {} };
};

} // namespace viewer::fullscreen::test
