#pragma once
// The columns of table KDT and the record fields they fill, in the order the loader
// reads them. The table writer and the tests use the same lists, so a column and its
// field are named in one place only.
#include "common/db/KDTProInfo.h"

#include <span>
#include <variant>

namespace Module_DB_Access {

using RecorderField
    = std::variant<int16_t KDTInfo::*, int32_t KDTInfo::*, bool KDTInfo::*, std::string KDTInfo::*>;
using ChannelField = std::variant<PerChannel<int16_t> KDTInfo::*, PerChannel<int32_t> KDTInfo::*,
    PerChannel<bool> KDTInfo::*, PerChannel<std::string> KDTInfo::*>;
using ProChannelField = std::variant<PerChannel<int16_t> KDTProInfo::*, PerChannel<int32_t> KDTProInfo::*,
    PerChannel<bool> KDTProInfo::*, PerChannel<std::string> KDTProInfo::*>;
using ProStreamField = std::variant<PerStream<int16_t> KDTProChannelInfo::*,
    PerStream<bool> KDTProChannelInfo::*, PerStream<std::string> KDTProChannelInfo::*>;

struct RecorderColumn {
    const char* name;
    RecorderField field;
};
struct ChannelColumn {
    const char* name;
    ChannelField field;
};
struct ProChannelColumn {
    const char* name;
    ProChannelField field;
};
struct ProStreamColumn {
    const char* name;
    ProStreamField field;
};
struct ProRangeColumn {
    const char* name;
    PerStream<KDTProRanges> KDTProChannelInfo::*ranges;
    std::vector<int16_t> KDTProRanges::*list;
};

// iKDT_Num .. iKDT_ValidCH
std::span<const RecorderColumn> recorderColumns();
// iSub_Channel .. bSub_CH_Cam_MD_Enabled, then sSub_CH_MD_FishEyeModeList
std::span<const ChannelColumn> channelColumns();
// iCH_MultiStream .. sCH_Onvif_H264_Resolution
std::span<const ChannelColumn> streamColumns();
// bCH_Pro_ABS .. sCH_Pro_RightDisplayMode
std::span<const ProChannelColumn> proChannelColumns();
// sCH_Pro_ResolutionList .. sCH_Pro_QualityLower ("a;b;c", one value per stream)
std::span<const ProStreamColumn> proStreamColumns();
// sCH_Pro_FPSUpper, sCH_Pro_FPSLower, sCH_Pro_BPSUpper, sCH_Pro_BPSLower ("1,2;3;4")
std::span<const ProRangeColumn> proRangeColumns();

} // namespace Module_DB_Access
