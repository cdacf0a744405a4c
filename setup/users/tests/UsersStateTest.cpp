/*
 * Tests the state functions behind the user set-up pages without widgets: the per-channel
 * privilege grid, the group rights box, the delete and edit rules around administrators, and the
 * account book. Each test builds plain records with the recorder and usersOf helpers and opens a
 * state from them. It then drives that state with the click, check or store functions in the order
 * a page would call them. Results are read back from the state's fields, from the records the
 * store functions write, or from PrivilegeTextOf. The privilege texts used here are a flag digit,
 * a colon, then one comma-separated number per channel.
 */
#include "setup/users/AccountBookEdit.h"
#include "setup/users/ChannelPrivilege.h"
#include "setup/users/GroupRights.h"
#include "setup/users/UserPageState.h"
#include "setup/users/UserSetting.h"

#include "common/db/Module_DB_Access.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace setup::users {
namespace {

namespace db = Module_DB_Access;

// Gives every channel a distinct sub-channel address. Channels named in withoutAddress get an
// empty address instead, which the privilege page treats as a channel without marks. Those indices
// are used unchecked, so they must lie inside the sub-channel array.
db::KDTInfo recorder(int channels, std::initializer_list<int> withoutAddress = {})
{
    db::KDTInfo r;
    r.sKDT_IP = "10.0.0.9";
    r.iKDT_Num = 1;
    r.iKDT_Maxchannel = static_cast<int16_t>(channels);
    for (int c = 0; c < channels; ++c)
        r.sSub_CH_IP[c] = "10.0.1." + std::to_string(c + 1);
    for (const int c : withoutAddress)
        r.sSub_CH_IP[c].clear();
    return r;
}

// Puts text in the group's first privilege slot and opens the state for recorder slot 0. The group
// defaults to 2 because group 0 opens locked.
ChannelPrivilegeState open(const std::string& text, const db::KDTInfo& r, int16_t group = 2)
{
    db::GroupInfo g;
    g.CHPrivilege[0] = text;
    return OpenChannelPrivilege(g, group, r, 0);
}

// Opening reads one mark per channel from the numbers after the colon, and a leading 0 leaves all
// cleared. OK stays disabled until a change, and ClickAll(true) writes 15 for every channel with
// flag 1.
TEST(ChannelPrivilege, AStoredTextShowsItsMarksAndAllWritesEveryRight)
{
    auto s = open("0:8,0,15", recorder(3));
    EXPECT_EQ(s.marks[0], 8);
    EXPECT_EQ(s.marks[1], 0);
    EXPECT_EQ(s.marks[2], 15);
    EXPECT_FALSE(s.all);
    EXPECT_FALSE(s.okEnabled);
    ClickAll(s, true);
    EXPECT_TRUE(s.okEnabled);
    EXPECT_EQ(PrivilegeTextOf(s), "1:15,15,15");
}

TEST(ChannelPrivilege, TheOtherRightsFollowLive)
{
    auto s = open("0:0,15", recorder(2));
    ClickMark(s, 0, ChannelRight::PTZ); // live refused: nothing
    EXPECT_EQ(s.marks[0], 0);
    EXPECT_FALSE(s.okEnabled);
    // Granting live on a channel at 0 sets every right at once, taking it from 0 to 15.
    ClickMark(s, 0, ChannelRight::Live);
    EXPECT_EQ(s.marks[0], 15);
    EXPECT_TRUE(s.all); // no refused mark left, set by the page itself
    // Taking PTZ away from 15 leaves 11, so PTZ is worth 4 of the value. The all flag drops
    // because a right is refused again.
    ClickMark(s, 0, ChannelRight::PTZ);
    EXPECT_EQ(s.marks[0], 11);
    EXPECT_FALSE(s.all);
    // Removing live clears the whole channel back to 0, so the written text matches the text that
    // was opened.
    ClickMark(s, 0, ChannelRight::Live);
    EXPECT_EQ(s.marks[0], 0);
    EXPECT_EQ(PrivilegeTextOf(s), "0:0,15");
}

TEST(ChannelPrivilege, ChannelsWithoutAddressShowNoMarksAndAreWrittenAsAllRights)
{
    auto s = open("0:0,3,0", recorder(3, { 1 }));
    // Channel 1 has no address, so it shows no marks; a live click on it changes nothing and OK
    // stays disabled.
    EXPECT_FALSE(ShowsMarks(s, 1));
    ClickMark(s, 1, ChannelRight::Live);
    EXPECT_FALSE(s.okEnabled);
    // Once live is granted on the two addressed channels, no refused mark remains, so all turns
    // on. The unaddressed channel's stored 3 is then written as 15.
    ClickMark(s, 0, ChannelRight::Live);
    ClickMark(s, 2, ChannelRight::Live);
    EXPECT_TRUE(s.all);
    EXPECT_EQ(PrivilegeTextOf(s), "1:15,15,15");
}

// With zero channels a grid click turns all on but leaves OK disabled. After ClickAll the text is
// just the flag and the colon.
TEST(ChannelPrivilege, ARecorderWithoutChannelsWritesTheFlagAlone)
{
    auto s = open("0:", recorder(0));
    ClickGrid(s, 0, 0);
    EXPECT_TRUE(s.all);
    EXPECT_FALSE(s.okEnabled);
    ClickAll(s, true);
    EXPECT_EQ(PrivilegeTextOf(s), "1:");
}

TEST(ChannelPrivilege, TheWizardsTextShowsEveryRightAndKeepsItAfterTwoLiveClicks)
{
    // Builds a flag-1 text with 64 values of 15, more than the 8 channels the recorder has.
    std::string wizard = "1:";
    for (int i = 0; i < 64; ++i)
        wizard += i ? ",15" : "15";
    auto s = open(wizard, recorder(8));
    EXPECT_TRUE(s.all);
    ClickMark(s, 0, ChannelRight::Live);
    ClickMark(s, 0, ChannelRight::Live);
    // The two live clicks cancel out, and the written text keeps only the recorder's 8 channels.
    EXPECT_EQ(PrivilegeTextOf(s), "1:15,15,15,15,15,15,15,15");
}

TEST(ChannelPrivilege, MalformedOrShortTextsReadAsRefusedAndOkWritesAWellFormedText)
{
    struct Case {
        const char* stored;
        uint8_t first, second;
        bool all;
    };
    // Observed readings: an empty or colonless text gives no marks, and "1" alone still sets all.
    // A non-numeric field reads 0, 99999 reads 0, -1 reads 15, and empty fields read 0.
    for (const Case& c : { Case { "", 0, 0, false }, Case { "garbage", 0, 0, false },
             Case { "1", 0, 0, true }, Case { "0:8", 8, 0, false }, Case { "x:abc,12", 0, 12, false },
             Case { "0:99999,-1", 0, 15, false }, Case { "0:8,,", 8, 0, false } }) {
        SCOPED_TRACE(c.stored);
        auto s = open(c.stored, recorder(3));
        EXPECT_EQ(s.marks[0], c.first);
        EXPECT_EQ(s.marks[1], c.second);
        EXPECT_EQ(s.marks[2], 0);
        EXPECT_EQ(s.all, c.all);
        // The third channel always opens at 0, so a live click makes it 15 and OK then writes
        // three well-formed numbers.
        ClickMark(s, 2, ChannelRight::Live);
        const auto text = PrivilegeTextOf(s);
        // The flag character is left out of the comparison; only the colon and the three numbers
        // are checked.
        EXPECT_EQ(text.substr(1), ":" + std::to_string(c.first) + "," + std::to_string(c.second) + ",15");
    }
}

TEST(ChannelPrivilege, TheFirstGroupIsShownButNeverChanged)
{
    auto s = open("0:8", recorder(1), 0);
    // Group 0 is locked: a mark click and ClickAll both leave the mark at 8 and OK disabled.
    EXPECT_TRUE(s.locked);
    ClickMark(s, 0, ChannelRight::Live);
    ClickAll(s, true);
    EXPECT_EQ(s.marks[0], 8);
    EXPECT_FALSE(s.okEnabled);
}

TEST(ChannelPrivilege, GridPlacesAndLiveAll)
{
    // Channel 15's number sits on row 2 from column 20. Row 3, column 22 is its playback mark,
    // while row 2, column 22 is no mark at all.
    EXPECT_EQ(PlaceOf(15).numberRow, 2);
    EXPECT_EQ(PlaceOf(15).firstCol, 20);
    const auto mark = MarkOfCell(3, 22);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->channel, 15);
    EXPECT_EQ(mark->right, ChannelRight::Playback);
    EXPECT_FALSE(MarkOfCell(2, 22));
    EXPECT_FALSE(MarkOfCell(14, 0));

