/*
 * Pins the login and unlock rules with a password check keyed by row index, so the rules are
 * tested apart from how passwords are stored. Also pins the box style values per language.
 */
#include "common/login/LoginCheck.h"
#include "common/login/MessageBoxSink.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace common::login;
using Module_DB_Access::UserInfo;

UserInfo user(const char* name, bool enabled = true)
{
    UserInfo u;
    u.sUser = name;
    u.bEnable = enabled;
    return u;
}

TEST(LoginCheck, FirstAccountWithTheTypedNameDecides)
{
    // Two rows named Oper with different passwords show that only the first is tried; "off" is the
    // disabled row.
    const std::vector<UserInfo> users { user("admin"), user("Oper"), user("Oper"), user("off", false) };
    // Passwords by index; the stored form is the check's business.
    const std::map<size_t, std::string> passwords { { 0, "pw0" }, { 1, "first" }, { 2, "second" },
        { 3, "pw3" } };
    const PasswordCheck check = [&](size_t i, std::string_view typed) { return passwords.at(i) == typed; };

    struct Case {
        const char* name;
        const char* password;
        LoginOutcome outcome;
        std::ptrdiff_t index;
    };
    // The index column is checked only for Accepted. "off" with "bad" gives WrongPassword, because
    // the password is checked before the enabled flag.
    const Case cases[] = {
        { "admin", "pw0", LoginOutcome::Accepted, 0 },
        { "Admin", "pw0", LoginOutcome::UnknownUser, -1 }, // case matters
        { "admin ", "pw0", LoginOutcome::UnknownUser, -1 }, // nothing trimmed
        { "admin", "PW0", LoginOutcome::WrongPassword, -1 },
        { "Oper", "first", LoginOutcome::Accepted, 1 },
        { "Oper", "second", LoginOutcome::WrongPassword, -1 }, // the second record is never tried
        { "off", "pw3", LoginOutcome::Disabled, -1 },
        { "off", "bad", LoginOutcome::WrongPassword, -1 },
        { "", "", LoginOutcome::BlankUser, -1 },
        { "", "pw0", LoginOutcome::BlankUser, -1 },
        { "admin", "", LoginOutcome::BlankPassword, -1 },
    };
    for (const auto& c : cases) {
        const LoginResult r = CheckCredentials(users, c.name, c.password, check);
        EXPECT_EQ(r.outcome, c.outcome) << c.name << "/" << c.password;
        if (c.outcome == LoginOutcome::Accepted) {
            EXPECT_EQ(r.userIndex, c.index);
        }
    }
    EXPECT_EQ(TextOf(LoginOutcome::BlankUser), 42);
    EXPECT_EQ(TextOf(LoginOutcome::BlankPassword), 43);
    EXPECT_EQ(TextOf(LoginOutcome::Disabled), 44); // told apart from nothing else
}

// The single default-constructed row has an empty name and is skipped, even though the check
// accepts any password.
TEST(LoginCheck, EmptyUserTableAcceptsNobody)
{
    const std::vector<UserInfo> users(1);
    const PasswordCheck anything = [](size_t, std::string_view) { return true; };
    EXPECT_EQ(CheckCredentials(users, "x", "y", anything).outcome, LoginOutcome::UnknownUser);
}

// Only a's own password unlocks a. b's password fails for a even though b is enabled, and an empty
// name refuses even with a's password.
TEST(LoginCheck, OnlyTheLoggedInUsersOwnPasswordUnlocks)
{
    const std::vector<UserInfo> users { user("a"), user("b") };
    const PasswordCheck check
        = [](size_t i, std::string_view typed) { return typed == (i == 0 ? "pa" : "pb"); };
    EXPECT_TRUE(CheckUnlockPassword(users, "a", "pa", check));
    EXPECT_FALSE(CheckUnlockPassword(users, "a", "pb", check));
    EXPECT_FALSE(CheckUnlockPassword(users, "a", "PA", check));
    EXPECT_FALSE(CheckUnlockPassword(users, "", "pa", check));
}

// 1 and 4 stand for any language other than 14. Information is 0x40, question is 0x20 | 0x4 =
// 0x24, and language 14 adds 0x80000 to each.
TEST(MessageBoxStyles, RightAlignedOnlyForHebrew)
{
    EXPECT_EQ(InfoBoxStyleFor(1), 0x40);
    EXPECT_EQ(QuestionBoxStyleFor(4), 0x24);
    EXPECT_EQ(InfoBoxStyleFor(14), 0x80040);
    EXPECT_EQ(QuestionBoxStyleFor(14), 0x80024);
}

} // namespace
