// The control without a recorder: argument checks, late-bound calls, properties, members
// whose subsystem is missing, the event pump and the pane bookkeeping.
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "kernel/control/CDrumvaneCtrl.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlNotify.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace drumvane_nb;
using kernel::control::CDrumvaneCtrl;
using kernel::stream::testing::RecordingSink;

struct Events : _DDrumvaneEvents {
    std::vector<std::string> log;
    std::vector<std::pair<int32_t, int32_t>> avi;
    void OnConvertToAVIResult(int32_t id, int32_t result) override { avi.emplace_back(id, result); }
    std::function<void()> onButton;
    void OnConnectionEvent(int32_t ch, int32_t ev) override
    {
        log.push_back("conn " + std::to_string(ch) + " " + std::to_string(ev));
    }
    void OnJoyStickBtnClick(int32_t id) override
    {
        log.push_back("button " + std::to_string(id));
        if (onButton)
            onButton();
    }
    void OnJoyStickError(int32_t code) override { log.push_back("joyerr " + std::to_string(code)); }
    void OnRemoteHostEvent(int32_t conn, int32_t time, int32_t event, int32_t action, int32_t actionChannel,
        int32_t actionTrigger, int32_t channel, int32_t trigger) override
    {
        log.push_back("remote " + std::to_string(conn) + " " + std::to_string(time) + " "
            + std::to_string(event) + " " + std::to_string(action) + " " + std::to_string(actionChannel) + " "
            + std::to_string(actionTrigger) + " " + std::to_string(channel) + " " + std::to_string(trigger));
    }
    void OnIMDetectStart(int32_t ch, int32_t mode, int32_t, int32_t) override
    {
        log.push_back("imstart " + std::to_string(ch) + " " + std::to_string(mode));
    }
};

std::unique_ptr<IDrumvaneControl> makeControl()
{
    ClassFactory* f = nullptr;
    EXPECT_EQ(DllGetClassObject(kDrumvaneClassId, &f), kSOk);
    return f ? f->CreateControl() : nullptr;
}

void send(uint16_t module, uint16_t code, const std::vector<uint8_t>& payload)
{
    ASSERT_EQ(kernel::mct::MCT_SendMessage(
                  0, code, 0, module, 0, 0, payload.data(), static_cast<uint32_t>(payload.size())),
        0);
}

std::vector<uint8_t> words(std::initializer_list<int32_t> w)
{
    std::vector<uint8_t> out(w.size() * 4);
    std::size_t i = 0;
    for (int32_t v : w)
        std::memcpy(out.data() + 4 * i++, &v, 4);
    return out;
}

TEST(Control, FactoryGivesTheControlAndItsEmptyPropertyPage)
{
    ClassFactory* f = nullptr;
    EXPECT_EQ(DllGetClassObject("{00000000-0000-0000-0000-000000000000}", &f), kClassNotAvailable);
    EXPECT_EQ(f, nullptr);
    ASSERT_EQ(DllGetClassObject("{a8095b60-a624-425f-9dbf-c9ba937fa018}", &f), kSOk);
    const int32_t before = Drumvane_LiveObjectCount();
    {
        auto c = f->CreateControl();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(f->CreatePropertyPage(), nullptr);
        EXPECT_EQ(Drumvane_LiveObjectCount(), before + 1);
    }
    EXPECT_EQ(Drumvane_LiveObjectCount(), before);
    ASSERT_EQ(DllGetClassObject(kDrumvanePropPageClassId, &f), kSOk);
    EXPECT_EQ(f->CreateControl(), nullptr);
    auto page = f->CreatePropertyPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Caption(), "一般");
    EXPECT_EQ(std::string(kDrumvanePropertyPages[0]), kDrumvanePropPageClassId);
}

