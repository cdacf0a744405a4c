// Synthetic scenes made by ffmpeg, decoded by the kernel's video decode module and handed
// to the analytics as the decode threads hand them: each kind of alarm fires where the
// scene calls for it, and nothing fires on a still scene.
#include "kernel/analytics/detection/CMotionDetection.h"
#include "kernel/analytics/engine/AnalyticsEngine.h"
#include "kernel/analytics/events/AnalyticsEvents.h"
#include "kernel/analytics/handlers/MotionHandlerSet.h"
#include "kernel/analytics/tests/AnalyticsTestSupport.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kernel::analytics;
using namespace kernel::analytics::testing;
using engine::ITL_MALICIOUS_ATTACK;
using engine::ITL_MOTION;
using engine::ITL_OBJECT_LOSS;
using engine::ITL_TRIPWIRE;
namespace mct = kernel::mct;
using namespace std::chrono_literals;

namespace {

// Scenes (352 x 240): a still textured scene, and what changes in it.
dv::test::MediaClip stillScene()
{
    // The reference clip: the third test's comparison of still against moving pictures depends on
    // this one producing no alarm at any sensitivity.
    return makeScene("itl_still.mjpeg", 8, 10, "", "");
}
dv::test::MediaClip movingBox()
{
    // The expression stays at 20 until t = 2 and then grows by 100 per second (120 at t = 3, 320
    // at t = 5), so the first two seconds look like the still scene. Five seconds at 10 pictures
    // per second is why more than 40 pictures are expected.
    return makeScene("itl_moving.mjpeg", 5, 10, "if(lt(t,2),20,20+(t-2)*100)", "");
}
dv::test::MediaClip coveredLens()
{
    // From 2.5 s on, a filled black box covers all 352 x 240 pixels.
    return makeScene(
        "itl_covered.mjpeg", 4, 10, "", "drawbox=x=0:y=0:w=352:h=240:c=black:t=fill:enable='gte(t,2.5)'");
}
dv::test::MediaClip objectRemoved()
{
    // From 5 s on, a grey 68 x 58 box at 196, 26 (reaching 264, 84) is drawn inside object-loss
    // region 2 (186, 16 to 274, 94 in configure).
    return makeScene(
        "itl_removed.mjpeg", 8, 10, "", "drawbox=x=196:y=26:w=68:h=58:c=0x404040:t=fill:enable='gte(t,5)'");
}
dv::test::MediaClip crossingRight()
{
    // At 4 pictures per second, the value sits at -60 for ten seconds and then rises by 48 per
    // second, reaching the tripwire at x = 176 at t = 14.5, since (176 + 40) / 48 = 4.5.
    return makeScene("itl_cross_right.mjpeg", 18, 4, "if(lt(t,10),-60,-40+(t-10)*48)", "");
}
dv::test::MediaClip crossingLeft()
{
    // The mirror image of crossingRight: it falls from 352 by 48 per second after t = 10 and
    // passes x = 176 at about t = 13.7.
    return makeScene("itl_cross_left.mjpeg", 18, 4, "if(lt(t,10),400,352-(t-10)*48)", "");
}

// The user pointer handed to decodeThrough. One Feed serves both the engine callback and the
// client detector callback for one channel.
struct Feed {
    int16_t channel;
    std::vector<uint32_t> types;
    detection::CMotionDetection* detector = nullptr;

