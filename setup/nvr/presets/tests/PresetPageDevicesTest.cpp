// The preset page against simulated recorders of both families: thumbnails after a store,
// the plain-CGI go-to, store and sync, and the pad's presses and stops in order.
#include "setup/nvr/presets/PresetPage.h"

#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "platform/tessaline/Tessaline.h"
#include "setup/configdb/KDTWriter.h"
#include "setup/nvr/presets/PresetThumbnail.h"
#include "setup/nvr/presets/tests/PresetTestSupport.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordedMessages.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/PtzHandlers.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace simulator::devicehttp;
using namespace setup::nvr;
using Module_PublicFunction::GetLangText;
namespace fs = std::filesystem;

// The kernel's part as the page sees it: a snapshot is a real BMP of the live picture's size,
// reported later on the user-interface thread, as the kernel's event pump does.
class PictureVideo : public presets::PresetVideo {
public:
    // Records each source so the tests can check the channel code and channel type the page sent.
    void Connect(const presets::PresetVideoSource& source, platform::tessaline::Tessaline&) override
    {
        connected.push_back(source);
    }
    void Disconnect(platform::tessaline::Tessaline&) override { ++disconnects; }
    void SnapshotToFile(
        platform::tessaline::Tessaline&, std::string_view folder, std::string_view name) override
    {
        const fs::path file = fs::path(folder) / (std::string(name) + "_1.bmp");
        // The size matches what VideoWidth and VideoHeight report below.
        QImage picture(704, 480, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        picture.save(QString::fromStdString(file.string()), "BMP");
        // The report fires 50 ms later, after SnapshotToFile has returned. The handler is read
        // when the timer fires, so a handler cleared in the meantime gets nothing.
        QTimer::singleShot(50, &events, [this, file] {
            if (handler)
                handler(file.string());
        });
    }
    int32_t VideoWidth(platform::tessaline::Tessaline&) override { return 704; }
    int32_t VideoHeight(platform::tessaline::Tessaline&) override { return 480; }
    void SetSnapshotHandler(presets::SnapshotHandler h) override { handler = std::move(h); }

    QObject events; // a report still pending when the test ends goes with it
    std::vector<presets::PresetVideoSource> connected;
    int disconnects = 0;
    presets::SnapshotHandler handler;
};

class PresetPageDevices : public ::testing::Test {
protected:
    // `prepare` changes the channel before the page opens.
    void open(const QString& deviceType, AuthMode auth = AuthMode::Basic,
        const std::function<void(Module_DB_Access::KDTInfo&)>& prepare = {})
    {
        dv::test::qtApp();
        SetupRecorderConfig config;
        config.deviceType = deviceType;
        // The handlers and the authentication mode are set before the device starts serving.
        store = installSetupRecorderHandlers(device.state(), config);
        device.state().setAuthMode(auth);
        ASSERT_TRUE(device.start());
        edit = setup::nvr::presets::test::SimulatedRecorderEdit(device.httpPort(), deviceType);
        auto& kdt = edit->current;
        // Channel 1 of the record maps to camera 7. These flags are set before `prepare` runs, so
        // a test can override them.
        kdt.iSub_ChannelID[1] = kCamera;
        kdt.iCH_PTZ_MoveContCap[1] = 1;
        edit->currentPro.bCH_Pro_ABS[1] = true;
        if (prepare)
            prepare(kdt);
        // The folder must exist before the page opens.
        fs::create_directories(folder / "Images" / "PresetImage");
        // The commit callback counts saves and always reports success.
        context = std::make_unique<RecorderPageContext>(RecorderPageContext { *edit,
            [this] {
                ++commits;
                return true;
            },
            [] {}, [](int) {}, &control });
        context->channel = 1;
        reopen();
    }
    // The page built and opened again for the edited record.
    void reopen()
    {
        // Resetting first destroys the old page before the new one is built, so two pages never
        // share the fake video at once.
        page.reset();
        // Every page gets the fixture's fake video and a picture folder under the temporary
        // directory.
        page = std::make_unique<presets::PresetPage>(nullptr, *context, &messages,
            presets::PresetPagePorts {
                [this] { return &video; }, presets::PresetPictureFolder(folder.path()) });
        page->show();
    }
    template <class T> T* child(const char* name) { return page->findChild<T*>(QString::fromLatin1(name)); }
    std::vector<QString> items()
    {
        std::vector<QString> out;
        auto* list = child<QListWidget>("lstPreset");
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text());
        return out;
    }
    // Selects the row, types the name, then presses the apply button.
    void storeSlot(int row, const char* name)
    {
        page->lstPreset_ItemClick(row);
        device.state().clearReceived(); // a named slot's click went to its preset
        child<QLineEdit>("txtPresetName")->setText(QString::fromLatin1(name));
        child<QPushButton>("lbPresetApply0")->click();
    }
    // The bodies of the numbered commands `code` the recorder received.
    std::vector<QByteArray> commandBodies(int code)
    {
        // Matching "cmd=<code>&" keeps code 6 from also catching bodies starting "cmd=60&".
        std::vector<QByteArray> out;
        for (const auto& r : device.state().received())
            if (r.target.startsWith("/command.cgi")
                && r.body.startsWith("cmd=" + QByteArray::number(code) + "&"))
                out.push_back(r.body);
        return out;
    }
    std::vector<int> commandIds() { return setup::nvr::presets::test::ReceivedCommandIds(device.state()); }

