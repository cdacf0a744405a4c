// The preset page's kernel road with real peers: the built kernel control shows a simulated
// camera in the page's display control, takes one snapshot of it through
// `KernelPresetVideo`, and the thumbnail made from it is a 135 x 97 JPEG that ffprobe reads.
#include "setup/nvr/presets/PresetThumbnail.h"
#include "setup/nvr/presets/PresetVideo.h"

#include "common/jpeg/JpegFile.h"
#include "drumvane_nb/Drumvane.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "platform/tessaline/Tessaline.h"
#include "tests/support/BuiltKernel.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/recorder/Recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace setup::nvr::presets;

// The control host's part: the snapshot event goes to the handler the page installed.
class SnapshotEvents : public drumvane_nb::_DDrumvaneEvents {
public:
    // Stays empty until KernelPresetVideo's listen function, supplied below, stores the page's
    // handler here.
    SnapshotHandler handler;
    void OnGetSnapshot(int32_t, int32_t, std::string_view path) override
    {
        // A snapshot event that arrives while no handler is installed is dropped.
        if (handler)
            handler(path);
    }
};

// Pumps Qt events in slices of up to 20 ms until `done` holds or `bound_ms` passes. It then checks
// `done` once more, so a condition met during the last pump still counts.
bool waitFor(const std::function<bool()>& done, int bound_ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < bound_ms && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(KernelPresetVideoReal, SnapshotOfTheLivePictureBecomesTheThumbnail)
{
    dv::test::qtApp();
    simulator::recorder::Options options;
    options.user = "setup";
    options.password = "preset-Pass1";
    simulator::recorder::ChannelOptions camera;
    camera.width = 352;
    camera.height = 240;
    camera.fps = 10;
    options.channels = { camera };
    options.mediaCache = fs::path(dv::test::binaryDir()) / "media-cache" / "simulator";
    simulator::recorder::Recorder recorder(options);
    std::string error;
    // The simulated recorder must be serving before the kernel control connects to it.
    ASSERT_TRUE(recorder.start(&error)) << error;

    auto control = dv::test::CreateBuiltKernelControl(error);
    ASSERT_NE(control, nullptr) << error;
    SnapshotEvents events;
    control->SetEventSink(&events);
    QTimer tick;
    // The control gets its periodic calls only through this Qt timer, at the control's own
    // interval, so the test needs a running event loop.
    QObject::connect(&tick, &QTimer::timeout, [&] { control->OnTimer(); });
    tick.start(drumvane_nb::kControlTimerMs);

    // The listen function writes into `events.handler`, which is how SetSnapshotHandler reaches
    // OnGetSnapshot.
    KernelPresetVideo video(*control, [&events](SnapshotHandler h) { events.handler = std::move(h); });
    platform::tessaline::Tessaline display;
    display.resize(352, 240);
    display.show();
    PresetVideoSource source;
    source.channelCode = 1; // server 0, channel 1
    source.address = recorder.address();
    source.videoPort = recorder.port();
    source.user = options.user;
    source.password = options.password;
    source.cameraId = 1;
    source.channelType = 5;
    video.Connect(source, display);
    // The width stays at zero until the first picture arrives, so a positive width means the live
    // picture is showing.
    ASSERT_TRUE(waitFor([&] { return video.VideoWidth(display) > 0; }, 60000));
    EXPECT_EQ(video.VideoWidth(display), 352);
    EXPECT_EQ(video.VideoHeight(display), 240);

    dv::test::TempDir app;
    const fs::path folder = PresetPictureFolder(app.path());
    std::optional<std::string> reported;
    video.SetSnapshotHandler([&](std::string_view path) { reported = std::string(path); });
    // Per the PresetVideo contract, the name "imgPreset_0_1_4" becomes the file
    // "imgPreset_0_1_4_1.bmp" in `folder`, which the next checks expect.
    video.SnapshotToFile(display, folder.string(), "imgPreset_0_1_4");
    ASSERT_TRUE(waitFor([&] { return reported.has_value(); }, 30000));
    const fs::path snapshot(*reported);
    EXPECT_EQ(snapshot, folder / "imgPreset_0_1_4_1.bmp");
    ASSERT_TRUE(IsPresetSnapshot(folder, snapshot));

    common::jpeg::TurboJpegEncoder encoder;
    ASSERT_TRUE(MakePresetThumbnail(snapshot, encoder, error)) << error;
    const fs::path thumb = folder / "imgPreset_0_1_4_1.jpg";
    const dv::test::ProbedSize size = dv::test::probeVideoSize(thumb);
    EXPECT_EQ(size.width, kThumbnailWidth) << size.log;
    EXPECT_EQ(size.height, kThumbnailHeight) << size.log;
    // Making the thumbnail must also remove the BMP snapshot it was made from.
    EXPECT_FALSE(fs::exists(snapshot));

    // The sink is cleared last because `events` is destroyed before `control`, and the control
    // must not keep pointing at it.
    video.SetSnapshotHandler({});
    video.Disconnect(display);
    control->SetEventSink(nullptr);
}