TEST(Control, ConnectRefusesBadArgumentsWithoutMakingAModule)
{
    auto c = makeControl();
    RecordingSink pane;
    const int32_t modules = c->GetRPMCount();
    const std::string longText(256, 'a');
    struct Case {
        DisplaySink* pane;
        std::string url;
        int32_t vtc;
        int32_t camera;
        std::string password;
    } cases[] = {
        { nullptr, "127.0.0.1", 5000, 1, "pw" },
        { &pane, "", 5000, 1, "pw" },
        { &pane, "127.0.0.1", 0, 1, "pw" },
        { &pane, "127.0.0.1", -3, 1, "pw" },
        { &pane, "127.0.0.1", 70000, 1, "pw" },
        { &pane, "127.0.0.1", 5000, 0, "pw" },
        { &pane, "127.0.0.1", 5000, 1, longText },
        { &pane, longText, 5000, 1, "pw" },
    };
    for (const auto& k : cases) {
        EXPECT_EQ(
            c->Connect(0, k.pane, k.url, 80, k.vtc, "admin", k.password, k.camera, 5, 0), kConnectFailed)
            << k.url.size() << " " << k.vtc << " " << k.camera;
    }
    EXPECT_EQ(c->GetRPMCount(), modules);
    EXPECT_EQ(c->GetConnectionNumber(&pane), 0);
    EXPECT_EQ(c->GetStatus(&pane), 0);
    EXPECT_EQ(c->GetVideoWidth(&pane), -1);
}

TEST(Control, MembersWithoutTheirSubsystemReportFailure)
{
    auto c = makeControl();
    RecordingSink pane;
    EXPECT_EQ(c->GetEventPictureToFile(1, "127.0.0.1", 5000, "u", "p", 1, 0, "/tmp", "x", 2), -1);
    EXPECT_EQ(c->GetEventPictureToFile(1, "127.0.0.1", 0, "u", "p", 1, 0, "/tmp", "x", 0), -1);
    EXPECT_EQ(c->GetEventPictureToFile(1, "127.0.0.1", 5000, "u", "p", 0, 0, "/tmp", "x", 0), -1);
    // The job's address field holds 15 characters: longer ones are refused, not cut.
    EXPECT_EQ(
        c->GetEventPictureToFile(1, "recorder.example.internal", 5000, "u", "p", 1, 0, "/tmp", "x", 0), -1);
    EXPECT_EQ(c->GetEventPicture(0, nullptr, 10, 10, "127.0.0.1", 5000, "u", "p", 1, 0), -1);
    EXPECT_EQ(c->RDB_ConvertAVI_Stop(12345), -1);
    EXPECT_EQ(c->RDB_ConvertAVI_Status(12345, 0), -1);
    EXPECT_EQ(c->SetMobotixDisplayMode("640x480", "both"), 0);
    EXPECT_EQ(c->SetMobotixDisplayMode(std::string(50, 'x'), "both"), -1); // 49 characters at most
    c->put_lCh_JoystickCtrl(3);
    EXPECT_EQ(c->get_lCh_JoystickCtrl(), -1);
    EXPECT_FALSE(c->Snapshot(&pane, nullptr, 10, 10));
    EXPECT_FALSE(c->SnapshotToFile(1, &pane, "/tmp", "x", 0, 1, 1));
    EXPECT_FALSE(c->SnapshotToFilebyCh(1, 0, "/tmp", "x", 0, 1, 1));
    EXPECT_EQ(c->StartConvertToAVI(&pane, "/tmp", "x", 10), 0); // not bound
    EXPECT_EQ(c->SetFishEyeParam("mode", 1, 1, 0, 1), 0);
    // An analytics engine that cannot open its settings is not reported as started.
    dv::test::TempDir dir;
    EXPECT_EQ(c->IM_Initial((dir / "no-such-folder").string(), ""), -1);
    EXPECT_EQ(c->IM_Initial((dir / "no-such-folder").string(), ""), -1);
    EXPECT_EQ(c->IM_ResetAlarm(0, 4, 0), -1);
}

