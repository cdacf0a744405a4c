// The window built from its layout, driven like an operator against the simulator.
#include "viewer/playback/Form_PlayBack.h"
#include "viewer/playback/PlaybackViews.h"
#include "viewer/playback/tests/PlaybackRig.h"

#include <QComboBox>
#include <QPushButton>

namespace viewer::playback {
namespace {

using namespace test;

struct Boxes final : common::login::MessageBoxSink {
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t) override
    {
        shown.push_back(text);
        return common::login::kAnswerOk;
    }
    std::vector<QString> shown;
};

class FormPlayBackTest : public ::testing::Test, protected PlaybackRig {
protected:
    void SetUp() override { setUpRig("KDT"); }
};

TEST_F(FormPlayBackTest, SearchFromTheWindowMarksTheCalendarAndFillsTheStrip)
{
    Boxes boxes;
    Form_PlayBack form(SessionDeps { engineDeps(), nullptr, {}, {}, 6 }, boxes);
    form.show();
    auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo_KDT"));
    ASSERT_EQ(combo->count(), 2); // the empty entry and the one recorder
    EXPECT_EQ(combo->itemText(1), QStringLiteral("1:127.0.0.1"));
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    auto* channels = form.findChild<CellGridView*>(QStringLiteral("Grid_KDT_SubCH"));
    ASSERT_EQ(channels->cells().size(), 16u);
    EXPECT_TRUE(channels->cells()[1].enabled);
    EXPECT_FALSE(channels->cells()[2].enabled);
    emit channels->cellClicked(0);
    auto* search = form.findChild<QPushButton*>(QStringLiteral("cmd_PBSearch"));
    ASSERT_TRUE(search->isEnabled());
    search->click();
    EXPECT_FALSE(search->isEnabled());
    ASSERT_TRUE(waitUntil([&] {
        deliverKernelPictures(form.session().engine());
        return search->isEnabled();
    }));
    const auto& days = form.findChild<CellGridView*>(QStringLiteral("Grid_DateShow"))->cells();
    const auto numbers = CalendarDays(2026, 5);
    for (size_t i = 0; i < days.size(); ++i) {
        if (numbers[i] == 0)
            continue;
        const int64_t start = LocalToUtc(2026, 5, numbers[i]);
        const bool recorded = archive->segmentText(1, start, start + 86400, 1) == "1";
        EXPECT_EQ(days[i].back == QColor(85, 85, 85), recorded) << numbers[i];
    }
    EXPECT_TRUE(form.findChild<CellGridView*>(QStringLiteral("Img_Hour"))->cells()[20].enabled);
    EXPECT_FALSE(form.findChild<CellGridView*>(QStringLiteral("Img_Hour"))->cells()[21].enabled);
    EXPECT_TRUE(boxes.shown.empty());

    // A strip too narrow for one picture shows nothing rather than failing.
    auto* strip = form.findChild<EventStripView*>(QStringLiteral("Grid_EventPic"));
    EXPECT_EQ(strip->items().size(), 6u);
    form.findChild<QWidget*>(QStringLiteral("Frame_EventPICshow"))->resize(150, 139);
    emit form.session().changed();
    EXPECT_TRUE(strip->items().empty());
}

} // namespace
} // namespace viewer::playback
