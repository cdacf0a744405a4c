/*
 * Completes the viewer's device requests and stops continuous PTZ moves. OnCGIRequestDone and
 * OnCGIRequestFailed are the protocol XML queue's callbacks: a record-sync entry, known by its
 * queue tag, saves the returned segments and updates its recorder's sync state; other XML replies
 * go to the parser named by their user-data keyword, and CGI replies go to the service form by
 * request tag. StopContinuousPTZKinds sends stops for the requested continuous kinds that are
 * still raised and clears the flags it was asked about.
 */
#include "viewer/device/ParameterMain.h"

#include "common/db/Globals.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/PtzCommandMap.h"
#include "common/devicecmd/PtzCommands.h"
#include "common/devicecmd/RequestControl.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/log/Module_Log.h"
#include "common/util/RecorderLookup.h"
#include "platform/quillon/Quillon.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/EventQuery.h"
#include "viewer/device/RecordSync.h"
#include "viewer/device/RecordingIndex.h"
#include "viewer/device/ServiceForm.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace Module_Parameter_Main {

using namespace viewer::device;

namespace {

// Ends a record-sync request of the XML queue: the recorder's entry records the answer's
// time and is no longer pending, so its next sync can run. A failed request marks the
// recorder failed, which makes the next sync ask for one channel at a time.
void endRecordSync(int32_t k, int64_t returnTime, bool failed)
{
    auto& queue = ProXMLReturnArray();
    // An index outside the queue is ignored.
    if (k < 0 || static_cast<size_t>(k) >= queue.size())
        return;
    const RecSyncRec& e = queue[static_cast<size_t>(k)];
    // The entry stores its server one-based: lServer 3 is recorder index 2.
    Module_PublicFunction::SetNVRSyncTime(true, static_cast<int16_t>(e.lServer - 1), returnTime);
    auto& devices = MyDeviceArray();
    const auto d = static_cast<size_t>(Module_PublicFunction::GetNVRArrayIndex(
        static_cast<int16_t>(e.lServer - 1), devices, &DeviceArrayRec::iServer));
    // A negative index cast to size_t exceeds any size, so this one test rejects both a missing
    // and an out-of-range device.
    if (d >= devices.size())
        return;
    DeviceArrayRec& device = devices[d];
    // Success moves a negative status one step toward 0 (-3 becomes -2) and resets any other
    // status to 0.
    if (failed)
        device.lSyncStatus = kFailedSyncStatus;
    else
        device.lSyncStatus = device.lSyncStatus < 0 ? device.lSyncStatus + 1 : 0;
    device.lResponseTime = ResponseTime(e.lSendTime, returnTime);
    device.iSyncPending = 0;
}

bool isRecordSync(int32_t k)
{
    const auto& queue = ProXMLReturnArray();
    // A record sync is known by its queue entry's tag, not by the reply.
    return k >= 0 && static_cast<size_t>(k) < queue.size() && queue[static_cast<size_t>(k)].sTag == "RecSync";
}

void completeRecordSync(RequestControl& control, int32_t handle, int32_t k, int32_t result,
    int64_t returnTime, RecordingIndexWriter* writer)
{
    // A reply that is no accepted segment answer counts as a failed request.
    const std::string reply = control.GetXMLReply(handle);
    const bool readable
        = Module_XML::CheckCMDReturn(reply) == 0 && Module_XML::Parser_GetRecSyncData_XML(reply);
    // Segments are saved only from a readable reply, while the entry is ended either way.
    if (readable)
        ControlPro::SaveProSegmentReply(control, handle, k, result, writer);
    endRecordSync(k, returnTime, !readable);
}

void routeXmlReply(RequestControl& control, int32_t handle, int32_t k, int32_t result, int64_t returnTime,
    const ReplyRoutes& routes)
{
    const std::string reply = control.GetXMLReply(handle);
    // The request's user data names the parser; with an unknown keyword no parser reads the reply.
    const std::string keyword = Module_XML::GetUserData(reply);
    if (keyword == "GetCHSt")
        Module_XML::GetChannelStatus(reply);
    else if (keyword == "GetChannelInfo")
        Module_XML::ParseChannelTimeRange(reply);
    else if (keyword == "EVENTQUERY_NOID")
        Module_XML::Parser_GETSearch_Without_ID(reply, returnTime);
    else if (keyword == "EVENTQUERY_OPEN")
        Module_XML::Parser_GetOpenEventQueryID_XML(reply);
    else if (keyword == "EVENTQUERY_SEARCH" || keyword == "EVENTQUERY_NEXT")
        Module_XML::Parser_GetSearchEvent_XML(reply);
    else if (keyword == "CUSTOM_SET")
        Module_XML::Parser_GetCUSTOMEVENTTIME_XML(reply);
    else if (keyword == Module_XML::kChannelDataKeyword)
        Module_XML::Parser_GetChannelDataOfMediaDatabase_XML(reply);
    else if (keyword == "RecSync")
        completeRecordSync(control, handle, k, result, returnTime, routes.recordingIndex);
}

} // namespace

