// The grid contents and decisions, without widgets.
#include "setup/grids/ColumnFit.h"
#include "setup/grids/Overviews.h"
#include "setup/grids/PageLeave.h"
#include "setup/grids/ScreenLayoutTree.h"
#include "setup/grids/SmallChecks.h"
#include "setup/grids/UserListOps.h"

#include "common/lang/LangText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace setup::grids {
namespace {

using Module_DB_Access::KDTArray;
using Module_PublicFunction::GetLangText;

// Builds dialog fields with only a name and a group, leaving the password empty.
UserFields named(std::string name, int16_t group = 0)
{
    UserFields f;
    f.sUser = std::move(name);
    f.iGroup = group;
    return f;
}

TEST(RecorderOverview, PackedRowsModelCellAndValidChannels)
{
    auto recorders = std::make_unique<KDTArray>();
    // Recorders sit in slots 0, 3 and 9 with gaps between them. The overview packs them into three
    // rows and shows iKDT_Num, so the middle row reads 4.
    for (int slot : { 0, 3, 9 }) {
        auto& r = (*recorders)[slot];
        r.iKDT_Num = static_cast<int16_t>(slot + 1);
        r.sKDT_IP = "10.0.0." + std::to_string(slot);
        r.iKDT_HttpPort = 80;
        // Only channel 0 has an address within the count of 2. Channel 1 has a name but no
        // address, and channel 2 lies beyond iKDT_Maxchannel, so the channel cell reads 1.
        r.iKDT_Maxchannel = 2;
        r.sSub_CH_IP[0] = "cam";
        r.sSub_CH_Name[1] = "named but no address";
        r.sSub_CH_IP[2] = "beyond the count";
    }
    (*recorders)[0].sKDT_DisplayDeviceType = "KDT-16";
    (*recorders)[3].sKDT_DisplayDeviceType = "KDT-16";
    (*recorders)[3].sKDT_Brand = "Tolbrook";
    (*recorders)[9].sKDT_DisplayDeviceType = "kdt-16";
    const GridModel m = RecorderOverview(*recorders, 9825);
    ASSERT_EQ(m.rows.size(), 3u);
    EXPECT_EQ(m.rows[1][0].text, QStringLiteral("4"));
    EXPECT_EQ(m.rows[0][2].text, QStringLiteral("10.0.0.0:80"));
    // Row 0's "KDT-16" without a brand is expected as "-", while the branded row and the
    // lower-case "kdt-16" keep their text.
    EXPECT_EQ(m.rows[0][4].text, QStringLiteral("-"));
    EXPECT_EQ(m.rows[1][4].text, QStringLiteral("KDT-16"));
    EXPECT_EQ(m.rows[2][4].text, QStringLiteral("kdt-16"));
    EXPECT_EQ(m.rows[0][5].text, QStringLiteral("1"));
    EXPECT_EQ(m.rows[0][6].picture, Picture::Modify);
    EXPECT_EQ(m.rows[0][7].picture, Picture::Remove);
    ASSERT_EQ(m.columns.size(), 8u);
    // 8865 is 9825 less the 960 that the user grid also subtracts. 10 % of it is 886.5, which is
    // kept at 886.
    EXPECT_EQ(m.columns[0].widthTwips, 886); // 10 % of 8865, half to even
    EXPECT_EQ(m.columns[2].header, GetLangText(363) + ":" + GetLangText(364));
    EXPECT_FALSE(m.scrollBar);
    // An array of empty slots gives no rows.
    EXPECT_TRUE(RecorderOverview(KDTArray {}, 9825).rows.empty());
}

TEST(UserList, AddDeleteCheckAndGroups)
{
    // The list starts with one blank record. The first add reuses slot 0, so the size stays 1.
    TmpUserList users(1);
    std::vector<Module_DB_Access::UserInfo> loaded(1);
    UserEditState state;
    EXPECT_EQ(SetUser_TotalNum(users), 0);
    SetUser_Modify(users, loaded, state, named("Bob", 0));
    EXPECT_EQ(users.size(), 1u);
    EXPECT_EQ(SetUser_TotalNum(users), 1);
    EXPECT_EQ(state.editIndex, kNewUser);
    for (const char* name : { "ann", "cy", "dee", "Empty" })
        SetUser_Modify(users, loaded, state, named(name, 1));
    EXPECT_EQ(users.size(), 5u);
    EXPECT_EQ(loaded.size(), 5u);
    // The default state is not modifying, so each record is checked. The exact match leaves "bob"
    // free and "Empty" taken.
    EXPECT_TRUE(SetUser_CheckName(users, state, "bob"));
    EXPECT_FALSE(SetUser_CheckName(users, state, "Empty"));

    // Deleting "cy" at index 2 blanks it in place. The size stays 5, later indices keep their
    // users, and the count drops to 4.
    SetUser_Delete(users, 2);
    EXPECT_EQ(users.size(), 5u);
    EXPECT_TRUE(users[2].bModified);
    EXPECT_TRUE(users[2].sUser.empty());
    EXPECT_EQ(users[3].sUser, "dee");
    EXPECT_EQ(SetUser_TotalNum(users), 4);
    // An index past the end is ignored.
    SetUser_Delete(users, 9);
    // The blank at index 2 is not reused; the new user appends at index 5.
    SetUser_Modify(users, loaded, state, named("eve"));
    EXPECT_EQ(users.size(), 6u);
    EXPECT_TRUE(users[2].sUser.empty());

    // Modifying record 0 may keep its own name but may not take ann's name from index 1.
    UserEditState modifying { 0, true };
    EXPECT_TRUE(SetUser_CheckName(users, modifying, "Bob"));
    EXPECT_FALSE(SetUser_CheckName(users, modifying, "ann"));

    std::array<Module_DB_Access::GroupInfo, 7> groups {};
    groups[0].Name = "Admin";
    groups[1].Name = "Administrators";
    groups[1].Live = -1;
    groups[1].Setting = 1;
    int32_t admins = -1;
    // Rows show each named user's list index. The blank at index 2 and "Empty" at index 4 are
    // skipped, so ann shows as 1 and dee as 3.
    const GridModel grid = UserOverview(users, groups, 9855, admins);
    ASSERT_EQ(grid.rows.size(), 4u); // Bob, ann, dee, eve ("Empty" and blanks are not shown)
    EXPECT_EQ(grid.rows[1][0].text, QStringLiteral("1"));
    EXPECT_EQ(grid.rows[2][0].text, QStringLiteral("3"));
    EXPECT_EQ(admins, 2); // Bob and eve in group 0, "Admin"
    EXPECT_FALSE(grid.scrollBar);
    // 9855 less 960 is 8895, and 40 % of that is exactly 3558.
    EXPECT_EQ(grid.columns[1].widthTwips, 3558); // 40 % of 9855 - 960

    const GridModel g = GroupOverview(groups, 9855);
    ASSERT_EQ(g.rows.size(), 7u);
    // Group 1 has Live -1 and Setting 1, which are expected as the denied and granted pictures.
    EXPECT_EQ(g.rows[1][1].picture, Picture::RightDenied);
    EXPECT_EQ(g.rows[1][2].picture, Picture::RightGranted);
    EXPECT_EQ(g.columns[4].header, QStringLiteral("KDV"));

    // Eight slots against seven groups fails without writing anything; seven slots succeed.
    std::vector<std::string> names(8);
    EXPECT_FALSE(MyGroup_GetList(names, groups));
    names.resize(7);
    EXPECT_TRUE(MyGroup_GetList(names, groups));
    EXPECT_EQ(names[0], "Admin");
}

TEST(UserList, NewUsersAreEnabledAndAnEmptyPasswordKeepsTheStoredOne)
{
    TmpUserList users(1);
    std::vector<Module_DB_Access::UserInfo> loaded(1);
    UserEditState state;
    UserFields f = named("ann", 2);
    f.sPSWD = "$argon2id$first";
    // A new user in the single blank slot comes back as index 0 and is enabled.
    EXPECT_EQ(SetUser_Modify(users, loaded, state, f), 0);
    EXPECT_TRUE(users[0].bEnable);
    EXPECT_EQ(users[0].sPSWD, "$argon2id$first");

    users[0].bEnable = false; // disabled elsewhere: a modify keeps that
    state = { 0, true };
    f.sPSWD.clear();
    f.sCorp = "Acme";
    // With an empty password, the stored hash and the disabled flag both stay, while the other
    // fields are written.
    EXPECT_EQ(SetUser_Modify(users, loaded, state, f), 0);
    EXPECT_FALSE(users[0].bEnable);
    EXPECT_EQ(users[0].sPSWD, "$argon2id$first");
    EXPECT_EQ(users[0].sCorp, "Acme");
    state = { 7, true };
    // Index 7 is outside a list of one. Nothing is written, -1 comes back, and the state still
    // resets.
    EXPECT_EQ(SetUser_Modify(users, loaded, state, f), -1);
    EXPECT_EQ(state.editIndex, kNewUser);
}

TEST(UserList, AdministratorsAreTheUsersOfTheFirstGroupWhateverItsName)
{
    TmpUserList users(3);
    users[0].sUser = "root";
    users[1].sUser = "Empty"; // never listed, never counted
    users[2].sUser = "op";
    users[2].iGroup = 1;
    std::array<Module_DB_Access::GroupInfo, 7> groups {};
    groups[0].Name = "Administrator";
    groups[1].Name = "Admin";
    int32_t admins = -1;
    // Only root, in group 0, counts. "op" sits in a group named "Admin", but that is not the first
    // group.
    EXPECT_EQ(UserOverview(users, groups, 9855, admins).rows.size(), 2u);
    EXPECT_EQ(admins, 1);
}

TEST(EventServerGrids, RowsFollowTheirTestValues)
{
    std::array<Module_DB_Access::ListenServerInfo, 3> servers {};
    servers[0].sMailServer = "smtp.example";
    servers[1].sMailFrom = "a@b.c";
    servers[1].sMailServer = "mx";
    servers[1].lMailPort = 0;
    servers[2].sMailFrom = "never shown";
    servers[0].sFTPserverIP = "10.0.0.1";
    servers[0].iFTPPort = 21;
    servers[0].sWarningPath = "/x.wav";
    // The first two servers have a mail server and appear, numbered from 1. The third has only a
    // sender and is left out. A port of 0 still shows as "0".
    const GridModel mail = EventServerGrid(0, servers);
    ASSERT_EQ(mail.rows.size(), 2u);
    EXPECT_TRUE(mail.rows[0][1].text.isEmpty()); // no sender address
    EXPECT_EQ(mail.rows[0][0].text, QStringLiteral("1"));
    EXPECT_EQ(mail.rows[1][2].text, QStringLiteral("0"));
    EXPECT_EQ(mail.rows[1][4].picture, Picture::Modify);
    // The FTP grid expects a row for each of the three entries, even though only the first has an
    // address.
    const GridModel ftp = EventServerGrid(1, servers);
    EXPECT_EQ(ftp.rows.size(), 3u);
    EXPECT_EQ(ftp.rows[0][2].text, QStringLiteral("21"));
    // Kind 3 lists only the entry that has a warning path.
    const GridModel sound = EventServerGrid(3, servers);
    ASSERT_EQ(sound.rows.size(), 1u);
    EXPECT_TRUE(sound.rows[0][2].text.isEmpty()); // a path without a description
    EXPECT_EQ(EventServerFillColumn(3), 2);
}

TEST(ColumnFit, WidthsAndWheel)
{
    // A fitted width adds 90 twips to the measured 1000, while the flagged case gives no width at
    // all.
    EXPECT_EQ(FittedColumnWidth(1000, false, ScaleMode::Twips), 1090);
    EXPECT_EQ(FittedColumnWidth(1000, true, ScaleMode::Twips), std::nullopt);
    EXPECT_EQ(FittedColumnWidth(10, false, ScaleMode::Pixels), 180);
    // Fill column 1 takes what the others leave: 3000 - 500 - 480 = 2020. With 5000 against 1000 +
    // 2000 + 480, it shrinks to 1520.
    EXPECT_EQ(AdjustColumnWidths({ 500, 1000, 480 }, 3000, 1, -1), (std::vector<int> { 500, 2020, 480 }));
    EXPECT_EQ(
        AdjustColumnWidths({ 0, 500, 1000, 480 }, 3000, 1, 0), (std::vector<int> { 0, 1475, 1000, 480 }));
    EXPECT_EQ(AdjustColumnWidths({ 1000, 2000, 2000, 480 }, 5000, 1, -1),
        (std::vector<int> { 1000, 1520, 2000, 480 }));
    // When the other columns alone exceed the width, the widths come back unchanged.
    EXPECT_EQ(AdjustColumnWidths({ 3000, 3000, 480 }, 3000, 1, -1), (std::vector<int> { 3000, 3000, 480 }));
    // A negative delta moves the top row down one and a positive delta moves it up one, kept
    // between 1 and 4 for five rows. A grid of one row stays at 0.
    EXPECT_EQ(WheelTopRow(3, 5, -120), 4);
    EXPECT_EQ(WheelTopRow(4, 5, -120), 4);
    EXPECT_EQ(WheelTopRow(1, 5, 120), 1);
    EXPECT_EQ(WheelTopRow(2, 5, 120), 1);
    EXPECT_EQ(WheelTopRow(0, 1, -120), 0);
}

TEST(ScreenLayoutTree, WindowsUnderTheirMonitors)
{
    Module_DB_Access::ScreenLayoutRecord layout;
    layout.Form_MainViewer = 2;
    layout.Form_EventMonitor = 1;
    layout.Form_EMapView = 1;
    layout.Form_PlayBack = 3;
    layout.Form_Console = 1;
    layout.Form_KDVConsole = 1;
    layout.Form_FullScreen = { 1, 2 };
    layout.Form_VideoWall = { 2 };
    // Two monitors, no video wall. PlayBack on monitor 3 is beyond them and is not listed, and
    // neither is Console. The full-screen values 1 and 2 give FS0 under Screen-1 and FS1 under
    // Screen-2.
    const auto nodes = ScreenLayoutDisplayTree(layout, 2, false);
    std::ostringstream shape;
    for (const auto& n : nodes)
        shape << n.parentKey.toStdString() << ">" << n.key.toStdString() << " ";
    EXPECT_EQ(shape.str(),
        ">ScreenLayout ScreenLayout>Screen-1 ScreenLayout>Screen-2 Screen-1>Form_EventMonitor "
        "Screen-1>Form_EMapView "
        "Screen-1>Form_KDVConsole Screen-1>FS0 Screen-2>Form_MainViewer Screen-2>FS1 ");
    EXPECT_EQ(nodes.back().text, GetLangText(438) + " #2");

    // With the video wall, Screen-2 carries VW2, and MainViewer and Console move under Screen-1.
    const auto wall = ScreenLayoutDisplayTree(layout, 2, true);
    std::ostringstream walled;
    for (const auto& n : wall)
        walled << n.parentKey.toStdString() << ">" << n.key.toStdString() << " ";
    EXPECT_NE(walled.str().find("Screen-2>VW2"), std::string::npos);
    EXPECT_NE(walled.str().find("Screen-1>Form_MainViewer"), std::string::npos);
    EXPECT_NE(walled.str().find("Screen-1>Form_Console"), std::string::npos);
}

TEST(PageLeave, QuestionsColoursAndExport)
{
    EXPECT_EQ(CheckUnSave(0, 0, true), LeaveAction::None);
    EXPECT_EQ(CheckUnSave(0, 3, false), LeaveAction::None);
    EXPECT_EQ(CheckUnSave(7, 12, true), LeaveAction::AskToSave);
    EXPECT_EQ(CheckUnSave(1, 2, true), LeaveAction::None);
    EXPECT_EQ(OnNo(7), PageDrop::ScreenLayout);
    EXPECT_EQ(OnNo(0), PageDrop::None);
    EXPECT_EQ(OnYes(8), PageApply::SaveCheck);
    // Entry 3 is the marked one, with a red bar and a light row; entry 4 shows a grey label.
    const auto looks = UpdateMenuIndicate(3);
    EXPECT_EQ(looks[3].bar, QColor(255, 0, 0));
    EXPECT_EQ(looks[3].row, QColor(240, 240, 240));
    EXPECT_EQ(looks[4].label, QColor(150, 150, 150));

    dv::test::TempDir dir;
    DetailFacts facts { QString::fromUtf8("Debian GNU/Linux 12 \xC3\xA9"), QStringLiteral("station"), 512,
        2 };
    // An export for the same day is written first, and the real export must replace its contents
    // entirely.
    ExportDetail(dir.path(), { QStringLiteral("old"), {}, 0, 0 }, 2026, 12, 7);
    const auto path = ExportDetail(dir.path(), facts, 2026, 12, 7);
    // The file name takes the year, month and day passed in, with the day padded to two digits.
    EXPECT_EQ(path.filename(), "DetailExport-20261207.txt");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Labels are padded to one width, the disk size gets " GB", and the UTF-8 text is written byte
    // for byte.
    EXPECT_EQ(text.str(),
        "OS           : Debian GNU/Linux 12 \xC3\xA9\nPCName       : station\nHDDSize      : 512 "
        "GB\nMonitorCount : 2\n");
}

TEST(SmallChecks, EmailAddressesAndMinMax)
{
    for (const char* good : { "a@b.c", "a.b@c.d", "a@b.c.", "x@mail.example.org", "\xC3\xA9@b.c" })
        EXPECT_TRUE(CheckEmailAddress(good)) << good;
    for (const char* bad :
        { "@b.c", "a@bc", "a@.bc", "a@bc.", "a@b@c.d", "a..b@c.d", "a b@c.d", "a,b@c.d", "", "a\"@b.c" })
        EXPECT_FALSE(CheckEmailAddress(bad)) << bad;

    const auto num = [](double v) { return MixedValue { v }; };
    EXPECT_EQ(std::get<double>(Min({ num(5), num(3) }).v), 3);
    EXPECT_EQ(std::get<double>(Max({ num(-7), num(-3) }).v), -3);
    EXPECT_EQ(std::get<double>(Min({ num(-2), num(4) }).v), -2);
    EXPECT_TRUE(Min({}).empty());
    EXPECT_TRUE(Max({ MixedValue {} }).empty());
    // Nested lists are searched to any depth, so the inner 0 is the minimum.
    const MixedValue nested { MixedList { num(9), num(1), MixedValue { MixedList { num(0) } } } };
    EXPECT_EQ(std::get<double>(Min({ num(4), nested }).v), 0);
    // Empty values are skipped rather than taken as the smallest.
    EXPECT_EQ(std::get<double>(Min({ num(4), MixedValue {}, num(6) }).v), 4);
    // Texts compare with each other, with "b" the larger.
    EXPECT_EQ(
        std::get<std::string>(Max({ MixedValue { std::string("a") }, MixedValue { std::string("b") } }).v),
        "b");
}

} // namespace
} // namespace setup::grids