TEST(Control, AnalyticsIndexesAndGridBoundsAreChecked)
{
    auto c = makeControl();
    const int32_t modules = c->GetRPMCount();
    for (int32_t index : { 0, -1, 17, 1000 })
        EXPECT_EQ(c->StartIM_Detection(index, 5, "127.0.0.1", 80, 5000, "u", "p", 1, 5, 0, 1), -1) << index;
    EXPECT_EQ(c->GetRPMCount(), modules);
    EXPECT_EQ(c->IM_ResetAlarm(0, 4, 0), -1); // no module, and no analytics index for channel 0

    // The grid has 24 rows and 32 columns; one past the end reads 0 and cannot be set.
    EXPECT_EQ(c->put_IM_ROI(7, 3, 4, 0x1FF), 0);
    EXPECT_EQ(c->put_IM_ROI(7, 24, 0, 1), -1);
    EXPECT_EQ(c->put_IM_ROI(7, 25, 0, 1), -2);
    EXPECT_EQ(c->put_IM_ROI(7, -1, 0, 1), -2);
    EXPECT_EQ(c->get_IM_ROI(7, 25, 0), -2);
    EXPECT_EQ(c->get_IM_ROI(7, 0, 33), -2);
    EXPECT_EQ(c->GetMDROICol(31, 100), -1);
    EXPECT_GT(c->GetMDROICol(352, 288), 0);
    EXPECT_GT(c->GetMDROIRow(352, 288), 0);
}

TEST(Control, LateBoundCallsCheckTheirArguments)
{
    auto c = makeControl();
    DispArg out;
    // TransTime by id, UTC to local in zone 0 (no offset).
    std::vector<DispArg> args { int32_t { 1000 }, int32_t { 0 }, int32_t { 0 }, int32_t { 1 } };
    ASSERT_EQ(c->Invoke(DISPID_TransTime, InvokeKind::Method, args, &out), kDispOk);
    EXPECT_EQ(std::get<int32_t>(out), c->TransTime(1000, 0, 0, 1));

    EXPECT_EQ(
        c->Invoke(DISPID_TransTime, InvokeKind::Method, std::span(args).first(3), &out), kDispBadParamCount);
    args.push_back(int32_t { 0 });
    EXPECT_EQ(c->Invoke(DISPID_TransTime, InvokeKind::Method, args, &out), kDispBadParamCount);
    std::vector<DispArg> wrong { std::string("x"), int32_t { 0 }, int32_t { 0 }, int32_t { 1 } };
    EXPECT_EQ(c->Invoke(DISPID_TransTime, InvokeKind::Method, wrong, &out), kDispTypeMismatch);
    EXPECT_EQ(c->Invoke(42, InvokeKind::Method, {}, &out), kDispMemberNotFound);
    EXPECT_EQ(c->Invoke(DISPID_Connect, InvokeKind::PropertyGet, {}, &out), kDispMemberNotFound);

    // Properties: put marks the control modified; BOOL and long convert both ways.
    EXPECT_FALSE(c->IsModified());
    std::vector<DispArg> v { int32_t { 15 } };
    ASSERT_EQ(c->Invoke(DISPID_FrameRateNotifyInterval, InvokeKind::PropertyPut, v, nullptr), kDispOk);
    ASSERT_EQ(c->Invoke(DISPID_FrameRateNotifyInterval, InvokeKind::PropertyGet, {}, &out), kDispOk);
    EXPECT_EQ(std::get<int32_t>(out), 15);
    EXPECT_TRUE(c->IsModified());
    std::vector<DispArg> b { int32_t { 0 } };
    ASSERT_EQ(c->Invoke(DISPID_SingleAudioChannel, InvokeKind::PropertyPut, b, nullptr), kDispOk);
    EXPECT_FALSE(c->get_SingleAudioChannel());
    std::vector<DispArg> roi { int32_t { 7 }, int32_t { 25 }, int32_t { 0 } };
    ASSERT_EQ(c->Invoke(DISPID_IM_ROI, InvokeKind::PropertyGet, roi, &out), kDispOk);
    EXPECT_EQ(std::get<int32_t>(out), -2);
    EXPECT_EQ(c->get_JoystickMoveType(), 2);

    // A display argument: Connect with an empty address by id.
    RecordingSink pane;
    std::vector<DispArg> conn { int32_t { 0 }, static_cast<DisplaySink*>(&pane), std::string(),
        int32_t { 80 }, int32_t { 5000 }, std::string("u"), std::string("p"), int32_t { 1 }, int32_t { 5 },
        int32_t { 0 } };
    ASSERT_EQ(c->Invoke(DISPID_Connect, InvokeKind::Method, conn, &out), kDispOk);
    EXPECT_EQ(std::get<int32_t>(out), kConnectFailed);
}

