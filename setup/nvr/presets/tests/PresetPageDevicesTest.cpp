// The preset page against simulated recorders of both families: thumbnails after a store,
// the plain-CGI go-to, store and sync, and the pad's presses and stops in order.
#include "setup/nvr/presets/PresetPage.h"

#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "platform/tessaline/Tessaline.h"
#include "setup/configdb/KDTWriter.h"
#include "setup/nvr/presets/PresetThumbnail.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/RecordedMessages.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/PtzHandlers.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace simulator::devicehttp;
using namespace setup::nvr;
using Module_PublicFunction::GetLangText;
namespace fs = std::filesystem;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "preset-devices-test";
    static char* argv[] = { name, nullptr };
    static QApplication a(argc, argv);
    return a;
}

// The kernel's part as the page sees it: a snapshot is a real BMP of the live picture's size,
// reported later on the user-interface thread, as the kernel's event pump does.
class PictureVideo : public presets::PresetVideo {
public:
    void Connect(const presets::PresetVideoSource& source, platform::tessaline::Tessaline&) override
    {
        connected.push_back(source);
    }
    void Disconnect(platform::tessaline::Tessaline&) override { ++disconnects; }
    void SnapshotToFile(
        platform::tessaline::Tessaline&, std::string_view folder, std::string_view name) override
    {
        const fs::path file = fs::path(folder) / (std::string(name) + "_1.bmp");
        QImage picture(704, 480, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        picture.save(QString::fromStdString(file.string()), "BMP");
        QTimer::singleShot(50, [this, file] {
            if (handler)
                handler(file.string());
        });
    }
    int32_t VideoWidth(platform::tessaline::Tessaline&) override { return 704; }
    int32_t VideoHeight(platform::tessaline::Tessaline&) override { return 480; }
    void SetSnapshotHandler(presets::SnapshotHandler h) override { handler = std::move(h); }

    std::vector<presets::PresetVideoSource> connected;
    int disconnects = 0;
    presets::SnapshotHandler handler;
};

class PresetPageDevices : public ::testing::Test {
protected:
    void open(const QString& deviceType, AuthMode auth = AuthMode::Basic)
    {
        app();
        SetupRecorderConfig config;
        config.deviceType = deviceType;
        store = installSetupRecorderHandlers(device.state(), config);
        device.state().setAuthMode(auth);
        ASSERT_TRUE(device.start());
        edit = std::make_unique<RecorderEdit>();
        edit->number = 1;
        auto& kdt = edit->current;
        kdt.sKDT_IP = "127.0.0.1";
        kdt.iKDT_HttpPort = device.httpPort();
        kdt.sKDT_UserName = kdt.sKDT_Password = "admin";
        kdt.sKDT_DeviceType = deviceType.toStdString();
        kdt.iSub_ChannelID[1] = kCamera;
        kdt.iCH_PTZ_MoveContCap[1] = 1;
        edit->currentPro.bCH_Pro_ABS[1] = true;
        fs::create_directories(folder / "Images" / "PresetImage");
        context = std::make_unique<RecorderPageContext>(RecorderPageContext { *edit,
            [this] {
                ++commits;
                return true;
            },
            [] {}, [](int) {}, &control });
        context->channel = 1;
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
    void storeSlot(int row, const char* name)
    {
        page->lstPreset_ItemClick(row);
        device.state().clearReceived(); // a named slot's click went to its preset
        child<QLineEdit>("txtPresetName")->setText(QString::fromLatin1(name));
        child<QPushButton>("lbPresetApply0")->click();
    }
    std::vector<int> commandIds()
    {
        std::vector<int> ids;
        static const QRegularExpression id(QStringLiteral("<CMD ID=\"(\\d+)\""));
        for (const auto& r : device.state().received()) {
            const auto m = id.match(QString::fromUtf8(r.xmlCommand));
            if (m.hasMatch())
                ids.push_back(m.captured(1).toInt());
        }
        return ids;
    }

    static constexpr int kCamera = 7;
    dv::test::TempDir folder;
    SimulatedDevice device;
    std::shared_ptr<SetupRecorderStore> store;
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
    EXPECT_EQ(video.connected[0].channelType, 5);
    storeSlot(3, "Dock");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(commandIds(), (std::vector<int> { 12297, 32814, 40963 }));
    EXPECT_EQ(store->reloads(), std::vector<int> { 7 });

    const fs::path pictures = presets::PresetPictureFolder(folder.path());
    const fs::path thumb = pictures / "imgPreset_0_1_4_1.jpg";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(thumb); }, 2000));
    EXPECT_LT(clock.elapsed(), 2000);
    const dv::test::ProbedSize size = dv::test::probeVideoSize(thumb);
    EXPECT_EQ(size.width, presets::kThumbnailWidth) << size.log;
    EXPECT_EQ(size.height, presets::kThumbnailHeight) << size.log;
    EXPECT_FALSE(fs::exists(pictures / "imgPreset_0_1_4_1.bmp"));
    EXPECT_EQ(
        Module_DB_Access::PresetText(edit->current.Sub_CH_Presets[1], 3), "4,Dock,imgPreset_0_1_4_1.jpg");
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(child<QListWidget>("lstPreset")->item(3)->icon().isNull());
}

