// The grid against the real kernel control and the recorder simulator (four simulated
// recorders of 16 channels each, on 127.0.0.1 .. 127.0.0.4). For splits 1, 4, 16 and 64
// channels are dragged from the device tree onto the panes; each pane then reports
// connecting, connected and pictures in that order, shows its camera's own colour (unique
// over the four recorders) as painted
// and its title as dropped and as the frame rate recomposes it. A channel dropped on a
// pane that shows another releases the old stream in the control before the new one is
// connected.
#include "viewer/live/DeviceTree.h"
#include "viewer/live/DrumvaneLiveKernel.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/PaneTitle.h"

#include "drumvane_nb/Drumvane.h"
#include "tests/support/BuiltKernel.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PictureColour.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/media/MediaSource.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/live/tests/SimulatorSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using namespace viewer::live;

namespace {

constexpr int kRecorders = 4;
constexpr int kChannelsEach = 16;
constexpr int kChannels = kRecorders * kChannelsEach;
// Bounds of the waits below; the test never relies on timing beyond them.
constexpr int kStartWait_ms = 120000; // the first run encodes the clips
constexpr int kVideoWait_ms = 120000; // 64 panes connect one per 100 ms tick, then stream

const QString kTreeMime = QStringLiteral("application/x-dv-device-node");

using dv::test::MeanColour;

// Whether the painted colour is channel i's own among all 64 (each camera of each recorder
// has a colour of its own).
bool ShowsChannel(QColor painted, int i)
{
    const simulator::media::Rgb mean { static_cast<uint8_t>(painted.red()),
        static_cast<uint8_t>(painted.green()), static_cast<uint8_t>(painted.blue()) };
    return simulator::media::nearestUniqueColour(mean, kChannels) == i;
}

// Channel i (0 .. 63) of the test is camera i % 16 + 1 of recorder i / 16 + 1.
int32_t CodeOf(int i)
{
    return (i / kChannelsEach) * kChannelsPerServer + i % kChannelsEach;
}
std::string NameOf(int i)
{
    return "cam" + std::to_string(i);
}
ChannelNames NamesOf(int i)
{
    return { i / kChannelsEach + 1, i % kChannelsEach + 1, NameOf(i) };
}

// What a pane's display control reported since it was last cleared.
struct PaneLog {
    std::vector<std::pair<int32_t, int32_t>> status; // channel, status
    int32_t rateChannel = -1;
    int rate = -1;
    bool lost = false; // a picture-lost event came (the light then turns yellow)
};

// Whether, after entry `from`, the statuses of `channel` run connecting (3), connected (1),
// pictures (5) in that order, with the first one the connecting of the binding.
bool ConnectsInOrder(const PaneLog& log, int32_t channel, size_t from = 0)
{
    std::vector<int32_t> seq;
    for (size_t k = from; k < log.status.size(); ++k)
        if (log.status[k].first == channel)
            seq.push_back(log.status[k].second);
    const auto at = [&](int32_t s) { return std::find(seq.begin(), seq.end(), s) - seq.begin(); };
    const auto n = static_cast<std::ptrdiff_t>(seq.size());
    return !seq.empty() && seq.front() == 3 && at(1) < n && at(5) < n && at(1) < at(5);
}

std::string StatusText(const PaneLog& log)
{
    std::string s;
    for (const auto& [c, v] : log.status)
        s += "(" + std::to_string(c) + "," + std::to_string(v) + ")";
    return s;
}

// How the title of a connected pane reads once the frame rate has been reported.
enum class TitleForm {
    Full, // the whole full form with the rate
    Fitted, // whatever fits the free width
    Empty, // no free width at all
};

struct SplitCase {
    int16_t split;
    TitleForm title;
    int offset; // pane p gets channel (5 p + offset) mod 64: every pane a channel of its own
};

// On a 1024 x 768 grid: a pane of split 64 is 128 pixels wide, less than the icon row.
constexpr SplitCase kSplits[] = {
    { 1, TitleForm::Full, 7 },
    { 4, TitleForm::Full, 1 },
    { 16, TitleForm::Fitted, 2 },
    { 64, TitleForm::Empty, 3 },
};

int ChannelForPane(const SplitCase& sc, int p)
{
    return (5 * p + sc.offset) % kChannels;
}

TEST(LiveGridReal, ChannelsDroppedOntoPanesInEverySplit)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    dv::test::TempDir dir;
    {
        std::ofstream pw(dir / "pw");
        pw << "sim-secret\n";
    }
    dv::test::ChildProcess sim;
    ASSERT_TRUE(
        sim.start({ dv::test::binaryDir() + "/bin/recorder-sim", "--recorders", std::to_string(kRecorders),
                      "--channels", std::to_string(kChannelsEach), "--size", "176x120", "--fps", "10",
                      "--unique-colours", "--user", "viewer", "--password-file", (dir / "pw").string(),
                      "--media-cache", dv::test::binaryDir() + "/media-cache/simulator" },
            dir / "sim.log"));
    std::vector<viewer::live::test::SimRecorder> recorders;
    ASSERT_TRUE(
        viewer::live::test::WaitForRecorders(dir / "sim.log", sim, kRecorders, recorders, kStartWait_ms));

