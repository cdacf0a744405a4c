/*
 * Copies a recorder's preset answer into a channel's eight slots and returns the list texts. The
 * CGI answer is read by position, the XML reply is searched by preset number. Both route names
 * through `marked`, which compares the incoming name with the stored one, so it must run before
 * the slot's name is overwritten; a changed name, or a slot already marked, sets the sync mark and
 * adds "(*)" to the text.
 */
#include "setup/nvr/presets/PresetSync.h"

#include "common/devicecmd/XmlReply.h"

namespace setup::nvr::presets {

namespace {

constexpr int kSlots = Module_DB_Access::kMaxPreset;

// Nothing here clears `iPresetSyncMark`, so a marked slot keeps its "(*)" on every later sync.
std::string marked(Module_DB_Access::KDTPresetInfo& p, int k, std::string text, const std::string& name)
{
    if (name != p.sSub_CH_PresetName[k] || p.iPresetSyncMark[k] == 1) {
        p.iPresetSyncMark[k] = 1;
        text += "(*)";
    }
    return text;
}

} // namespace

std::vector<std::string> SyncCgiAnswer(Module_DB_Access::KDTPresetInfo& presets, std::string_view answer)
{
    std::vector<std::string> items;
    // "ERROR" yields no items and leaves every slot unchanged.
    if (answer == "ERROR")
        return items;
    std::vector<std::string> elements = Module_XML::SplitFields(answer, ',');
    std::string name;
    // Bounded by both counts: three elements update slots 1 to 3 only.
    for (int k = 0; k < kSlots && k < static_cast<int>(elements.size()); ++k) {
        std::string element = elements[k];
        // For "3:Gate:x" the name is "Gate", taken between the first and second colon; with no
        // second colon, as in "3:Gate", the npos length takes the rest.
        if (element.size() > 2) {
            const auto colon = element.find(':');
            if (colon != std::string::npos) {
                const auto end = element.find(':', colon + 1);
                name = element.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
            }
        } else {
            // An element of two characters or fewer has no name and is shown as its first
            // character, e.g. "5:" becomes "5".
            name.clear();
            element = element.substr(0, 1);
        }
        items.push_back(marked(presets, k, element, name));
        presets.sSub_CH_PresetName[k] = name;
        // The slot number comes from the position, not from the number written in the element.
        presets.iSub_CH_PresetNo[k] = static_cast<int16_t>(k + 1);
    }
    return items;
}

std::vector<std::string> SyncXmlAnswer(
    Module_DB_Access::KDTPresetInfo& presets, const Module_XML::PresetListRec& reply, int16_t channelNo)
{
    std::vector<std::string> items;
    // Every number 1..8 is looked up, so all eight slots are rewritten whatever the reply holds.
    for (int k = 0; k < kSlots; ++k) {
        const int16_t number = static_cast<int16_t>(k + 1);
        int found = -1;
        // The `found < 0` condition stops at the first match, so a duplicated number takes its
        // first entry.
        for (int i = 0; i < static_cast<int>(reply.ID.size()) && found < 0; ++i)
            if (reply.ID[i] == number)
                found = i;
        if (found >= 0) {
            const std::string& name = reply.Name[found];
            items.push_back(marked(presets, k, std::to_string(number) + ":" + name, name));
            presets.sSub_CH_PresetName[k] = name;
            presets.bPresetPTZABS[k] = reply.PTZABS[found];
            presets.sPresetPan[k] = reply.Pan[found];
            presets.sPresetTilt[k] = reply.Tilt[found];
            presets.sPresetZoom[k] = reply.Zoom[found];
            presets.sPresetFocus[k] = reply.Focus[found];
        } else {
            // A missing number bypasses `marked`: the text is the bare number, the mark is left as
            // it was, and the position fields become "0".
            items.push_back(std::to_string(number));
            presets.sSub_CH_PresetName[k].clear();
            presets.bPresetPTZABS[k] = false;
            presets.sPresetPan[k] = presets.sPresetTilt[k] = presets.sPresetZoom[k] = presets.sPresetFocus[k]
                = "0";
        }
        presets.iPresetCH[k] = channelNo;
        presets.iSub_CH_PresetNo[k] = number;
    }
    return items;
}

} // namespace setup::nvr::presets
