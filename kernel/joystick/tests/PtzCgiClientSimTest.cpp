// The PTZ-over-CGI client against the simulated recorder: both command forms, the checks
// of the request members, refused requests and the table limits.
#include "kernel/cgi/CgiTransmit.h"
#include "kernel/joystick/PtzCgiClient.h"
#include "kernel/mct/MessageFramework.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace j = kernel::joystick;
namespace sim = simulator::devicehttp;

namespace {

// Polls every 10 ms until the predicate holds or 20 s pass by default, then checks once more.
template <typename Predicate> bool waitFor(Predicate done, int ms = 20000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// The client is made per test by startClient, so a test can set up the CGI engine before it.
class PtzCgiClientSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::coreApp();
        device = std::make_unique<sim::SimulatedDevice>();
        ASSERT_TRUE(device->start());
        ptz = &device->ptz();
    }
    void TearDown() override
    {
        // The client goes before the recorder it talks to.
        client.reset();
        device.reset();
    }
    void startClient()
    {
        client = std::make_unique<j::PtzCgiClient>();
        ASSERT_EQ(client->start(), 0);
    }
    // Opens a session on channel 3 by default, then sets the command form and a completion
    // callback that records each result and tag under the mutex, since completions may come from
    // another thread.
    j::PtzSessionRef open(uint32_t form, uint32_t channel = 3)
    {
        auto s = client->PTZC_OpenSession("127.0.0.1", device->httpPort(), "admin", "admin", 1, channel);
        EXPECT_TRUE(s);
        if (!s)
            return s;
        s->commandForm = form;
        s->done = [this](int result, uint32_t tag) {
            std::lock_guard lock(mutex);
            completions.emplace_back(result, tag);
        };
        return s;
    }
    std::size_t completed()
    {
        std::lock_guard lock(mutex);
        return completions.size();
    }

    std::unique_ptr<sim::SimulatedDevice> device;
    sim::PtzRecord* ptz = nullptr;
    std::unique_ptr<j::PtzCgiClient> client;
    std::mutex mutex;
    std::vector<std::pair<int, uint32_t>> completions;
};

TEST_F(PtzCgiClientSimTest, SessionsNeedAHostAndAPort)
{
    startClient();
    // A zero port or empty host is refused, empty credentials are not, and a client never started
    // opens nothing.
    EXPECT_FALSE(client->PTZC_OpenSession("127.0.0.1", 0, "admin", "admin", 1, 1));
    EXPECT_FALSE(client->PTZC_OpenSession("", 80, "admin", "admin", 1, 1));
    EXPECT_TRUE(client->PTZC_OpenSession("127.0.0.1", 80, "", "", 1, 1));
    j::PtzCgiClient stopped;
    EXPECT_FALSE(stopped.PTZC_OpenSession("127.0.0.1", 80, "admin", "admin", 1, 1));
}

TEST_F(PtzCgiClientSimTest, XmlFormSendsTheMoveAndTheStop)
{
    startClient();
    auto s = open(1);
    // Arguments as the recorder records them: speed 7, direction 2, and 1 to start, sent as cont
    // 1.
    ASSERT_EQ(client->PTZC_MoveContinuous(s, 7, 2, 1, {}, -1, -1), 0);
    // Waiting for the start's completion keeps it first in the record before the stops go out.
    ASSERT_TRUE(waitFor([&] { return completed() == 1; }));
    ASSERT_EQ(client->PTZC_MoveContinuous(s, 0, -1, 0, {}, -1, -1), 0);
    ASSERT_EQ(client->PTZC_ZoomContinuous(s, -1, -1, 0, {}, -1, -1), 0);
    ASSERT_TRUE(waitFor([&] { return completed() == 3; }));
    const auto actions = ptz->actions(3);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].command, 12289);
    EXPECT_EQ(actions[0].direction, 2);
    EXPECT_EQ(actions[0].speed, 7);
    EXPECT_EQ(actions[0].cont, 1);
    // The two stops travel side by side: either may arrive first.
    const auto& moveStop = actions[1].command == 12289 ? actions[1] : actions[2];
    const auto& zoomStop = actions[1].command == 12289 ? actions[2] : actions[1];
    EXPECT_EQ(moveStop.command, 12289);
    EXPECT_EQ(moveStop.direction, -1);
    EXPECT_EQ(moveStop.speed, 0);
    EXPECT_EQ(moveStop.cont, 2);
    EXPECT_EQ(zoomStop.command, 12290);
    EXPECT_EQ(zoomStop.cont, 2);
    // The recorder counted both stops, the zoom's as well as the move's.
    EXPECT_EQ(ptz->camera(3).stops, 2);
    std::lock_guard lock(mutex);
    for (const auto& [result, tag] : completions) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(tag, j::kTagMove); // XML commands complete as moves, zooms too
    }
}

