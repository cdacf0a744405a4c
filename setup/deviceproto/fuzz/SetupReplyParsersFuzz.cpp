// Feeds device replies to every reply reader of the set-up program.
#include "setup/deviceproto/CameraDetect.h"
#include "setup/deviceproto/ChannelCommands.h"
#include "setup/deviceproto/ChannelDetail.h"
#include "setup/deviceproto/ChannelParams.h"
#include "setup/deviceproto/DecoderCommands.h"
#include "setup/deviceproto/EventActions.h"
#include "setup/deviceproto/EventTrigger.h"
#include "setup/deviceproto/PresetCommands.h"
#include "setup/deviceproto/RecorderCgi.h"
#include "setup/deviceproto/ServiceCommands.h"

#include "common/devicecmd/EscapeText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Every input is passed unchanged to every reader, and all return values are ignored. A run only
// has to finish without a fault.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    // The service-information and time-setting readers share one record, so the second reads into
    // fields the first may already have filled.
    Module_XML::DetectionRecords detection;
    Module_XML::Load_ServiceInfo_XML(reply, detection.serviceInfo);
    Module_XML::Load_TimeSetting_XML(reply, detection.serviceInfo);
    Module_XML::Load_DeviceCap_XML(reply, detection.deviceCap);
    std::vector<Module_XML::CamSearchEntry> cams;
    Module_XML::Load_SearchCAMList_XML(reply, cams);
    // kdt and pro are shared by the channel readers and parsers below, so each one sees whatever
    // the earlier ones stored.
    auto kdt = std::make_unique<Module_DB_Access::KDTInfo>();
    auto pro = std::make_unique<Module_DB_Access::KDTProInfo>();
    Module_XML::Load_ChannelDetailInfo_XML(reply, *kdt, *pro);
    Module_XML::Load_ChannelDetectInfo_XML(reply, *kdt, *pro, 3);
    Module_PublicFunction::CHImageInfoPaser(*kdt, reply, 1);
    Module_PublicFunction::CHPTZInfoPaser(*kdt, reply, 1);
    Module_PublicFunction::CHOnvifInfoPaser(*kdt, reply, 1);
    Module_PublicFunction::GetFPSMapping(reply, 1);
    Module_PublicFunction::GetsBitrate(reply, 1);
    Module_XML::KDTMDData md;
    Module_XML::Load_CHEventAct_XML(reply, md);
    Module_XML::LoadCameraEventSetting(reply);
    Module_GridProcess::JudgeEventReply(reply);
    // This reader takes its own string copy of the reply and shares md with the event-action
    // reader above.
    Module_GridProcess::ReadBasicEventAnswer(std::string(reply), 64, md);
    Module_XML::Load_PresetABS_XML(reply);
    auto kdv = std::make_unique<Module_XML::KDVDeviceInfo>();
    Module_XML::Load_KDVServiceInfo_XML(reply, *kdv);
    Module_XML::Parser_GetBriefChannelInformation_XML(reply, *kdv);
    Module_XML::Parser_ScreenResolution_XML(reply, 0, *kdv);
    Module_XML::Parser_GetOutputDeviceResolutionSetting_XML(reply, *kdv);
    Module_XML::Load_ChannelMappingofNVR_XML(reply, *kdv);
    ModuleCGI::KDTCapability cap;
    ModuleCGI::ReadCapabilityAnswer(reply, cap);
    ModuleCGI::ReadPresetSeqDwell(reply);
    // A control code of 0 leaves the decision to the answer text alone.
    ModuleCGI::ReadLoginAnswer(std::string(reply), 0);
    Module_PublicFunction::Unescape(reply);
    Module_PublicFunction::Escape(reply);
    return 0;
}
