/*
 * Completes the record-sync requests of two queues. For the group queue, OnSyncRequestDone splits
 * a plain-CGI answer into colon-separated segment lines, hands each segment to the
 * RecordingIndexWriter, and updates the recorder's DeviceArrayRec: sync reply time, sync status,
 * response time and pending flag. SaveProSegmentReply stores the segments of the XML queue, parsed
 * by Parser_GetRecSyncData_XML, and leaves the device entry alone. SetNVRSyncTime stamps the reply
 * time on a device entry of one family, and GetIn4CHList builds a request's channel list.
 */
#include "viewer/device/RecordSync.h"

#include "common/db/Globals.h"
#include "common/devicecmd/RequestControl.h"
#include "common/devicecmd/XmlReply.h"
#include "common/log/Module_Log.h"
#include "common/time/PublicFunctionTime.h"
#include "common/util/RecorderLookup.h"
#include "viewer/device/RecordingIndex.h"
#include "viewer/device/RecordingIndexWriter.h"

#include <algorithm>

namespace viewer::device {
namespace {

constexpr int32_t kRecordSyncKind = 12;

// A negative or unknown index gives a value that, cast to size_t, fails the size check, so the
// result is null.
DeviceArrayRec* deviceOf(int32_t serverIndex)
{
    auto& devices = MyDeviceArray();
    const int16_t d = Module_PublicFunction::GetNVRArrayIndex(
        static_cast<int16_t>(serverIndex), devices, &DeviceArrayRec::iServer);
    return static_cast<size_t>(d) < devices.size() ? &devices[static_cast<size_t>(d)] : nullptr;
}

// Joins the six fields starting at `first` with ':' and converts them; the caller has already
// checked that the fields exist.
std::optional<int64_t> timeOf(const std::vector<std::string>& fields, size_t first)
{
    std::string text;
    for (size_t i = first; i < first + 6; ++i)
        text += (i == first ? "" : ":") + fields[i];
    return Module_PublicFunction::NVRTimeToSeconds(text);
}

} // namespace

std::optional<SegmentLine> ParseSegmentLine(std::string_view line)
{
    // A trailing CR is removed so lines of a CRLF answer parse.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const auto fields = Module_XML::SplitFields(line, ':');
    if (fields.size() < 14)
        return std::nullopt;
    const auto channel = Module_XML::ToInt32(fields[0]);
    const auto field7 = Module_XML::ToInt32(fields[7]);
    if (!channel || !field7)
        return std::nullopt;
    // Field 7 picks the layout. Below 1000 (layout A), end time is fields 8..13 and flags are
    // field 15, so 16 fields are needed. Otherwise end time is fields 7..12 and flags are field
    // 13, within the 14 already checked.
    const bool layoutA = *field7 < 1000;
    if (layoutA && fields.size() < 16)
        return std::nullopt;
    const auto begin = timeOf(fields, 1);
    const auto end = timeOf(fields, layoutA ? 8 : 7);
    if (!begin || !end)
        return std::nullopt;
    return SegmentLine { *channel, *begin, *end, fields[layoutA ? 15 : 13] };
}

std::optional<std::vector<SegmentLine>> ParseSegmentReply(std::string_view reply)
{
    // "Error" anywhere in the text refuses the whole answer.
    if (reply.find("Error") != std::string_view::npos)
        return std::nullopt;
    std::vector<SegmentLine> out;
    const auto lines = Module_XML::SplitFields(reply, '\n');
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].size() <= 3)
            continue;
        if (auto seg = ParseSegmentLine(lines[i]))
            out.push_back(std::move(*seg));
    }
    return out;
}

// Send 100 and return 130 give 30, return 250 gives 60, return 90 gives 2.
int32_t ResponseTime(int64_t sendTime, int64_t returnTime)
{
    const int64_t t = returnTime - sendTime;
    if (t < 0)
        return kNegativeResponseTime_s;
    return static_cast<int32_t>(std::min<int64_t>(t, kMaxResponseTime_s));
}

} // namespace viewer::device

