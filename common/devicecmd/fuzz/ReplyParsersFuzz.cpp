// Feeds device replies to every reader of the XML command documents.
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/PtzCommands.h"
#include "common/devicecmd/XmlDocuments.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Every reader must cope with arbitrary bytes. Results are discarded, so only crashes and
// sanitizer reports matter.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    Module_XML::CheckCMDReturn(reply);
    Module_XML::CheckSendRequestRet(reply);
    Module_XML::Load_GetRetCode_XML(reply);
    Module_XML::GetUserData(reply);
    Module_XML::ParseSeqStatus(0, reply);
    Module_XML::ParseSeqStatus(1, reply);
    Module_XML::PresetListRec presets;
    Module_XML::Load_Preset_XML(reply, presets);
    Module_XML::Load_PresetSEQ_XML(reply);
    Module_XML::Load_PlaybackGroupID_XML(reply);
    Module_XML::Load_GetFishEyeMode(reply);
    // The array is built once and reused across runs. Each entry gets a channel limit of 64, so
    // channel numbers up to 64 lie within the limit.
    static Module_DB_Access::KDTArray servers = [] {
        Module_DB_Access::KDTArray a {};
        for (auto& s : a)
            s.iKDT_Maxchannel = 64;
        return a;
    }();
    // The last argument is passed as the current time.
    Module_XML::GetChannelStatus(reply, servers, 1'000'000);
    // A copy is made because unescaping rewrites its argument, and the input bytes are read-only.
    std::string text(reply);
    Module_XML::XMLFilter(false, text);
    return 0;
}