    // Each picture goes to the engine once for each listed type, all sharing one timestamp. The
    // decoder's 64-bit seconds are truncated to 32 bits.
    static void itl(
        void* user, const uint8_t* pic, uint32_t size, int64_t sec, int32_t ms, int32_t w, int32_t h)
    {
        auto* f = static_cast<Feed*>(user);
        const handlers::ITLTimeStamp t { uint32_t(sec), uint32_t(ms), w, h };
        for (uint32_t type : f->types)
            engine::ITL_ProcessFrame(&t, f->channel, type, pic, size);
    }
    // The size argument is ignored. Feeds built without a detector make this a no-op.
    static void motion(void* user, const uint8_t* pic, uint32_t, int64_t sec, int32_t w, int32_t h)
    {
        auto* f = static_cast<Feed*>(user);
        if (f->detector)
            f->detector->DetectMotion(pic, sec, w, h);
    }
};

// Shared by both sink lists. In details, time holds the peak and trigger holds the count, as
// stored by OnIMDetect.
struct Event {
    int32_t channel, mode;
    int64_t time;
    int32_t trigger;
};

class RecordingSink final : public events::AnalyticsEventSink {
public:
    void OnIMDetectStart(int32_t channel, int32_t mode, int64_t time, int32_t trigger) override
    {
        starts.push_back({ channel, mode, time, trigger });
    }
    void OnIMDetect(int32_t channel, int32_t mode, int32_t peak, int32_t, int32_t count, int32_t) override
    {
        details.push_back({ channel, mode, peak, count });
    }
    std::vector<Event> starts;
    std::vector<Event> details;
    // The distinct (channel, mode) pairs among the starts. It lets a scene check that only its own
    // kind of event was raised, however often.
    std::set<std::pair<int, int>> kinds() const
    {
        std::set<std::pair<int, int>> k;
        for (const auto& e : starts)
            k.insert({ e.channel, e.mode });
        return k;
    }
};

// Each test gets a fresh decoder pool of 16 and a registered control module that receives the
// engine's messages. TearDown undoes SetUp in reverse order.
class Analytics : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(kernel::decode::DecoderPool_Init(16), 0);
        mct::MCT_InitLibrary();
        mct::MCT_Init();
        module_ = mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0);
        ASSERT_GT(module_, 0);
    }
    void TearDown() override
    {
        mct::MCT_UnregisterModule(uint16_t(module_));
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
        kernel::decode::DecoderPool_Deinit();
    }

    // Takes every queued message; returns the ITL_MSG_ALARM payloads, and passes all of
    // them through the event dispatch into `sink`.
    std::vector<events::ItlAlarm> drain(RecordingSink& sink)
    {
        std::vector<events::ItlAlarm> alarms;
        std::vector<uint8_t> buf(4096);
        for (;;) {
            uint16_t src = 0;
            // The length is capacity in and payload length out, so it is reset on every pass.
            uint16_t len = uint16_t(buf.size());
            const uint16_t code = mct::MCT_PeekMessage(uint16_t(module_), &src, buf.data(), &len);
            // A code of 0 means the queue is empty.
            if (code == 0)
                break;
            const std::span<const uint8_t> payload(buf.data(), len);
            // Every queued message must be one the dispatch recognises, and a failure prints its
            // code.
            EXPECT_TRUE(events::DispatchAnalyticsMessage(code, payload, sink)) << code;
            if (code == mct::ITL_MSG_ALARM)
                if (auto a = events::ParseItlAlarm(payload))
                    alarms.push_back(*a);
        }
        return alarms;
    }

    // Stays -1 until SetUp registers the module.
    int module_ = -1;
    // One clock shared by every decodeThrough call and both detectors, so later scenes see later
    // times.
    SteppedClock clock_;
};

void configure(const platform::db::Connection& c)
{
    // 1: motion. 2: malicious attack. 3: object loss (region 2 around the light box).
    // 4, 5, 6: tripwire on a vertical line in the middle, directions 2, 1, 1.
    // 7: everything, fed the still scene.
    for (int ch : { 1, 7 }) {
        c.execute("INSERT INTO MotionSettings VALUES (?, 1, 50, 1000, 20, 5)", { ch });
        addMotionRoi(c, ch, 352, 240);
    }
    for (int ch : { 2, 7 })
        c.execute("INSERT INTO MaliciousAttackSettings VALUES (?, 1, 50, 0, 3, 300)", { ch });
    for (int ch : { 3, 7 }) {
        c.execute("INSERT INTO ObjectLossSettings VALUES (?, 1, 50, 0, 3, 0)", { ch });
        // Region 2's rectangle in 352 x 240 coordinates encloses the box that objectRemoved draws.
        c.execute("INSERT INTO ObjectLossROI VALUES (?, 2, 352, 240, 186, 16, 274, 94)", { ch });
    }
    // Channel 7 gets direction 3, both bits, so the still scene is checked against a crossing in
    // either direction.
    const std::pair<int, int> wires[] = { { 4, 2 }, { 5, 1 }, { 6, 1 }, { 7, 3 } };
    for (auto [ch, dir] : wires) {
        c.execute("INSERT INTO TripwireSettings VALUES (?, 1, 80, 1000)", { ch });
        // A vertical line at x = 176, the middle of the 352-pixel width, from top to bottom.
        c.execute("INSERT INTO TripwireLine VALUES (?, 1, 352, 240, 176, 0, 176, 240, ?)", { ch, dir });
    }
}

} // namespace