TEST_F(PtzCgiClientSimTest, XmlFormCarriesATargetOnlyWhenOneIsGiven)
{
    startClient();
    auto s = open(1);
    // A target full of XML special characters arrives unchanged, and an empty one arrives as
    // empty.
    ASSERT_EQ(client->PTZC_MoveStep(s, "lens <1> & \"2\"", 5, 3, -1, -1), 0);
    ASSERT_TRUE(waitFor([&] { return completed() == 1; }));
    ASSERT_EQ(client->PTZC_MoveStep(s, {}, 5, 3, -1, -1), 0);
    ASSERT_TRUE(waitFor([&] { return completed() == 2; }));
    ASSERT_EQ(client->PTZC_MoveContinuous(s, 4, 1, 1, "B", -1, -1), 0);
    ASSERT_TRUE(waitFor([&] { return completed() == 3; }));
    const auto actions = ptz->actions(3);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].target, "lens <1> & \"2\"");
    EXPECT_EQ(actions[1].target, "");
    EXPECT_EQ(actions[1].direction, 3);
    // A continuous move with a target goes without a continuation mark.
    EXPECT_EQ(actions[2].target, "B");
    EXPECT_EQ(actions[2].cont, 0);
}

TEST_F(PtzCgiClientSimTest, TemplateFormSetsOnlyTheSlotsGiven)
{
    startClient();
    // Template form on channel 5; the three requests go out without waiting, so they may arrive in
    // any order and are matched by content.
    auto s = open(0, 5);
    ASSERT_EQ(client->PTZC_MoveStep(s, {}, 10, 2, -1, -1), 0);
    ASSERT_EQ(client->PTZC_MoveContinuous(s, 0, -1, 0, {}, -1, -1), 0);
    ASSERT_EQ(client->PTZC_ZoomContinuous(s, 4, 1, 1, {}, -1, -1), 0);
    ASSERT_TRUE(waitFor([&] { return completed() == 3; }));
    EXPECT_EQ(client->inFlight(), 0);
    EXPECT_EQ(client->slotsInUse(), 0);
    auto actions = ptz->actions(5);
    ASSERT_EQ(actions.size(), 3u);
    std::sort(actions.begin(), actions.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    // Template parameters: 8 speed, 9 move direction, 10 zoom direction, 27 the continuous move
    // mark and 28 the continuous zoom mark; a move stop sets only 27 to 0.
    const std::map<int, std::string> step { { 8, "10" }, { 9, "2" } };
    const std::map<int, std::string> stop { { 27, "0" } };
    const std::map<int, std::string> zoom { { 8, "4" }, { 10, "1" }, { 28, "1" } };
    std::vector<std::map<int, std::string>> seen;
    for (const auto& a : actions)
        seen.push_back(a.params);
    EXPECT_NE(std::find(seen.begin(), seen.end(), step), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), stop), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), zoom), seen.end());
    std::lock_guard lock(mutex);
    int zooms = 0;
    for (const auto& [result, tag] : completions) {
        EXPECT_EQ(result, 0);
        zooms += tag == j::kTagZoom ? 1 : 0;
    }
    // Only the zoom completes under kTagZoom in template form, unlike XML.
    EXPECT_EQ(zooms, 1);
}

TEST_F(PtzCgiClientSimTest, ValuesOutOfRangeAreRefusedBeforeSending)
{
    startClient();
    auto s = open(0);
    // Zoom direction 2, move speed 11, move direction 9 and a null session are all refused before
    // anything is counted as in flight.
    EXPECT_EQ(client->PTZC_ZoomStep(s, 2, 5, {}, -1, -1), j::kPtzcBadArgument);
    EXPECT_EQ(client->PTZC_MoveStep(s, {}, 11, 2, -1, -1), j::kPtzcBadArgument);
    EXPECT_EQ(client->PTZC_MoveStep(s, {}, 5, 9, -1, -1), j::kPtzcBadArgument);
    EXPECT_EQ(client->PTZC_MoveContinuous(s, 0, 9, 1, {}, -1, -1), j::kPtzcBadArgument);
    EXPECT_EQ(client->PTZC_MoveStep(nullptr, {}, 5, 2, -1, -1), j::kPtzcBadArgument);
    EXPECT_EQ(client->inFlight(), 0);
    // 200 ms lets any stray request reach the recorder before checking that none did.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(ptz->actions(3).empty());
}

