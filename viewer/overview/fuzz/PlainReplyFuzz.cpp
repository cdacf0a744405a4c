// The text replies of plain-CGI recorders: the overview's status reply, record-sync
// segment answers, recorder times, command results and preset sequences. The first byte
// sets the recorder's channel count.
#include "common/devicecmd/ModuleCGI.h"
#include "common/time/PublicFunctionTime.h"
#include "viewer/device/RecordSync.h"
#include "viewer/overview/OverviewLogic.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
    Module_DB_Access::KDTInfo kdt;
    kdt.iKDT_Maxchannel = int16_t(int8_t(data[0]));
    std::vector<std::string> errors;
    (void)viewer::overview::ApplyPlainReply(reply, kdt, &errors);

    if (const auto segments = viewer::device::ParseSegmentReply(reply))
        for (const auto& s : *segments)
            (void)viewer::device::ResponseTime(s.begin, s.end);
    (void)Module_PublicFunction::NVRTimeToSeconds(reply);
    (void)Module_PublicFunction::FormatCommaTime(reply);

    (void)ModuleCGI::GidReplyOk(reply);
    (void)ModuleCGI::PresetSeqState(reply);
    (void)ModuleCGI::ReplyStartsOk(reply);
    (void)ModuleCGI::PresetSeqListText(reply);
    return 0;
}