TEST_F(Analytics, EachAlarmFiresOnItsSceneAndNoneOnTheStillScene)
{
    dv::test::TempDir dir;
    configure(createDatabase(dir.path()));
    engine::ITL_AddUser();
    const engine::ITLSizes sizes { 16, 16, 16, 16, 16 };
    ASSERT_EQ(engine::ITL_Init(dir.path().c_str(), &sizes, uint16_t(module_)), 0);
    // Every started channel counts 1, 2, ... among the channels of its type.
    EXPECT_EQ(engine::ITL_SlotInfo(7, ITL_MOTION)->handlerIndex, 2);
    // Tripwire channels 4, 5 and 6 come before 7, making it the fourth. Motion has only 1 and 7,
    // making 7 the second.
    EXPECT_EQ(engine::ITL_SlotInfo(7, ITL_TRIPWIRE)->handlerIndex, 4);
    EXPECT_EQ(engine::ITL_SlotInfo(6, ITL_TRIPWIRE)->minInterval, 250);
    EXPECT_EQ(engine::ITL_SlotInfo(2, ITL_MALICIOUS_ATTACK)->alarmInterval, 5000u); // 0 in the table
    // Channel 8 has no settings rows.
    EXPECT_FALSE(engine::ITL_SlotInfo(8, ITL_MOTION)->active);

    detection::CMotionDetection stillDetector, movingDetector;
    for (auto* d : { &stillDetector, &movingDetector }) {
        // The still detector watches channel 7 and the moving one channel 1.
        ASSERT_EQ(d->Init(d == &stillDetector ? 7 : 1, uint16_t(module_)), 0);
        d->SetClock(clock_);
        // The last argument is 1000 * 84480 / 262144 = 322, the same (1000 * w * h) >> 18 rule
        // that pixelThreshold shows for 352 x 240.
        d->SetParam(0, 0, 20, 1000, 5, 5, int32_t(1000LL * 84480 / 262144));
        d->SetAlarmInterval(1000);
    }

    RecordingSink sink;
    // All four types plus the client detector run on channel 7, and none of them may raise
    // anything.
    Feed still { 7, { ITL_MOTION, ITL_OBJECT_LOSS, ITL_TRIPWIRE, ITL_MALICIOUS_ATTACK }, &stillDetector };
    decodeThrough(stillScene(), 100ms, clock_, &Feed::itl, &still, &Feed::motion, &still);
    EXPECT_TRUE(drain(sink).empty());
    EXPECT_TRUE(sink.starts.empty());

    Feed moving { 1, { ITL_MOTION }, &movingDetector };
    EXPECT_GT(
        decodeThrough(movingBox(), 100ms, clock_, &Feed::itl, &moving, &Feed::motion, &moving).pictures, 40);
    auto alarms = drain(sink);
    ASSERT_FALSE(alarms.empty());
    // Only entries from index 4 on are checked for the value 255.
    for (const auto& a : alarms) {
        EXPECT_EQ(a.code, events::kAlarmMotion);
        EXPECT_EQ(a.channel, 1);
        EXPECT_GE(a.seconds, 1719835200 + 10); // after the still scene and the first two seconds
        int busy = 0;
        for (std::size_t i = 4; i < a.cellAlarm.size(); ++i)
            busy += a.cellAlarm[i] == 255;
        EXPECT_GT(busy, 0);
    }
    // The engine's motion alarms are not events; the client detector's are.
    ASSERT_FALSE(sink.starts.empty());
    // Mode numbers follow the types: 1 motion here, 2 attack, 3 object loss and 4 tripwire below.
    for (const auto& e : sink.starts) {
        EXPECT_EQ(e.channel, 1);
        EXPECT_EQ(e.mode, 1);
    }
    ASSERT_FALSE(sink.details.empty());
    EXPECT_GT(sink.details.front().time, 0); // the busiest picture's changed pixels
    // Clearing the sink keeps each scene's checks from seeing earlier events.
    sink = {};

    // No detector is given, so only the engine sees the covered lens.
    Feed lens { 2, { ITL_MALICIOUS_ATTACK } };
    decodeThrough(coveredLens(), 100ms, clock_, &Feed::itl, &lens);
    alarms = drain(sink);
    ASSERT_EQ(alarms.size(), 1u); // analysis waits until the alarm is reset
    EXPECT_EQ(alarms[0].code, events::kAlarmMaliciousAttack);
    EXPECT_EQ(sink.kinds(), (std::set<std::pair<int, int>> { { 2, 2 } }));
    // The first reset of the raised attack alarm returns 0 and a repeat returns 1. The motion slot
    // and tripwire region 1 of channel 4 are expected to give -1.
    EXPECT_EQ(engine::ITL_ResetAlarm(ITL_MALICIOUS_ATTACK, 2, 0), 0);
    EXPECT_EQ(engine::ITL_ResetAlarm(ITL_MALICIOUS_ATTACK, 2, 0), 1);
    EXPECT_EQ(engine::ITL_ResetAlarm(ITL_MOTION, 1, 0), -1);
    EXPECT_EQ(engine::ITL_ResetAlarm(ITL_TRIPWIRE, 4, 1), -1);
    sink = {};

    Feed removed { 3, { ITL_OBJECT_LOSS } };
    decodeThrough(objectRemoved(), 100ms, clock_, &Feed::itl, &removed);
    alarms = drain(sink);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].code, events::kAlarmObjectLoss);
    EXPECT_EQ(alarms[0].region, 2);
    // Before this clip the clock ran through the still (8 s), moving (5 s) and covered-lens (4 s)
    // clips, and the box appears 5 s into this one.
    EXPECT_GE(alarms[0].seconds, 1719835200 + 8 + 5 + 4 + 5);
    ASSERT_EQ(alarms[0].rects.size(), 1u);
    EXPECT_EQ(alarms[0].rects[0].region, 2);
    // The reported rectangle is region 2's own bounds from configure.
    EXPECT_EQ(alarms[0].rects[0].left, 186);
    EXPECT_EQ(alarms[0].rects[0].bottom, 94);
    EXPECT_EQ(sink.kinds(), (std::set<std::pair<int, int>> { { 3, 3 } }));
    // Region 2 holds the alarm, so it resets with 0 and region 1 gives 1.
    EXPECT_EQ(engine::ITL_ResetAlarm(ITL_OBJECT_LOSS, 3, 2), 0);
    EXPECT_EQ(engine::ITL_ResetAlarm(ITL_OBJECT_LOSS, 3, 1), 1);
    sink = {};

    // Left to right counts as a crossing out of the reference side (direction bit 2), right
    // to left into it (bit 1).
    struct Crossing {
        int16_t channel;
        bool rightwards;
        bool alarm;
    };
    // Channel 4 watches direction 2 and channels 5 and 6 direction 1, so only channel 5 stays
    // quiet.
    for (const Crossing c :
        { Crossing { 4, true, true }, Crossing { 5, true, false }, Crossing { 6, false, true } }) {
        Feed wire { c.channel, { ITL_TRIPWIRE } };
        // The 250 ms step matches the crossing clips' 4 pictures per second.
        decodeThrough(c.rightwards ? crossingRight() : crossingLeft(), 250ms, clock_, &Feed::itl, &wire);
        alarms = drain(sink);
        if (!c.alarm) {
            EXPECT_TRUE(alarms.empty()) << "channel " << c.channel;
            continue;
        }
        ASSERT_EQ(alarms.size(), 1u) << "channel " << c.channel;
        EXPECT_EQ(alarms[0].code, events::kAlarmTripwire);
        EXPECT_EQ(alarms[0].channel, c.channel);
        EXPECT_EQ(alarms[0].region, 1);
        EXPECT_EQ(sink.kinds(), (std::set<std::pair<int, int>> { { c.channel, 4 } }));
        sink = {};
    }
    engine::ITL_Release();
    // Releasing the single user added above leaves none, after which processing refuses with -1.
    EXPECT_EQ(engine::ITL_Users(), 0);
    EXPECT_EQ(engine::ITL_ProcessFrame(nullptr, 1, ITL_MOTION, nullptr, 0), -1);
}

