/*
 * Holds one constant table per dialog of this folder: each Control gives a widget's object name,
 * its rectangle in twips inside its window or page, and its caption text number. Make builds a
 * widget of any type under a parent, Place sets the object name and the geometry converted by
 * ToPixels, and a nonzero text number tags the widget "Caption:N" under kTagProperty. SizeOf turns
 * a Window rectangle into a pixel size.
 */
#pragma once
// Where the controls of this folder's dialogs stand, in twips inside their window: the one
// place of their geometry.
#include "common/lang/FormCaptions.h"
#include "setup/shell/ShellLayout.h"

#include <QWidget>

#include <string_view>

namespace setup::users::Layout {

using setup::shell::TwipsRect;

// The name becomes the Qt object name, rect is in twips, and text 0 leaves the widget without a
// caption tag.
struct Control {
    std::string_view name;
    TwipsRect rect;
    int text = 0; // caption text number, 0 none
};

inline void Place(QWidget& w, const Control& c)
{
    using setup::shell::ToPixels;
    // A string_view need not end in a terminator, so its size is passed explicitly instead of
    // reading up to a null.
    w.setObjectName(QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())));
    w.setGeometry(
        ToPixels(c.rect.left), ToPixels(c.rect.top), ToPixels(c.rect.width), ToPixels(c.rect.height));
}
// A control of a dialog in its place, with its caption tag.
template <typename W> W* Make(QWidget* parent, const Control& c)
{
    // With a non-null parent, Qt's parent takes ownership and deletes the widget with itself; the
    // caller does not own the returned pointer.
    auto* w = new W(parent);
    Place(*w, c);
    if (c.text != 0)
        w->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(c.text));
    return w;
}
// Only width and height are converted; left and top are dropped, and every Window here starts at
// 0, 0.
inline QSize SizeOf(TwipsRect r)
{
    return { setup::shell::ToPixels(r.width), setup::shell::ToPixels(r.height) };
}

// The user-and-password prompt.
namespace UserPass {
inline constexpr TwipsRect Window { 0, 0, 4515, 1815 };
// Captions start 60 twips lower than their boxes and are 60 shorter: caption 180 + 330 and box 120
// + 390 both end at 510, so their bottoms line up.
inline constexpr Control UserCaption { "Label1", { 120, 180, 1200, 330 }, 465 };
inline constexpr Control User { "Text1", { 1440, 120, 2880, 390 } };
inline constexpr Control PasswordCaption { "Label2", { 120, 660, 1200, 330 }, 466 };
inline constexpr Control Password { "Text2", { 1440, 600, 2880, 390 } };
inline constexpr Control Ok { "lbOK", { 3120, 1140, 1200, 420 }, 755 };
} // namespace UserPass

// The recorder account book.
namespace Account {
inline constexpr TwipsRect Window { 0, 0, 6600, 6000 };
inline constexpr Control Grid { "Grid_Account", { 120, 120, 6240, 3000 } };
inline constexpr Control UserCaption { "lb_Account_0", { 120, 3300, 2000, 300 }, 40 };
inline constexpr Control User { "Text_Account_0", { 120, 3600, 3000, 360 } };
inline constexpr Control PasswordCaption { "lb_Account_1", { 3360, 3300, 2000, 300 }, 41 };
inline constexpr Control Password { "Text_Account_1", { 3360, 3600, 3000, 360 } };
inline constexpr Control Mask { "Chk_PasswordMask", { 3360, 4080, 3000, 300 }, 830 };
// Add, OK and Cancel are 1500 wide and 180 apart: 1200 + 1500 + 180 = 2880, and 2880 + 1500 + 180
// = 4560.
inline constexpr Control Add { "lbAccountApply_0", { 1200, 5160, 1500, 420 }, 385 };
inline constexpr Control Ok { "lbAccountApply_1", { 2880, 5160, 1500, 420 }, 755 };
inline constexpr Control Cancel { "lbAccountApply_2", { 4560, 5160, 1500, 420 }, 475 };
} // namespace Account

// The user setting dialog.
namespace UserSetting {
inline constexpr TwipsRect Window { 0, 0, 9315, 6600 };
inline constexpr Control PhotoCaption { "lbUser_9", { 240, 120, 1200, 300 }, 646 };
inline constexpr Control PhotoHint { "lbUser_10", { 1440, 120, 2400, 300 }, 647 };
// The photo runs from 480 down to 3480, so the phone row starts below it at 3720. The name to
// company rows fill the column to its right in steps of 480 twips.
inline constexpr Control Photo { "Image1", { 240, 480, 2400, 3000 } };
inline constexpr Control NameCaption { "lbUser_0", { 2880, 540, 2000, 300 }, 649 };
inline constexpr Control Name { "txtUser_0", { 4920, 480, 2640, 360 } };
inline constexpr Control NameCheck { "lbUserCheck", { 7680, 480, 1200, 360 }, 648 };
inline constexpr Control PasswordCaption { "lbUser_1", { 2880, 1020, 2000, 300 }, 575 };
inline constexpr Control Password { "txtUser_1", { 4920, 960, 2640, 360 } };
inline constexpr Control ConfirmCaption { "lbUser_8", { 2880, 1500, 2000, 300 }, 650 };
inline constexpr Control Confirm { "txtUser_7", { 4920, 1440, 2640, 360 } };
inline constexpr Control GroupCaption { "lbUser_7", { 2880, 1980, 2000, 300 }, 423 };
inline constexpr Control Group { "cmbUser", { 4920, 1920, 2640, 360 } };
inline constexpr Control CompanyCaption { "lbUser_2", { 2880, 2460, 2000, 300 }, 417 };
inline constexpr Control Company { "txtUser_2", { 4920, 2400, 3960, 360 } };
inline constexpr Control PhoneCaption { "lbUser_3", { 240, 3780, 1500, 300 }, 418 };
inline constexpr Control Phone { "txtUser_3", { 1800, 3720, 2640, 360 } };
inline constexpr Control MobileCaption { "lbUser_6", { 4560, 3780, 1500, 300 }, 421 };
inline constexpr Control Mobile { "txtUser_6", { 6120, 3720, 2760, 360 } };
inline constexpr Control Mail1Caption { "lbUser_4", { 240, 4260, 1500, 300 }, 419 };
inline constexpr Control Mail1 { "txtUser_4", { 1800, 4200, 7080, 360 } };
inline constexpr Control Mail2Caption { "lbUser_5", { 240, 4740, 1500, 300 }, 420 };
inline constexpr Control Mail2 { "txtUser_5", { 1800, 4680, 7080, 360 } };
inline constexpr Control Necessary { "lbUser_11", { 240, 5520, 2400, 300 }, 651 };
inline constexpr Control Ok { "lbUserApply_0", { 5880, 5400, 1300, 420 }, 755 };
inline constexpr Control Cancel { "lbUserApply_1", { 7440, 5400, 1300, 420 }, 475 };
} // namespace UserSetting

