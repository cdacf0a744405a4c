// The analytics engine started by the control from a settings database: an alarm reset
// reaches the program through the pump like an engine alarm.
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "kernel/analytics/tests/AnalyticsTestSupport.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace drumvane_nb;
using kernel::stream::testing::RecordingSink;

struct Events : _DDrumvaneEvents {
    std::vector<std::pair<int32_t, int32_t>> starts;
    void OnIMDetectStart(int32_t ch, int32_t mode, int32_t, int32_t) override
    {
        starts.emplace_back(ch, mode);
    }
};

TEST(ControlAnalytics, AlarmResetsComeBackAsDetectStartEvents)
{
    dv::test::TempDir dir;
    {
        auto db = kernel::analytics::testing::createDatabase(dir.path());
        db.execute("INSERT INTO MaliciousAttackSettings VALUES (?, 1, 50, 0, 3, 300)", { 2 });
        db.execute("INSERT INTO ObjectLossSettings VALUES (?, 1, 50, 0, 3, 0)", { 2 });
        db.execute("INSERT INTO ObjectLossROI VALUES (?, 1, 352, 240, 10, 10, 100, 100)", { 2 });
    }
    ClassFactory* f = nullptr;
    ASSERT_EQ(DllGetClassObject(kDrumvaneClassId, &f), kSOk);
    auto c = f->CreateControl();
    Events ev;
    c->SetEventSink(&ev);
    ASSERT_EQ(c->IM_Initial(dir.path().string(), ""), 0);
    EXPECT_EQ(c->IM_Initial(dir.path().string(), ""), 0); // already started by this control

    RecordingSink pane;
    // Nothing listens on port 9: the stream keeps trying, the module is in use.
    ASSERT_EQ(c->Connect(5, &pane, "127.0.0.1", 80, 9, "u", "p", 1, 5, 0), kConnectShown);
    ASSERT_EQ(c->StartIM_Detection(2, 5, "127.0.0.1", 80, 9, "u", "p", 1, 5, 0, 2), 0);
    EXPECT_GE(c->IM_ResetAlarm(5, 4, 0), 0);
    EXPECT_GE(c->IM_ResetAlarm(5, 8, 1), 0);
    EXPECT_EQ(c->IM_ResetAlarm(6, 4, 0), -1); // no module on that channel
    c->OnTimer();
    const std::vector<std::pair<int32_t, int32_t>> expected { { 5, kIMModeThreatReset },
        { 5, kIMModeObjectLossReset } };
    EXPECT_EQ(ev.starts, expected);

    c->StopIM_Detection(5, 2);
    c->Disconnect(&pane);
    c->IM_Release();
    c->SetEventSink(nullptr);
}

} // namespace