    // Only slots 0 and 4 have an address, so only their texts count. The result is 1 here only
    // when the slot 4 text carries flag 1. A flag that is not a digit, as in "one:", reads as 0.
    db::KDTArray recorders {};
    recorders[0].sKDT_IP = "a";
    recorders[4].sKDT_IP = "b";
    db::GroupInfo g;
    g.CHPrivilege[0] = "1:15";
    g.CHPrivilege[4] = "0:15";
    g.CHPrivilege[9] = "0:"; // a free slot does not count
    EXPECT_EQ(LiveAllOf(g, recorders), 0);
    g.CHPrivilege[4] = "1:0";
    EXPECT_EQ(LiveAllOf(g, recorders), 1);
    g.CHPrivilege[4] = "one:";
    EXPECT_EQ(LiveAllOf(g, recorders), 0);
}

TEST(GroupRights, OkStartsDisabledAndTheFirstGroupIsLocked)
{
    db::GroupInfo saved;
    saved.Live_all = 1;
    saved.Export = 1;
    auto s = OpenGroupRights(saved, 3);
    EXPECT_FALSE(s.okEnabled);
    // With live-all saved on, the recorder list opens locked. Unticking live-all unlocks it and
    // enables OK.
    EXPECT_TRUE(RecorderListLocked(s));
    ClickRightBox(s, BoxLiveAll, false);
    EXPECT_TRUE(s.okEnabled);
    EXPECT_FALSE(RecorderListLocked(s));
    // The privilege text put on the working copy survives StoreGroupRights, which writes the boxes
    // and marks the record modified.
    db::GroupInfo working = saved;
    working.CHPrivilege[2] = "0:8";
    StoreGroupRights(s, working);
    EXPECT_EQ(working.Live_all, 0);
    EXPECT_EQ(working.Export, 1);
    EXPECT_EQ(working.CHPrivilege[2], "0:8");
    EXPECT_TRUE(working.bModified);
    EXPECT_TRUE(OpenGroupRights(saved, 0).locked);

    db::KDTArray recorders {};
    recorders[4].sKDT_IP = "x";
    recorders[9].sKDT_IP = "y";
    // Lists the indices of the slots that have an address, in ascending order.
    EXPECT_EQ(ListedRecorders(recorders), (std::vector<int16_t> { 4, 9 }));
}

