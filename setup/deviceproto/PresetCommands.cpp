/*
 * Builds the XML command texts for preset sequences, a channel's preset list, storing and naming a
 * preset, and reads the position that a store reply reports. Each builder creates a CmdDocument,
 * hangs its items under the user data or the Param node as pugixml nodes, and returns the
 * serialised text. Load_PresetABS_XML reads a reply through the ReplyWalk helpers. No state is
 * kept between calls.
 */
#include "setup/deviceproto/PresetCommands.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"
#include "setup/deviceproto/ReplyWalk.h"

namespace Module_XML {

// Builds CHList/CH/SeqList/Seq with ID 1/PresetList, and each comma field of list becomes one
// Preset carrying the same dwell. For example, list "3,5" with dwell 10 gives two Presets, ID 3
// and ID 5, both with DwellTime 10. An empty list leaves PresetList without children.
std::string Set_PresetSEQLIST_XML(int16_t channel, std::string_view list, int16_t dwell)
{
    CmdDocument doc(NvrCommandId::SetPresetSeqList);
    doc.userData("Tarvex");
    pugi::xml_node ch = doc.param().append_child("CHList").append_child("CH");
    ch.append_attribute("ID") = std::to_string(channel).c_str();
    pugi::xml_node seq = ch.append_child("SeqList").append_child("Seq");
    seq.append_attribute("ID") = "1";
    pugi::xml_node presets = seq.append_child("PresetList");
    if (!list.empty()) {
        for (const std::string& id : SplitFields(list, ',')) {
            pugi::xml_node p = presets.append_child("Preset");
            p.append_attribute("ID") = id.c_str();
            p.append_attribute("DwellTime") = std::to_string(dwell).c_str();
        }
    }
    // Items are empty elements, written "<Preset .../>".
    std::string text = doc.text();
    // Every "></Preset>" in the text becomes "/>", so a Preset written as an open and a close tag
    // ends up self-closing. The search goes on from the same position because the inserted "/>"
    // cannot start a new match.
    static constexpr std::string_view kClose = "></Preset>";
    for (size_t at = text.find(kClose); at != std::string::npos; at = text.find(kClose, at))
        text.replace(at, kClose.size(), "/>");
    return text;
}

// channelIndex is 0-based, while the CH value and the iPresetCH test use the 1-based channel
// number. Slot k is written only when it belongs to that channel and iPresetExcluded[k] is 0. For
// example, channelIndex 2 writes CH 3 and keeps only the slots whose iPresetCH is 3.
std::string Set_PresetList_XML(const PresetTable& presets, int16_t channelIndex)
{
    if (channelIndex < 0 || channelIndex >= Module_DB_Access::kMaxChannel)
        return {};
    const PresetInfo& p = presets[channelIndex];
    CmdDocument doc(NvrCommandId::SetPresetList);
    doc.userData("Tarvex").add("CH", channelIndex + 1);
    pugi::xml_node list = doc.param().append_child("PresetList");
    for (int k = 0; k < Module_DB_Access::kMaxPreset; ++k) {
        if (p.iPresetCH[k] != channelIndex + 1 || p.iPresetExcluded[k] != 0)
            continue;
        pugi::xml_node item = list.append_child("Preset");
        item.append_attribute("Name") = p.sSub_CH_Preset[k].c_str();
        item.append_attribute("PTZABS") = p.bPresetABS[k] ? "1" : "0";
        item.append_attribute("Pan") = p.sPresetPan[k].c_str();
        item.append_attribute("Tilt") = p.sPresetTilt[k].c_str();
        item.append_attribute("Zoom") = p.sPresetZoom[k].c_str();
        item.append_attribute("Focus") = p.sPresetFocus[k].c_str();
        item.append_attribute("Description") = "";
        // The preset ID goes in the element's text, not in an attribute. Description is always
        // written empty.
        item.text().set(std::to_string(p.iPresetID[k]).c_str());
    }
    return doc.text();
}

std::string GetPresetList_XML(int16_t channel)
{
    CmdDocument doc(NvrCommandId::GetPresetList, true);
    doc.userData("Tarvex").add("CH", channel);
    return doc.text();
}

std::string GetPresetSeqList_XML(int16_t channel)
{
    CmdDocument doc(NvrCommandId::GetPresetSeqList, true);
    CmdDocument::addTo(doc.param().append_child("CHList"), "CH", channel);
    return doc.text();
}

std::string StorePreset_XML(int16_t channel)
{
    CmdDocument doc(NvrCommandId::StorePreset, true);
    doc.userData("Tarvex").add("CH", channel);
    return doc.text();
}

// Only the name is trimmed before it is added; channel and preset are written as given.
std::string SetPresetName_XML(int16_t channel, int16_t preset, std::string_view name)
{
    CmdDocument doc(NvrCommandId::SetPresetName, true);
    doc.userData("Tarvex").add("CH", channel).add("ID", preset).add("Name", Trim(name));
    return doc.text();
}

bool PresetStoreAccepted(std::string_view reply)
{
    // An empty reply fails here before CheckSendRequestRet is ever consulted.
    return !reply.empty() && CheckSendRequestRet(reply) >= 0;
}

// Only slot 0 is filled. A CH element whose text is not a number stops the walk, so position texts
// that came before it stay set and later ones are dropped. A reply that does not load, or has no
// RESPONSE, gives an all-empty record.
PresetInfo Load_PresetABS_XML(std::string_view reply)
{
    PresetInfo out;
    LoadedReply r;
    if (!LoadResponse(r, reply) || !r.response)
        return out;
    for (const pugi::xml_node& e : Elements(r.response)) {
        const std::string_view name = BaseName(e);
        const std::string text = DescendantText(e);
        if (name == "CH") {
            if (!ToInt16Rounded(text))
                return out;
        } else if (name == "Pan") {
            out.sPresetPan[0] = text;
        } else if (name == "Tilt") {
            out.sPresetTilt[0] = text;
        } else if (name == "Zoom") {
            out.sPresetZoom[0] = text;
        } else if (name == "Focus") {
            out.sPresetFocus[0] = text;
        }
    }
    return out;
}

} // namespace Module_XML