TEST_F(PresetPageDevices, ASnapshotTheStoreDidNotAskForIsLeftAlone)
{
    open(QStringLiteral("KDT856"));
    const fs::path stray = folder / "stray.bmp";
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(stray.string()), "BMP");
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
    EXPECT_EQ(items(), (std::vector<QString> { "1:Gate(*)", "2:Door(*)", "3" }));

    page->lstPreset_ItemClick(0);
    EXPECT_EQ(device.ptz().camera(kCamera).wentTo, 1);
    EXPECT_EQ(device.ptz().camera(kCamera).goSpeed, "5");
    bool goToBody = false;
    for (const auto& r : device.state().received())
        goToBody = goToBody || (r.body.contains("cmd=8") && r.body.contains("p3=1%2C5%2CGate"));
    EXPECT_TRUE(goToBody);

    page->SetPresetPoint();
    storeSlot(3, "Dock");
    EXPECT_TRUE(messages.shown.empty());
    const auto presets = device.ptz().camera(kCamera).presets;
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
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], GetLangText(722));
    EXPECT_EQ(edit->current.Sub_CH_Presets[1].sSub_CH_PresetName[2], "");
    EXPECT_EQ(commits, 0);
    EXPECT_FALSE(video.handler == nullptr);
}

TEST_F(PresetPageDevices, SpeedClickIsKeptInsideTheBar)
{
    open(QStringLiteral("KDT"));
    auto* bar = child<QProgressBar>("prgSpeed");
    bar->resize(100, bar->height());
    page->prgSpeed_MouseDown(100);
    EXPECT_EQ(page->speed(), 10);
    page->prgSpeed_MouseDown(0);
    EXPECT_EQ(page->speed(), 1);
}

// Press and release 100 times, 5 ms apart, against a recorder that asks for Digest: each
// start reaches the camera before its stop, and the camera ends still.
class PadOrder : public PresetPageDevices, public ::testing::WithParamInterface<const char*> { };

TEST_P(PadOrder, StartsArriveBeforeTheirStops)
{
    open(QString::fromLatin1(GetParam()), AuthMode::Digest);
    const bool xml = QString::fromLatin1(GetParam()) != QLatin1String("KDT");
    const int camera = xml ? 2 : kCamera;
    device.ptz().clear();
    constexpr int kPairs = 100;
    for (int i = 0; i < kPairs; ++i) {
        page->imgPTZ_Click(0);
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
        const bool start = xml ? actions[i].cont == 1 : actions[i].params.at(27) == "1";
        EXPECT_EQ(start, i % 2 == 0) << "request " << i;
    }
    const auto still = device.ptz().camera(camera);
    EXPECT_FALSE(still.running[0]);
    EXPECT_EQ(still.stops, kPairs);
    EXPECT_TRUE(waitUntil([&] { return control.heldHandles() == 0; }, 10000));
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, PadOrder, ::testing::Values("KDT", "KDT856"));

} // namespace