    // Camera the plain-CGI channel maps to. The XML-family tests look at camera 2 instead.
    static constexpr int kCamera = 7;
    dv::test::TempDir folder;
    SimulatedDevice device;
    std::shared_ptr<SetupRecorderStore> store;
    // Passed into the page context. PadOrder checks that its held handles return to zero.
    platform::quillon::Quillon control;
    PictureVideo video;
    std::unique_ptr<RecorderEdit> edit;
    std::unique_ptr<RecorderPageContext> context;
    dv::test::RecordedMessages messages;
    std::unique_ptr<presets::PresetPage> page;
    int commits = 0;
};

TEST_F(PresetPageDevices, AbsoluteStoreLeavesAJpegThumbnailAndTheStoredText)
{
    open(QStringLiteral("KDT856"));
    ASSERT_EQ(video.connected.size(), 1u);
    EXPECT_EQ(video.connected[0].channelCode, 1);
    // A KDT856 recorder is connected as channel type 5.
    EXPECT_EQ(video.connected[0].channelType, 5);
    storeSlot(3, "Dock");
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(621) })); // then the channel page
    // Exactly these three command ids, in this order, for one store.
    EXPECT_EQ(commandIds(), (std::vector<int> { 12297, 32814, 40963 }));
    // One reload, of camera 7.
    EXPECT_EQ(store->reloads(), std::vector<int> { 7 });

    const fs::path pictures = presets::PresetPictureFolder(folder.path());
    const fs::path thumb = pictures / "imgPreset_0_1_4_1.jpg";
    QElapsedTimer clock;
    clock.start();
    // The thumbnail is made only after the fake's delayed snapshot report, so the test waits for
    // it.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(thumb); }, 2000));
    EXPECT_LT(clock.elapsed(), 2000);
    const dv::test::ProbedSize size = dv::test::probeVideoSize(thumb);
    EXPECT_EQ(size.width, presets::kThumbnailWidth) << size.log;
    EXPECT_EQ(size.height, presets::kThumbnailHeight) << size.log;
    // Once the thumbnail exists, the BMP snapshot has been removed.
    EXPECT_FALSE(fs::exists(pictures / "imgPreset_0_1_4_1.bmp"));
    EXPECT_EQ(
        Module_DB_Access::PresetText(edit->current.Sub_CH_Presets[1], 3), "4,Dock,imgPreset_0_1_4_1.jpg");
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(child<QListWidget>("lstPreset")->item(3)->icon().isNull());
}

