/*
 * Drives the whole e-map page against a seeded test database. Each test saves the seed into the
 * database lists and builds an EMapPage whose ports record message numbers and return a chosen
 * file. The test then presses nodes, drops, drags, chooses pictures, and applies or cancels.
 * Results are read back from the edit lists, the page's state and scene, the tables, and the log
 * folder. One test loads the written tables with the viewer's loader, and later blocks send real
 * mouse events and wait on a timer tick and on window activation.
 */
#include "setup/emap/EMapPage.h"
#include "setup/emap/EMapDrag.h"
#include "setup/emap/EMapPicture.h"

#include "common/app/AppGlobals.h"
#include "common/db/tests/DbFixture.h"
#include "setup/configdb/EMapWriter.h"
#include "setup/configdb/SaveSteps.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/emap/tests/EMapSeed.h"
#include "tests/support/QtApp.h"
#include "viewer/emap/EMapLoad.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

namespace setup::emap {
namespace {

namespace db = Module_DB_Access;

class EMapPageDb : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        // qtApp runs first so that an application object exists before any widget is made. The
        // seed lists are saved, and the save steps are added to the routine, before the page is
        // created.
        dv::test::qtApp();
        dbtest::DbFixture::SetUp();
        test::Seed seed;
        db::EMapGroupList() = seed.groups;
        db::EMapIconList() = seed.icons;
        db::KDTList() = seed.kdt;
        ASSERT_TRUE(db::SaveEMapGroup());
        ASSERT_TRUE(db::SaveEMapIcon());
        db::InitialSetValue();
        setup::configdb::AddSaveSteps(routine, {});
        // The save-check port runs the routine's SaveCheck. The message port records each text
        // number and answers true.
        auto ports = ProgramPorts([this] { routine.SaveCheck(); },
            [this](int text, bool) {
                messages.push_back(text);
                return true;
            });
        // The file chooser returns whatever the test last put in chosen.
        ports.chooseFile = [this](const std::filesystem::path&) { return chosen; };
        page = std::make_unique<EMapPage>(ports, nullptr);
    }
    void TearDown() override
    {
        // The page is destroyed before the database fixture tears down.
        page.reset();
        dbtest::DbFixture::TearDown();
    }
    void setName(const QString& name) { page->findChild<QLineEdit*>("Text_EmapGroupName")->setText(name); }
    bool applyEnabled() const { return page->findChild<QPushButton*>("lbEmapApply_0")->isEnabled(); }
    // Returns the index of the first active scene element, or -1 when none is active.
    int activeElement() const
    {
        const auto& els = page->scene().elements;
        for (size_t i = 0; i < els.size(); ++i)
            if (els[i].active)
                return static_cast<int>(i);
        return -1;
    }
    std::string tables() const
    {
        return shell(db(),
            "SELECT * FROM EMapGroup ORDER BY iMap_Type, iMap_ID; SELECT * FROM EMapIcon ORDER BY iKDT, "
            "iChannel;");
    }
    // Counts the lines containing the label across all files under the application's log folder.
    // Returns 0 when there is no log folder yet.
    int logRecords(const std::string& label) const
    {
        int n = 0;
        const auto logs = common::app::AppFolder() / "log";
        if (!std::filesystem::exists(logs))
            return 0;
        for (const auto& f : std::filesystem::recursive_directory_iterator(logs)) {
            std::ifstream in(f.path());
            for (std::string line; std::getline(in, line);)
                n += line.find(label) != std::string::npos;
        }
        return n;
    }
    // Only the file's byte size varies between calls, so the size tests hit an exact byte count.
    std::filesystem::path pictureOf(uintmax_t bytes)
    {
        const auto file = dir / ("map" + std::to_string(bytes) + ".png");
        QImage img(320, 200, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        EXPECT_TRUE(img.save(QString::fromStdString(file.string()), "PNG"));
        std::filesystem::resize_file(file, bytes); // zeros after the end chunk
        return file;
    }

    setup::shell::SaveRoutine routine;
    std::vector<int> messages;
    std::filesystem::path chosen;
    std::unique_ptr<EMapPage> page;
};

// The first add of West passes without a message. The second add of the same name gives message
// 141, while Apply stays enabled from the first add.
TEST_F(EMapPageDb, AddingANameTwiceIsRefused)
{
    setName("West");
    page->groupCommand(0);
    EXPECT_TRUE(messages.empty());
    setName("West");
    page->groupCommand(0);
    EXPECT_EQ(messages, std::vector<int> { 141 });
    EXPECT_TRUE(applyEnabled());
}

TEST_F(EMapPageDb, OkWritesRowsThatTheViewerLoads)
{
    // The test renames G2 to Sud and moves C_4_1 onto T6. It then shows S4 on the map tab, where
    // the selection becomes the parent G2 and S4's icon is dragged against the top-left corner.
    // Apply writes all of it and selects MainMap.
    page->pressNode("G2", Qt::LeftButton);
    setName("Sud");
    page->groupCommand(1);
    page->pressNode("C_4_1", Qt::LeftButton);
    page->dropOnNode("T6");
    // The recorder map's icon on its group map, pushed against the top-left corner.
    page->pressNode("S4", Qt::LeftButton);
    page->switchTab(1);
    EXPECT_EQ(page->state().selKey, "G2");
    const int e = activeElement();
    ASSERT_GE(e, 0);
    page->dragElement(e, false, { 100, 100 }, { -300, -300 });
    EXPECT_TRUE(applyEnabled());
    page->apply(0);
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(page->state().selKey, "MainMap");

    // Lobby's parent is stored as the text Sud, with the corner fractions 0.025 and 0.0343. Yard
    // still sits at 0,0.
    EXPECT_EQ(shell(db(),
                  "SELECT sName, sParent, dMapX, dMapY FROM EMapGroup WHERE iMap_Type = 2 ORDER BY iMap_ID;"),
        "Lobby|Sud|0.025|0.0343\nYard|MainMap|0.0|0.0\n");
    EXPECT_EQ(shell(db(), "SELECT sParent FROM EMapIcon WHERE iKDT = 4 AND iChannel = 1;"), "Door\n");

    // The viewer's nodes carry names padded with one space on each side, hence the padded
    // comparisons.
    const auto read = viewer::emap::ReadEMapTables(db(), dbtest::kKey);
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.skippedRows, 0);
    const auto nodes = viewer::emap::BuildNodes(read.groups, read.icons);
    auto named = [&](std::string_view name) {
        for (const auto& g : nodes.groups)
            if (g.sName == " " + std::string(name) + " ")
                return &g;
        return static_cast<const viewer::emap::EMapGroupNode*>(nullptr);
    };
    const auto* lobby = named("Lobby");
    ASSERT_TRUE(lobby);
    ASSERT_GE(lobby->iParentIndex, 0);
    EXPECT_EQ(nodes.groups[lobby->iParentIndex].sName, " Sud ");
    EXPECT_DOUBLE_EQ(lobby->dMapX, 0.025);
    const auto cam
        = std::ranges::find_if(nodes.cameras, [](const auto& c) { return c.iKDT == 4 && c.iChannel == 1; });
    ASSERT_NE(cam, nodes.cameras.end());
    ASSERT_GE(cam->iGroupIndex, 0);
    EXPECT_EQ(nodes.groups[cam->iGroupIndex].sName, " Door ");
}