// Builds enabled users in the given order. Group 0 is the group AdminCount counts.
grids::TmpUserList usersOf(std::initializer_list<std::pair<const char*, int16_t>> list)
{
    grids::TmpUserList users;
    for (const auto& [name, group] : list) {
        db::UserInfo u;
        u.sUser = name;
        u.iGroup = group;
        u.bEnable = true;
        users.push_back(u);
    }
    return users;
}

TEST(UserPage, TheOnlyAdministratorStaysWhileOthersAreListed)
{
    auto users = usersOf({ { "root", 0 }, { "op", 1 }, { "", 0 }, { "Empty", 0 } });
    // Of the three group-0 entries only root is counted; the empty name and the name Empty are
    // not.
    EXPECT_EQ(AdminCount(users), 1);
    // Root is the only counted administrator here, so its delete is refused, while deleting op
    // leads to a question.
    EXPECT_EQ(DeleteDecision(users, 0), DeleteStep::Refuse);
    EXPECT_EQ(DeleteDecision(users, 1), DeleteStep::Ask);
    users[1].iGroup = 0; // two administrators: either may go
    EXPECT_EQ(DeleteDecision(users, 0), DeleteStep::Ask);
    auto alone = usersOf({ { "root", 0 }, { "", 0 } });
    // A list of root and one empty entry asks rather than refuses.
    EXPECT_EQ(DeleteDecision(alone, 0), DeleteStep::Ask);
}