    std::string why;
    auto control = dv::test::CreateBuiltKernelControl(why);
    ASSERT_NE(control, nullptr) << why;
    DrumvaneLiveKernel kernel(*control);

    for (int i = 0; i < kChannels; ++i) {
        const int32_t code = CodeOf(i);
        viewer::live::test::AddChannel(code, NameOf(i));
        const auto& rec = recorders[static_cast<size_t>(i / kChannelsEach)];
        auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(code / kChannelsPerServer)];
        kdt.sKDT_IP = rec.address;
        kdt.sSub_CH_IP[static_cast<size_t>(code % kChannelsPerServer)] = rec.address;
        kdt.iKDT_Maxchannel = kChannelsEach;
        kdt.iKDT_HttpPort = rec.http;
        kdt.iKDT_VideoPort = rec.transfer;
        kdt.sKDT_UserName = "viewer";
        kdt.sKDT_Password = "sim-secret";
    }
    {
        LiveGrid grid;
        grid.resize(1024, 768);
        grid.setKernel(&kernel);
        grid.setPrivilege([](int, int, int) { return true; });
        DeviceTree tree;
        tree.setLiveRight([](int, int) { return true; });
        tree.setGrid(&grid);
        grid.setDeviceTree(&tree);
        tree.resize(260, 600);
        tree.TreeDeviceList_Draw();
        tree.show();
        grid.show();
        grid.Forminitial();

        std::array<PaneLog, kPaneCount> logs;
        for (int p = 0; p < kPaneCount; ++p) {
            // Connected after the grid's own handlers, so a log entry sees the grid as it
            // stands after the grid has handled the same event.
            QObject::connect(&grid.Video(p), &platform::tessaline::Tessaline::OnConnectionStatus, &grid,
                [&logs](int idx, int channel, int status) {
                    logs[static_cast<size_t>(idx)].status.emplace_back(channel, status);
                });
            QObject::connect(&grid.Video(p), &platform::tessaline::Tessaline::OnFrameRate, &grid,
                [&logs](int idx, int channel, int rate) {
                    logs[static_cast<size_t>(idx)].rateChannel = channel;
                    logs[static_cast<size_t>(idx)].rate = rate;
                });
            QObject::connect(&grid.Video(p), &platform::tessaline::Tessaline::OnVideoLoss, &grid,
                [&logs](int idx, int) { logs[static_cast<size_t>(idx)].lost = true; });
        }

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { control->OnTimer(); });
        tick.start(drumvane_nb::kControlTimerMs);

        const auto waitUntil = [](const std::function<bool()>& done, int bound_ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < bound_ms && !done())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return done();
        };

        // The operator's drag of channel i from the device tree onto pane p: the press on
        // the channel's node names the node, the pane's drop event carries the tree.
        const auto dropChannel = [&](int i, int p) {
            const QString key = QString::fromStdString(ChannelKey(CodeOf(i)));
            QTreeWidgetItem* node = tree.nodeByKey(key);
            if (!node)
                return false;
            node->parent()->setExpanded(true);
            tree.scrollToItem(node);
            const QPoint at = tree.visualItemRect(node).center();
            QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, at);
            if (tree.Tag != key)
                return false;
            QMimeData data;
            data.setData(kTreeMime, tree.Tag.toUtf8());
            auto& video = grid.Video(p);
            const QPointF middle(video.width() / 2.0, video.height() / 2.0);
            emit video.DragOver(
                p, &tree, &data, float(middle.x()), float(middle.y()), platform::tessaline::vbOver);
            emit video.DragDrop(p, &tree, &data, float(middle.x()), float(middle.y()));
            QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
            return true;
        };

        const QFontMetrics fm(grid.font());
        const MeasurePx measure = [&](std::string_view s) {
            return fm.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<int>(s.size())));
        };
        const auto expectTitle = [&](const SplitCase& sc, int p, int i) {
            SCOPED_TRACE("split " + std::to_string(sc.split) + " pane " + std::to_string(p));
            const auto& label = grid.pane(p).lbVideoTitle();
            const std::string title = label.text().toStdString();
            const auto& log = logs[static_cast<size_t>(p)];
            const std::string n = std::to_string(i / kChannelsEach + 1);
            const std::string c = std::to_string(i % kChannelsEach + 1);
            if (log.rateChannel != CodeOf(i)) {
                // No rate reported yet: the title the drop wrote.
                EXPECT_EQ(title, "NVR" + n + " CH " + c + "-" + NameOf(i));
                return;
            }
            const std::string full
                = "NVR" + n + ":CH" + c + "-" + NameOf(i) + " [" + std::to_string(log.rate) + "]";
            EXPECT_EQ(label.toolTip().toStdString(), full);
            switch (sc.title) {
            case TitleForm::Full:
                EXPECT_EQ(title, full);
                break;
            case TitleForm::Empty:
                EXPECT_EQ(title, "");
                break;
            case TitleForm::Fitted: {
                const auto composed
                    = ComposeTitle(NamesOf(i), static_cast<int>(grid.titleFreeWidth(p)), log.rate, measure);
                EXPECT_EQ(title, composed.text.value_or(title));
                break;
            }
            }
        };

        const auto paintedColour = [&](int p) { return MeanColour(grid.Video(p).grab().toImage()); };

        std::set<int> previous;
        for (const auto& sc : kSplits) {
            SCOPED_TRACE("split " + std::to_string(sc.split));
            // The layout with every pane empty (an empty list), releasing what was shown.
            int32_t start = 0;
            grid.ChangeSplitMode(4, true, start, sc.split);
            EXPECT_EQ(grid.currentSplit(), sc.split);
            for (int i : previous)
                EXPECT_EQ(control->get_MediaChStatus(CodeOf(i)), -1) << "channel " << i << " still streams";
            for (int p = 0; p < kPaneCount; ++p) {
                EXPECT_EQ(grid.connectState().MainPaneChannel(p), kNoChannel) << p;
                logs[static_cast<size_t>(p)] = {};
            }

            std::set<int> shown;
            for (int p = 0; p < sc.split; ++p) {
                const int i = ChannelForPane(sc, p);
                shown.insert(i);
                ASSERT_TRUE(dropChannel(i, p)) << "pane " << p << " channel " << i;
                EXPECT_EQ(grid.connectState().MainPaneChannel(p), CodeOf(i)) << p;
                EXPECT_EQ(grid.lCurrentChannel(p), CodeOf(i)) << p;
                EXPECT_EQ(grid.stateLight(p), QColor(0, 0, 0)) << p;
                EXPECT_EQ(grid.pane(p).lbVideoTitle().text().toStdString(),
                    "NVR" + std::to_string(i / kChannelsEach + 1) + " CH "
                        + std::to_string(i % kChannelsEach + 1) + "-" + NameOf(i));
            }

            std::vector<bool> coloured(static_cast<size_t>(sc.split), false);
            const auto paneDone = [&](int p) {
                const int i = ChannelForPane(sc, p);
                auto seen = coloured[static_cast<size_t>(p)];
                if (!seen && !grid.Video(p).currentPicture().isNull())
                    coloured[static_cast<size_t>(p)] = seen = ShowsChannel(paintedColour(p), i);
                return seen && grid.connectState().MainPaneConnected(p)
                    && ConnectsInOrder(logs[static_cast<size_t>(p)], CodeOf(i));
            };
            waitUntil(
                [&] {
                    bool all = true;
                    for (int p = 0; p < sc.split; ++p)
                        all = paneDone(p) && all;
                    return all;
                },
                kVideoWait_ms);
            for (int p = 0; p < sc.split; ++p) {
                const int i = ChannelForPane(sc, p);
                EXPECT_TRUE(coloured[static_cast<size_t>(p)])
                    << "pane " << p << " channel " << i << " painted "
                    << paintedColour(p).name().toStdString();
                EXPECT_TRUE(grid.connectState().MainPaneConnected(p)) << p;
                EXPECT_TRUE(ConnectsInOrder(logs[static_cast<size_t>(p)], CodeOf(i)))
                    << "pane " << p << ": " << StatusText(logs[static_cast<size_t>(p)]);
                if (!logs[static_cast<size_t>(p)].lost) {
                    EXPECT_EQ(grid.stateLight(p), QColor(0, 0, 255)) << p;
                }
                expectTitle(sc, p, i);
            }
            // Wait (bounded) for a frame rate on the first pane so the composed title is seen.
            waitUntil([&] { return logs[0].rateChannel == CodeOf(ChannelForPane(sc, 0)); }, kVideoWait_ms);
            expectTitle(sc, 0, ChannelForPane(sc, 0));

            // Another channel dropped on the last pane: the control lets go of the old
            // stream at the drop, before the connect loop asks for the new one.
            if (sc.split < kChannels) {
                const int q = sc.split - 1;
                const int oldI = ChannelForPane(sc, q);
                int newI = 0;
                while (shown.count(newI))
                    ++newI;
                auto& video = grid.Video(q);
                EXPECT_NE(control->get_MediaChStatus(CodeOf(oldI)), -1) << "the old stream is not running";
                EXPECT_EQ(control->GetConnectionNumber(&video), 1);
                auto& log = logs[static_cast<size_t>(q)];
                const size_t before = log.status.size();
                ASSERT_TRUE(dropChannel(newI, q));
                // No event has been handled since the drop: this is the drop's own doing.
                EXPECT_EQ(control->GetConnectionNumber(&video), 0) << "the pane is still bound";
                EXPECT_EQ(control->get_MediaChStatus(CodeOf(oldI)), -1) << "the old stream still runs";
                EXPECT_EQ(control->get_MediaChStatus(CodeOf(newI)), -1)
                    << "connected before the old was released";
                EXPECT_FALSE(grid.connectState().MainPaneConnected(q));
                EXPECT_EQ(grid.connectState().MainPaneChannel(q), CodeOf(newI));

                bool recoloured = false;
                const auto releasedThenConnected = [&] {
                    // The release (-1, without a channel) comes first; after it only the new
                    // channel reports, connecting, connected, pictures.
                    size_t release = log.status.size();
                    for (size_t k = before; k < log.status.size(); ++k)
                        if (log.status[k].second == -1) {
                            release = k;
                            break;
                        }
                    if (release == log.status.size())
                        return false;
                    for (size_t k = release + 1; k < log.status.size(); ++k)
                        if (log.status[k].first != CodeOf(newI))
                            return false;
                    return ConnectsInOrder(log, CodeOf(newI), release + 1);
                };
                waitUntil(
                    [&] {
                        if (!recoloured && !video.currentPicture().isNull())
                            recoloured = ShowsChannel(paintedColour(q), newI);
                        return recoloured && releasedThenConnected();
                    },
                    kVideoWait_ms);
                EXPECT_TRUE(recoloured) << "painted " << paintedColour(q).name().toStdString();
                EXPECT_TRUE(releasedThenConnected()) << StatusText(log);
                EXPECT_EQ(control->get_MediaChStatus(CodeOf(oldI)), -1);
                shown.erase(oldI);
                shown.insert(newI);
            }
            previous = shown;
        }

        tick.stop();
        grid.DisconnectAll();
        grid.setKernel(nullptr);
        for (int i = 0; i < 20; ++i)
            control->OnTimer();
    }
    control.reset();
    sim.stop();
    Module_DB_Access::ResetGlobals();
}

} // namespace
