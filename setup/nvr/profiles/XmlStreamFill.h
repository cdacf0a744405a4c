#pragma once
// The stream lists of the XML-protocol recorders, filled from the channel's stored choices
// and, per codec slot, the camera's lists, limits and reported values; and the refills that
// follow a pick. Pure: they write the lists and nothing else.
#include "common/db/KDTProInfo.h"
#include "setup/nvr/profiles/StreamLists.h"

namespace setup::nvr::profiles {

struct XmlChannel {
    const Module_DB_Access::KDTInfo& kdt;
    const Module_DB_Access::KDTProInfo& pro;
    int ch = 0;
};

// 0 for "jpeg", "mjpeg" and any unknown word, 1 "mpeg4", 2 "h264".
int CodecSlot(const std::string& word);

// The whole first fill; detected: the camera's reported values are preselected.
void ShowCameraInfo(StreamLists& lists, const XmlChannel& channel, bool detected);
void UpdateQualityCombo(StreamLists& lists, const XmlChannel& channel);
void UpdateRateCtrlCombo(StreamLists& lists, const XmlChannel& channel);
void ChangeResolutionToUpdateFPSBPS(StreamLists& lists, const XmlChannel& channel);

// A format picked on an XML recorder: the format's resolution list, then the whole fill.
void FormatPickedXml(StreamLists& lists, const XmlChannel& channel, bool detected);
// A rate control picked (every family; channel only for the XML family's refill).
void RateControlPicked(StreamLists& lists, const XmlChannel* channel);

} // namespace setup::nvr::profiles