// A slot without a usable picture (none named, or its file gone) shows the drawn placeholder;
// a stored name cannot reach outside the picture folder.
TEST_F(PresetPageDevices, SlotsWithoutAPictureShowTheNoImagePicture)
{
    const fs::path pictures = presets::PresetPictureFolder(folder.path());
    fs::create_directories(pictures);
    QImage own(presets::kThumbnailWidth, presets::kThumbnailHeight, QImage::Format_RGB32);
    own.fill(Qt::green);
    ASSERT_TRUE(own.save(QString::fromStdString((pictures / "mine.jpg").string()), "JPG"));
    // The cases are an existing file, an empty name, and a missing file. "sub/../mine.jpg" is also
    // refused even though pictures/mine.jpg exists, because the name leaves its folder.
    EXPECT_EQ(presets::SlotPictureFile(pictures, "mine.jpg"), pictures / "mine.jpg");
    EXPECT_EQ(presets::SlotPictureFile(pictures, ""), std::nullopt);
    EXPECT_EQ(presets::SlotPictureFile(pictures, "gone.jpg"), std::nullopt);
    EXPECT_EQ(presets::SlotPictureFile(pictures / "sub", "../mine.jpg"), std::nullopt);

    const QImage none = presets::NoImagePicture();
    ASSERT_EQ(none.size(), QSize(presets::kThumbnailWidth, presets::kThumbnailHeight));
    // Two points that differ show the placeholder is drawn, not filled with one colour.
    EXPECT_NE(none.pixel(5, 5), none.pixel(67, 48)); // a picture, not a plain fill

    open(QStringLiteral("KDT"), AuthMode::Basic, [](Module_DB_Access::KDTInfo& kdt) {
        kdt.Sub_CH_Presets[1].sSub_CH_PresetImage[0] = "mine.jpg";
        kdt.Sub_CH_Presets[1].sSub_CH_PresetImage[1] = "gone.jpg";
    });
    auto* list = child<QListWidget>("lstPreset");
    // This family shows all 8 stored slots without syncing.
    ASSERT_EQ(list->count(), 8);
    const auto shown = [&](int row) {
        return list->item(row)
            ->icon()
            .pixmap(presets::kThumbnailWidth, presets::kThumbnailHeight)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_GT(shown(0).pixelColor(60, 40).green(), 240); // the slot's own picture
    EXPECT_LT(shown(0).pixelColor(60, 40).red(), 16);
    // Row 1 names a missing file and row 5 names nothing; both show the placeholder.
    EXPECT_EQ(shown(1), none.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(shown(5), none.convertToFormat(QImage::Format_RGB32));
}

// The pad's images show the shared pad pictures: the one under the pointer highlighted, all
// at rest over the pad's background.
TEST_F(PresetPageDevices, PadImagesHighlightUnderThePointer)
{
    open(QStringLiteral("KDT856"));
    for (int i = 0; i < presets::kPadImages; ++i)
        EXPECT_EQ(page->padPicture(i), 2 * i + 1) << i;
    auto* up = child<QToolButton>("ImgPTZ3");
    ASSERT_NE(up, nullptr);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(up, &enter);
    // Entering image 3 highlights it (8), while its neighbour 2 stays at 5.
    EXPECT_EQ(page->padPicture(3), 8);
    EXPECT_EQ(page->padPicture(2), 5);
    EXPECT_FALSE(up->icon().isNull());
    auto* background = child<QWidget>("ImgPtzBG");
    ASSERT_NE(background, nullptr);
    QMouseEvent move(
        QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(background, &move);
    // Moving over the background returns image 3 to its resting picture 7.
    EXPECT_EQ(page->padPicture(3), 7);
    QCoreApplication::sendEvent(up, &enter);
    ASSERT_EQ(page->padPicture(3), 8);
    QCoreApplication::sendEvent(child<QWidget>("frmVideo"), &move);
    // Moving over the video frame also returns image 3 to 7.
    EXPECT_EQ(page->padPicture(3), 7);
}

// The camera moves while the pad holds it; the store then reports where it looks, and the
// preset list sent to the recorder carries that position.
TEST_F(PresetPageDevices, TheStoredPositionIsWhereThePadLeftTheCamera)
{
    open(QStringLiteral("KDT856"));
    const int before = device.ptz().camera(2).position.pan;
    page->imgPTZ_Click(3); // right, until released
    // The camera keeps panning for about 300 ms before the release.
    QTest::qWait(300);
    page->ImgPTZ_MouseUp();
    // Waits until the camera has recorded the single stop, so its pan no longer changes.
    ASSERT_TRUE(waitUntil([&] { return device.ptz().camera(2).stops == 1; }, 10000));
    const int pan = device.ptz().camera(2).position.pan;
    EXPECT_GT(pan, before);
    storeSlot(3, "Dock");
    // The stored pan is the camera's final pan as text.
    EXPECT_EQ(edit->current.Sub_CH_Presets[1].sPresetPan[3], std::to_string(pan));
    EXPECT_TRUE(store->presetLists()[2].contains(QStringLiteral("Pan=\"%1\"").arg(pan)))
        << store->presetLists()[2].toStdString();
}

TEST_F(PresetPageDevices, ASnapshotTheStoreDidNotAskForIsLeftAlone)
{
    open(QStringLiteral("KDT856"));
    const fs::path stray = folder / "stray.bmp";
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(stray.string()), "BMP");
    // A path the page did not ask for is not deleted.
    page->Drumvane_OnGetSnapshot(stray.string());
    EXPECT_TRUE(fs::exists(stray));
}

TEST_F(PresetPageDevices, PlainCgiRecorderSyncsGoesToAndStoresWithCommandEight)
{
    open(QStringLiteral("KDT"));
    device.ptz().update(kCamera, [](PtzRecord::Camera& c) {
        c.presets = { { 1, "Gate" }, { 2, "Door" }, { 3, "" } };
    });
    ASSERT_EQ(items().size(), 8u); // the stored slots; this family is not synced on opening
    EXPECT_EQ(video.connected.at(0).channelType, 0);
    page->cmdSyncKDT_Click();
    // After the sync, the recorder's three presets replace the eight slots. Named ones carry
    // "(*)", and preset 3 has no name, so it shows only "3".
    EXPECT_EQ(items(), (std::vector<QString> { "1:Gate(*)", "2:Door(*)", "3" }));

    page->lstPreset_ItemClick(0);
    EXPECT_EQ(device.ptz().camera(kCamera).wentTo, 1);
    // With no speed range set, the go-to speed is "5".
    EXPECT_EQ(device.ptz().camera(kCamera).goSpeed, "5");
    bool goToBody = false;
    for (const auto& r : device.state().received())
        goToBody = goToBody || (r.body.contains("cmd=8") && r.body.contains("p3=1%2C5%2CGate"));
    EXPECT_TRUE(goToBody);

    page->SetPresetPoint();
    storeSlot(3, "Dock");
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(621) })); // then the channel page
    const auto presets = device.ptz().camera(kCamera).presets;
    // The recorder gains a fourth preset, id 4 named Dock.
    ASSERT_EQ(presets.size(), 4u);
    EXPECT_EQ(presets[3].id, 4);
    EXPECT_EQ(presets[3].name, "Dock");
    EXPECT_EQ(
        Module_DB_Access::PresetText(edit->current.Sub_CH_Presets[1], 3), "4,Dock,imgPreset_0_1_4_1.jpg");
    EXPECT_EQ(commits, 1);
}

