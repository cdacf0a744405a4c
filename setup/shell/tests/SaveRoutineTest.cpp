/*
 * Tests SaveRoutine with fake areas. Each step's pending reads an Area's modified flag, and its
 * write appends its order to a shared list, then either fails or clears the flag. The list
 * therefore shows which steps ran and in what order.
 */
#include "setup/shell/SaveRoutine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace setup::shell;

namespace {

struct Area {
    bool modified = false;
    bool fails = false;
};

// The lambdas capture a and written by reference, so both must outlive every SaveCheck on the
// step; each test keeps them as locals beside the routine.
SaveStep StepFor(int order, std::optional<SettingsArea> area, Area& a, std::vector<int>& written)
{
    return { .order = order,
        .area = area,
        .family = "test",
        .pending = [&a] { return a.modified; },
        .write =
            [&a, &written, order] {
                written.push_back(order);
                if (a.fails)
                    return SaveOutcome::Failed;
                // Clearing modified only on success models the rule that a failed write keeps its
                // markers.
                a.modified = false;
                return SaveOutcome::Written;
            } };
}

} // namespace

TEST(SaveRoutine, WritesOnlyPendingStepsInTheirOrderAndNamesEachChangedAreaOnce)
{
    SaveRoutine save;
    Area defaults, recorders, analyticsRegions, analyticsSettings, patterns;
    std::vector<int> written;
    // Added out of order: the order number decides.
    ASSERT_TRUE(save.add(StepFor(30, SettingsArea::Analytics, analyticsSettings, written)));
    ASSERT_TRUE(save.add(StepFor(10, SettingsArea::System, defaults, written)));
    ASSERT_TRUE(save.add(StepFor(20, SettingsArea::Recorders, recorders, written)));
    // Order 25 shares Analytics with order 30, which shows the area is announced once.
    ASSERT_TRUE(save.add(StepFor(25, SettingsArea::Analytics, analyticsRegions, written)));
    // Order 50 has no area, so it is written but never announced.
    ASSERT_TRUE(save.add(StepFor(50, std::nullopt, patterns, written)));

    EXPECT_FALSE(save.HasUnsavedChanges());
    // With nothing pending, SaveCheck writes nothing and returns empty.
    EXPECT_TRUE(save.SaveCheck().empty());

    analyticsSettings.modified = analyticsRegions.modified = patterns.modified = defaults.modified = true;
    EXPECT_TRUE(save.HasUnsavedChanges());
    // Recorders stays unmodified, so order 20 is skipped. Analytics, from 25 and 30, appears once,
    // and the area-less 50 adds nothing.
    EXPECT_EQ(save.SaveCheck(), (std::vector { SettingsArea::System, SettingsArea::Analytics }));
    EXPECT_EQ(written, (std::vector { 10, 25, 30, 50 }));
    // Each successful write cleared its flag.
    EXPECT_FALSE(save.HasUnsavedChanges());
}

TEST(SaveRoutine, RefusesATakenOrderAndStepsWithoutFunctions)
{
    SaveRoutine save;
    Area a;
    std::vector<int> written;
    EXPECT_TRUE(save.add(StepFor(1, SettingsArea::UsersGroups, a, written)));
    EXPECT_FALSE(save.add(StepFor(1, SettingsArea::EMap, a, written)));
    // A step with neither pending nor write is refused before its order is compared.
    EXPECT_FALSE(save.add({ .order = 2 }));
    EXPECT_EQ(save.size(), 1u);
}

TEST(SaveRoutine, AFailedStepKeepsItsMarkerAndIsNotAnnouncedAndAreasComeInNumberOrder)
{
    SaveRoutine save;
    Area events, users, recorders;
    std::vector<int> written;
    ASSERT_TRUE(save.add(StepFor(SaveOrder::EventHandling, SettingsArea::EventHandling, events, written)));
    ASSERT_TRUE(save.add(StepFor(SaveOrder::UsersGroups, SettingsArea::UsersGroups, users, written)));
    ASSERT_TRUE(save.add(StepFor(SaveOrder::Recorders, SettingsArea::Recorders, recorders, written)));
    events.modified = users.modified = recorders.modified = true;
    // Recorders writes first, at order 20, and fails; the later steps must still run.
    recorders.fails = true;
    // Written users (area 3) before event handling (area 4), announced 3 then 4.
    EXPECT_EQ(save.SaveCheck(), (std::vector { SettingsArea::UsersGroups, SettingsArea::EventHandling }));
    EXPECT_EQ(
        written, (std::vector { SaveOrder::Recorders, SaveOrder::UsersGroups, SaveOrder::EventHandling }));
    // The failed recorders step is still pending.
    EXPECT_TRUE(save.HasUnsavedChanges());
    recorders.fails = false;
    // On the second save only recorders is pending, and it now succeeds.
    EXPECT_EQ(save.SaveCheck(), (std::vector { SettingsArea::Recorders }));
}