namespace setup::grids {
namespace {

TEST(AnalyticsOverview, ListedChannelsAndTheirIcons)
{
    auto recorders = std::make_unique<Module_DB_Access::KDTArray>();
    auto settings = std::make_unique<std::array<Module_DB_Access::IntelligentSettingInfo, 16>>();
    auto& r0 = (*recorders)[0];
    r0.iKDT_Num = 1;
    r0.iKDT_Maxchannel = 4;
    for (int c = 0; c < 4; ++c)
        r0.iSub_Channel[c] = static_cast<int16_t>(c + 1);
    r0.lSub_CH_IntelligentID[0] = 1; // id, nothing on
    r0.bSub_CH_Cam_MD_Enabled[1] = true; // camera motion only
    r0.lSub_CH_IntelligentID[2] = 2; // tripwire only, no line
    (*settings)[0].bTripwireEnable[2] = true;
    r0.lSub_CH_IntelligentID[3] = 3; // motion with an empty region, object loss with a region
    (*settings)[0].bMotionEnable[3] = true;
    (*settings)[0].bObjectLossEnable[3] = true;
    auto& r1 = (*recorders)[1];
    r1.iKDT_Num = 2;
    r1.iKDT_Maxchannel = 1;
    r1.iSub_Channel[0] = 1;
    r1.lSub_CH_IntelligentID[0] = 4;
    (*settings)[1].bMotionEnable[0] = true;
    (*settings)[1].bMaliciousEnable[0] = true;

    std::vector<Module_DB_Access::MotionROIInfo> motion(2);
    motion[0].iServerNo = 1;
    motion[0].iChannelNo = 4;
    motion[0].sGridRow.fill("0000");
    motion[1].iServerNo = 2;
    motion[1].iChannelNo = 1;
    motion[1].sGridRow.fill("0000");
    // Recorder 2's motion grid has one set cell, while recorder 1 channel 4's grid is all zeros,
    // so the two motion rows expect different icons.
    motion[1].sGridRow[5] = "0010";
    std::vector<Module_DB_Access::ObjectLossROIInfo> loss(1);
    loss[0].iServerNo = 1;
    loss[0].iChannelNo = 4;
    std::vector<Module_DB_Access::TripwireLineInfo> lines;

    // Five rows: the four channels of recorder 1, then the single channel of recorder 2, whose
    // number shows in the first cell.
    const GridModel m = AnalyticsOverview({ *recorders, *settings, motion, loss, lines }, 9825);
    ASSERT_EQ(m.rows.size(), 5u);
    // A channel with an analytics id and nothing enabled gets no icons; each enabled function adds
    // one icon.
    EXPECT_TRUE(m.rows[0][3].icons.empty());
    EXPECT_EQ(m.rows[1][3].icons, (std::vector<int> { 23 }));
    EXPECT_EQ(m.rows[2][3].icons, (std::vector<int> { 22 }));
    EXPECT_EQ(m.rows[3][3].icons, (std::vector<int> { 19, 15 }));
    EXPECT_EQ(m.rows[4][0].text, QStringLiteral("2"));
    EXPECT_EQ(m.rows[4][3].icons, (std::vector<int> { 6, 7 }));
    EXPECT_FALSE(m.scrollBar);
    // 8865 / 2 is 4432.5, which rounds to the even 4432.
    EXPECT_EQ(m.columns[3].widthTwips, 4432); // half of 8865, to even
}

} // namespace
} // namespace setup::grids