TEST_F(Analytics, AFullQueueDropsTheAlarmInsteadOfHoldingTheDecodeThread)
{
    dv::test::TempDir dir;
    {
        auto c = createDatabase(dir.path());
        c.execute("INSERT INTO MaliciousAttackSettings VALUES (1, 1, 50, 0, 3, 0)");
    }
    engine::ITL_AddUser();
    const engine::ITLSizes sizes { 4, 4, 4, 4, 4 };
    ASSERT_EQ(engine::ITL_Init(dir.path().c_str(), &sizes, uint16_t(module_)), 0);
    // Filling every queue slot with a dummy message (code 0x1234) leaves no room for the alarm.
    for (int i = 0; i < mct::kQueueSlots; ++i)
        ASSERT_EQ(mct::MCT_SendMessage(0, 0x1234, 0, uint16_t(module_), 0, 0, nullptr, 0), 0);
    const uint64_t before = engine::ITL_DroppedAlarms();
    Feed lens { 1, { ITL_MALICIOUS_ATTACK } };
    decodeThrough(coveredLens(), 100ms, clock_, &Feed::itl, &lens);
    // The covered lens must still decode to the end, with exactly one alarm counted as dropped.
    EXPECT_EQ(engine::ITL_DroppedAlarms(), before + 1);
    engine::ITL_Release();
}

