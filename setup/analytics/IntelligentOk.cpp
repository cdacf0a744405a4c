/*
 * Sends the OK changes to the recorder. Trigger states are read first when the plan needs them,
 * the changes are worked out with PrepareOk, and then up to two pushes go out, analytics first and
 * camera event second. The first failure stops everything.
 */
#include "setup/analytics/IntelligentOk.h"

#include "common/lang/LangText.h"

namespace setup::analytics {

using Module_PublicFunction::GetLangText;

bool SendOk(platform::quillon::Quillon* control, const Module_GridProcess::NoticeSink& notice,
    IntelligentFormState& state, const KDTInfo& saved, const IntelligentSettingInfo& savedSettings)
{
    // Returns false with no notice when no recorder is chosen.
    if (!state.server)
        return false;
    auto& k = state.TmpKDT;
    auto& data = state.TmpKDTMDData;
    const QString failed = Module_GridProcess::RecorderPrefix(k) + GetLangText(9);
    // A trigger push from states never read would clear every camera trigger.
    if (OkNeedsTriggerRead(state, saved)) {
        if (control != nullptr)
            Module_GridProcess::GetKDTMDData(*control, k, data);
        // With no control the data is not refreshed, and its existing answered flag decides.
        if (!data.bAnswered) {
            notice(failed);
            return false;
        }
    }
    const OkPlan plan = PrepareOk(state, saved, savedSettings);
    // If nothing changed, the result is true without contacting the recorder.
    if (!plan.analyticsChanged && !plan.cameraEventChanged)
        return true;
    if (control == nullptr) {
        notice(failed);
        return false;
    }
    const bool actionList = k.sKDT_DeviceType == kActionListDeviceType;
    // Action-list devices push with the XML mode and show the failure text on -1; every other
    // device uses the CGI sender without an extra notice.
    const auto push = [&](int16_t xmlMode, int16_t cgiMode) {
        if (actionList) {
            if (Module_GridProcess::SetEventTriggerTo800(*control, notice, *state.server, xmlMode, k, data)
                != -1)
                return true;
            notice(failed);
            return false;
        }
        return Module_GridProcess::SetEventTriggerToNVR(*control, notice, k, cgiMode, data) != -1;
    };
    if (plan.analyticsChanged && !push(0, 0))
        return false;
    if (plan.cameraEventChanged && !push(-1, 1))
        return false;
    return true;
}

} // namespace setup::analytics