#include "common/time/Module_Time.h"
#include "setup/grids/NotificationTests.h"

namespace setup::grids {
namespace {

TEST(NotificationTests, RecordsOfTheThreeQueues)
{
    std::array<Module_DB_Access::ListenServerInfo, 3> servers {};
    servers[0].sFTPserverIP = "10.0.0.1";
    servers[0].iFTPPort = 21;
    servers[0].sFTPUser = "ftp";
    servers[0].sFTPPassword = "p,w";
    servers[2].sFTPserverIP = "10.0.0.3";
    servers[2].iFTPPort = 2121;
    servers[1].sAlertIP = "10.0.0.9";
    servers[1].iAlertPort = 9000;
    std::vector<std::string> files;
    // The file callback records each suffix it is asked for and returns a local file under a fixed
    // folder.
    const TestSource source { servers, "Station", 1700000000, [&files](std::string_view suffix) {
                                 files.emplace_back(suffix);
                                 return std::filesystem::path("/log/Listen/a") += std::string(suffix);
                             } };
    common::notify::AlertQueues queues;
    // The comma-separated recipients give one mail record each, sharing the system name, text,
    // queued time and wait flag.
    SendEventTest(queues, 0, "a@b.c,d@e.f", "Send Mail Test", true, source);
    ASSERT_EQ(queues.mail.size(), 2u);
    // take removes the first record, so front then shows the second.
    const auto first = queues.mail.take();
    EXPECT_EQ(first.systemName, "Station");
    EXPECT_EQ(first.recipient, "a@b.c");
    EXPECT_EQ(first.text, "Send Mail Test");
    EXPECT_EQ(first.queuedLocalSeconds, 1700000000);
    EXPECT_TRUE(first.wait);
    EXPECT_EQ(queues.mail.front().recipient, "d@e.f");
    EXPECT_EQ(queues.mail.front().queuedLocalSeconds, 1700000000);

    SendEventTest(queues, 1, "/upload", "Send FTP Test", false, source);
    // Only servers 1 and 3 have an FTP address. Each gets a file whose suffix carries its number
    // counted from 1, and the comma in the password is kept.
    EXPECT_EQ(files, (std::vector<std::string> { "_FTP1", "_FTP3" }));
    ASSERT_EQ(queues.ftp.size(), 2u);
    EXPECT_EQ(queues.ftp.front().password, "p,w");
    EXPECT_EQ(queues.ftp.front().localFile, "/log/Listen/a_FTP1");
    EXPECT_EQ(queues.ftp.front().remoteFolder, "/upload");
    // Only the second server has an alert address, and the text given becomes the path.
    SendEventTest(queues, 2, "hello", "Send Message Test", false, source);
    ASSERT_EQ(queues.alert.size(), 1u);
    EXPECT_EQ(queues.alert.front().host, "10.0.0.9");
    EXPECT_EQ(queues.alert.front().path, "hello");
    // Kind 3 adds nothing, so 1 mail, 2 FTP and 1 alert record remain, 4 in all.
    SendEventTest(queues, 3, "x", "y", false, source);
    EXPECT_EQ(queues.total(), 4u);

    std::array<Module_DB_Access::ListenServerInfo, 3> none {};
    const TestSource empty { none, "S", 0, [&files](std::string_view) {
                                files.emplace_back("unexpected");
                                return std::filesystem::path();
                            } };
    common::notify::AlertQueues untouched;
    // With no FTP address anywhere there is no record and the file callback is never called, so
    // files still holds two entries.
    SendEventTest(untouched, 1, "/upload", "t", false, empty);
    EXPECT_TRUE(untouched.ftp.empty());
    EXPECT_EQ(files.size(), 2u);

    common::time::FakeClock clock;
    const auto now = std::chrono::floor<std::chrono::seconds>(clock.wallNow());
    // Local seconds are the fake clock's wall time, in whole seconds, plus the UTC offset at that
    // time.
    EXPECT_EQ(LocalSecondsNow(clock), 1'700'000'000 + Module_Time::GetUTCOffset(now));
}

} // namespace
} // namespace setup::grids
