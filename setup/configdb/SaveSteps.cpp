/*
 * Registers one save step per settings table with the shell's save routine, each pairing a pending
 * test on the working copies with a writer. A writer copies the working copy into the loaded list,
 * clears the loaded markers, calls the database writer and clears the working markers only when
 * that succeeded, so a failed table stays pending for the next save. The outcome tells the routine
 * whether the area was written and announced, written quietly, or failed. The order constants
 * decide the sequence of the steps.
 */
#include "setup/configdb/SaveSteps.h"

#include "common/app/AppGlobals.h"
#include "common/views/DefaultStart.h"
#include "common/views/Patterns.h"
#include "common/views/ViewGlobals.h"
#include "setup/configdb/AnalyticsWriter.h"
#include "setup/configdb/Autostart.h"
#include "setup/configdb/Decoder.h"
#include "setup/configdb/DefaultWriter.h"
#include "setup/configdb/EMapWriter.h"
#include "setup/configdb/KDTWriter.h"
#include "setup/configdb/NotifyWriter.h"
#include "setup/configdb/PrivilegeWriter.h"
#include "setup/configdb/UserWriter.h"
#include "setup/configdb/WorkingCopies.h"

#include <algorithm>
#include <memory>

namespace setup::configdb {

using setup::shell::SaveOutcome;
using setup::shell::SaveStep;
using setup::shell::SettingsArea;
namespace Order = setup::shell::SaveOrder;
namespace db = Module_DB_Access;

namespace {

SaveOutcome writeDefaults(const SaveStepContext& c)
{
    // The loaded record takes the working one before the write, so the writer stores what was
    // edited; its marker is cleared first so the loaded copy reads as unchanged.
    db::BasicDefaultInfo() = db::BasicDefaultEdit();
    db::BasicDefaultInfo().bModified = false;
    if (!db::SaveMyDefault())
        return SaveOutcome::Failed;
    db::BasicDefaultEdit().bModified = false;
    // The autostart entry is applied only after the write succeeded, and from the stored bStartup
    // value.
    ApplyAutostart(db::BasicDefaultInfo().bStartup, c.viewer, DefaultAutostartPlaces());
    return SaveOutcome::Written;
}

SaveOutcome writeRecorders(const SaveStepContext& c)
{
    // Slots are written one by one, and a failed slot does not stop the others. Example: slot 0
    // has only bNeedSave and is stored, slot 2 fails: announced stays false and wrote is true,
    // giving WrittenQuietly. If every marked slot fails the result is Failed; any stored slot that
    // had bModified makes it Written.
    bool announced = false, failed = false, wrote = false;
    for (int k = 0; k < db::kMaxKDT; ++k) {
        auto& edit = db::KDTEditList()[k];
        if (!edit.bModified && !edit.bNeedSave)
            continue;
        // The context callback runs for every slot about to be written, including one whose write
        // then fails.
        c.recordersWritten();
        db::KDTList()[k] = edit;
        db::KDTProList()[k] = db::KDTProEditList()[k];
        if (!db::SaveMyKDT(k)) {
            failed = true; // the slot stays marked and is written on the next save
            continue;
        }
        wrote = true;
        // This is read before the next line clears bModified; a slot saved only because of
        // bNeedSave does not make the step announced.
        announced = announced || edit.bModified;
        edit.bModified = edit.bNeedSave = false;
        // The per-channel markers are reset together with the slot markers, in both copies.
        edit.bSub_CH_Modified = {};
        db::KDTList()[k].bModified = db::KDTList()[k].bNeedSave = false;
        db::KDTList()[k].bSub_CH_Modified = {};
    }
    if (announced)
        return SaveOutcome::Written;
    return failed && !wrote ? SaveOutcome::Failed : SaveOutcome::WrittenQuietly;
}

SaveOutcome writeUsers(const SaveStepContext& c)
{
    auto& edit = db::UserEditList();
    auto& users = db::UserList();
    // The loaded list only grows here: entries beyond the working list's size are kept, and only
    // entries marked bModified replace their loaded counterparts.
    if (users.size() < edit.size())
        users.resize(edit.size());
    for (size_t i = 0; i < edit.size(); ++i)
        if (edit[i].bModified)
            users[i] = edit[i];
    // monitorCount is read at save time, so new users' start rows take the current monitor count.
    if (!db::SaveUsers(c.monitorCount()))
        return SaveOutcome::Failed;
    for (size_t i = 0; i < edit.size(); ++i) {
        if (!edit[i].bModified)
            continue;
        users[i].bModified = edit[i].bModified = false;
        edit[i].sPSWD = users[i].sPSWD; // the stored hash; the typed password is gone
        edit[i].sTypedPassword.clear();
    }
    return SaveOutcome::Written;
}

SaveOutcome writeScreenLayout()
{
    // On failure bScreenLayoutChanged stays set, which keeps the step pending.
    db::ScreenLayoutInfo() = db::ScreenLayoutEdit();
    if (!db::SaveScreenLayout())
        return SaveOutcome::Failed;
    db::bScreenLayoutChanged() = false;
    return SaveOutcome::Written;
}

SaveOutcome writeEMap()
{
    bool failed = false;
    auto& groups = db::EMapGroupEditList();
    // Groups and icons are written independently. A failure in one still lets the other be
    // written; the step then reports Failed, while the stored half's markers are cleared.
    if (std::ranges::any_of(groups, [](const db::EMapGroupInfo& g) { return g.bChanged; })) {
        db::EMapGroupList() = groups;
        for (auto& g : db::EMapGroupList())
            g.bChanged = false;
        if (db::SaveEMapGroup())
            for (auto& g : groups)
                g.bChanged = false;
        else
            failed = true;
    }
    auto& icons = db::EMapIconEditList();
    // An icon entry counts as changed when any one of its per-element markers is set.
    const auto iconChanged
        = [](const db::EMapIconInfo& i) { return std::ranges::any_of(i.bChanged, std::identity {}); };
    if (std::ranges::any_of(icons, iconChanged)) {
        db::EMapIconList() = icons;
        for (auto& i : db::EMapIconList())
            i.bChanged = {};
        if (db::SaveEMapIcon())
            for (auto& i : icons)
                i.bChanged = {};
        else
            failed = true;
    }
    return failed ? SaveOutcome::Failed : SaveOutcome::Written;
}

template <class List> bool anyChanged(const List& list)
{
    return std::ranges::any_of(list, [](const auto& e) { return e.bChanged; });
}

bool anyChannelChanged(const std::array<db::IntelligentSettingInfo, db::kMaxKDT>& list)
{
    return std::ranges::any_of(
        list, [](const auto& s) { return std::ranges::any_of(s.bChanged, std::identity {}); });
}

// A region list: the loaded list takes the working list's size and entries, then the table
// is rewritten; the working markers are cleared by the writer when it held.
template <class Info> bool writeRegions(std::vector<Info>& edit, std::vector<Info>& list, int16_t (*write)())
{
    // An untouched list counts as success without any write. The writers return 1 on success, and
    // any other value is a failure.
    if (!anyChanged(edit))
        return true;
    list = edit;
    return write() == 1;
}

SaveOutcome writeAnalytics()
{
    // Each later call keeps writeRegions on the left of &&, so it runs even after an earlier list
    // failed; with ok on the left, the remaining lists would be skipped.
    bool ok = writeRegions(db::MotionROIEditList(), db::MotionROIList(), db::SetMDROI);
    ok = writeRegions(db::ObjectLossROIEditList(), db::ObjectLossROIList(), db::SetOBLossROI) && ok;
    ok = writeRegions(db::TripwireLineEditList(), db::TripwireLineList(), db::SetTripWireROI) && ok;
    auto& edit = db::IntelligentSettingEditList();
    if (anyChannelChanged(edit)) {
        // Only slots with a changed channel marker are copied; the others keep their loaded
        // settings.
        for (int k = 0; k < db::kMaxKDT; ++k)
            if (std::ranges::any_of(edit[k].bChanged, std::identity {}))
                db::IntelligentSettingList()[k] = edit[k];
        if (db::SetEventInfo(db::KDTEditList()))
            for (auto& s : edit)
                s.bChanged = {};
        else
            ok = false;
    }
    return ok ? SaveOutcome::Written : SaveOutcome::Failed;
}

SaveOutcome writeGroups()
{
    auto& edit = db::GroupEditList();
    // The whole group array is copied, whether or not each group was modified.
    db::GroupList() = edit;
    for (auto& g : db::GroupList())
        g.bModified = false;
    // Both group tables are written as one unit against the working recorder list, so recorders
    // configured in this session get their rights rows.
    if (!db::SaveGroupAndRecorderPrivileges(db::KDTEditList()))
        return SaveOutcome::Failed;
    for (auto& g : edit)
        g.bModified = false;
    return SaveOutcome::Written;
}

SaveOutcome writeListenServers()
{
    auto& edit = db::ListenServerEditList();
    for (size_t i = 0; i < edit.size(); ++i)
        if (edit[i].bModified) {
            // The copy from the working entry would otherwise overwrite this value.
            const auto sending = db::ListenServerList()[i].lMailSendTime; // run-time, kept
            db::ListenServerList()[i] = edit[i];
            db::ListenServerList()[i].lMailSendTime = sending;
            db::ListenServerList()[i].bModified = false;
        }
    // Every server row is stored from the loaded list, modified or not.
    if (!db::SaveMyListenServer())
        return SaveOutcome::Failed;
    for (auto& s : edit)
        s.bModified = false;
    return SaveOutcome::Written;
}

SaveOutcome writeStartup()
{
    db::DefaultStartInfo() = db::DefaultStartEdit();
    if (!db::SaveDefaultStart())
        return SaveOutcome::Failed;
    db::bDefaultStartChanged() = false;
    return SaveOutcome::Written;
}

// Patterns belong to no settings area: written, never announced.
SaveOutcome writePatterns()
{
    db::PatternList() = db::PatternEditList();
    // The name is read at save time, so a switch made by FallBackToAnonymous before this step is
    // what the pattern rows carry.
    if (!db::SaveMyPattern(0, common::app::LoginUserName()))
        return SaveOutcome::Failed;
    for (auto& p : db::PatternEditList())
        p.bChanged = false;
    return SaveOutcome::WrittenQuietly;
}

SaveOutcome writeDecoder()
{
    auto& edit = db::KDVDeviceEditList();
    bool ok = true;
    // Every decoder entry is copied and written, changed or not. A failure does not stop the rest,
    // and only the entries that were stored lose their marker.
    for (size_t i = 0; i < edit.size(); ++i) {
        db::KDVDeviceList()[i] = edit[i];
        db::KDVDeviceList()[i].bChanged = false;
        if (db::SaveMyKDV(static_cast<int>(i)))
            edit[i].bChanged = false;
        else
            ok = false;
    }
    return ok ? SaveOutcome::Written : SaveOutcome::Failed;
}

SaveOutcome writeEventHandling()
{
    db::EventHandlingInfo() = db::EventHandlingEdit();
    // As with the defaults: the loaded copy is unmarked before the write, and the working marker
    // is cleared only after it succeeded.
    db::EventHandlingInfo().bChanged = false;
    if (!db::SaveEventHandling())
        return SaveOutcome::Failed;
    db::EventHandlingEdit().bChanged = false;
    return SaveOutcome::Written;
}

} // namespace

void FallBackToAnonymous()
{
    const auto& edit = db::UserEditList();
    // There is nothing to do when the login is already anonymous.
    if (common::app::LoginUserName() == common::app::kAnonymousUser)
        return;
    // This holds when every working entry has an empty name, including an empty list; a single
    // named user keeps the current login.
    if (std::ranges::none_of(edit, [](const db::UserInfo& u) { return !u.sUser.empty(); }))
        common::app::setLoginUserName(common::app::kAnonymousUser);
}

void AddSaveSteps(setup::shell::SaveRoutine& routine, SaveStepContext context)
{
    // The context is moved into one shared object, so every step that captures c uses the same
    // instance after AddSaveSteps returns; steps needing no context capture nothing.
    auto c = std::make_shared<SaveStepContext>(std::move(context));
    routine.add({ .order = Order::System,
        .area = SettingsArea::System,
        .family = "configdb",
        .pending = [] { return db::BasicDefaultEdit().bModified; },
        .write = [c] { return writeDefaults(*c); } });
    routine.add({ .order = Order::Recorders,
        .area = SettingsArea::Recorders,
        .family = "configdb",
        .pending =
            [] {
                // bNeedSave alone also makes a slot pending, so a slot can be written without any
                // edit by the user.
                return std::ranges::any_of(
                    db::KDTEditList(), [](const db::KDTInfo& k) { return k.bModified || k.bNeedSave; });
            },
        .write = [c] { return writeRecorders(*c); } });
    routine.add({ .order = Order::Analytics,
        .area = SettingsArea::Analytics,
        .family = "configdb",
        .pending =
            [] {
                return anyChanged(db::MotionROIEditList()) || anyChanged(db::ObjectLossROIEditList())
                    || anyChanged(db::TripwireLineEditList())
                    || anyChannelChanged(db::IntelligentSettingEditList());
            },
        .write = [] { return writeAnalytics(); } });
    routine.add({ .order = Order::UsersGroups,
        .area = SettingsArea::UsersGroups,
        .family = "configdb",
        .pending =
            [] {
                return std::ranges::any_of(
                    db::GroupEditList(), [](const db::GroupInfo& g) { return g.bModified; });
            },
        .write = [] { return writeGroups(); } });
    routine.add({ .order = Order::EventServers,
        .area = SettingsArea::EventServers,
        .family = "configdb",
        .pending =
            [] {
                return std::ranges::any_of(
                    db::ListenServerEditList(), [](const db::ListenServerInfo& s) { return s.bModified; });
            },
        .write = [] { return writeListenServers(); } });
    routine.add({ .order = Order::Decoders,
        .area = SettingsArea::Decoders,
        .family = "configdb",
        .pending = [] { return anyChanged(db::KDVDeviceEditList()); },
        .write = [] { return writeDecoder(); } });
    routine.add({ .order = Order::EventHandling,
        .area = SettingsArea::EventHandling,
        .family = "configdb",
        .pending = [] { return db::EventHandlingEdit().bChanged; },
        .write = [] { return writeEventHandling(); } });
    routine.add({ .order = Order::ScreenLayout,
        .area = SettingsArea::ScreenLayout,
        .family = "configdb",
        .pending = [] { return db::bScreenLayoutChanged(); },
        .write = [] { return writeScreenLayout(); } });
    routine.add({ .order = Order::Startup,
        .area = SettingsArea::Startup,
        .family = "configdb",
        .pending = [] { return db::bDefaultStartChanged(); },
        .write = [] { return writeStartup(); } });
    // With no area there is nothing to announce, which matches writePatterns returning
    // WrittenQuietly.
    routine.add({ .order = Order::Patterns,
        .area = std::nullopt,
        .family = "configdb",
        .pending = [] { return anyChanged(db::PatternEditList()); },
        .write = [] { return writePatterns(); } });
    routine.add({ .order = Order::EMap,
        .area = SettingsArea::EMap,
        .family = "configdb",
        .pending =
            [] {
                return std::ranges::any_of(db::EMapGroupEditList(), [](const db::EMapGroupInfo& g) {
                    return g.bChanged;
                }) || std::ranges::any_of(db::EMapIconEditList(), [](const db::EMapIconInfo& i) {
                    return std::ranges::any_of(i.bChanged, std::identity {});
                });
            },
        .write = [] { return writeEMap(); } });
    routine.add({ .order = Order::UsersGroups + 5, // after the groups' step
        .area = SettingsArea::UsersGroups,
        .family = "configdb",
        .pending =
            [] {
                return std::ranges::any_of(
                    db::UserEditList(), [](const db::UserInfo& u) { return u.bModified; });
            },
        .write = [c] { return writeUsers(*c); } });
}

} // namespace setup::configdb
