#pragma once
// The state of the analytics settings form and its decisions, free of widgets: the private
// copies of one recorder's records, the recorder and channel choice with its two limits, and
// the capture of drawn regions into the working region arrays. The form widget draws this
// state and forwards the operator's clicks here.
#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"
#include "setup/analytics/settings/RegionRows.h"
#include "setup/deviceproto/EventActions.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup::analytics {

using Module_DB_Access::IntelligentSettingInfo;
using Module_DB_Access::KDTArray;
using Module_DB_Access::KDTInfo;

inline constexpr int32_t kMaxAnalyticsIds = 16;
inline constexpr int kMaxCameraEvents = 32;
inline constexpr std::string_view kNoAnalyticsDeviceType = "OrlaqPro";

// Text numbers of the form's messages.
inline constexpr int kTextTooManyAnalytics = 504;
inline constexpr int kTextTooManyCameraEvents = 91;

enum class AnalyticsTriggerMode : int16_t { Motion = 0, Threat = 1, ObjectLoss = 2, Tripwire = 3 };
enum class AnalyticsDrawKind : int16_t { None = 0, Motion = 1, ObjectLoss = 2, Threat = 3, Tripwire = 4 };

// Columns 3-7 of the channel-choice grid.
enum class ChoiceColumn : int16_t { Motion = 3, Threat = 4, ObjectLoss = 5, Tripwire = 6, CameraEvent = 7 };

// What the working copies hold that the form reads and, on OK, replaces.
struct WorkingCopies {
    const KDTArray& recorders; // TmpKDTList
    const std::array<IntelligentSettingInfo, Module_DB_Access::kMaxKDT>&
        settings; // TmpIntelligentSettingList
    const std::array<Module_XML::KDTMDData, Module_DB_Access::kMaxKDT>& eventData; // KDTMDDataList
};

struct IntelligentFormState {
    int16_t page = 0; // 0 channel choice, 1 one channel's settings
    std::optional<int16_t> server; // S, the recorder edited; none while the choice lists none
    int16_t channel = 0; // K on page 1
    KDTInfo TmpKDT;
    IntelligentSettingInfo TmpIntelligentSetting;
    Module_XML::KDTMDData TmpKDTMDData;
    std::vector<MotionROIInfo> TmpMDROI;
    std::vector<ObjectLossROIInfo> TmpOBLossROI;
    std::vector<TripwireLineInfo> TmpTripWireROI;
    AnalyticsDrawKind iDrawKind = AnalyticsDrawKind::None;
};

// The slots (0-15) the recorder choice lists: configured, and not of the family that has no
// client analytics.
std::vector<int16_t> AnalyticsRecorders(const KDTArray& recorders);

// Copies slot S's records into the form; the previous recorder's changes are dropped.
void ChooseRecorder(IntelligentFormState& state, int16_t server, const WorkingCopies& working);

// Channels 0..iKDT_Maxchannel-1 of `edited` with an address, for the two limits.
int32_t AnalyticsIdsInUse(const KDTArray& recorders, int16_t server, const KDTInfo& edited);
int32_t CameraEventsInUse(const KDTArray& recorders, int16_t server, const KDTInfo& edited);

// The lowest analytics id 1..16 no other channel holds; 0 when all are taken. Slot S counts
// through `edited`, the form's copy.
int16_t GetFreeIntelligentID(const KDTArray& recorders, int16_t server, const KDTInfo& edited);

struct ChoiceClick {
    bool changed = false; // the box switched
    int refusedText = 0; // 504 or 91 when a limit refused the box
};

// A click on the channel-choice grid's box of channel K (page 0). Columns below 3 do
// nothing; every other click marks the recorder and the channel, refusals included.
ChoiceClick ChannelChoiceClick(
    IntelligentFormState& state, const KDTArray& recorders, int16_t column, int16_t channel);

// Whether the box of column `column` is checked for channel K in the form's copies.
bool ChoiceBoxChecked(const IntelligentFormState& state, int16_t column, int16_t channel);

// The region owner of the page's channel.
RegionOwner PageOwner(const IntelligentFormState& state);

// The drawing of the current kind as the control reports it.
struct ReportedDrawing {
    std::string maskText; // MotionMask
    std::string rectangleNumbers; // Rectangles
    std::string linesText; // Lines
    std::optional<PictureSize> picture; // VideoSize; none before a picture was shown
};

// The drawing control reported a change: the current kind's rows of the page's channel are
// replaced, a non-empty drawing switches its mode on (never off), the channel is marked and
// all three arrays are compacted. Threat and no kind commit nothing.
RegionCommit CaptureDrawing(IntelligentFormState& state, const ReportedDrawing& drawing);

// The family whose events go through the XML action list; the others use CGI.
inline constexpr std::string_view kActionListDeviceType = "KDT856";

// What OK must send, found by comparing the form's copies with the saved working records.
struct OkPlan {
    bool analyticsChanged = false; // a channel's four modes changed: custom events go out
    bool cameraEventChanged = false; // a channel's camera event changed: triggers go out
};

// A CGI recorder whose trigger states were never read would have every camera trigger
// cleared by the push: OK must read them first, before PrepareOk.
bool OkNeedsTriggerRead(const IntelligentFormState& state, const KDTInfo& saved);

// Brings the form's copy of the event data up to date for the changed channels of the
// recorder with an address. On a CGI recorder every addressed channel's custom event is set
// from its enables, since the push sends them all and a poll leaves them 0.
OkPlan PrepareOk(
    IntelligentFormState& state, const KDTInfo& saved, const IntelligentSettingInfo& savedSettings);

enum class OkAction { Cancel, Apply };
// OK on the channel-choice page while it lists no recorder reads no recorder: it acts as
// Cancel so that no slot's records are overwritten.
OkAction DecideOk(const IntelligentFormState& state);

} // namespace setup::analytics
