/*
 * Per-channel settings of the recorders that the server-table loader treats as the XML family,
 * each channel holding per-stream arrays of three. KDTProList holds one record per recorder slot,
 * indexed like KDTList, and the loader fills one channel for each row it reads.
 */
#pragma once
// Stream settings of the recorders of the XML-protocol families, one record per slot.
#include "common/db/KDTInfo.h"

namespace Module_DB_Access {

inline constexpr int kMaxStream = 3;
template <class T> using PerStream = std::array<T, kMaxStream>;

// Two parallel lists for one stream, filled from the "1,2;3;4" range columns, one column per list.
// A stream whose part is empty keeps its lists.
struct KDTProRanges {
    std::vector<int16_t> iUpper;
    std::vector<int16_t> iLower;
};

struct KDTProChannelInfo {
    PerStream<std::string> sCH_Pro_ResolutionList {}, sCH_Pro_FMT {}, sCH_Pro_Resolution {};
    PerStream<bool> bCH_Pro_GOPCap {};
    PerStream<int16_t> iCH_Pro_FrameRate {}, iCH_Pro_Quality {};
    PerStream<std::string> sCH_Pro_RateControl {};
    PerStream<int16_t> iCH_Pro_BitRate {}, iCH_Pro_GOP {}, iCH_Pro_QualityUpper {}, iCH_Pro_QualityLower {};
    PerStream<bool> bCH_Pro_RateControlCap {};
    PerStream<KDTProRanges> FPSRange {}, BPSRange {};
};

struct KDTProInfo {
    PerChannel<bool> bCH_Pro_ABS {}, bCH_Pro_SetPreset {};
    PerChannel<int16_t> iCH_Pro_SyncPreset {}, iCH_Pro_AutoPanMode {};
    PerChannel<KDTProChannelInfo> CH_Pro_Streams {};
    PerChannel<std::string> sCH_Pro_Mac {}, sCH_Pro_Model {};
    PerChannel<int32_t> lCH_Pro_RTPSPort {};
    PerChannel<std::string> sCH_Pro_AudioType {}, sCH_Pro_LensModeList {}, sCH_Pro_LensMode {},
        sCH_Pro_LeftDisplayModeList {}, sCH_Pro_LeftDisplayMode {}, sCH_Pro_RightDisplayModeList {},
        sCH_Pro_RightDisplayMode {};
};

} // namespace Module_DB_Access