namespace Module_Parameter_Main {

using namespace viewer::device;

void OnSyncRequestDone(RequestControl& control, int32_t handle, int32_t queueIndex, int32_t kind,
    int32_t /*result*/, int64_t returnTime, RecordingIndexWriter* writer)
{
    auto& queue = KDTGroupReturnArray();
    // Success is judged from the queue entry's lResult, not the result argument. The entry's
    // lServer is 1-based, hence server - 1 below.
    if (kind != kRecordSyncKind || queueIndex < 0 || static_cast<size_t>(queueIndex) >= queue.size())
        return;
    const int32_t server = queue[static_cast<size_t>(queueIndex)].lServer;
    Module_PublicFunction::SetNVRSyncTime(false, static_cast<int16_t>(server - 1), returnTime);
    DeviceArrayRec* device = deviceOf(server - 1);
    // A failed request sets the status to -3 and writes the entry's return time to the database.
    if (queue[static_cast<size_t>(queueIndex)].lResult < 0) {
        if (device)
            device->lSyncStatus = kFailedSyncStatus;
        const RecSyncRec& e = queue[static_cast<size_t>(queueIndex)];
        if (writer)
            writer->UpdateReturnTimeToDB(e.lServer, e.sCHList, e.lBeginTime, e.lEndTime, e.lReturnTime);
    } else {
        if (device)
            device->lSyncStatus = device->lSyncStatus < 0 ? device->lSyncStatus + 1 : 0;
        const auto segments = ParseSegmentReply(control.GetCommandReply(handle));
        if (!segments) {
            // The recorder refused: nothing to store, but the request is over and must not
            // keep the recorder pending.
            if (device)
                device->lSyncStatus = kFailedSyncStatus;
        } else {
            // The entry's begin and end are overwritten before each save, so after the loop they
            // hold the last segment's times.
            for (const SegmentLine& seg : *segments) {
                RecSyncRec& e = queue[static_cast<size_t>(queueIndex)];
                e.lBeginTime = seg.begin;
                e.lEndTime = seg.end;
                if (writer)
                    writer->SaveRECSynctoDB(queueIndex, seg.channel, seg.flags);
            }
        }
    }
    // Uses the entry's stored send and return times, not the returnTime argument. Pending is
    // cleared on every path where the device is found.
    if (device) {
        const RecSyncRec& e = queue[static_cast<size_t>(queueIndex)];
        device->lResponseTime = ResponseTime(e.lSendTime, e.lReturnTime);
        device->iSyncPending = 0;
    }
}

} // namespace Module_Parameter_Main

namespace ControlPro {

using namespace viewer::device;

void SaveProSegmentReply(
    RequestControl& control, int32_t handle, int32_t queueIndex, int32_t status, RecordingIndexWriter* writer)
{
    auto& queue = ProXMLReturnArray();
    // A negative status, an index outside the queue or an entry with no server leaves everything
    // unchanged.
    if (status < 0 || queueIndex < 0 || static_cast<size_t>(queueIndex) >= queue.size()
        || queue[static_cast<size_t>(queueIndex)].lServer <= 0)
        return;
    const std::string reply = control.GetXMLReply(handle);
    if (reply.find("Error") != std::string::npos)
        return;
    const auto segments = Module_XML::Parser_GetRecSyncData_XML(reply);
    if (!segments)
        return;
    for (const RecSyncRec& seg : *segments) {
        RecSyncRec& e = queue[static_cast<size_t>(queueIndex)];
        e.lBeginTime = seg.lBeginTime;
        e.lEndTime = seg.lEndTime;
        // Records whose channel text is not a number are not saved.
        const auto channel = Module_XML::ToInt32(seg.sCHList);
        if (writer && channel)
            writer->SaveProRECSynctoDB(queueIndex, *channel, seg.sSegData);
    }
}

} // namespace ControlPro

namespace Module_PublicFunction {

using namespace viewer::device;

// Only the first entry with that server and of the requested family is stamped; without a match
// nothing changes.
void SetNVRSyncTime(bool familyXml, int16_t serverIndex, int64_t time)
{
    for (DeviceArrayRec& d : MyDeviceArray()) {
        if (d.iServer != serverIndex)
            continue;
        const bool xml = d.sDeviceType == "OrlaqPro" || d.sDeviceType == "KDT856";
        const bool plain = d.sDeviceType == "KDT" || d.sDeviceType == "KDT700";
        if (familyXml ? xml : plain) {
            d.lSyncReplyTime = time;
            return;
        }
    }
}

// For list "3,1,70," with n = 2 and cameras on channels 1 and 3, the trailing comma is removed and
// the result is "3,1"; 70 lies outside 1..64. With an empty list, channels 1..min(iKDT_Maxchannel,
// kMaxChannel) are tried. A server outside the KDT list gives "".
std::string GetIn4CHList(int16_t serverIndex, RecSyncRec& entry, int32_t n)
{
    if (serverIndex < 0 || serverIndex >= Module_DB_Access::kMaxKDT)
        return {};
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(serverIndex)];
    auto hasCamera = [&](int32_t number) {
        return number >= 1 && number <= Module_DB_Access::kMaxChannel
            && !kdt.sSub_CH_IP[static_cast<size_t>(number - 1)].empty();
    };
    std::string out;
    int32_t taken = 0;
    auto take = [&](int32_t number) {
        // Skipped channels use up none of n, and n <= 0 yields an empty string.
        if (taken >= n || !hasCamera(number))
            return;
        out += (out.empty() ? "" : ",") + std::to_string(number);
        ++taken;
    };
    if (!entry.sCHList.empty()) {
        if (entry.sCHList.back() == ',')
            entry.sCHList.pop_back();
        for (const std::string& item : Module_XML::SplitFields(entry.sCHList, ','))
            if (const auto c = Module_XML::ToInt32(item))
                take(*c);
    } else {
        for (int32_t i = 0; i < kdt.iKDT_Maxchannel && i < Module_DB_Access::kMaxChannel; ++i)
            take(i + 1);
    }
    return out;
}

} // namespace Module_PublicFunction