TEST(Control, PumpFiresQueuedEventsInOrderAndDropsStrangers)
{
    auto owned = makeControl();
    auto* c = dynamic_cast<CDrumvaneCtrl*>(owned.get());
    ASSERT_NE(c, nullptr);
    Events ev;
    c->SetEventSink(&ev);
    const uint16_t id = c->moduleId();
    ASSERT_GT(id, 0);

    // A notification for a module this control does not have is dropped.
    send(id, kernel::mct::RCTL_Msg_State_Disconnected, words({ 31, 0x7777, 3 }));
    send(id, kernel::mct::RPM_MSG_VIDEO_START, words({ 0x7777 }));
    // An analytics alarm for an index no detection was started on is dropped.
    std::vector<uint8_t> alarm(248, 0);
    const uint32_t sub = 0x2002;
    std::memcpy(alarm.data() + 8, &sub, 4);
    alarm[12] = 1;
    send(id, kernel::mct::ITL_MSG_ALARM, alarm);
    // Joystick button: the id is the second half-word.
    send(id, kernel::mct::PTZC_MSG_JOYSTICK_BUTTON, words({ 0x00050000, 0 }));
    send(id, kernel::mct::PTZC_MSG_JOYSTICK_ERROR, words({ 4, 0 }));
    // A recorder's event: head (reason, user data, link id), then six words.
    std::vector<uint8_t> remote = words({ 0, 0, 9, 1000, 0xBEEF, 7, 8, 0x00020001, 0x00040003 });
    send(id, kernel::mct::RCTL_Msg_RemoteHostEvent, remote);

    // A handler that ticks again (a modal loop) runs no second pump.
    ev.onButton = [&] { c->OnTimer(); };
    c->OnTimer();
    const std::vector<std::string> expected { "button 5", "joyerr 4", "remote 9 1000 7 8 1 2 3 4" };
    EXPECT_EQ(ev.log, expected);
    c->SetEventSink(nullptr);
}

std::vector<uint8_t> itlAlarm(
    uint32_t sub, uint16_t index, uint16_t trigger, std::initializer_list<uint16_t> slots)
{
    std::vector<uint8_t> m(248 + 5 * 20, 0);
    const int64_t time = 1234;
    std::memcpy(m.data(), &time, 8);
    std::memcpy(m.data() + 8, &sub, 4);
    std::memcpy(m.data() + 12, &index, 2);
    std::memcpy(m.data() + 14, &trigger, 2);
    std::size_t i = 0;
    for (uint16_t slot : slots) {
        const int32_t rect[4] = { 10, 20, 30, 40 };
        std::memcpy(m.data() + 248 + i * 20, rect, sizeof rect);
        std::memcpy(m.data() + 248 + i * 20 + 16, &slot, 2);
        ++i;
    }
    return m;
}

