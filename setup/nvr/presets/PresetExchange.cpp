/*
 * Carries the XML families' preset list, go-to, fisheye mode and sequence exchanges. Each request
 * is an XML document posted through SendXMLWithTranmit, whose reply text comes back. An empty
 * reply, or one that CheckSendRequestRet rates below zero, counts as refused. Reads that parse a
 * reply give nothing on refusal or parse failure, while the go-to and the reload ignore their
 * replies. The sequence write needs its own reply accepted before the reload is sent.
 */
#include "setup/nvr/presets/PresetExchange.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlTransport.h"
#include "setup/deviceproto/PresetCommands.h"
#include "setup/deviceproto/ServiceCommands.h"
#include "setup/nvr/presets/PresetRules.h"

#include "platform/quillon/Quillon.h"

namespace setup::nvr::presets {

namespace {

// The name put in each CmdDocument's user data.
constexpr std::string_view kProgramName = "Tarvex";

std::string send(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& t, const std::string& doc)
{
    // PresetPadSender passes 0 for the two trailing arguments to post without waiting; here they
    // are 1, and the reply text is returned.
    return Module_PublicFunction::SendXMLWithTranmit(
        control, t.address, t.port, t.user, t.password, 1, doc, 1, 1);
}

bool accepted(std::string_view reply)
{
    return !reply.empty() && Module_XML::CheckSendRequestRet(reply) >= 0;
}

} // namespace

std::optional<Module_XML::PresetListRec> ReadXmlPresets(
    ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo)
{
    const std::string reply = send(control, target, Module_XML::GetPresetList_XML(channelNo));
    if (!accepted(reply))
        return std::nullopt;
    Module_XML::PresetListRec presets;
    // A reply that was accepted but does not parse also gives none.
    if (Module_XML::Load_Preset_XML(reply, presets) < 0)
        return std::nullopt;
    return presets;
}

void GoToXmlPreset(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo,
    std::string_view number, double speed)
{
    Module_XML::CmdDocument go(Module_XML::NvrCommandId::PTZGotoPreset, true);
    go.userData(kProgramName).add("CH", channelNo).add("Preset", number).add("Speed", SpeedText(speed));
    send(control, target, go.text());
}

std::string ReadXmlFisheyeMode(
    ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo)
{
    Module_XML::CmdDocument ask(Module_XML::NvrCommandId::GetFishEyeMode);
    ask.userData(kProgramName).add("CH", channelNo);
    // The reply goes to the parser unchecked, so a refusal or a missing answer is left to
    // Load_GetFishEyeMode.
    return Module_XML::Load_GetFishEyeMode(send(control, target, ask.text()));
}

std::string ReadXmlSequence(
    ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo)
{
    return send(control, target, Module_XML::GetPresetSeqList_XML(channelNo));
}

bool WriteXmlSequence(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo,
    std::string_view sequence, int16_t dwellSeconds)
{
    if (!accepted(
            send(control, target, Module_XML::Set_PresetSEQLIST_XML(channelNo, sequence, dwellSeconds))))
        return false;
    // The reload's reply is not read: true means only that the sequence itself was accepted.
    send(control, target, Module_XML::Reload_Config_XML(7));
    return true;
}

} // namespace setup::nvr::presets