TEST_F(Analytics, SensitivityTable)
{
    std::vector<std::vector<uint8_t>> moving, still;
    struct Collect {
        std::vector<std::vector<uint8_t>>* into;
        static void itl(void* u, const uint8_t* pic, uint32_t, int64_t, int32_t, int32_t w, int32_t h)
        {
            // Copies w * h * 3 bytes, one packed RGB picture, because the decoder's buffer is not
            // kept after the callback.
            static_cast<Collect*>(u)->into->emplace_back(pic, pic + std::size_t(w) * h * 3);
        }
    };
    Collect a { &moving }, b { &still };
    decodeThrough(movingBox(), 100ms, clock_, &Collect::itl, &a);
    decodeThrough(stillScene(), 100ms, clock_, &Collect::itl, &b);
    ASSERT_GT(moving.size(), 40u);

    motion::CellGrid all;
    // Every cell is enabled, so region masking plays no part.
    all.fill(1);
    // The 40 x 40 box (1600 of 84480 pixels) is too small for the low sensitivities.
    struct Row {
        int sensitivity;
        bool movingAlarms;
    };
    // The rows bracket the point where the moving box starts to alarm, somewhere between
    // sensitivity 30 and 50.
    for (const Row r : { Row { 1, false }, Row { 30, false }, Row { 50, true }, Row { 51, true },
             Row { 80, true }, Row { 100, true } }) {
        // A new table and handler set for each row, so no reference picture carries over between
        // sensitivities.
        auto table = std::make_shared<handlers::MotionContextTable>(1);
        handlers::MotionHandlerSet set(table);
        ASSERT_EQ(set.setRegion(1, handlers::MotionRegionRecord { &all, 352, 240 }), 0);
        settings::ITLSettingsRow row;
        row.Sensitivity = uint8_t(r.sensitivity);
        row.AlarmLevel = 20;
        row.History = 5;
        ASSERT_EQ(set.setParams(1, row), 0);
        int alarms = 0;
        uint32_t ms = 0;
        // Still pictures come first to settle the reference. The millisecond counter keeps running
        // into the moving pictures, so time only increases.
        for (const auto* pictures : { &still, &moving }) {
            for (const auto& pic : *pictures) {
                ms += 100;
                // Example: ms = 1500 gives second 1001, millisecond 500.
                const handlers::ITLTimeStamp t { 1000 + ms / 1000, ms % 1000, kSceneWidth, kSceneHeight };
                const int level = set.analyse(1, kSceneWidth, kSceneHeight, pic.data(), t);
                ASSERT_GE(level, 0);
                // The still scene must give level 0 at every sensitivity, including 100.
                if (pictures == &still)
                    EXPECT_EQ(level, 0) << "still scene, sensitivity " << r.sensitivity;
                else
                    alarms += level;
            }
        }
        EXPECT_EQ(alarms > 0, r.movingAlarms) << "sensitivity " << r.sensitivity << ": " << alarms;
    }
}

