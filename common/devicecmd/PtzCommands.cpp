/*
 * Builds PTZ, preset-status and sequence CMD documents and reads the matching replies through the
 * shared pugixml helpers. Each reader first loads the reply and returns a neutral result when
 * there is no document. It then walks the child elements of the first RESPONSE by base name, and a
 * value that fails to parse ends the read with -1 or "-1". Load_Preset_XML writes into the
 * caller's eight-slot record in reply order, so slots it does not reach keep their old contents.
 */
#include "common/devicecmd/PtzCommands.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"

#include <algorithm>

namespace Module_XML {

std::string Get_PTZ_XML_String(int16_t commandId, int16_t channel, int16_t direction, int16_t speed,
    int16_t cont, std::string_view target)
{
    CmdDocument cmd(commandId);
    cmd.add("CH", channel);
    // An empty target leaves the Target element out entirely.
    if (!target.empty())
        cmd.add("Target", target);
    cmd.add("Direction", direction).add("Speed", speed).add("Cont", cont);
    return cmd.text();
}

std::string Get_PRESET_XML_String(int16_t listForm, int16_t channel)
{
    if (listForm != 0) {
        CmdDocument cmd(NvrCommandId::GetSeqStatusList);
        // The list form nests the channel as CHList/CH.
        CmdDocument::addTo(CmdDocument::addTo(cmd.param(), "CHList", std::string_view()), "CH", channel);
        return cmd.text();
    }
    CmdDocument cmd(NvrCommandId::GetSeqStatus);
    cmd.add("CH", channel);
    return cmd.text();
}

int32_t ParseSeqStatus(int16_t listForm, std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return 0;
    int32_t status = 0;
    // Overwrites status each time, so the last numeric Status wins; false reports a failed parse.
    auto take = [&](const pugi::xml_node& n) {
        const auto v = ToInt32(n.text().get());
        if (!v)
            return false;
        status = *v;
        return true;
    };
    for (const pugi::xml_node& c : Elements(FirstResponse(doc))) {
        // List form reads only Status elements inside CHList/CH; single form reads only direct
        // Status children.
        if (listForm != 0 && BaseName(c) == "CHList") {
            for (const pugi::xml_node& ch : Elements(c)) {
                if (BaseName(ch) != "CH")
                    continue;
                for (const pugi::xml_node& item : Elements(ch))
                    if (BaseName(item) == "Status" && !take(item))
                        return -1;
            }
        } else if (listForm == 0 && BaseName(c) == "Status" && !take(c)) {
            return -1;
        }
    }
    return status;
}

int16_t Load_Preset_XML(std::string_view reply, PresetListRec& presets)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return 0;
    for (const pugi::xml_node& list : Elements(FirstResponse(doc))) {
        if (BaseName(list) != "PresetList")
            continue;
        const auto items = Elements(list);
        // Presets past eight are dropped, and with fewer the remaining slots keep their old
        // contents.
        const size_t n = std::min<size_t>(items.size(), presets.ID.size());
        for (size_t k = 0; k < n; ++k) {
            // The ID is the item's first attribute whatever its name. A missing or non-numeric ID
            // returns -1, leaving the slots already written in place.
            const auto id = ToInt16(NthAttribute(items[k], 0).value());
            if (!id)
                return -1;
            presets.ID[k] = *id;
            for (const pugi::xml_node& field : Elements(items[k])) {
                std::string text = field.text().get();
                XMLFilter(false, text);
                const std::string_view name = BaseName(field);
                if (name == "Name")
                    presets.Name[k] = text;
                else if (name == "Pan")
                    presets.Pan[k] = text;
                else if (name == "Tilt")
                    presets.Tilt[k] = text;
                else if (name == "Zoom")
                    presets.Zoom[k] = text;
                else if (name == "Focus")
                    presets.Focus[k] = text;
                else if (name == "PTZABS")
                    presets.PTZABS[k] = text == "1";
            }
        }
    }
    return 1;
}

std::string Load_PresetSEQ_XML(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return {};
    std::string numbers, dwell;
    for (const pugi::xml_node& chList : Elements(FirstResponse(doc))) {
        if (BaseName(chList) != "CHList")
            continue;
        for (const pugi::xml_node& ch : Elements(chList)) {
            // A CH is entered only when its first element is SeqList, and a SeqList only when its
            // first element is Seq.
            if (BaseName(FirstElement(ch)) != "SeqList")
                continue;
            for (const pugi::xml_node& seqList : Elements(ch)) {
                if (BaseName(FirstElement(seqList)) != "Seq")
                    continue;
                for (const pugi::xml_node& seq : Elements(seqList)) {
                    for (const pugi::xml_node& list : Elements(seq)) {
                        if (BaseName(list) != "PresetList")
                            continue;
                        // Reset for each PresetList, so only the last list's numbers survive;
                        // dwell keeps the last preset's time.
                        numbers.clear();
                        for (const pugi::xml_node& preset : Elements(list)) {
                            const pugi::xml_attribute number = NthAttribute(preset, 0);
                            const pugi::xml_attribute time = NthAttribute(preset, 1);
                            // Attributes are read by position, number first and dwell second; a
                            // preset with fewer than two attributes gives "-1".
                            if (!number || !time)
                                return "-1";
                            if (!numbers.empty())
                                numbers += ',';
                            numbers += number.value();
                            dwell = time.value();
                        }
                    }
                }
            }
        }
    }
    // With no PresetList found the result is ";".
    return numbers + ";" + dwell;
}

} // namespace Module_XML
