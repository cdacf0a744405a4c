#pragma once
// Where record-sync completion stores the answered segments. The default writes the
// recording index of the database (common/recindex) over the control host's two queues;
// tests put a fake in its place.
#include <cstdint>
#include <string>

namespace viewer::device {

class RecordingIndexWriter {
public:
    virtual ~RecordingIndexWriter() = default;
    // Store the flags as sSegData of queue entry k and, when not empty, its segment
    // lBeginTime..lEndTime of the channel and the entry's server. 1 done, 0 failed.
    virtual int32_t SaveRECSynctoDB(int32_t groupQueueIndex, int32_t channel, const std::string& flags) = 0;
    virtual int32_t SaveProRECSynctoDB(int32_t xmlQueueIndex, int32_t channel, const std::string& flags) = 0;
    virtual void UpdateReturnTimeToDB(int32_t serverNumber, const std::string& channelList, int64_t beginTime,
        int64_t endTime, int64_t returnTime)
        = 0;
};

// The recording-index tables RecData/RecDataNoFinished through Module_DB_Access, over
// KDTGroupReturnArray and ProXMLReturnArray.
class DbRecordingIndexWriter final : public RecordingIndexWriter {
public:
    int32_t SaveRECSynctoDB(int32_t groupQueueIndex, int32_t channel, const std::string& flags) override;
    int32_t SaveProRECSynctoDB(int32_t xmlQueueIndex, int32_t channel, const std::string& flags) override;
    void UpdateReturnTimeToDB(int32_t serverNumber, const std::string& channelList, int64_t beginTime,
        int64_t endTime, int64_t returnTime) override;
};

} // namespace viewer::device
