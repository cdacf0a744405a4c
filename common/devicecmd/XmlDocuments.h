#pragma once
// The XML command protocol's common readers: the escaping routine, the three result
// readers and the user-data keyword of a reply. No procedure here throws or logs; each
// returns its failure value.
#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

// The command ids the programs send or read replies of.
namespace NvrCommandId {
inline constexpr int32_t GetServiceInfo = 4100;
inline constexpr int32_t GetPresetList = 4101;
inline constexpr int32_t GetCameraEventStatus = 4113;
inline constexpr int32_t DetectRemoteChannel = 8193;
inline constexpr int32_t SearchCamera = 8194;
inline constexpr int32_t PTZMove = 12289;
inline constexpr int32_t PTZZoom = 12290;
inline constexpr int32_t PTZFocus = 12291;
inline constexpr int32_t PTZIris = 12292;
inline constexpr int32_t PTZAutoPan = 12293;
inline constexpr int32_t PTZGotoPreset = 12294;
inline constexpr int32_t StartPatrol = 12295;
inline constexpr int32_t StopPatrol = 12296;
inline constexpr int32_t StorePreset = 12297;
inline constexpr int32_t GetSeqStatus = 12299;
inline constexpr int32_t SetPresetName = 12301;
inline constexpr int32_t GetFishEyeMode = 12302;
inline constexpr int32_t SetFishEyeMode = 12303;
inline constexpr int32_t StartPresetSeq = 12305;
inline constexpr int32_t StopPresetSeq = 12306;
inline constexpr int32_t GetSeqStatusList = 12307;
inline constexpr int32_t OpenEventQuery = 16385;
inline constexpr int32_t CloseEventQuery = 16386;
inline constexpr int32_t SearchEventList = 16387;
inline constexpr int32_t NextEventList = 16388;
inline constexpr int32_t GetEventList = 16389;
inline constexpr int32_t SearchEventWithoutID = 16394;
inline constexpr int32_t SetCustomEvent = 16395;
inline constexpr int32_t GetPlayGroupID = 20481;
inline constexpr int32_t RemovePlayGroupID = 20482;
inline constexpr int32_t AddPlaybackChannel = 20486;
inline constexpr int32_t PlaybackControl = 20491;
inline constexpr int32_t GetCHStatus = 24578;
inline constexpr int32_t StartManualRecord = 24579;
inline constexpr int32_t StopManualRecord = 24580;
inline constexpr int32_t SetChannel = 24581;
inline constexpr int32_t GetChannelDetail = 24582;
inline constexpr int32_t GetRecSegmentData = 28675;
inline constexpr int32_t GetChannelInfo = 28680;
inline constexpr int32_t SetEventAction = 32775;
inline constexpr int32_t GetEventAction = 32777;
inline constexpr int32_t SetMotionDetect = 32788;
inline constexpr int32_t SetPresetList = 32814;
inline constexpr int32_t GetPresetSeqList = 32858;
inline constexpr int32_t SetPresetSeqList = 32859;
inline constexpr int32_t GetTimeSetting = 35844;
inline constexpr int32_t ReloadConfig = 40963;
inline constexpr int32_t GetDeviceCap = 40965;
} // namespace NvrCommandId

// The commands of the decoder units.
namespace KdvCommandId {
inline constexpr int32_t GetBriefChannelInformation = 24577;
inline constexpr int32_t GetOutputDeviceResolutionList = 4198402;
inline constexpr int32_t GetResolution = 4198422;
inline constexpr int32_t GetLiveCHMapping = 4202501;
} // namespace KdvCommandId

// The prefix of every document posted through the CGI command control.
inline constexpr std::string_view kActionXmlPrefix = "type=action&xml=";

// The device families driven through the XML command protocol.
bool IsXmlFamily(std::string_view deviceType);

// Unescapes ("&lt;", then "&amp;", then "&quot;") or escapes ('<', '&', '"') a text.
// Unescaping also replaces the argument.
std::string XMLFilter(bool escape, std::string& text);

// The RET attribute of the first RESPONSE; -1 when there is none or it is no number.
int32_t CheckCMDReturn(std::string_view reply);
// 1 for RET 0, the recorder's code otherwise, -1 without a numeric RET, 0 for a code
// outside 16 bits.
int16_t CheckSendRequestRet(std::string_view reply);
// The third attribute of the first RESPONSE as a number; -1 otherwise.
int32_t Load_GetRetCode_XML(std::string_view reply);
// The first comma field of the reply's UserData (the last UserData wins); empty when none.
std::string GetUserData(std::string_view reply);

} // namespace Module_XML