TEST_F(PresetPageDevices, PlainCgiStoreRefusedKeepsTheSlot)
{
    open(QStringLiteral("KDT"));
    device.ptz().setPresetFault(PtzRecord::PresetFault::Refuse);
    storeSlot(2, "Dock");
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(722), GetLangText(621) }));
    // After a refused store, the slot's name stays empty.
    EXPECT_EQ(edit->current.Sub_CH_Presets[1].sSub_CH_PresetName[2], "");
    EXPECT_EQ(commits, 1); // saves the slots as they were
    // The snapshot handler stays installed after a refused store.
    EXPECT_FALSE(video.handler == nullptr);
}

TEST_F(PresetPageDevices, SpeedClickIsKeptInsideTheBar)
{
    open(QStringLiteral("KDT"));
    auto* bar = child<QProgressBar>("prgSpeed");
    bar->resize(100, bar->height());
    // With the bar 100 pixels wide, a click at 100 gives 10 and a click at 0 gives 1, so the speed
    // stays within 1 to 10.
    page->prgSpeed_MouseDown(100);
    EXPECT_EQ(page->speed(), 10);
    page->prgSpeed_MouseDown(0);
    EXPECT_EQ(page->speed(), 1);
}

TEST_F(PresetPageDevices, DualLensStoreSendsTheLensAndHalfThePicture)
{
    // Brand value 20 makes the lens choice appear, as the next check requires.
    open(QStringLiteral("KDT"), AuthMode::Basic, [](auto& kdt) { kdt.iSub_CH_Brand[1] = 20; });
    auto* lens = page->findChild<QComboBox*>(QStringLiteral("Cmb_LensMode"));
    ASSERT_TRUE(lens && !lens->isHidden());
    EXPECT_EQ(lens->currentText(), QStringLiteral("L"));
    lens->setCurrentIndex(1);
    storeSlot(3, "Dock");
    const auto bodies = commandBodies(8);
    ASSERT_EQ(bodies.size(), 1u);
    // Lens index 1 sends "right", and 352 and 240 are half of the 704 x 480 picture.
    EXPECT_TRUE(bodies[0].endsWith("&p0=4%2CDock&p7=right&p8=352&p9=240")) << bodies[0].toStdString();
}

