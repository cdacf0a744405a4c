/*
 * Stores one preset on a "KDT856" recorder in up to four XML exchanges. After checking channel and
 * slot, it either stores the camera's position (absolute cameras, taking the position from the
 * reply) or renames the slot, builds the tentative slot record with `TentativeStore`, and sends
 * the channel's preset list; only when that list is accepted does `FinishStore` produce the
 * result. The final reload is sent after the result is fixed and its reply is not checked. Every
 * failure returns `before` unchanged with 722.
 */
#include "setup/nvr/presets/PresetStore.h"

#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlTransport.h"
#include "setup/deviceproto/PresetCommands.h"
#include "setup/deviceproto/ServiceCommands.h"
#include "setup/nvr/presets/PresetRules.h"

#include <memory>

namespace setup::nvr::presets {

namespace {

// Every exchange uses the same fixed transmit arguments; only the document changes.
std::string send(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& t, const std::string& doc)
{
    return Module_PublicFunction::SendXMLWithTranmit(
        control, t.address, t.port, t.user, t.password, 1, doc, 1, 1);
}

// Returning the untouched input lets the caller assign the result whether or not the store worked.
PresetStoreResult failed(const Module_DB_Access::KDTPresetInfo& before, bool warning = false)
{
    return { before, 722, warning };
}

} // namespace

PresetStoreResult StoreXmlPreset(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target,
    const Module_DB_Access::KDTPresetInfo& before, int channelIndex, int slot, std::string_view name,
    bool absolute, std::string_view imageFile)
{
    // Valid input is channel 0..kMaxChannel-1 and slot 1..kMaxPreset.
    if (channelIndex < 0 || channelIndex >= Module_DB_Access::kMaxChannel || slot < 1
        || slot > Module_DB_Access::kMaxPreset)
        return failed(before);
    const auto channelNo = static_cast<int16_t>(channelIndex + 1);
    PresetPosition position;
    if (absolute) {
        const std::string reply = send(control, target, Module_XML::StorePreset_XML(channelNo));
        // An empty reply means nothing was stored: the position would be made up.
        if (!Module_XML::PresetStoreAccepted(reply))
            return failed(before);
        const Module_XML::PresetInfo at = Module_XML::Load_PresetABS_XML(reply);
        // Only the first entry of each position array in the reply is used.
        position = { at.sPresetPan[0], at.sPresetTilt[0], at.sPresetZoom[0], at.sPresetFocus[0] };
    } else {
        const std::string reply = send(
            control, target, Module_XML::SetPresetName_XML(channelNo, static_cast<int16_t>(slot), name));
        // An empty reply passes this check, so the command return alone decides; a nonzero command
        // return fails with `warning` set.
        if (!reply.empty() && Module_XML::CheckSendRequestRet(reply) < 0)
            return failed(before);
        if (Module_XML::CheckCMDReturn(reply) != 0)
            return failed(before, true);
    }
    const Module_DB_Access::KDTPresetInfo tentative
        = TentativeStore(before, slot, name, channelNo, absolute, position);
    // Only this channel's row of the table is filled; the recorder is given index `channelNo - 1`,
    // the same channel.
    auto table = std::make_unique<Module_XML::PresetTable>();
    (*table)[static_cast<size_t>(channelIndex)] = ToListRecord(tentative);
    const std::string listReply
        = send(control, target, Module_XML::Set_PresetList_XML(*table, channelNo - 1));
    // A missing or rejected list reply discards the tentative record.
    if (listReply.empty() || Module_XML::CheckSendRequestRet(listReply) < 0)
        return failed(before);
    PresetStoreResult out { FinishStore(before, tentative, slot, name, imageFile, true) };
    send(control, target, Module_XML::Reload_Config_XML(7));
    return out;
}

} // namespace setup::nvr::presets
