#include "common/util/RoundRegion.h"

#include "tests/support/QtApp.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace Module_PublicFunction;

TEST(SetRoundRegion, Geometry)
{
    // A form of 6000 x 4500 twips at 15 twips per pixel.
    const RoundRegionShape s = RoundRegionFor(400, 300);
    EXPECT_EQ(s.box.left(), 7);
    EXPECT_EQ(s.box.top(), 5);
    EXPECT_EQ(s.box.right(), 400);
    EXPECT_EQ(s.box.bottom(), 300);
    EXPECT_EQ(s.cornerWidth, 12);
    EXPECT_EQ(s.cornerHeight, 12);
}

TEST(SetRoundRegion, MasksTheWindow)
{
    dv::test::qtApp();
    QWidget form;
    form.setWindowFlag(Qt::FramelessWindowHint);
    form.resize(400, 300);
    SetRoundRegion(form);
    const QRegion mask = form.mask();
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_TRUE(mask.contains(QPoint(200, 150)));
    EXPECT_TRUE(mask.contains(QPoint(8, 150))); // just inside the left inset
    EXPECT_FALSE(mask.contains(QPoint(3, 150))); // the 7-pixel inset on the left
    EXPECT_FALSE(mask.contains(QPoint(200, 2))); // the 5-pixel inset at the top
    EXPECT_FALSE(mask.contains(QPoint(7, 5))); // a rounded corner
    EXPECT_FALSE(mask.contains(QPoint(399, 299)));
    EXPECT_TRUE(mask.contains(QPoint(390, 150)));
}

} // namespace