TEST_F(PtzCgiClientSimTest, AnUnreachableRecorderCompletesWithAFailure)
{
    startClient();
    const quint16 port = device->httpPort();
    device.reset(); // nothing listens there any more
    // Each form in turn, against a port where nothing listens any more.
    for (uint32_t form : { 1u, 0u }) {
        auto s = client->PTZC_OpenSession("127.0.0.1", port, "admin", "admin", 1, 1);
        ASSERT_TRUE(s);
        s->commandForm = form;
        // 1 marks no completion yet, since a failure completes with a negative result.
        std::atomic<int> result { 1 };
        std::atomic<uint32_t> tag { 0 };
        s->done = [&](int r, uint32_t t) {
            tag = t;
            result = r;
        };
        ASSERT_EQ(client->PTZC_ZoomStep(s, 0, 3, {}, -1, -1), 0);
        ASSERT_TRUE(waitFor([&] { return result.load() != 1; }, 30000));
        EXPECT_LT(result.load(), 0);
        // A failed zoom completes as a move in the XML form and as a zoom in the template form.
        EXPECT_EQ(tag.load(), form == 1 ? j::kTagMove : j::kTagZoom);
    }
    EXPECT_EQ(client->inFlight(), 0);
    EXPECT_EQ(client->xmlInFlight(), 0u);
}

// The engine started first with room for one fetch: a second XML command while the first is
// held is refused at once, and the refusal completes it like a final answer.
TEST_F(PtzCgiClientSimTest, ARefusedXmlCommandCompletesAndFreesItsRequest)
{
    kernel::mct::MCT_InitLibrary();
    kernel::mct::MCT_Init();
    ASSERT_EQ(kernel::cgi::CGI_Init(1), 0);
    startClient();
    ptz->setHold(true);
    auto s = open(1);
    ASSERT_EQ(client->PTZC_MoveStep(s, {}, 5, 3, -1, -1), 0);
    ASSERT_TRUE(waitFor([&] { return ptz->actions(3).size() == 1; }));
    // The session's reference count before the refused command; the same count after it shows the
    // refusal kept no reference to the session.
    const long before = s.use_count();
    ASSERT_EQ(client->PTZC_MoveStep(s, {}, 5, 4, -1, -1), 0);
    ASSERT_TRUE(waitFor([&] { return completed() == 1; }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(completions[0].first, -2);
        EXPECT_EQ(completions[0].second, j::kTagMove);
    }
    EXPECT_EQ(client->xmlInFlight(), 1u); // only the held one
    EXPECT_EQ(s.use_count(), before);
    ptz->setHold(false);
    device.reset(); // the held fetch ends with its connection
    ASSERT_TRUE(waitFor([&] { return completed() == 2; }, 30000));
    EXPECT_EQ(client->xmlInFlight(), 0u);
    // The client, then the engine and the message framework, go in the reverse order of their
    // start.
    client.reset();
    kernel::cgi::CGI_DeInit();
    kernel::mct::MCT_Deinit();
    kernel::mct::MCT_ShutdownLibrary();
}

TEST_F(PtzCgiClientSimTest, TheHundredAndTwentyNinthTemplateRequestFindsTheTableFull)
{
    startClient();
    ptz->setHold(true);
    auto s = open(0);
    // Every slot of the request table is filled while the recorder holds all replies.
    for (int i = 0; i < j::kRequestSlots; ++i)
        ASSERT_EQ(client->PTZC_MoveStep(s, {}, 5, 2, -1, -1), 0) << i;
    const long before = s.use_count();
    // One more finds the table full, keeps no reference to the session and leaves the in-flight
    // count at the table size.
    EXPECT_EQ(client->PTZC_MoveStep(s, {}, 5, 2, -1, -1), j::kPtzcTableFull);
    EXPECT_EQ(s.use_count(), before);
    EXPECT_EQ(client->inFlight(), j::kRequestSlots);
    ptz->setHold(false);
    device.reset(); // every held request ends with its connection
    // Up to 60 s, as all held requests must end before the table empties.
    ASSERT_TRUE(waitFor([&] { return client->inFlight() == 0; }, 60000));
    EXPECT_EQ(client->slotsInUse(), 0);
}

} // namespace