// Fills only the three text boxes; the group and the other fields keep their defaults.
UserInput typed(std::string name, std::string password, std::string confirm)
{
    UserInput in;
    in.name = std::move(name);
    in.password = std::move(password);
    in.confirm = std::move(confirm);
    return in;
}

TEST(UserSetting, LocksFollowTheAdministrators)
{
    auto none = usersOf({ { "op", 1 } });
    auto add = OpenUserSetting(none, grids::kNewUser);
    // With no administrator the group box is disabled when adding, while the name stays editable.
    EXPECT_FALSE(add.groupEnabled);
    EXPECT_TRUE(add.nameEnabled);
    auto users = usersOf({ { "root", 0 }, { "op", 1 } });
    EXPECT_TRUE(OpenUserSetting(users, grids::kNewUser).groupEnabled);
    // Editing the only administrator locks both its group and its name, and the password box opens
    // empty.
    auto root = OpenUserSetting(users, 0);
    EXPECT_FALSE(root.groupEnabled);
    EXPECT_FALSE(root.nameEnabled);
    EXPECT_TRUE(root.input.password.empty());
    EXPECT_TRUE(OpenUserSetting(users, 1).groupEnabled);

    // Whatever the widget did, the only administrator keeps the first group.
    root.input.group = 3;
    std::vector<db::UserInfo> loaded(users.size());
    // StoreUser returns the index of the stored row. The group the widget held is overridden to 0
    // for the only administrator.
    EXPECT_EQ(StoreUser(root, users, loaded), 0);
    EXPECT_EQ(users[0].iGroup, 0);
    add.input = typed("new", "pw", "pw");
    add.input.group = 4;
    // With no administrator, the new user is appended at index 1 and put in group 0 rather than
    // the group that was chosen.
    EXPECT_EQ(StoreUser(add, none, loaded), 1);
    EXPECT_EQ(none[1].iGroup, 0);
}

TEST(UserSetting, TheChecksOfOkInTheirOrder)
{
    auto users = usersOf({ { "Bob", 0 } });
    struct Case {
        int16_t chosen;
        UserInput input;
        int16_t message; // 0: accepted
        UserBox focus;
    };
    // Chosen -3 is not a row of the list. Each case fails at most one check: 606 for an empty
    // name, 653 for a taken name or Empty, 607 for a missing password, 359 for a mismatched
    // confirmation. Name matching is case-sensitive, and a name made only of spaces is accepted.
    const Case cases[] = {
        { -3, typed("", "a", "a"), 606, UserBox::Name },
        { -3, typed("Bob", "a", "a"), 653, UserBox::Name },
        { -3, typed("Empty", "a", "a"), 653, UserBox::Name },
        { -3, typed("bob", "", ""), 607, UserBox::Password },
        { -3, typed("bob", "Pw", "pw"), 359, UserBox::Confirm },
        { -3, typed("  ", "pw", "pw"), 0, UserBox::Name },
        { 0, typed("Bob", "", ""), 0, UserBox::Name }, // keeps the hash
        { 0, typed("Bob", "", "x"), 607, UserBox::Password },
        { 0, typed("Bob", "x", ""), 359, UserBox::Confirm },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.name + "/" + c.input.password + "/" + c.input.confirm);
        UserSettingState s = OpenUserSetting(users, c.chosen);
        s.input = c.input;
        // Only one refusal is returned, carrying a message number, the box to focus and whether
        // the password boxes are cleared.
        const auto refusal = CheckUserInput(s, users);
        EXPECT_EQ(refusal ? refusal->message : 0, c.message);
        if (refusal) {
            EXPECT_EQ(refusal->focus, c.focus);
            // In these cases the password boxes are cleared only on the 606 refusal.
            EXPECT_EQ(refusal->clearPasswords, c.message == 606);
        }
    }
    UserSettingState s = OpenUserSetting(users, 0);
    // On the user's own row an unchanged name gives 652, not the 653 a new user with that name
    // gets.
    EXPECT_EQ(NameCheckText(s, users), 652); // its own name
    s = OpenUserSetting(users, grids::kNewUser);
    s.input.name = "Bob";
    EXPECT_EQ(NameCheckText(s, users), 653);
    s.input.name = "Empty";
    EXPECT_EQ(NameCheckText(s, users), 653);
    s.input.name.clear();
    // An empty name gives no name text at all; the emptiness is reported by CheckUserInput's 606
    // instead.
    EXPECT_FALSE(NameCheckText(s, users));
}

