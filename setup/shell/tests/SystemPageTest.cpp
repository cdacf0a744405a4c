/*
 * Tests the system page in two layers. The first is its pure state functions: how the startup
 * check boxes map to an option, filling the controls from a record, applying them back, and the
 * name-key filter. The second is the widget itself, driven through its OK and Cancel buttons and
 * through the PageEdits interface used when leaving the page. The widget test runs against a local
 * record reached through the page's edit port, and it counts each applied callback as one save.
 */
#include "setup/shell/SystemPage.h"
#include "common/lang/LangText.h"
#include "tests/support/QtApp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace setup::shell;
using Module_DB_Access::BasicDefaultRecord;

TEST(SystemPageState, StartupOptionsAndTheirFlags)
{
    // Neither flag gives option 0 and startup alone gives 1, so the option is 2 whenever the hide
    // flag is set.
    EXPECT_EQ(StartupOptionOf(false, false), 0);
    EXPECT_EQ(StartupOptionOf(true, false), 1);
    EXPECT_EQ(StartupOptionOf(true, true), 2);
    EXPECT_EQ(StartupOptionOf(false, true), 2); // hidden alone still selects option 2
    BasicDefaultRecord r;
    r.sSystemName = "Site";
    // Going the other way, each option is applied and its two flags are checked: 0 clears both, 1
    // sets only startup, and 2 sets both.
    for (const auto& [option, startup, hide] : std::vector<std::tuple<int, bool, bool>> {
             { 0, false, false }, { 1, true, false }, { 2, true, true } }) {
        const auto out
            = ApplySystemPage(r, { .name = "Site", .language = 2, .snapIndex = 0, .startupOption = option });
        ASSERT_TRUE(out);
        EXPECT_EQ(out->bStartup, startup);
        EXPECT_EQ(out->bStartupToHide, hide);
    }
}

TEST(SystemPageState, FillRaisesTheLanguageAndLeavesAnOddSnapshotCountUnselected)
{
    BasicDefaultRecord r;
    r.iLanguage = 0;
    r.iSnapCount = 7;
    // Filling writes back into the record: language 0 becomes 1 in r itself as well as in the
    // controls. A snapshot count of 7 matches no list entry, so the index is -1.
    const auto c = FillSystemPage(r);
    EXPECT_EQ(r.iLanguage, 1);
    EXPECT_EQ(c.language, 1);
    EXPECT_EQ(c.snapIndex, -1);
    // OK with nothing selected stores 1, not 0.
    const auto out = ApplySystemPage(r, { .name = "x", .language = 1, .snapIndex = -1 });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->iSnapCount, 1);
    // An empty name is refused, so apply yields no record at all.
    EXPECT_FALSE(ApplySystemPage(r, { .name = "" }));
    // Key codes 8 and '~' pass the name filter, while 9 and 0xe4 are rejected.
    EXPECT_TRUE(NameKeyAllowed(8));
    EXPECT_TRUE(NameKeyAllowed('~'));
    EXPECT_FALSE(NameKeyAllowed(9));
    EXPECT_FALSE(NameKeyAllowed(0xe4));
}

TEST(SystemPage, OkStoresTheControlsSwitchesTheLanguageAndSavesOnce)
{
    // The widget part needs a Qt application object before any widget is built.
    dv::test::qtApp();
    BasicDefaultRecord edit;
    edit.sSystemName = "Station";
    edit.iLanguage = 1;
    edit.iSnapCount = 2;
    int saves = 0;
    // The edit port returns the local record by reference, so the page writes straight into edit;
    // applied counts saves.
    SystemPage page(
        { .edit = [&]() -> BasicDefaultRecord& { return edit; }, .applied = [&] { ++saves; } }, nullptr);
    auto* ok = page.findChild<QPushButton*>("lbSystemApply0");
    // OK starts disabled and turns on only once a control differs from the stored values.
    EXPECT_FALSE(ok->isEnabled());
    page.findChild<QLineEdit*>("Text1_fm0")->setText("Gate house");
    EXPECT_TRUE(ok->isEnabled());
    // The language combo index is one below the stored language: index 13 is stored as iLanguage
    // 14.
    page.findChild<QComboBox*>("ImageCombo1")->setCurrentIndex(13);
    page.lbSystemApply_Click(0);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(edit.sSystemName, "Gate house");
    EXPECT_EQ(edit.iLanguage, 14);
    EXPECT_EQ(edit.iSnapCount, 2);
    // OK also switches the program's current language. It is set back to 1 right after so later
    // tests start from the default.
    EXPECT_EQ(Module_PublicFunction::CurrentLanguage(), 14);
    EXPECT_FALSE(ok->isEnabled());
    Module_PublicFunction::SetCurrentLanguage(1);

    // An empty name makes OK do nothing: no save happens and the stored name is unchanged.
    page.findChild<QLineEdit*>("Text1_fm0")->setText("");
    page.lbSystemApply_Click(0);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(edit.sSystemName, "Gate house");
    page.lbSystemApply_Click(1); // Cancel restores the controls
    EXPECT_EQ(page.findChild<QLineEdit*>("Text1_fm0")->text(), "Gate house");

    // Leaving the page with OK enabled and Yes: as OK.
    PageEdits& leaving = page;
    // After Cancel has restored the controls, nothing differs, so the leaving check reports no
    // pending edit.
    EXPECT_FALSE(leaving.okEnabled());
    page.findChild<QLineEdit*>("Text1_fm0")->setText("Lodge");
    EXPECT_TRUE(leaving.okEnabled());
    // applyEdits takes the same path as OK, storing the name, saving once more and disabling OK
    // again.
    leaving.applyEdits();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(edit.sSystemName, "Lodge");
    EXPECT_FALSE(leaving.okEnabled());
    Module_PublicFunction::SetCurrentLanguage(1);
}
