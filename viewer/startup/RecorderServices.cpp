/*
 * Sets up the analytics kernel when the service form loads, in three passes over the recorder
 * table with a fixed order between them. The first pass initialises the engine on the Database
 * folder and starts detection on every channel that has some analytics enabled, noting which
 * channels started. The second pass writes motion regions and parameters, but only for channels
 * that started and have motion enabled. The third pass marks each recorder's event source and
 * opens the event-notify link of plain-CGI recorders with camera motion detection; the frame-rate
 * interval comes last.
 */
#include "viewer/startup/RecorderServices.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/log/Module_Log.h"
#include "viewer/events/AnalyticsKernel.h"
#include "viewer/events/EventIntake.h"
#include "viewer/events/MotionRegions.h"
#include "viewer/service/ServiceLogic.h"

#include <algorithm>
#include <set>
#include <string>

namespace viewer::startup {
namespace {

// Every step goes to the device log under the program name, the logged-in user and one fixed
// source tag, so all lines of this set-up read as part of the service form's load.
void logStep(const std::string& text)
{
    Module_Log::LogSave(common::app::kAppName, Module_Log::LogDevice, common::app::LoginUserName(),
        "Form_Service - Form_Load", text);
}

// Turns zero-based indexes into the one-based numbers the log shows: s 0, c 3 gives "server 1
// channel 4".
std::string where(size_t s, int c)
{
    return "server " + std::to_string(s + 1) + " channel " + std::to_string(c + 1);
}

} // namespace

void SetUpKernelServices(viewer::events::AnalyticsKernel& kernel, const std::filesystem::path& appFolder)
{
    using namespace viewer::events;
    // Not const, because the third pass writes the event-link flag and the connection id back into
    // each recorder's record.
    auto& servers = Module_DB_Access::KDTList();
    const auto& settings = Module_DB_Access::IntelligentSettingList();
    const auto& regions = Module_DB_Access::MotionROIList();
    // The first two passes read settings[s] beside servers[s], so they stop at the shorter of the
    // two tables.
    const size_t slotCount = std::min(servers.size(), settings.size());

    const std::string folder = (appFolder / "Database").string() + "/";
    // A negative result is only logged; the channel starts below are still tried.
    if (kernel.IM_Initial(folder, "1024,0,1024,1024,1024") < 0)
        logStep("analytics engine not initialised");

    // Holds the codes of channels whose start returned zero or more, which the second pass
    // requires before it writes anything.
    std::set<int32_t> started;
    for (size_t s = 0; s < slotCount; ++s) {
        const auto& kdt = servers[s];
        if (kdt.sKDT_IP.empty())
            continue;
        const auto& set = settings[s];
        // The channel runs to the recorder's own channel count or kChannelsPerServer, whichever is
        // smaller.
        for (int c = 0; c < kdt.iKDT_Maxchannel && c < kChannelsPerServer; ++c) {
            const auto i = static_cast<size_t>(c);
            const int32_t type = viewer::service::AnalyticsType(set.bMotionEnable[i], set.bMaliciousEnable[i],
                set.bObjectLossEnable[i], set.bTripwireEnable[i]);
            // A type of 0 means no analytics is enabled on the channel, so nothing is started for
            // it.
            if (type == 0)
                continue;
            // The code is unique per server and channel because c stays below kChannelsPerServer:
            // server index 2, channel 5 gives 2 * kChannelsPerServer + 5.
            const int32_t code = static_cast<int32_t>(s) * kChannelsPerServer + c;
            // The device-type argument is 0 for "KDT" recorders and 5 for every other family.
            const int32_t r = kernel.StartIM_Detection(kdt.lSub_CH_IntelligentID[i], code, kdt.sKDT_IP,
                kdt.iKDT_HttpPort, kdt.iKDT_VideoPort, kdt.sKDT_UserName, kdt.sKDT_Password,
                kdt.iSub_ChannelID[i], kdt.sKDT_DeviceType == "KDT" ? 0 : 5, 0, type);
            if (r >= 0)
                started.insert(code);
            logStep("analytics " + std::to_string(type) + " on " + where(s, c)
                + (r < 0 ? " not started (" + std::to_string(r) + ")" : " started"));
        }
    }

    // Regions and motion parameters live on the channel's stream module, which the start
    // above has made: written earlier (or after a failed start), each cell would make a
    // module of its own.
    for (size_t s = 0; s < slotCount; ++s) {
        const auto& kdt = servers[s];
        if (kdt.sKDT_IP.empty())
            continue;
        const auto& set = settings[s];
        for (int c = 0; c < kdt.iKDT_Maxchannel && c < kChannelsPerServer; ++c) {
            const auto i = static_cast<size_t>(c);
            const int32_t code = static_cast<int32_t>(s) * kChannelsPerServer + c;
            // Channels with motion disabled, or whose start failed in the first pass, are skipped.
            if (!set.bMotionEnable[i] || started.count(code) == 0)
                continue;
            const auto found = FindRegion(regions, static_cast<int>(s), c);
            const bool marked = found && RegionMarked(regions[*found]);
            // With no stored region for the channel, or one that has no marked cells, the cleared
            // cell set is written.
            Set_MD_ROI(kernel, code, marked ? StoredRegionCells(regions[*found]) : ClearedRegionCells());
            kernel.SetIM_MotionParam(code, 0, 2, 20, set.lMotionSensitivity[i], 5, 5, 10);
            // The commit comes after both the region and the motion parameters have been set on
            // the code.
            kernel.CommitIM_ROI(code);
        }
    }

    // This pass runs over the whole recorder table, since it reads no settings.
    for (size_t s = 0; s < servers.size(); ++s) {
        auto& kdt = servers[s];
        if (kdt.sKDT_IP.empty())
            continue;
        // The XML families report through protocol sessions instead.
        kdt.bKDT_ProEventLink = kdt.sKDT_DeviceType != "KDT";
        // True when any channel of the recorder has camera motion detection enabled.
        bool motion = false;
        for (int c = 0; c < kdt.iKDT_Maxchannel && c < kChannelsPerServer; ++c)
            motion = motion || kdt.bSub_CH_Cam_MD_Enabled[static_cast<size_t>(c)];
        if (!motion || kdt.sKDT_DeviceType != "KDT")
            continue;
        // A negative id is stored as it is and logged as refused.
        kdt.lKDT_EventConnID = kernel.ConnectEventNotify(
            kdt.sKDT_IP, kdt.iKDT_VideoPort, kdt.sKDT_UserName, kdt.sKDT_Password);
        logStep("event link of server " + std::to_string(s + 1) + " "
            + (kdt.lKDT_EventConnID < 0 ? "refused"
                                        : "connected as " + std::to_string(kdt.lKDT_EventConnID)));
    }

    kernel.put_FrameRateNotifyInterval(kFrameRateNotifyInterval_ms);
}

} // namespace viewer::startup