TEST(UserSetting, AStoreHashesTheTypedPasswordOnceAndKeepsItOtherwise)
{
    // A single disabled entry with an empty name, which the new user takes over at index 0.
    auto users = usersOf({ { "", 0 } });
    users[0].bEnable = false;
    std::vector<db::UserInfo> loaded(1);
    auto s = OpenUserSetting(users, grids::kNewUser);
    s.input = typed("ann", "s3cret", "s3cret");
    s.input.company = "Acme";
    ASSERT_EQ(StoreUser(s, users, loaded), 0);
    // The stored password is a hash that doesn't contain the typed text. The typed copy and the
    // input box are both cleared, and the entry becomes enabled.
    EXPECT_TRUE(db::IsPasswordHash(users[0].sPSWD));
    EXPECT_EQ(users[0].sPSWD.find("s3cret"), std::string::npos);
    EXPECT_TRUE(users[0].sTypedPassword.empty());
    EXPECT_TRUE(s.input.password.empty());
    EXPECT_TRUE(users[0].bEnable);
    const std::string hash = users[0].sPSWD;

    auto m = OpenUserSetting(users, 0);
    m.input.company = "Other";
    // Editing with empty password boxes keeps the earlier hash unchanged while other fields, such
    // as the company, are updated.
    ASSERT_EQ(StoreUser(m, users, loaded), 0);
    EXPECT_EQ(users[0].sPSWD, hash);
    EXPECT_EQ(users[0].sCorp, "Other");
}

TEST(UserSetting, ThePhotoLimitIsTenMillionBytes)
{
    dv::test::TempDir dir;
    const auto file = dir / "photo.png";
    // Writes one byte so the file exists before resize_file grows it.
    std::ofstream(file).put('x');
    std::filesystem::resize_file(file, 10'000'000);
    EXPECT_FALSE(PhotoSizeRefusal(file));
    std::filesystem::resize_file(file, 10'000'001);
    // One byte over 10,000,000 is refused with 640, as is a path that doesn't exist.
    EXPECT_EQ(PhotoSizeRefusal(file), 640);
    EXPECT_EQ(PhotoSizeRefusal(dir / "none.png"), 640);
}

