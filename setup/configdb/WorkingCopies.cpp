#include "setup/configdb/WorkingCopies.h"

#include "common/views/ViewGlobals.h"

namespace Module_DB_Access {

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

void InitialSetValue()
{
    BasicDefaultEdit() = BasicDefaultInfo();
    BasicDefaultEdit().bModified = false;
    ScreenLayoutEdit() = ScreenLayoutInfo();
    bScreenLayoutChanged() = false;
    KDTEditList() = KDTList();
    KDTProEditList() = KDTProList();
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
}

} // namespace Module_DB_Access