// A dual-lens camera of the plain-CGI family: the lens view is asked first, and only "both"
// adds the lens and the picture's middle to the press.
TEST_F(PresetPageDevices, DualLensPressAsksTheViewFirst)
{
    open(QStringLiteral("KDT"), AuthMode::Basic, [](auto& kdt) { kdt.iSub_CH_Brand[1] = 20; });
    for (const char* view : { "both", "left" }) {
        device.ptz().update(kCamera, [view](PtzRecord::Camera& c) { c.viewText = view; });
        device.state().clearReceived();
        page->imgPTZ_Click(2);
        page->ImgPTZ_MouseUp();
        // Each press asks the view once, then sends a press and its stop.
        ASSERT_EQ(commandBodies(10).size(), 1u) << view;
        ASSERT_TRUE(waitUntil([&] { return commandBodies(6).size() == 2; }, 10000)) << view;
        const QByteArray press = commandBodies(6)[0];
        // The lens and the picture's middle (352, 240) are added only when the view is "both".
        EXPECT_EQ(press.contains("p21=left&p22=352&p23=240"), std::string(view) == "both")
            << press.toStdString();
        EXPECT_TRUE(press.contains("p27=1")) << press.toStdString();
        EXPECT_TRUE(commandBodies(6)[1].endsWith("&p27=0"));
    }
}

// The view choice shows only for a fisheye channel in quad mode, asked of either family; a
// channel without fisheye modes is never asked.
TEST_F(PresetPageDevices, FisheyeViewChoiceFollowsTheRecordersMode)
{
    struct Case {
        const char* type;
        const char* modes;
        bool asked, shown;
    };
    open(QStringLiteral("KDT856"));
    for (const Case c : { Case { "KDT856", "1O,1P,4R", true, true }, Case { "KDT", "1O,1P,4R", true, true },
             Case { "KDT856", "", false, false } }) {
        SCOPED_TRACE(c.type + std::string(" ") + c.modes);
        edit->current.sKDT_DeviceType = c.type;
        edit->current.sSub_CH_MD_FishEyeModeList[1] = c.modes;
        // Cleared so the mode the page stores must come from the recorder's answer.
        edit->current.sSub_CH_FishEyeMode[1].clear();
        device.state().clearReceived();
        reopen();
        const auto ids = commandIds();
        const bool xmlAsked = std::find(ids.begin(), ids.end(), 12302) != ids.end();
        const bool cgiAsked = !commandBodies(6).empty();
        EXPECT_EQ(xmlAsked || cgiAsked, c.asked);
        EXPECT_EQ(!child<QWidget>("frmFishEyeVideoID")->isHidden(), c.shown);
        EXPECT_EQ(edit->current.sSub_CH_FishEyeMode[1], c.asked ? "quad" : "");
    }
}

