/*
 * Drives ExitMachine through its close sequence with a port that logs each call in order, then
 * checks the logs. The checks cover which questions are asked, whether the viewer is told or
 * offered, and how the drain waits for queued notifications and sends before the unload.
 */
#include "setup/shell/ExitMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace setup::shell;

namespace {

// Records what the sequence did, in order.
struct RecordingPorts : ExitPorts {
    // Holds one string per port call; the tests compare whole logs, their first entries or their
    // last.
    std::vector<std::string> log;
    bool unsaved = false, answerSave = false, running = false, answerStart = false;
    int queued = 0, sending = 0;
    // Starts true, so askSave and askStartViewer can check that the machine stopped the timer
    // before asking.
    bool timerRunning = true;

    void stopTimer() override { timerRunning = false; }
    void startTimer() override { timerRunning = true; }
    bool hasUnsavedChanges() override { return unsaved; }
    bool askSave() override
    {
        EXPECT_FALSE(timerRunning) << "a question with the timer running";
        log.push_back("ask514");
        return answerSave;
    }
    void save() override { log.push_back("save"); }
    bool viewerRunning() override { return running; }
    void tellReopenViewer() override { log.push_back("tell772"); }
    bool askStartViewer() override
    {
        EXPECT_FALSE(timerRunning);
        log.push_back("ask508");
        return answerStart;
    }
    int queuedNotifications() override { return queued; }
    void freeze(int total) override { log.push_back("freeze" + std::to_string(total)); }
    void logClose() override { log.push_back("Close Prelune"); }
    void serveQueues() override
    {
        log.push_back("serve");
        // Each serve call drains one queued notification, so a queue of 2 needs two serve calls to
        // empty.
        if (queued > 0)
            --queued;
    }
    int sendingCount() override { return sending; }
    void releaseDatabases() override { log.push_back("release"); }
    void hide() override { log.push_back("hide"); }
    void unload(bool saved, bool start) override
    {
        // The entry spells out its flags: "unload rotate viewer" when both are set, plain "unload"
        // when neither is.
        log.push_back(std::string("unload") + (saved ? " rotate" : "") + (start ? " viewer" : ""));
    }
};

std::vector<std::string> runToEnd(ExitMachine& m, ExitPorts& p)
{
    m.begin();
    // The 100-tick cap ends the loop even if tick keeps returning true, so a machine that never
    // finishes fails the comparison instead of hanging.
    for (int ticks = 0; ticks < 100 && m.tick(p); ++ticks) { }
    // The cast assumes p is a RecordingPorts, as it is in each call here.
    return static_cast<RecordingPorts&>(p).log;
}

} // namespace

TEST(ExitMachine, NothingUnsavedAndTheViewerRunningAsksNothing)
{
    ExitMachine m;
    RecordingPorts p;
    p.running = true;
    // With nothing unsaved and the viewer running, no question appears; freeze0 shows a total of
    // zero queued notifications.
    EXPECT_EQ(runToEnd(m, p),
        (std::vector<std::string> { "freeze0", "Close Prelune", "serve", "release", "hide", "unload" }));
}

TEST(ExitMachine, UnsavedChangesSavedWithTheViewerRunningTellItToReopen)
{
    ExitMachine m;
    RecordingPorts p;
    p.unsaved = p.answerSave = p.running = true;
    const auto log = runToEnd(m, p);
    // Only the first three entries are checked: save follows Yes to 514, then the running viewer
    // is told to reopen (772).
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
        (std::vector<std::string> { "ask514", "save", "tell772" }));
    EXPECT_TRUE(p.timerRunning == false); // stopped for good at the unload
}

TEST(ExitMachine, DroppedChangesAndNoViewerOfferToStartItAfterTheUnload)
{
    ExitMachine m;
    RecordingPorts p;
    p.unsaved = true;
    p.answerStart = true;
    const auto log = runToEnd(m, p);
    EXPECT_EQ(log.front(), "ask514");
    EXPECT_EQ(log[1], "ask508");
    // Without a running viewer, Yes to 508 sets both the unload's viewer flag and startViewer().
    EXPECT_EQ(log.back(), "unload viewer");
    EXPECT_TRUE(m.startViewer());
}

TEST(ExitMachine, BackupsRotateOnlyAfterASaveAndTheDrainWaitsForSends)
{
    ExitMachine m;
    RecordingPorts p;
    p.running = true;
    p.queued = 2;
    p.sending = 1;
    // configSaved before begin is what makes the final unload carry rotate.
    m.configSaved();
    m.begin();
    int ticks = 0;
    while (m.state() != CloseState::Drain)
        m.tick(p), ++ticks;
    // Three ticks with one send still counted must not leave Drain.
    for (int i = 0; i < 3; ++i)
        m.tick(p);
    EXPECT_EQ(m.state(), CloseState::Drain); // still sending
    p.sending = 0;
    while (m.tick(p)) { }
    EXPECT_EQ(p.log.back(), "unload rotate");
    // The freeze received the queue count of 2 that was set before the sequence began.
    EXPECT_EQ(p.log.front(), "freeze2");
}