TEST(Control, AnalyticsAlarmsReachTheChannelsPanesAndEvents)
{
    auto owned = makeControl();
    auto* c = dynamic_cast<CDrumvaneCtrl*>(owned.get());
    ASSERT_NE(c, nullptr);
    Events ev;
    c->SetEventSink(&ev);
    RecordingSink pane;
    // Channel 0 is a real channel: an index never started must not map to it.
    ASSERT_EQ(c->Connect(0, &pane, "127.0.0.1", 80, 9, "u", "p", 1, 5, 0), kConnectShown);
    // The link to the closed port reports its end on its own timing: wait for it, so that
    // from then on every event is one the alarms caused.
    auto seen
        = [&](const std::string& e) { return std::find(ev.log.begin(), ev.log.end(), e) != ev.log.end(); };
    for (int i = 0; i < 1500 && !seen("conn 0 3"); ++i) {
        c->OnTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(seen("conn 0 3")) << "the link to the closed port never reported its end";
    const std::vector<std::string> linkEvents { "conn 0 258", "conn 0 3" };
    ASSERT_EQ(ev.log, linkEvents);
    ev.log.clear();

    send(c->moduleId(), kernel::mct::ITL_MSG_ALARM, itlAlarm(0x2002, 2, 0, {}));
    c->OnTimer();
    EXPECT_TRUE(ev.log.empty()); // analytics channel 2 not started yet

    ASSERT_EQ(c->StartIM_Detection(2, 0, "127.0.0.1", 80, 9, "u", "p", 1, 5, 0, 2), 0);
    send(c->moduleId(), kernel::mct::ITL_MSG_ALARM, itlAlarm(0x2002, 2, 0, {}));
    send(c->moduleId(), kernel::mct::ITL_MSG_ALARM, itlAlarm(0x2003, 2, 3, { 1, 3, 4 }));
    send(c->moduleId(), kernel::mct::ITL_MSG_ALARM, itlAlarm(0x2003, 2, 2, { 1, 3 })); // no region 2
    send(c->moduleId(), kernel::mct::ITL_MSG_ALARM, itlAlarm(0x2006, 2, 3, {}));
    send(c->moduleId(), kernel::mct::ITL_MSG_ALARM, itlAlarm(0x2099, 2, 0, {})); // unknown: dropped
    c->OnTimer();
    const std::vector<std::string> expected { "imstart 0 2", "imstart 0 3", "imstart 0 3", "imstart 0 6" };
    EXPECT_EQ(ev.log, expected);
    std::lock_guard g(pane.m);
    ASSERT_EQ(pane.items.size(), 2u); // the threat, and region 3 only
    EXPECT_EQ(pane.items[0].first, DisplayOverlayKind::Threat);
    EXPECT_EQ(pane.items[1].first, DisplayOverlayKind::LostRegion);
    ASSERT_EQ(pane.removed.size(), 1u);
    EXPECT_EQ(pane.removed[0].first, DisplayOverlayKind::LostRegion);
    c->SetEventSink(nullptr);
}

TEST(Control, BackupsUseAtMostFourHttpModulesAndReuseIdleOnes)
{
    auto owned = makeControl();
    auto* c = dynamic_cast<CDrumvaneCtrl*>(owned.get());
    ASSERT_NE(c, nullptr);
    Events ev;
    c->SetEventSink(&ev);
    dv::test::TempDir dir;
    const std::string folder = dir.path().string();
    auto start = [&](const char* name) {
        // Nothing answers HTTP on port 9 of the loopback address.
        return c->RDB_ConvertAVI_Start(0, "127.0.0.1", 9, 9, "u", "p", 1, 100, 200, folder, name, 10, 0);
    };
    EXPECT_EQ(c->RDB_ConvertAVI_Start(0, "", 9, 9, "u", "p", 1, 100, 200, folder, "x", 10, 0), -1);
    EXPECT_EQ(
        c->RDB_ConvertAVI_Start(0, "127.0.0.1", 9, 9, "u", "p", 1, 100, 200, folder, "../x", 10, 0), -1);
    EXPECT_EQ(c->RDB_ConvertAVI_Start(0, "127.0.0.1", 9, 9, "u", "p", 1, 100, 200, "", "x", 10, 0), -1);
    // A user name the link cannot carry is refused, not cut, and its module goes back idle.
    EXPECT_EQ(c->RDB_ConvertAVI_Start(
                  0, "127.0.0.1", 9, 9, std::string(32, 'u'), "p", 1, 100, 200, folder, "x", 10, 0),
        -1);
    EXPECT_EQ(c->cgiModulesInUse(), 0u);

    std::vector<int32_t> ids;
    for (const char* name : { "a", "b", "c", "d" }) {
        ids.push_back(start(name));
        EXPECT_NE(ids.back(), -1);
        EXPECT_GE(c->RDB_ConvertAVI_Status(ids.back(), 0), 0);
    }
    EXPECT_EQ(start("e"), -1); // four in use, none idle
    const int32_t modules = c->GetRPMCount();
    EXPECT_EQ(c->cgiModulesInUse(), 4u);

    // Shutdown ends every running back-up with 258 on the next tick.
    c->Shutdown();
    EXPECT_EQ(c->cgiModulesInUse(), 0u);
    EXPECT_EQ(c->cgiModulesIdle(), 4u);
    for (int i = 0; i < 50 && ev.avi.size() < 4; ++i) {
        c->OnTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(ev.avi.size(), 4u);
    for (int32_t id : ids)
        EXPECT_NE(std::find(ev.avi.begin(), ev.avi.end(), std::make_pair(id, 258)), ev.avi.end()) << id;
    EXPECT_EQ(c->RDB_ConvertAVI_Stop(ids[0]), -1); // not running any more
    EXPECT_EQ(c->RDB_ConvertAVI_Status(ids[0], 0), -1);

    // An idle module is taken before a new one is made.
    const int32_t again = start("f");
    EXPECT_NE(again, -1);
    EXPECT_NE(std::find(ids.begin(), ids.end(), again), ids.end());
    EXPECT_EQ(c->GetRPMCount(), modules);
    EXPECT_EQ(c->cgiModulesIdle(), 3u);
    EXPECT_EQ(c->RDB_ConvertAVI_Stop(again), 0);
    EXPECT_EQ(c->cgiModulesIdle(), 4u);
    c->SetEventSink(nullptr);
}

TEST(Control, PanesBoundBeforeShutdownAreLetGoAndNeverCalledAgain)
{
    auto owned = makeControl();
    auto* c = dynamic_cast<CDrumvaneCtrl*>(owned.get());
    ASSERT_NE(c, nullptr);
    Events ev;
    c->SetEventSink(&ev);
    auto pane = std::make_unique<RecordingSink>();
    // Nothing listens on this port: the link only records the wish and keeps trying.
    ASSERT_EQ(c->Connect(3, pane.get(), "127.0.0.1", 80, 9, "u", "p", 1, 5, 0), kConnectShown);
    EXPECT_EQ(c->GetConnectionNumber(pane.get()), 1);
    // The same stream again on the same pane: reconnected, still one binding.
    EXPECT_EQ(c->Connect(3, pane.get(), "127.0.0.1", 80, 9, "u", "p", 1, 5, 0), kConnectShown);
    // Another stream on the bound pane waits for its Disconnect.
    EXPECT_EQ(c->Connect(4, pane.get(), "127.0.0.1", 80, 9, "u", "p", 2, 5, 0), kConnectPending);
    EXPECT_EQ(c->GetConnectionNumber(pane.get()), 2);
    EXPECT_EQ(c->Connect(5, pane.get(), "127.0.0.1", 80, 9, "u", "p", 3, 5, 0), kConnectFailed);
    for (int i = 0; i < 5; ++i)
        c->OnTimer();

    c->Shutdown();
    EXPECT_EQ(c->GetConnectionNumber(pane.get()), 0);
    {
        std::lock_guard g(pane->m);
        EXPECT_EQ(pane->status, -1); // taken off its stream
    }
    // The pane goes away; a new one may take its address. The modules stay listed and
    // may reconnect, but the old key is not theirs any more.
    const int detached = pane->detached.load();
    EXPECT_GE(detached, 1);
    pane.reset();
    for (int i = 0; i < 20; ++i)
        c->OnTimer();
    auto other = std::make_unique<RecordingSink>();
    EXPECT_EQ(c->GetConnectionNumber(other.get()), 0);
    c->SetEventSink(nullptr);
}

TEST(Control, AModuleRemovedUnderAPaneHandsThePaneToItsPendingStream)
{
    auto owned = makeControl();
    auto* c = dynamic_cast<CDrumvaneCtrl*>(owned.get());
    ASSERT_NE(c, nullptr);
    RecordingSink pane;
    ASSERT_EQ(c->Connect(3, &pane, "127.0.0.1", 80, 9, "u", "p", 1, 5, 0), kConnectShown);
    ASSERT_EQ(c->Connect(4, &pane, "127.0.0.1", 80, 9, "u", "p", 2, 5, 0), kConnectPending);
    kernel::stream::CRemoteProcessModule* first = c->FindBinding(&pane)->pRPM;
    const uint32_t handle = first->handle();
    // The link of the shown stream is gone for good: the recorder's "disconnected" removes
    // the module. The pane must not keep it.
    first->Disconnect();
    send(c->moduleId(), kernel::mct::RCTL_Msg_State_Disconnected,
        words({ 0, static_cast<int32_t>(handle), 1 }));
    c->OnTimer();
    EXPECT_EQ(c->StreamModuleByHandle(handle), nullptr);
    ASSERT_NE(c->FindBinding(&pane), nullptr);
    EXPECT_EQ(c->GetConnectionNumber(&pane), 1);
    {
        std::lock_guard g(pane.m);
        EXPECT_EQ(pane.channel, 4);
    }
    c->Disconnect(&pane);
    EXPECT_EQ(c->FindBinding(&pane), nullptr);
}

TEST(Control, FrameRatesGoToThePanesAtTheNotifyInterval)
{
    auto c = makeControl();
    RecordingSink pane;
    ASSERT_EQ(c->Connect(3, &pane, "127.0.0.1", 80, 9, "u", "p", 1, 5, 0), kConnectShown);
    auto rates = [&] {
        std::lock_guard g(pane.m);
        int n = 0;
        for (const auto& note : pane.notes)
            n += note.kind == DisplayNotifyKind::FrameRate ? 1 : 0;
        pane.notes.clear();
        return n;
    };
    c->put_FrameRateNotifyInterval(15); // below 20: every tick
    rates();
    for (int i = 0; i < 10; ++i)
        c->OnTimer();
    EXPECT_GE(rates(), 9);
    c->put_FrameRateNotifyInterval(1000); // every 100 ticks
    for (int i = 0; i < 50; ++i)
        c->OnTimer();
    EXPECT_LE(rates(), 1);
    c->Disconnect(&pane);
}

TEST(Control, DisconnectShowsThePendingStream)
{
    auto c = makeControl();
    RecordingSink pane;
    ASSERT_EQ(c->Connect(3, &pane, "127.0.0.1", 80, 9, "u", "p", 1, 5, 0), kConnectShown);
    ASSERT_EQ(c->Connect(4, &pane, "127.0.0.1", 80, 9, "u", "p", 2, 5, 0), kConnectPending);
    c->Disconnect(&pane);
    EXPECT_EQ(c->GetConnectionNumber(&pane), 1);
    {
        std::lock_guard g(pane.m);
        EXPECT_EQ(pane.channel, 4);
    }
    c->Disconnect(&pane);
    EXPECT_EQ(c->GetConnectionNumber(&pane), 0);
    c->Disconnect(&pane); // nothing bound: nothing happens
}

} // namespace
