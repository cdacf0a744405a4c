/*
 * Tests the map picture functions against a temporary application folder. Its MAP folder holds a
 * red Main_Map.jpg and a blue Sub_Map.jpg, both 400x300, so the colour at the centre of a result
 * tells which file was decoded.
 */
#include "common/mappicture/MapPictures.h"

#include "common/app/AppGlobals.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <fstream>

#include <gtest/gtest.h>

namespace common::mappicture {
namespace {

class MapPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        common::app::setAppFolder(dir.path());
        std::filesystem::create_directories(dir / "MAP");
        save(dir / "MAP" / "Main_Map.jpg", Qt::red, { 400, 300 });
        save(dir / "MAP" / "Sub_Map.jpg", Qt::blue, { 400, 300 });
    }
    static void save(const std::filesystem::path& p, Qt::GlobalColor c, QSize size)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(c);
        ASSERT_TRUE(img.save(QString::fromStdString(p.string())));
    }
    // Samples only the centre pixel and allows a difference of up to 39 per channel, since JPEG
    // compression shifts the saved colours slightly.
    static bool isColour(const QImage& img, int r, int g, int b)
    {
        const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
        return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 && std::abs(c.blue() - b) < 40;
    }
    dv::test::TempDir dir;
    // Its 2:1 shape differs from the 4:3 pictures, so a matching size shows the picture was
    // stretched to the area instead of kept in proportion.
    const QSize area { 200, 100 };
};

TEST_F(MapPictures, ChoiceOfTheFile)
{
    EXPECT_EQ(ChooseMapFile("", dir.path()), dir / "MAP" / "Main_Map.jpg");
    EXPECT_EQ(ChooseMapFile((dir / "gone.jpg").string(), dir.path()), dir / "MAP" / "Sub_Map.jpg");
    save(dir / "site.png", Qt::green, { 50, 50 });
    EXPECT_EQ(ChooseMapFile((dir / "site.png").string(), dir.path()), dir / "site.png");
}

TEST_F(MapPictures, DecodedOnceAtTheSizeOfTheMapArea)
{
    save(dir / "site.png", Qt::green, { 800, 600 });
    const QImage img
        = LoadMapPicture((dir / "site.png").string(), dir.path(), area, "Form_EMap - LoadMapPicture");
    EXPECT_EQ(img.size(), area);
    EXPECT_TRUE(isColour(img, 0, 255, 0));
    EXPECT_TRUE(isColour(LoadMapPicture("", dir.path(), area, "Form_EMap - LoadMapPicture"), 255, 0, 0));
}

TEST_F(MapPictures, UnusableFilesFallBackToTheSubMapThenToNone)
{
    // Each first choice fails differently: a folder with a picture name, a text file, a file one
    // byte over the limit, and a path naming nothing, which ChooseMapFile already sends to
    // Sub_Map.jpg.
    std::filesystem::create_directories(dir / "folder.jpg");
    {
        // The inner block closes both streams, so the files are complete on disk before they are
        // loaded.
        std::ofstream(dir / "broken.jpg") << "not a picture";
        std::ofstream big(dir / "big.jpg", std::ios::binary);
        // Seeking to 10,000,000 and writing one byte gives a file of 10,000,001 bytes, just over
        // kMaxMapFileBytes.
        big.seekp(static_cast<std::streamoff>(kMaxMapFileBytes));
        big.put('x');
    }
    for (const char* name : { "folder.jpg", "broken.jpg", "big.jpg", "gone.jpg" }) {
        const QImage img
            = LoadMapPicture((dir / name).string(), dir.path(), area, "Form_EMap - LoadMapPicture");
        EXPECT_TRUE(isColour(img, 0, 0, 255)) << name;
    }
    // Without Sub_Map.jpg the fallback fails too, so the result is a null picture.
    std::filesystem::remove(dir / "MAP" / "Sub_Map.jpg");
    EXPECT_TRUE(LoadMapPicture((dir / "broken.jpg").string(), dir.path(), area, "Form_EMap - LoadMapPicture")
                    .isNull());
}

} // namespace
} // namespace common::mappicture