TEST(AccountBook, DuplicatesAreSameUserAndSamePasswordExactly)
{
    std::vector<db::NVRAccountInfo> book(1);
    AccountEditState s;
    AddAccount(s);
    // Checks run user first, then password; the book's single empty entry is filled rather than
    // appended.
    EXPECT_EQ(OkAccount(s, book), AccountOk::NoUser);
    s.user = "admin";
    EXPECT_EQ(OkAccount(s, book), AccountOk::NoPassword);
    s.password = "one";
    EXPECT_EQ(OkAccount(s, book), AccountOk::Stored); // fills the empty entry
    EXPECT_EQ(book, (std::vector<db::NVRAccountInfo> { { "admin", "one" } }));
    EXPECT_FALSE(s.typing);
    EXPECT_EQ(s.editIndex, -1);

    // Duplicates need both fields to match exactly: a different password, a different user case or
    // a different password case each add a new entry.
    for (const auto& [user, password, result] : { std::tuple { "admin", "two", AccountOk::Stored },
             std::tuple { "admin", "one", AccountOk::Duplicate },
             std::tuple { "Admin", "one", AccountOk::Stored },
             std::tuple { "admin", "ONE", AccountOk::Stored } }) {
        AddAccount(s);
        s.user = user;
        s.password = password;
        EXPECT_EQ(OkAccount(s, book), result) << user << "/" << password;
        if (result == AccountOk::Duplicate) {
            EXPECT_TRUE(s.typing); // the refusal keeps what was typed
            EXPECT_EQ(s.user, user);
        }
    }
    ASSERT_EQ(book.size(), 4u);
    EXPECT_EQ(AccountOkText(AccountOk::Duplicate), 620);

    // Changing an account ignores its own entry; an unchanged OK stores nothing new.
    EditAccount(s, book, 1);
    // Editing loads the stored password masked, and SetMask can't unmask it.
    EXPECT_EQ(s.password, "two");
    EXPECT_TRUE(s.masked);
    SetMask(s, false);
    EXPECT_TRUE(s.masked); // a stored password is never shown
    // An unchanged OK on its own row is not a duplicate of itself and appends nothing.
    EXPECT_EQ(OkAccount(s, book), AccountOk::Stored);
    EXPECT_EQ(book.size(), 4u);
    EditAccount(s, book, 1);
    s.password = "one";
    // Changing row 1 to admin/one collides with row 0 and is refused.
    EXPECT_EQ(OkAccount(s, book), AccountOk::Duplicate);
    EditAccount(s, book, 3); // the edit moves to another row
    s.password = "three";
    EXPECT_EQ(OkAccount(s, book), AccountOk::Stored);
    // Row 3 held admin/ONE, so the edit replaces it in place.
    EXPECT_EQ(book[3], (db::NVRAccountInfo { "admin", "three" }));
}

TEST(AccountBook, DeletesCloseTheGapsAndTheLastLeavesOneFreeEntry)
{
    std::vector<db::NVRAccountInfo> book { { "a", "1" }, { "b", "2" }, { "c", "3" } };
    AccountEditState s;
    EditAccount(s, book, 2);
    // Deleting closes the gap and clears the edit that was open, even though it was on another
    // row.
    DeleteAccount(s, book, 1);
    EXPECT_EQ(book, (std::vector<db::NVRAccountInfo> { { "a", "1" }, { "c", "3" } }));
    EXPECT_FALSE(s.typing);
    EXPECT_TRUE(s.user.empty());
    EXPECT_TRUE(s.password.empty());
    EXPECT_EQ(ListedAccounts(book), (std::vector<int> { 0, 1 }));
    DeleteAccount(s, book, 0);
    DeleteAccount(s, book, 0);
    // Deleting the last entry leaves one empty entry, which ListedAccounts does not list.
    EXPECT_EQ(book, std::vector<db::NVRAccountInfo>(1));
    EXPECT_TRUE(ListedAccounts(book).empty());
    AddAccount(s);
    // A freshly typed password may be unmasked, and the store masks it again.
    EXPECT_TRUE(s.maskEnabled); // typed now: may be shown while typing
    SetMask(s, false);
    EXPECT_FALSE(s.masked);
    s.user = "d";
    s.password = "4";
    EXPECT_EQ(OkAccount(s, book), AccountOk::Stored);
    EXPECT_EQ(book, (std::vector<db::NVRAccountInfo> { { "d", "4" } }));
    EXPECT_TRUE(s.masked);
}

} // namespace
} // namespace setup::users
