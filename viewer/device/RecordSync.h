#pragma once
// Completion of the record-sync requests: the segments of an answer go to the recording
// index, and the recorder's device-array entry records the answer's time, success and
// response time, which pace the next requests.
#include "viewer/device/DeviceRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::devicecmd {
class RequestControl;
}

namespace viewer::device {

using common::devicecmd::RequestControl;
class RecordingIndexWriter;

// The response time kept for pacing: at most this, and this stand-in when negative.
inline constexpr int32_t kMaxResponseTime_s = 60;
inline constexpr int32_t kNegativeResponseTime_s = 2;
inline constexpr int32_t kFailedSyncStatus = -3;

// One segment line of a plain-CGI recorder's answer (fields separated by ':').
struct SegmentLine {
    int32_t channel = 0;
    int64_t begin = 0;
    int64_t end = 0;
    std::string flags;
};
std::optional<SegmentLine> ParseSegmentLine(std::string_view line);
// The segment lines of a whole answer (its first line is a status line); nullopt when the
// recorder answered with an error.
std::optional<std::vector<SegmentLine>> ParseSegmentReply(std::string_view reply);

// The response time of an answer: return - send, 2 when negative, at most 60.
int32_t ResponseTime(int64_t sendTime, int64_t returnTime);

} // namespace viewer::device

namespace Module_Parameter_Main {
// A finished prepared group command of the group queue (kind 12 = record sync).
void OnSyncRequestDone(viewer::device::RequestControl& control, int32_t handle, int32_t queueIndex,
    int32_t kind, int32_t result, int64_t returnTime, viewer::device::RecordingIndexWriter* writer);
} // namespace Module_Parameter_Main

namespace ControlPro {
// Stores the segments of a finished "RecSync" request of the XML queue.
void SaveProSegmentReply(viewer::device::RequestControl& control, int32_t handle, int32_t queueIndex,
    int32_t status, viewer::device::RecordingIndexWriter* writer);
} // namespace ControlPro

namespace Module_PublicFunction {
// familyXml: "OrlaqPro"/"KDT856" entries, else "KDT"/"KDT700" entries.
void SetNVRSyncTime(bool familyXml, int16_t serverIndex, int64_t time);
// At most n channels of the request (or of the whole server when its list is empty) that
// have a camera address, joined with ','. Removes one trailing ',' from the entry's list.
std::string GetIn4CHList(int16_t serverIndex, Module_DB_Access::RecSyncRec& entry, int32_t n);
} // namespace Module_PublicFunction