// A fisheye channel of an XML recorder steers its view: the view as target, Cont 0, and no
// stop even for a camera that moves until stopped.
TEST_F(PresetPageDevices, FisheyePressNeedsNoStop)
{
    open(QStringLiteral("KDT856"), AuthMode::Basic,
        [](auto& kdt) { kdt.sSub_CH_MD_FishEyeModeList[1] = "4R"; });
    // Clears the action log so only this press is counted.
    device.ptz().clear();
    page->imgPTZ_Click(3);
    page->ImgPTZ_MouseUp();
    ASSERT_TRUE(waitUntil([&] { return !device.ptz().actions(2).empty(); }, 10000));
    // The extra 200 ms would let a late stop show up in the count.
    QTest::qWait(200);
    const auto actions = device.ptz().actions(2);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].target, "0");
    EXPECT_EQ(actions[0].cont, 0);
}

TEST_F(PresetPageDevices, SpeedRangeGivesTheGoToSpeed)
{
    struct Case {
        const char* range;
        bool shown;
        const char* sent;
    };
    open(QStringLiteral("KDT856"));
    // Range "5,5" hides the bar and sends "1". Range "1,7" shows it and sends "3.5". An empty
    // range shows it and sends "5".
    for (const Case c : { Case { "5,5", false, "1" }, Case { "1,7", true, "3.5" }, Case { "", true, "5" } }) {
        SCOPED_TRACE(c.range);
        edit->current.sCH_PTZ_Speed_Range[1] = c.range;
        reopen();
        EXPECT_EQ(!child<QProgressBar>("prgSpeed")->isHidden(), c.shown);
        page->lstPreset_ItemClick(1); // "Preset 2" of the simulated camera
        EXPECT_EQ(device.ptz().camera(2).wentTo, 2);
        EXPECT_EQ(device.ptz().camera(2).goSpeed, c.sent);
    }
}

TEST_F(PresetPageDevices, AnyMouseButtonPressesThePad)
{
    open(QStringLiteral("KDT856"));
    device.ptz().clear();
    auto* up = child<QWidget>("ImgPTZ0");
    // A right-button press still starts the move and its release still stops it.
    QTest::mousePress(up, Qt::RightButton);
    QTest::mouseRelease(up, Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return device.ptz().actions(2).size() == 2; }, 10000));
    EXPECT_EQ(device.ptz().actions(2)[0].cont, 1);
    EXPECT_EQ(device.ptz().actions(2)[1].cont, 2);
}

// Press and release 100 times, 5 ms apart, against a recorder that asks for Digest: each
// start reaches the camera before its stop, and the camera ends still.
class PadOrder : public PresetPageDevices, public ::testing::WithParamInterface<const char*> { };

TEST_P(PadOrder, StartsArriveBeforeTheirStops)
{
    open(QString::fromLatin1(GetParam()), AuthMode::Digest);
    const bool xml = QString::fromLatin1(GetParam()) != QLatin1String("KDT");
    // XML recorders drive camera 2 and the plain-CGI recorder drives camera 7.
    const int camera = xml ? 2 : kCamera;
    device.ptz().clear();
    constexpr int kPairs = 100;
    for (int i = 0; i < kPairs; ++i) {
        page->imgPTZ_Click(0);
        // The 5 ms gaps with event processing keep presses and releases in flight together.
        QThread::msleep(5);
        QCoreApplication::processEvents();
        page->ImgPTZ_MouseUp();
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return device.ptz().actions(camera).size() >= 2 * kPairs; }, 60000));
    const auto actions = device.ptz().actions(camera);
    ASSERT_EQ(actions.size(), 2u * kPairs);
    for (size_t i = 0; i < actions.size(); ++i) {
        // A start is Cont 1 for the XML family, or parameter 27 set to "1" for plain CGI.
        const bool start = xml ? actions[i].cont == 1 : actions[i].params.at(27) == "1";
        // Starts and stops must strictly alternate, with the starts at even positions.
        EXPECT_EQ(start, i % 2 == 0) << "request " << i;
    }
    const auto still = device.ptz().camera(camera);
    EXPECT_FALSE(still.running[0]);
    EXPECT_EQ(still.stops, kPairs);
    // Every handle the page took on the control must be released.
    EXPECT_TRUE(waitUntil([&] { return control.heldHandles() == 0; }, 10000));
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, PadOrder, ::testing::Values("KDT", "KDT856"));

} // namespace