TEST_F(Analytics, TwoCamerasNeverShareRegionsOrReferences)
{
    std::vector<std::vector<uint8_t>> moving, still;
    struct Collect {
        std::vector<std::vector<uint8_t>>* into;
        static void itl(void* u, const uint8_t* pic, uint32_t, int64_t, int32_t, int32_t w, int32_t h)
        {
            static_cast<Collect*>(u)->into->emplace_back(pic, pic + std::size_t(w) * h * 3);
        }
    };
    Collect a { &moving }, b { &still };
    decodeThrough(movingBox(), 100ms, clock_, &Collect::itl, &a);
    decodeThrough(stillScene(), 100ms, clock_, &Collect::itl, &b);

    // Channel 1 runs motion on the left half only; channel 2 runs tripwire on the whole
    // picture. Both are the first channel of their type.
    auto table = std::make_shared<handlers::MotionContextTable>(2);
    handlers::MotionHandlerSet motionSet(table);
    handlers::TripwireHandlerSet wireSet(table);
    // The grid is 24 rows of 32 cells, indexed r * 32 + c. Columns 0 to 15 are the left half.
    motion::CellGrid left {};
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 16; ++c)
            left[r * 32 + c] = 1;
    ASSERT_EQ(motionSet.setRegion(1, handlers::MotionRegionRecord { &left, 352, 240 }), 0);
    ASSERT_EQ(wireSet.open(2, 176, 144), 0);
    settings::ITLSettingsRow row;
    row.Sensitivity = 50;
    row.AlarmLevel = 20;
    row.History = 5;
    ASSERT_EQ(motionSet.setParams(1, row), 0);
    ASSERT_EQ(wireSet.setParams(2, row), 0);
    // Channel 2's entry in the shared table must not pick up channel 1's mask.
    EXPECT_EQ(table->entry(2)->regionMask, motion::CellGrid {}); // not channel 1's region
    int motionAlarms = 0;
    for (std::size_t i = 0; i < std::min(moving.size(), still.size()); ++i) {
        // Example: i = 23 gives second 2002, millisecond 300.
        const handlers::ITLTimeStamp t { uint32_t(2000 + i / 10), uint32_t(i % 10) * 100, kSceneWidth,
            kSceneHeight };
        motionAlarms += motionSet.analyse(1, kSceneWidth, kSceneHeight, moving[i].data(), t);
        // The tripwire sees only still pictures while motion on the other channel alarms, so any
        // nonzero result means state leaked between channels.
        EXPECT_EQ(wireSet.analyse(2, kSceneWidth, kSceneHeight, still[i].data(), t), 0) << "picture " << i;
        EXPECT_EQ(table->entry(2)->lastResult, 0) << "picture " << i;
    }
    EXPECT_GT(motionAlarms, 0);
}

TEST_F(Analytics, ClientDetectorSizesItsOutputToTheStream)
{
    detection::CMotionDetection d;
    ASSERT_EQ(d.Init(3, uint16_t(module_)), 0);
    // Init alone sizes the output for 704 x 480 RGB, which is 1013760 bytes.
    EXPECT_EQ(d.outputCapacity(), std::size_t(704) * 480 * 3);
    // 1289 is (1000 * 704 * 480) >> 18, the threshold for the initial 704 x 480 size.
    d.SetParam(0, 0, 8, 1000, 5, 5, 1289);
    std::vector<uint8_t> pic(std::size_t(700) * 480 * 3, 90);
    // A zero width is refused with -2 before any setup.
    EXPECT_EQ(d.DetectMotion(pic.data(), 1, 0, 480), -2);
    EXPECT_EQ(d.DetectMotion(pic.data(), 1, 700, 480), -1); // sets up for the new size
    // The threshold is recomputed for the new size: 336000000 >> 18 = 1281.
    EXPECT_EQ(d.pixelThreshold(), int32_t((1000LL * 700 * 480) >> 18));
    // 700 x 480 fits the existing buffer, so it is not resized.
    EXPECT_EQ(d.outputCapacity(), std::size_t(704) * 480 * 3);
    struct Shown {
        int w = 0, h = 0;
        static void cb(void* u, int32_t view, const uint8_t*, int32_t w, int32_t h)
        {
            EXPECT_EQ(view, 1);
            static_cast<Shown*>(u)->w = w;
            static_cast<Shown*>(u)->h = h;
        }
    } shown;
    d.SetFrameCallback(&Shown::cb, &shown);
    // Now the size matches the setup, so the picture is processed and the callback reports view 1
    // with the stream's own size.
    EXPECT_EQ(d.DetectMotion(pic.data(), 2, 700, 480), 0);
    EXPECT_EQ(shown.w, 700);
    EXPECT_EQ(shown.h, 480);
    std::vector<uint8_t> big(std::size_t(1920) * 1080 * 3, 90);
    EXPECT_EQ(d.DetectMotion(big.data(), 3, 1920, 1080), -1);
    // 1080 rows become 1088, so the buffer grows to 6266880 bytes.
    EXPECT_EQ(d.outputCapacity(), std::size_t(1920) * 1088 * 3); // padded to whole cells, not 37 MB
    // The pictures were uniform, so reporting produces neither a message nor a detail.
    d.ReportAlarm();
    RecordingSink sink;
    EXPECT_TRUE(drain(sink).empty());
    EXPECT_TRUE(sink.details.empty());
}
