/*
 * Passes the recording-index writes on to Module_DB_Access after narrowing each queue index,
 * channel and server number to the short integers those functions take. A value outside the
 * int16_t range is logged as an error and the write is skipped. The save methods then return 0
 * (failed), and UpdateReturnTimeToDB does nothing.
 */
#include "viewer/device/RecordingIndexWriter.h"

#include "common/log/Module_Log.h"
#include "common/recindex/RecordIndex.h"
#include "viewer/device/DeviceRecords.h"

#include <limits>
#include <optional>

namespace viewer::device {
namespace {

// The database writers take short integers; a wider number from a reply is refused with an
// error record instead of being cut to another channel or entry.
std::optional<int16_t> shortOf(int32_t value, const char* what, const char* procedure)
{
    // The range is checked before the cast. For example, 40000 fails here, where a plain cast
    // would wrap it to -25536.
    if (value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max())
        return static_cast<int16_t>(value);
    Module_Log::LogError(std::string("Module_DB_Access - ") + procedure,
        std::string(what) + " " + std::to_string(value) + " is out of range");
    return std::nullopt;
}

} // namespace

int32_t DbRecordingIndexWriter::SaveRECSynctoDB(
    int32_t groupQueueIndex, int32_t channel, const std::string& flags)
{
    // Both values are checked before either is used, so each bad one gets its own log line and the
    // entry is not written.
    const auto k = shortOf(groupQueueIndex, "queue index", "SaveRECSynctoDB");
    const auto ch = shortOf(channel, "channel", "SaveRECSynctoDB");
    if (!k || !ch)
        return 0;
    return Module_DB_Access::SaveRECSynctoDB(KDTGroupReturnArray(), *k, *ch, flags);
}

int32_t DbRecordingIndexWriter::SaveProRECSynctoDB(
    int32_t xmlQueueIndex, int32_t channel, const std::string& flags)
{
    const auto k = shortOf(xmlQueueIndex, "queue index", "SaveProRECSynctoDB");
    const auto ch = shortOf(channel, "channel", "SaveProRECSynctoDB");
    if (!k || !ch)
        return 0;
    return Module_DB_Access::SaveProRECSynctoDB(ProXMLReturnArray(), *k, *ch, flags);
}

void DbRecordingIndexWriter::UpdateReturnTimeToDB(int32_t serverNumber, const std::string& channelList,
    int64_t beginTime, int64_t endTime, int64_t returnTime)
{
    if (const auto server = shortOf(serverNumber, "server number", "UpdateReturnTimeToDB"))
        Module_DB_Access::UpdateReturnTimeToDB(*server, channelList, beginTime, endTime, returnTime);
}

} // namespace viewer::device
