/*
 * Answers the preset page's requests against the recorder slots of `KDTList()`, choosing per
 * device type between CMD documents and the command control with its CGI calls. `ask` sends a
 * document and blocks until the reply arrives. `post` sends without reading a reply and releases
 * its request handle. `ChooseChannel` reads the presets and patrol state. `GoToPreset`,
 * `PressPatrol` and `StopPatrolOnLeave` act on the channel. `patrolStatus` and `stopPatrol` serve
 * only the "OrlaqPro" and "KDT856" branches, where "KDT856" uses the preset-sequence commands and
 * "OrlaqPro" the patrol commands.
 */
#include "viewer/ptz/PresetPage.h"

#include "common/db/Globals.h"
#include "common/db/internal/TextSplit.h"
#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/ModuleCGI.h"
#include "common/devicecmd/PtzCommandMap.h"
#include "common/devicecmd/PtzCommands.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlTransport.h"
#include "platform/quillon/Quillon.h"

#include <algorithm>

namespace viewer::ptz {

namespace {

constexpr std::string_view kProgram = "Tarvex";
constexpr int kPresetCommand = 8;
constexpr int kPresetListResult = 2;
constexpr int kGoToParam = 3;
constexpr int kSlots = 8;

using Module_DB_Access::detail::split;

// Copies the trimmed view into an owned string, so the result outlives the text it was cut from.
std::string trimmed(std::string_view t)
{
    return std::string(Module_DB_Access::detail::trim(t));
}

// The server index is checked by `at`, so a slot index outside the list fails there rather than
// reading past it.
const Module_DB_Access::KDTInfo& server(int32_t s)
{
    return Module_DB_Access::KDTList().at(static_cast<size_t>(s));
}

// The recorder counts channels from 1, so page channel 0 is sent as CH 1.
std::string channelDocument(int32_t command, int32_t channel)
{
    Module_XML::CmdDocument cmd(command);
    cmd.add("CH", channel + 1);
    return cmd.text();
}

// True only when some text follows the first colon: "3:Gate" is named, while "3:" and "3" are not.
bool named(const std::string& item)
{
    const auto colon = item.find(':');
    return colon != std::string::npos && colon + 1 < item.size();
}

} // namespace

// Always yields eight items. For slot i, all eight records are scanned for ID i + 1, and the last
// match wins. A slot no record claims gets an empty name. For example, IDs {2, 1, …} with names
// {"Gate", "Door", …} give "1:Door", "2:Gate", and then "3:" to "8:" when no other ID matches.
std::vector<std::string> PresetListItems(std::string_view reply)
{
    Module_XML::PresetListRec rec;
    Module_XML::Load_Preset_XML(reply, rec);
    std::vector<std::string> items;
    for (int i = 0; i < kSlots; ++i) {
        std::string name;
        for (int k = 0; k < kSlots; ++k)
            if (rec.ID[static_cast<size_t>(k)] == i + 1)
                name = rec.Name[static_cast<size_t>(k)];
        items.push_back(std::to_string(i + 1) + ":" + name);
    }
    return items;
}

// The items are joined with commas, so a name that holds a comma can no longer be told apart from
// the next item in this text.
std::string GetPresetListText(std::string_view reply)
{
    std::string text;
    for (const auto& item : PresetListItems(reply))
        text += (text.empty() ? "" : ",") + item;
    return text;
}

// The part after the last comma is never taken, and only the first eight parts are looked at. A
// part without a colon is kept when it is not empty. A part with a colon is kept only when text
// follows it. For example, "1:A,2:,3:B,x" gives "1:A" and "3:B".
std::vector<std::string> CommandPresetItems(std::string_view text)
{
    std::vector<std::string> items;
    const auto parts = split(text, ',');
    for (size_t i = 0; i + 1 < parts.size() && i < kSlots; ++i) {
        const std::string& part = parts[i];
        const auto colon = part.find(':');
        if (colon == std::string::npos ? !part.empty() : colon + 1 < part.size())
            items.push_back(part);
    }
    return items;
}

std::string PresetSpeedText(double speed)
{
    return devicecmd::PtzNumberText(speed);
}

// An empty reply is treated like no reply, so callers cannot tell a failed request from an empty
// answer.
std::optional<std::string> PresetPage::ask(int32_t s, const std::string& document)
{
    const auto& k = server(s);
    std::string reply = Module_PublicFunction::SendXMLWithTranmit(
        control_, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password, 1, document, 1, -1);
    if (reply.empty())
        return std::nullopt;
    return reply;
}

// The action prefix is put before the document. The reply is never read, so the recorder's
// acceptance is not checked.
void PresetPage::post(int32_t s, const std::string& document)
{
    const auto& k = server(s);
    const int handle = control_.PostXML(QString::fromStdString(k.sKDT_IP), k.iKDT_HttpPort,
        QString::fromStdString(k.sKDT_UserName), QString::fromStdString(k.sKDT_Password), 1,
        QString::fromStdString(std::string(Module_XML::kActionXmlPrefix) + document), 0, 0);
    // Only a valid handle (zero or more) is released.
    if (handle >= 0)
        control_.ReleaseRequest(1, handle);
}

// When an XML recorder is unreachable, the state returns with only text 77 set. A preset reply
// that `CheckSendRequestRet` rejects returns an empty list before the PTZ right is applied, so
// `presetsEnabled` keeps its default there. When no reply arrives at all, the list stays empty and
// the patrol state is still read.
PresetPageState PresetPage::ChooseChannel(int32_t s, int32_t ch, bool mayUse)
{
    PresetPageState state;
    const auto& k = server(s);
    if (Module_XML::IsXmlFamily(k.sKDT_DeviceType)) {
        if (!k.bKDT_Reachable) {
            state.shownText = kTextNotConnected;
            return state;
        }
        Module_XML::CmdDocument list(Module_XML::NvrCommandId::GetPresetList, true);
        list.userData(kProgram).add("CH", ch + 1);
        if (const auto reply = ask(s, list.text())) {
            if (Module_XML::CheckSendRequestRet(*reply) < 0)
                return state;
            state.presets = PresetListItems(*reply); // a comma in a name splits nothing
        }
        // "OrlaqPro" patrols over named presets, so the button needs at least two of them. For
        // example, "1:A", "2:", "3:B" enables it.
        if (k.sKDT_DeviceType == "OrlaqPro") {
            state.patrolEnabled = std::count_if(state.presets.begin(), state.presets.end(), named) >= 2;
            if (const auto status = patrolStatus(s, ch))
                state.patrolCaption = *status != 0 ? kTextStop : kTextStart;
        } else {
            // The other XML types enable patrol from their sequence list. That list must be
            // non-empty, must not start with ';', and must hold at least two comma parts. When
            // there is no reply, `patrolEnabled` stays empty and the page keeps its setting.
            Module_XML::CmdDocument seq(Module_XML::NvrCommandId::GetPresetSeqList, true);
            Module_XML::CmdDocument::addTo(
                Module_XML::CmdDocument::addTo(seq.param(), "CHList", {}), "CH", ch + 1);
            if (const auto reply = ask(s, seq.text())) {
                const std::string t = trimmed(Module_XML::Load_PresetSEQ_XML(*reply));
                state.patrolEnabled = !t.empty() && t.front() != ';' && split(t, ',').size() >= 2;
            }
            if (const auto status = patrolStatus(s, ch))
                state.patrolCaption = *status != 0 ? kTextStop : kTextStart;
        }
    } else {
        // The command recorders address a channel by its camera ID from `iSub_ChannelID`, not by
        // the page's channel index.
        const int32_t camera = k.iSub_ChannelID[static_cast<size_t>(ch)];
        const int handle = control_.ExecuteCommand(QString::fromStdString(k.sKDT_IP), k.iKDT_HttpPort,
            QString::fromStdString(k.sKDT_UserName), QString::fromStdString(k.sKDT_Password), 1,
            kPresetCommand, camera, 1, -1);
        if (handle >= 0)
            state.presets
                = CommandPresetItems(control_.GetCommandResult(handle, kPresetListResult).toStdString());
        control_.ReleaseRequest(0, handle);
        const std::string seq = ModuleCGI::GetPresetSeqList(
            control_, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password, camera);
        // Patrol needs a sequence of at least two comma parts.
        state.patrolEnabled = !seq.empty() && split(trimmed(seq), ',').size() >= 2;
        state.patrolCaption = ModuleCGI::GetPresetSeq(control_, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName,
                                  k.sKDT_Password, camera)
            ? kTextStop
            : kTextStart;
    }
    // The PTZ right is applied last. Without it the preset list is disabled, and a patrol that was
    // enabled is switched off. An unset `patrolEnabled` stays unset, and the panel then disables
    // the button itself.
    state.presetsEnabled = mayUse;
    if (!mayUse && state.patrolEnabled.value_or(false))
        state.patrolEnabled = false;
    return state;
}

// An empty item does nothing. Every path returns 0 except an unreachable XML recorder, which
// returns 77.
int32_t PresetPage::GoToPreset(int32_t s, int32_t ch, const std::string& item, double speed)
{
    if (item.empty())
        return 0;
    const auto& k = server(s);
    // Only the first character becomes the preset number, which covers the slot numbers 1 to 8.
    const std::string number = item.substr(0, 1);
    if (Module_XML::IsXmlFamily(k.sKDT_DeviceType)) {
        if (!k.bKDT_Reachable)
            return kTextNotConnected;
        Module_XML::CmdDocument go(Module_XML::NvrCommandId::PTZGotoPreset, true);
        go.userData(kProgram).add("CH", ch + 1).add("Preset", number).add("Speed", PresetSpeedText(speed));
        post(s, go.text());
        return 0;
    }
    // When the command cannot be created, the request is dropped without any text to show.
    const int handle = control_.CreateCommand(0);
    if (handle < 0)
        return 0;
    // The parameter is "number,speed,name". For example, "3:Gate" at 4.5 gives "3,4.5,Gate", and
    // an item such as "3:" gives "3,4.5,".
    const std::string value
        = number + "," + PresetSpeedText(speed) + "," + (item.size() > 2 ? item.substr(2) : "");
    control_.SetCommandParam(handle, kGoToParam, QString::fromStdString(value));
    control_.SendCommand(handle, QString::fromStdString(k.sKDT_IP), k.iKDT_HttpPort,
        QString::fromStdString(k.sKDT_UserName), QString::fromStdString(k.sKDT_Password), 1,
        k.iSub_ChannelID[static_cast<size_t>(ch)], kPresetCommand, 0);
    control_.ReleaseRequest(0, handle);
    return 0;
}

// "KDT856" is asked for and parsed as a preset-sequence status (flag 1), and every other type as a
// patrol status (flag 0). The same flag goes to both calls so the reply is read the way it was
// asked.
std::optional<int32_t> PresetPage::patrolStatus(int32_t s, int32_t ch)
{
    const int16_t list = server(s).sKDT_DeviceType == "KDT856" ? 1 : 0;
    const auto reply = ask(s, Module_XML::Get_PRESET_XML_String(list, static_cast<int16_t>(ch + 1)));
    if (!reply)
        return std::nullopt;
    return Module_XML::ParseSeqStatus(list, *reply);
}

// The stop is posted, and its reply is not read.
void PresetPage::stopPatrol(int32_t s, int32_t ch)
{
    const bool list = server(s).sKDT_DeviceType == "KDT856";
    post(s,
        channelDocument(
            list ? Module_XML::NvrCommandId::StopPresetSeq : Module_XML::NvrCommandId::StopPatrol, ch));
}

// The caption is set as soon as the command is posted, without waiting for the recorder to confirm
// it. When the patrol status cannot be read, nothing changes.
PresetPageState PresetPage::PressPatrol(int32_t s, int32_t ch, const std::vector<std::string>& presets)
{
    PresetPageState state;
    const auto& k = server(s);
    if (k.sKDT_DeviceType == "OrlaqPro" || k.sKDT_DeviceType == "KDT856") {
        if (!k.bKDT_Reachable) {
            state.shownText = kTextNotConnected;
            return state;
        }
        const bool list = k.sKDT_DeviceType == "KDT856";
        const auto status = patrolStatus(s, ch);
        if (!status)
            return state;
        if (*status != 0) {
            stopPatrol(s, ch);
            state.patrolCaption = kTextStart;
        } else if (list) {
            Module_XML::CmdDocument start(Module_XML::NvrCommandId::StartPresetSeq);
            start.add("CH", ch + 1).add("Seq", 1);
            post(s, start.text());
            state.patrolCaption = kTextStop;
        } else {
            // The patrol is built from the page's named presets, sent by their numbers. For
            // example, "1:A", "2:", "3:B" give presets 1 and 3, with the Time value set to 5.
            Module_XML::CmdDocument start(Module_XML::NvrCommandId::StartPatrol);
            start.add("CH", ch + 1).add("Time", 5);
            auto presetList = Module_XML::CmdDocument::addTo(start.param(), "PresetList", {});
            for (const auto& item : presets)
                if (named(item))
                    Module_XML::CmdDocument::addTo(presetList, "Preset", item.substr(0, item.find(':')));
            post(s, start.text());
            state.patrolCaption = kTextStop;
        }
        return state;
    }
    // Only "KDT" toggles through CGI. Any other type gets an empty state, which leaves the button
    // as it is.
    if (k.sKDT_DeviceType != "KDT")
        return state;
    const int32_t camera = k.iSub_ChannelID[static_cast<size_t>(ch)];
    // The preset-sequence switch is flipped: a running sequence is set to 0, and a stopped one to
    // 1.
    const bool running = ModuleCGI::GetPresetSeq(
        control_, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password, camera);
    ModuleCGI::SetPresetSeq(
        control_, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password, camera, running ? 0 : 1);
    state.patrolCaption = running ? kTextStart : kTextStop;
    return state;
}

PresetPageState PresetPage::StopPatrolOnLeave(int32_t s, int32_t ch)
{
    PresetPageState state;
    const auto& k = server(s);
    if (k.sKDT_DeviceType == "OrlaqPro" || k.sKDT_DeviceType == "KDT856") {
        if (!k.bKDT_Reachable) {
            state.shownText = kTextNotConnected;
            return state;
        }
        // Here only a status of exactly 1 leads to a stop, whereas `PressPatrol` treats any
        // non-zero status as running.
        if (patrolStatus(s, ch) == 1) {
            stopPatrol(s, ch);
            state.patrolCaption = kTextStart;
        }
    } else if (k.sKDT_DeviceType == "KDT") {
        const int32_t camera = k.iSub_ChannelID[static_cast<size_t>(ch)];
        // On leaving, the "KDT" patrol button is always disabled, whether or not a sequence was
        // running. The remaining types return an empty state, so leaving is allowed and nothing
        // changes.
        state.patrolEnabled = false;
        if (ModuleCGI::GetPresetSeq(
                control_, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password, camera)) {
            ModuleCGI::SetPresetSeq(
                control_, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password, camera, 0);
            state.patrolCaption = kTextStart;
        }
    }
    return state;
}

} // namespace viewer::ptz
