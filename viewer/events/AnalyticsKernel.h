#pragma once
// What event reception asks of the kernel control: its client analytics (regions, motion
// parameters, start, alarm reset) and the recorders' event-notify links. The defaults are a
// viewer without a kernel.
#include <cstdint>
#include <string_view>

namespace viewer::events {

class AnalyticsKernel {
public:
    virtual ~AnalyticsKernel() = default;
    virtual int32_t IM_Initial(std::string_view /*folder*/, std::string_view /*sizes*/) { return -1; }
    virtual int32_t put_IM_ROI(int32_t /*channel*/, int32_t /*row*/, int32_t /*col*/, int32_t /*value*/)
    {
        return -1;
    }
    virtual void CommitIM_ROI(int32_t /*channel*/) { }
    virtual int32_t SetIM_MotionParam(int32_t /*channel*/, int32_t /*mdType*/, int32_t /*dispMode*/,
        int32_t /*noiseTh*/, int32_t /*motionTh*/, int32_t /*updateFreq*/, int32_t /*unionFrames*/,
        int32_t /*alarmInterval*/)
    {
        return -1;
    }
    virtual int32_t StartIM_Detection(int32_t /*imChannel*/, int32_t /*channel*/, std::string_view /*url*/,
        int32_t /*httpPort*/, int32_t /*vtcPort*/, std::string_view /*user*/, std::string_view /*password*/,
        int32_t /*cameraId*/, int32_t /*chType*/, int32_t /*userData*/, int32_t /*imType*/)
    {
        return -1;
    }
    virtual int32_t IM_ResetAlarm(int32_t /*channel*/, int32_t /*type*/, int32_t /*trigger*/) { return -1; }
    virtual int32_t ConnectEventNotify(
        std::string_view /*ip*/, int32_t /*port*/, std::string_view /*user*/, std::string_view /*password*/)
    {
        return -1;
    }
    virtual void put_FrameRateNotifyInterval(int32_t /*ms*/) { }
};

} // namespace viewer::events