// The group rights dialog: two pages at the same place.
namespace GroupPrivilege {
inline constexpr TwipsRect Window { 0, 0, 12600, 8250 };
// Both pages share one rectangle. The controls listed for them use coordinates inside a page: the
// titles start at 0, 0 and are as wide as the page, 12135.
inline constexpr Control Page0 { "Frame1_0", { 240, 480, 12135, 7335 } };
inline constexpr Control Page1 { "Frame1_1", { 240, 480, 12135, 7335 } };
// Page 0.
inline constexpr Control Title0 { "lbTitle_0", { 0, 0, 12135, 360 }, 837 };
inline constexpr Control GroupCaption { "lbGroup_0", { 240, 540, 1800, 300 }, 630 };
inline constexpr Control GroupName { "lbGroup_1", { 2160, 480, 3600, 360 } };
inline constexpr Control LiveBox { "Chk_GroupPrivilege_2", { 240, 1080, 2400, 300 }, 100 };
inline constexpr Control SettingBox { "Chk_GroupPrivilege_0", { 2760, 1080, 2400, 300 }, 320 };
inline constexpr Control ExportBox { "Chk_GroupPrivilege_1", { 5280, 1080, 2400, 300 }, 740 };
// KDVBox has no caption number, so Make sets no tag on it.
inline constexpr Control KDVBox { "Chk_GroupPrivilege_4", { 7800, 1080, 2400, 300 } };
inline constexpr Control RecorderCaption { "lbNVR_5", { 240, 1620, 4000, 300 }, 838 };
inline constexpr Control AllBox { "Chk_GroupPrivilege_3", { 10680, 1620, 1200, 300 }, 279 };
inline constexpr Control Recorders { "Grid_NVRList", { 240, 2040, 11655, 2880 } };
inline constexpr Control Ok0 { "lbGroupPrivilege_0", { 8760, 6600, 1500, 420 }, 755 };
inline constexpr Control Cancel0 { "lbGroupPrivilege_1", { 10440, 6600, 1500, 420 }, 475 };
// Page 1.
inline constexpr Control Title1 { "lbTitle_1", { 0, 0, 12135, 360 }, 838 };
inline constexpr Control IdCaption { "lbNVR_0", { 240, 540, 1200, 300 }, 274 };
inline constexpr Control Id { "lbNVR_2", { 1440, 480, 900, 360 } };
inline constexpr Control NameCaption { "lbNVR_1", { 2640, 540, 1500, 300 }, 283 };
inline constexpr Control Name { "lbNVR_3", { 4200, 480, 4200, 360 } };
inline constexpr Control ChannelCaption { "lbNVR_4", { 240, 1020, 3000, 300 }, 784 };
inline constexpr Control ChannelAll { "Chk_NVRPrivilege", { 10680, 1020, 1200, 300 }, 279 };
inline constexpr Control Channels { "Grid_ChannelPrivilege", { 240, 1380, 11655, 4695 } };
// kLegendTop is a bare top coordinate: the channel grid ends at 1380 + 4695 = 6075, so 6180 starts
// 105 twips below it.
inline constexpr int kLegendTop = 6180;
// OK and Cancel on page 1 stand where they stand on page 0.
inline constexpr Control Ok1 { "lbNVRPrivilege_0", { 8760, 6600, 1500, 420 }, 755 };
inline constexpr Control Cancel1 { "lbNVRPrivilege_1", { 10440, 6600, 1500, 420 }, 475 };
} // namespace GroupPrivilege

// The lower half of the Users page (the upper half holds the group grid).
namespace UsersPage {
inline constexpr Control GroupTitle { "lbTitle_12", { 60, 60, 9855, 360 }, 785 };
// The group grid ends at 480 + 3840 = 4320. The user title and Add share the top 4560, and the
// user grid runs from 5040 to 8880.
inline constexpr Control Groups { "Grid_GroupList", { 60, 480, 9855, 3840 } };
inline constexpr Control UserTitle { "lbTitle_13", { 60, 4560, 9855, 360 }, 786 };
inline constexpr Control Add { "lbUserAdd", { 8400, 4560, 1500, 360 }, 385 };
inline constexpr Control Users { "Grid_UsersList", { 60, 5040, 9855, 3840 } };
} // namespace UsersPage

} // namespace setup::users::Layout