void OnCGIRequestDone(RequestControl& control, int32_t handle, int32_t queueIndex, int32_t result,
    int64_t returnTime, const ReplyRoutes& routes)
{
    try {
        // Known by its queue entry, so that an unreadable reply completes it as well.
        if (isRecordSync(queueIndex)) {
            completeRecordSync(control, handle, queueIndex, result, returnTime, routes.recordingIndex);
            return;
        }
        // An empty request tag marks an XML request, routed by its reply's user data; a non-empty
        // tag marks a CGI reply.
        const std::string tag = control.GetRequestTag(handle);
        if (tag.empty()) {
            routeXmlReply(control, handle, queueIndex, result, returnTime, routes);
            return;
        }
        std::string reply = control.GetCGIReply(handle);
        // With tag "-" or no service form the reply is read and dropped.
        if (tag != "-" && routes.service)
            routes.service->GetTransmitReturn(tag, reply);
    } catch (const std::exception&) {
        // A reply that cannot be routed is dropped; the queue frees its entry.
    }
}

void OnCGIRequestFailed(int32_t queueIndex, int32_t /*result*/, int64_t returnTime)
{
    // Only record-sync entries need work on failure: the recorder is marked failed and no longer
    // pending.
    if (isRecordSync(queueIndex))
        endRecordSync(queueIndex, returnTime, true);
}

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

void StopContinuousPTZ(platform::quillon::Quillon& control, int32_t channelCode)
{
    // All four kinds are requested.
    StopContinuousPTZKinds(control, channelCode, { true, true, true, true });
}

void StopContinuousPTZKinds(
    platform::quillon::Quillon& control, int32_t channelCode, const std::array<bool, 4>& kinds)
{
    // A negative channel code sends nothing and clears no flag.
    if (channelCode < 0)
        return;
    try {
        auto& all = ContinuousPtzFlags();
        devicecmd::PtzContinuousFlags flags {};
        // A kind is stopped only when it is both raised and requested.
        for (size_t k = 0; k < flags.size(); ++k)
            flags[k] = all[k] && kinds[k];
        // channelCode packs server and channel: 130 gives server 2, channel 2.
        const int32_t server = channelCode / 64;
        const int32_t channel = channelCode % 64;
        // The thrown error is logged by the handler below and leaves every flag as it was.
        if (server >= Module_DB_Access::kMaxKDT)
            throw std::out_of_range("server " + std::to_string(server));
        // With no kind raised nothing is sent, but the requested flags are still cleared below.
        const bool any = std::find(flags.begin(), flags.end(), true) != flags.end();
        if (any) {
            const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(server)];
            // Recorders outside the XML families take one CGI command carrying every stop
            // parameter.
            if (!Module_XML::IsXmlFamily(kdt.sKDT_DeviceType)) {
                const int handle = control.CreateCommand(0);
                if (handle < 0)
                    throw std::runtime_error("no command handle: " + std::to_string(handle));
                for (const auto& [code, value] : devicecmd::PlanCommandStops(flags))
                    control.SetCommandParam(handle, code, q(value));
                control.SendCommand(handle, q(kdt.sKDT_IP), kdt.iKDT_HttpPort, q(kdt.sKDT_UserName),
                    q(kdt.sKDT_Password), 1, kdt.iSub_ChannelID[static_cast<size_t>(channel)],
                    devicecmd::kPtzCommandCode, 0);
                control.ReleaseRequest(0, handle);
            } else {
                // Every raised kind gets its own stop: pan and zoom together need two.
                for (const std::string& body :
                    devicecmd::PlanXmlStops(flags, static_cast<int16_t>(channel))) {
                    const int handle = control.PostXML(q(kdt.sKDT_IP), kdt.iKDT_HttpPort,
                        q(kdt.sKDT_UserName), q(kdt.sKDT_Password), 1, q(body), 0, 0);
                    // A post that gets no handle is skipped; the remaining stops are still sent.
                    if (handle >= 0)
                        control.ReleaseRequest(1, handle);
                }
            }
        }
        // Reached only without a throw; requested kinds are cleared even when a post got no
        // handle.
        for (size_t k = 0; k < flags.size(); ++k)
            if (kinds[k])
                all[k] = false;
    } catch (const std::exception& e) {
        Module_Log::LogError("Module_Parameter_Main - StopContinuousPTZ", e.what());
    }
}

} // namespace Module_Parameter_Main