TEST_F(EMapPageDb, CancelRestoresTheSavedListsAndWritesNothing)
{
    // The test adds a group, moves S4 onto the main map and sets a map picture, then cancels with
    // apply(1). The edit list must equal the saved list again, nothing may be pending, and the
    // tables must read exactly as before.
    const std::string before = tables();
    const auto saved = db::EMapGroupList();
    setName("West");
    page->groupCommand(0);
    page->pressNode("S4", Qt::LeftButton);
    page->dropOnNode("MainMap");
    page->switchTab(1);
    chosen = pictureOf(2000);
    page->chooseMapPicture();
    ASSERT_NE(db::EMapGroupEditList(), saved);
    page->apply(1);
    EXPECT_EQ(db::EMapGroupEditList(), saved);
    EXPECT_FALSE(routine.HasUnsavedChanges());
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(page->state().tab, 0);
}

TEST_F(EMapPageDb, LeavingWithEditsSavesOnYesAndDropsOnNo)
{
    const auto saved = db::EMapGroupList();
    // The page is also used through its PageEdits interface. dropEdits restores the saved list and
    // disables OK. applyEdits saves, after which the list differs and the routine holds nothing
    // unsaved.
    setup::shell::PageEdits& leaving = *page;
    EXPECT_FALSE(leaving.okEnabled());
    setName("West");
    page->groupCommand(0);
    ASSERT_TRUE(leaving.okEnabled());
    leaving.dropEdits();
    EXPECT_EQ(db::EMapGroupEditList(), saved);
    EXPECT_FALSE(leaving.okEnabled());

    setName("West");
    page->groupCommand(0);
    leaving.applyEdits();
    EXPECT_NE(db::EMapGroupList(), saved);
    EXPECT_FALSE(routine.HasUnsavedChanges());
}

