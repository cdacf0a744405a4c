/*
 * Holds the working copies that the settings pages edit, each a function-local static made on
 * first call and shared by every caller. InitialSetValue copies the loaded records into the
 * working copies and clears every change marker, so each save step's pending test starts false.
 * InitialSetUserValue does the same for the start-up record and the patterns only. The save steps
 * copy the other way, working to loaded, before they write.
 */
#include "setup/configdb/WorkingCopies.h"

#include "common/views/ViewGlobals.h"
#include "setup/configdb/Decoder.h"

namespace Module_DB_Access {

// Arrays sized kMaxKDT hold one entry per recorder slot, indexed like KDTList().
std::array<KDTProInfo, kMaxKDT>& KDTProEditList()
{
    static std::array<KDTProInfo, kMaxKDT> list;
    return list;
}
BasicDefaultRecord& BasicDefaultEdit()
{
    static BasicDefaultRecord record;
    return record;
}
std::vector<UserInfo>& UserEditList()
{
    static std::vector<UserInfo> list;
    return list;
}
ScreenLayoutRecord& ScreenLayoutEdit()
{
    static ScreenLayoutRecord record;
    return record;
}
// The screen layout and the default start use a separate changed flag rather than a marker inside
// the record.
bool& bScreenLayoutChanged()
{
    static bool changed = false;
    return changed;
}

std::array<EMapIconInfo, kMaxKDT>& EMapIconEditList()
{
    static std::array<EMapIconInfo, kMaxKDT> list;
    return list;
}

std::array<GroupInfo, kGroupCount>& GroupEditList()
{
    static std::array<GroupInfo, kGroupCount> list;
    return list;
}
std::array<ListenServerInfo, kListenServerCount>& ListenServerEditList()
{
    static std::array<ListenServerInfo, kListenServerCount> list;
    return list;
}
EventHandlingRecord& EventHandlingEdit()
{
    static EventHandlingRecord record;
    return record;
}
std::array<IntelligentSettingInfo, kMaxKDT>& IntelligentSettingEditList()
{
    static std::array<IntelligentSettingInfo, kMaxKDT> list;
    return list;
}

DefaultStartRecord& DefaultStartEdit()
{
    static DefaultStartRecord record;
    return record;
}
bool& bDefaultStartChanged()
{
    static bool changed = false;
    return changed;
}
std::vector<PatternInfo>& PatternEditList()
{
    static std::vector<PatternInfo> list;
    return list;
}

// Only the start-up record and patterns are reset here; the other working copies keep their edits.
void InitialSetUserValue()
{
    DefaultStartEdit() = DefaultStartInfo();
    bDefaultStartChanged() = false;
    PatternEditList() = PatternList();
    for (auto& p : PatternEditList())
        p.bChanged = false;
}

void InitialSetValue()
{
    BasicDefaultEdit() = BasicDefaultInfo();
    BasicDefaultEdit().bModified = false;
    ScreenLayoutEdit() = ScreenLayoutInfo();
    bScreenLayoutChanged() = false;
    KDTEditList() = KDTList();
    KDTProEditList() = KDTProList();
    // The slot markers, per-channel ones included, are cleared after the copy, so a slot left
    // marked in the loaded list does not count as pending.
    for (auto& k : KDTEditList()) {
        k.bModified = k.bNeedSave = false;
        k.bSub_CH_Modified = {};
    }
    EMapGroupEditList() = EMapGroupList();
    for (auto& g : EMapGroupEditList())
        g.bChanged = false;
    EMapIconEditList() = EMapIconList();
    for (auto& icons : EMapIconEditList())
        icons.bChanged = {};
    UserEditList() = UserList();
    for (auto& u : UserEditList())
        u.bModified = false;
    GroupEditList() = GroupList();
    for (auto& g : GroupEditList())
        g.bModified = false;
    ListenServerEditList() = ListenServerList();
    for (auto& s : ListenServerEditList())
        s.bModified = false;
    IntelligentSettingEditList() = IntelligentSettingList();
    for (auto& s : IntelligentSettingEditList())
        s.bChanged = {};
    // Region lists are copied whole and take the loaded lists' sizes.
    MotionROIEditList() = MotionROIList();
    ObjectLossROIEditList() = ObjectLossROIList();
    TripwireLineEditList() = TripwireLineList();
    for (auto& r : MotionROIEditList())
        r.bChanged = false;
    for (auto& r : ObjectLossROIEditList())
        r.bChanged = false;
    for (auto& r : TripwireLineEditList())
        r.bChanged = false;
    // The decoder step's pending test reads these markers, so clearing them keeps that step from
    // running until an entry is edited.
    KDVDeviceEditList() = KDVDeviceList();
    for (auto& unit : KDVDeviceEditList())
        unit.bChanged = false;
    EventHandlingEdit() = EventHandlingInfo();
    EventHandlingEdit().bChanged = false;
}

} // namespace Module_DB_Access
