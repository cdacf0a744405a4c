/*
 * Tests the record's cutting and keep-if-empty rules directly, and the tray made where no system
 * tray exists (offscreen), which must accept every call while showing nothing.
 */
#include "common/tray/TrayIcon.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

using namespace common::tray;

namespace {

TEST(TrayRecord, BalloonTextsAreCutToTheRecordsFields)
{
    TrayRecord r;
    applyBalloon(r, QString(300, 'x'), QString(100, 't'), NIIF_INFO, 1000);
    EXPECT_EQ(r.balloonText.size(), 255);
    EXPECT_EQ(r.balloonTitle.size(), 63);
    EXPECT_EQ(r.balloonFlags, 1);
    EXPECT_EQ(r.timeout_ms, 1000);
    setTip(r, QString(200, 'p'));
    EXPECT_EQ(r.tip.size(), 127);
}

TEST(TrayRecord, EmptyTitleOrTextKeepsThePreviousOne)
{
    TrayRecord r;
    applyBalloon(r, "Found 192.168.0.20", "Search", NIIF_INFO, 1000);
    applyBalloon(r, "System Stop 3", "", NIIF_INFO, 1000);
    EXPECT_EQ(r.balloonTitle, "Search");
    EXPECT_EQ(r.balloonText, "System Stop 3");
    // A title of one space is not empty, so it replaces "Search", while the empty text keeps the
    // old text.
    applyBalloon(r, "", " ", NIIF_INFO, 1000);
    EXPECT_EQ(r.balloonText, "System Stop 3");
    EXPECT_EQ(r.balloonTitle, " ");
}

TEST(TrayIcon, OffscreenHasNoTrayAndAcceptsEveryCall)
{
    // Called before createTrayIcon, which queries QSystemTrayIcon for a system tray.
    dv::test::qtApp();
    auto tray = createTrayIcon();
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->TrayBalloonsSupported());
    tray->add(QIcon(), "Tarvex");
    EXPECT_TRUE(tray->isShown());
    EXPECT_EQ(tray->record().tip, "Tarvex");
    tray->ModifyTrayIcon("text", "title", NIIF_INFO, 1000);
    // The null tray ignores balloons entirely, so the record's text stays at its default empty
    // value.
    EXPECT_EQ(tray->record().balloonText, "") << "balloons do nothing while unsupported";
    tray->remove();
    EXPECT_FALSE(tray->isShown());
}

} // namespace