TEST_F(EMapPageDb, APictureOfTenMillionBytesIsTakenAndOneByteMoreIsRefused)
{
    // The limit is exactly 10,000,000 bytes. One byte more gives kTextFileTooLarge and changes
    // nothing, while the exact size sets the main map row's path and enables Apply.
    page->switchTab(1); // the main map
    chosen = pictureOf(10'000'001);
    page->chooseMapPicture();
    EXPECT_EQ(messages, std::vector<int> { kTextFileTooLarge });
    EXPECT_FALSE(db::EMapGroupEditList()[0].bChanged);
    EXPECT_FALSE(applyEnabled());

    chosen = pictureOf(10'000'000);
    page->chooseMapPicture();
    EXPECT_EQ(db::EMapGroupEditList()[0].sMap_Path, chosen.string());
    EXPECT_TRUE(db::EMapGroupEditList()[0].bChanged);
    EXPECT_TRUE(applyEnabled());
}

TEST_F(EMapPageDb, UndecodableAndOddFilesAreRefusedWithOneLogRecord)
{
    // A text file named as a JPEG and a directory are each refused with message 822 and one log
    // line. The main map row keeps its path and stays unchanged.
    page->switchTab(1);
    const auto text = dir / "notes.jpg";
    std::ofstream(text) << "not a picture";
    const std::string path = db::EMapGroupEditList()[0].sMap_Path;
    for (const auto& bad : { text, dir.path() }) {
        chosen = bad;
        page->chooseMapPicture();
    }
    EXPECT_EQ(messages, (std::vector<int> { 822, 822 }));
    EXPECT_EQ(logRecords("Form_Initial - ImgMapBG_DblClick"), 2);
    EXPECT_EQ(db::EMapGroupEditList()[0].sMap_Path, path);
    EXPECT_FALSE(db::EMapGroupEditList()[0].bChanged);
}

} // namespace
} // namespace setup::emap

