#pragma once
// The recording-index writers of the database (tables RecData/RecDataNoFinished), built
// elsewhere; record-sync completion stores segments through this interface.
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
    virtual void UpdateReturnTimeToDB(int32_t serverNumber, const std::string& channelList, int32_t beginTime,
                                      int32_t endTime, int32_t returnTime) = 0;
};

} // namespace viewer::device
