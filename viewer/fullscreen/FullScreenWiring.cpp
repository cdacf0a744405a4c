/*
 * Builds the FullScreenHost by filling a FullScreenContext with the live kernel getter, the PTZ
 * sender and callbacks into the viewer's session, privilege, language, log and monitor services.
 * The permission callbacks read the logged-in user's group on each call, so a change of login
 * takes effect without rebuilding the host.
 */
#include "viewer/fullscreen/FullScreenWiring.h"

#include "common/app/AppGlobals.h"
#include "common/db/CheckPrivilege.h"
#include "common/lang/LangText.h"
#include "common/syslog/SystemLog.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/time/Module_Time.h"
#include "common/time/modTimeZone.h"
#include "common/views/ViewGlobals.h"
#include "viewer/fullscreen/FullScreenState.h"
#include "viewer/service/ServiceLogic.h"
#include "viewer/service/SessionGlobals.h"

namespace viewer::fullscreen {

namespace {

constexpr int16_t kLiveRight = 0;
constexpr int16_t kPtzRight = 1;

// The logged-in user's group may use this right on the channel.
bool mayUse(int32_t code, int16_t right)
{
    // The group is worked out again from the current login user and group indexes on every check.
    const int16_t group = viewer::service::LoggedInGroupIndex(
        viewer::service::LoginUserIndex(), viewer::service::LoginGroupIndex());
    // The code splits into recorder index code/64 and channel index code%64; 130 gives 2 and 2.
    return Module_PublicFunction::CheckPrivilege(
        group, static_cast<int16_t>(code / 64), static_cast<int16_t>(code % 64), right);
}

} // namespace

std::unique_ptr<FullScreenHost> MakeFullScreenHost(
    std::function<viewer::live::LiveKernel*()> kernel, FullScreenPtz* ptz)
{
    FullScreenContext c;
    c.kernel = std::move(kernel);
    c.ptz = ptz;
    c.permitted = [](int32_t code) { return mayUse(code, kLiveRight); };
    c.ptzPermitted = [](int32_t code) { return mayUse(code, kPtzRight); };
    c.titleWord = [] { return Module_PublicFunction::GetLangText(438); };
    // Each entry is stamped with the local time converted to Unix time and with the current login
    // user name.
    c.systemLog = [](const QString& text) {
        Module_DB_Access::SaveSystemLog(
            static_cast<int32_t>(modTimeZone::GetUnixTime(Module_Time::LocalNow())),
            common::app::LoginUserName(), text.toStdString());
    };
    // The main viewer's effective monitor, compared with every window's own.
    c.mainMonitor = [] {
        // Slot 0 makes the main viewer fall back to monitor 1 when its stored monitor does not
        // exist.
        return EffectiveMonitor(
            Module_DB_Access::ScreenLayoutInfo().Form_MainViewer, 0, Module_GetMonitorInfo::MonitorCount());
    };
    return std::make_unique<FullScreenHost>(std::move(c));
}

} // namespace viewer::fullscreen