namespace setup::emap {
namespace {

// Builds a mouse event at a widget point with its matching global point and sends it straight to
// the widget, without going through the event queue.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The pointer at a screen point: the element under it may have moved with it.
void mouseAt(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
{
    mouse(w, type, w->mapFromGlobal(global), button, held);
}

QPoint itemAt(QTreeWidget* tree, const QString& key)
{
    // Finds the tree item whose UserRole data holds the key and returns the centre of its visible
    // rectangle. A missing key fails the test and returns a null point.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return tree->visualItemRect(*it).center();
    ADD_FAILURE() << "no node " << key.toStdString();
    return {};
}

TEST_F(EMapPageDb, TheTreeAndTheCanvasForwardTheMouse)
{
    // The page is sized and shown so the tree's items have on-screen rectangles to aim at.
    page->resize(700, 700);
    page->show();
    auto* tree = page->findChild<QTreeWidget*>("TreeView_Emap");
    ASSERT_TRUE(tree);
    auto* vp = tree->viewport();
    // A recorder map dragged from its group onto the main map.
    mouse(vp, QEvent::MouseButtonPress, itemAt(tree, "S4"), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(page->state().selKey, "S4");
    EXPECT_TRUE(page->state().treeDrag);
    mouse(vp, QEvent::MouseMove, itemAt(tree, "MainMap"), Qt::NoButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, itemAt(tree, "MainMap"), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(db::EMapGroupEditList()[4].sParent, "MainMap");
    EXPECT_EQ(page->state().selKey, "MainMap");

    // Its icon on the main map, the only enabled one, dragged 20 pixels right.
    mouse(vp, QEvent::MouseButtonPress, itemAt(tree, "S4"), Qt::LeftButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, itemAt(tree, "S4"), Qt::LeftButton, Qt::NoButton);
    page->switchTab(1);
    const int e = activeElement();
    ASSERT_GE(e, 0);
    const RectF before = page->scene().elements[e].icon;
    QLabel* icon = nullptr;
    // The icon label is found by its element and layer properties, layer 0 holding the icon. Only
    // enabled labels count.
    for (auto* l : page->findChildren<QLabel*>())
        if (l->isEnabled() && l->property("element").isValid() && l->property("element").toInt() == e
            && l->property("layer").toInt() == 0)
            icon = l;
    ASSERT_TRUE(icon);
    const QPoint grab = icon->mapToGlobal(QPoint(5, 5));
    mouseAt(icon, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    mouseAt(icon, QEvent::MouseMove, grab + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    mouseAt(icon, QEvent::MouseButtonRelease, grab + QPoint(20, 0), Qt::LeftButton, Qt::NoButton);
    const auto& row = db::EMapGroupEditList()[4];
    // Here 20 screen pixels come to 300 map units. The stored value is the icon's centre, left
    // plus 240, divided by the map width 9615.
    EXPECT_DOUBLE_EQ(row.dMapX, Fraction(before.left + 300 + 240, 9615));
    EXPECT_DOUBLE_EQ(row.dMapY, Fraction(before.top + 240, 7005));
    EXPECT_TRUE(applyEnabled());

    // A right-button drag moves nothing.
    const double x = row.dMapX;
    const QPoint again = icon->mapToGlobal(QPoint(5, 5));
    mouseAt(icon, QEvent::MouseButtonPress, again, Qt::RightButton, Qt::RightButton);
    mouseAt(icon, QEvent::MouseMove, again + QPoint(40, 0), Qt::NoButton, Qt::RightButton);
    mouseAt(icon, QEvent::MouseButtonRelease, again + QPoint(40, 0), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(db::EMapGroupEditList()[4].dMapX, x);
}

} // namespace
} // namespace setup::emap

namespace setup::emap {
namespace {

TEST_F(EMapPageDb, AMapPictureThatFailsToLoadShowsTheFallbackAndKeepsItsPath)
{
    // A blue Sub_Map.jpg under MAP in the test folder, a red main map picture, and a broken file
    // on recorder map S4 are set up. The centre pixel shows which of them was drawn.
    std::filesystem::create_directories(dir / "MAP");
    QImage sub(64, 48, QImage::Format_RGB32);
    sub.fill(Qt::blue);
    ASSERT_TRUE(sub.save(QString::fromStdString((dir / "MAP" / "Sub_Map.jpg").string())));
    QImage good(64, 48, QImage::Format_RGB32);
    good.fill(Qt::red);
    ASSERT_TRUE(good.save(QString::fromStdString((dir / "red.png").string())));
    db::EMapGroupEditList()[0].sMap_Path = (dir / "red.png").string();
    std::ofstream(dir / "broken.jpg") << "garbage";
    db::EMapGroupEditList()[4].sMap_Path = (dir / "broken.jpg").string();

    auto* map = page->findChild<QLabel*>("ImgMapBG");
    auto centre = [map] {
        const QImage img = map->pixmap().toImage();
        return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
    };
    page->switchTab(1); // the main map, red
    EXPECT_GT(centre().red(), 200);
    // Selecting C_4_1 on the tree tab and then showing the map tab lands on S4, the channel's map.
    page->pressNode("S4", Qt::LeftButton);
    page->switchTab(0);
    page->pressNode("C_4_1", Qt::LeftButton);
    page->switchTab(1); // the recorder map: its picture is broken
    ASSERT_EQ(page->state().selKey, "S4");
    EXPECT_GT(centre().blue(), 200);
    EXPECT_LT(centre().red(), 60) << "not the previous map's picture";
    // The broken path stays stored, and the row is not marked changed.
    EXPECT_EQ(db::EMapGroupEditList()[4].sMap_Path, (dir / "broken.jpg").string());
    EXPECT_FALSE(db::EMapGroupEditList()[4].bChanged);
}

} // namespace
} // namespace setup::emap

namespace setup::emap {
namespace {

TEST_F(EMapPageDb, TwoMapChoicesBeforeTheTickPaintTheLastOne)
{
    // Two map choices in a row paint nothing right away. The scene is painted on the timer tick,
    // with the last choice T6 selected in modify mode and its name shown in the box.
    page->switchTab(1);
    ASSERT_EQ(page->scene().kind, 0);
    const auto& combo = page->state().combo;
    const auto at = [&](std::string_view key) {
        // Gives the position of the key in the combo list, or the list size when the key is
        // absent.
        return static_cast<int>(std::ranges::find(combo, key, &ComboEntry::key) - combo.begin());
    };
    page->chooseMap(at("G2"));
    page->chooseMap(at("T6"));
    EXPECT_EQ(page->scene().kind, 0) << "painted only on the tick";
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->scene().kind != 0; }, 10000));
    EXPECT_EQ(page->scene().kind, 3);
    EXPECT_EQ(page->state().selKey, "T6");
    EXPECT_TRUE(page->state().panel.modify);
    EXPECT_EQ(page->findChild<QLineEdit*>("Text_EmapGroupName")->text(), "Door");
}

} // namespace
} // namespace setup::emap

namespace setup::emap {
namespace {

TEST_F(EMapPageDb, InTheVideoWallEditionAChosenMapsNameIsSelectedForTyping)
{
    // With the video-wall edition, choosing G2 focuses the name box and selects its text, and
    // choosing a channel disables the box. A page without the edition leaves the focus on the
    // tree.
    auto ports = ProgramPorts([] {}, [](int, bool) { return true; });
    ports.videoWallEdition = true;
    EMapPage edition(ports, nullptr);
    edition.show();
    edition.activateWindow();
    // The focus checks need an active window, so each page is shown, activated and waited for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edition, 10000));
    auto* box = edition.findChild<QLineEdit*>("Text_EmapGroupName");
    edition.pressNode("G2", Qt::LeftButton);
    EXPECT_TRUE(box->hasFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->selectedText() == "South"; }, 10000));
    edition.pressNode("C_4_1", Qt::LeftButton);
    EXPECT_FALSE(box->isEnabled());
    edition.hide();
    // Without the edition (whatever this build's switch) the focus stays where it was.
    ports.videoWallEdition = false;
    EMapPage plain(ports, nullptr);
    plain.show();
    plain.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plain, 10000));
    auto* tree = plain.findChild<QTreeWidget*>("TreeView_Emap");
    tree->setFocus();
    plain.pressNode("G2", Qt::LeftButton);
    EXPECT_TRUE(tree->hasFocus());
}

} // namespace
} // namespace setup::emap
