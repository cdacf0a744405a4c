#pragma once
// The stream lists of the plain-CGI recorders, filled from the capability record of the
// chosen video ID, with the camera's relative-format rule. Pure: they write the lists and
// the record's current values (written back when not among the items), nothing else.
#include "setup/nvr/profiles/CameraCapability.h"
#include "setup/nvr/profiles/StreamLists.h"

namespace setup::nvr::profiles {

struct CgiChannel {
    std::vector<DetectCamInfo>& records; // by video ID - 1
    std::string family; // the recorder's family word
    int16_t storedVideoId = 0;
    bool detected = false;
};

// The setting kinds of CameraDetailVauleAssign.
enum Kind : int8_t { kKindFormat = 0, kKindResolution, kKindFps, kKindRateCtrl, kKindQuality, kKindBitrate };

// Refills from a level down: 0 format, 1 resolution, 2 the right-hand column only.
void DisplayCameraSetting(StreamLists& lists, CgiChannel& channel, int firstLevel);
void CameraDetailVauleAssign(StreamLists& lists, CgiChannel& channel, int kind, bool onvif);
// True when the rule rebuilt and placed the list (0 frame rate, 1 bit rate).
bool CheckRelativeformat(StreamLists& lists, CgiChannel& channel, int ruleKind);

// The record the lists are built from: the picked video ID's once detected, else the first
// (the video-ID list then shows the stored ID alone). Null when there is none.
DetectCamInfo* RecordInUse(StreamLists& lists, CgiChannel& channel);

} // namespace setup::nvr::profiles
