/*
 * Checks the page table built with default ports and the main window built on it. Every menu row 0
 * to 12 must have an entry owned by the expected family. The window must pick its start page and
 * hide rows according to rights and edition. Refused pages and an Exit answered No must leave the
 * current page in place. A recording message sink stands in for the message boxes and answers
 * every question with a fixed value.
 */
#include "setup/startup/SetupPages.h"
#include "common/login/MessageBoxSink.h"
#include "setup/shell/Form_Initial.h"
#include "tests/support/QtApp.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <string_view>

using namespace setup::shell;

namespace {

// Keeps each shown text so tests can count messages, and returns answer, which is No unless
// changed.
class RecordingSink : public common::login::MessageBoxSink {
public:
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t) override
    {
        shown.push_back(text);
        return answer;
    }
    std::vector<QString> shown;
    int32_t answer = common::login::kAnswerNo;
};

} // namespace

TEST(SetupPages, EveryMenuRowHasOneEntryOwnedByItsFamily)
{
    const auto table = setup::startup::BuildPageTable();
    EXPECT_TRUE(table.missingRows().empty());
    // Rows 4 and 5 both belong to events and rows 7 to 9 to layout; row 12 belongs to shell with
    // row 0.
    const std::map<int, std::string_view> owners { { 0, "shell" }, { 1, "nvr" }, { 2, "analytics" },
        { 3, "users" }, { 4, "events" }, { 5, "events" }, { 6, "emap" }, { 7, "layout" }, { 8, "layout" },
        { 9, "layout" }, { 10, "decoder" }, { 11, "tools" }, { 12, "shell" } };
    for (const auto& [row, family] : owners) {
        const auto* e = table.find(row);
        ASSERT_NE(e, nullptr) << row;
        EXPECT_EQ(e->info.family, family) << row;
    }
}

TEST(SetupPages, WindowOpensOnTheStartPageAndSaysWhichPagesAreNotBuilt)
{
    dv::test::qtApp();
    const auto table = setup::startup::BuildPageTable();
    RecordingSink messages;
    Form_Initial window(
        table, { .setting = true, .exportRight = false, .kdvControl = false }, false, messages);
    EXPECT_EQ(window.currentPage(), kSystemPage);
    ASSERT_NE(window.pageWidget(kSystemPage), nullptr);
    // With no ports passed, the system page is built only as the placeholder label.
    EXPECT_NE(window.pageWidget(kSystemPage)->findChild<QLabel*>("pagePlaceholder"), nullptr);

    // Hidden rows: Video Wall without the edition, Management without the Export right.
    EXPECT_TRUE(window.findChild<QPushButton*>("lbMenu9")->isHidden());
    EXPECT_TRUE(window.findChild<QPushButton*>("lbMenu11")->isHidden());
    EXPECT_FALSE(window.findChild<QPushButton*>("lbMenu10")->isHidden());

    // Clicking a menu button shows that page and hides the previous one.
    window.findChild<QPushButton*>("lbMenu1")->click();
    EXPECT_EQ(window.currentPage(), 1);
    EXPECT_TRUE(window.pageWidget(1)->isVisibleTo(&window));
    EXPECT_FALSE(window.pageWidget(kSystemPage)->isVisibleTo(&window));

    // The decoder page needs its own right: refused, the page stays.
    window.lbMenu_Click(10);
    // The refused decoder page shows one message and is never built.
    EXPECT_EQ(window.currentPage(), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(window.pageWidget(10), nullptr);

    // Exit answered No: the window stays on its page.
    window.lbMenu_Click(kExitEntry);
    // Exit asks a question, and the sink's No leaves the window on page 1.
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(window.currentPage(), 1);
}

TEST(SetupPages, GroupsWithoutTheSettingRightStartOnTheStartupPage)
{
    dv::test::qtApp();
    const auto table = setup::startup::BuildPageTable();
    RecordingSink messages;
    // Empty rights have no setting right, so the window opens on the startup page, with row 0
    // hidden and row 12 shown.
    Form_Initial window(table, {}, false, messages);
    EXPECT_EQ(window.currentPage(), kStartupPage);
    EXPECT_TRUE(window.findChild<QPushButton*>("lbMenu0")->isHidden());
    EXPECT_FALSE(window.findChild<QPushButton*>("lbMenu12")->isHidden());
}
