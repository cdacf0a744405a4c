/*
 * Turns a pad press into the request that carries it, and a release into the stops. kMap gives
 * each of the 17 entries its XML command, direction and plain-CGI code, and PadPress builds either
 * an XML CMD or the prepared command's parameters from the entry and the channel. A press of a
 * continuous move or zoom raises a flag in the caller's PtzContinuousFlags. PadRelease turns the
 * raised flags into stop requests and lowers them, so the same flags object must see a press and
 * its release.
 */
#include "setup/nvr/presets/PresetPad.h"

#include "common/devicecmd/PtzCommands.h"
#include "setup/nvr/presets/PresetRules.h"

#include <array>

namespace setup::nvr::presets {

namespace {

// Row i is pad entry i. Rows 0-8 share one XML command and plain-CGI code 9, and rows 9-10 share
// the zoom command and code 10. Rows 11-16 carry code 0, so their plain-CGI press has no direction
// parameter.
constexpr std::array<PtzPadEntry, kPadEntries> kMap { {
    { 12289, 3, 9 },
    { 12289, 4, 9 },
    { 12289, 1, 9 },
    { 12289, 2, 9 },
    { 12289, 5, 9 },
    { 12289, 6, 9 },
    { 12289, 7, 9 },
    { 12289, 8, 9 },
    { 12289, 0, 9 },
    { 12290, 0, 10 },
    { 12290, 1, 10 },
    { 12291, 2, 0 },
    { 12291, 1, 0 },
    { 12291, 0, 0 },
    { 12292, 2, 0 },
    { 12292, 1, 0 },
    { 12292, 0, 0 },
} };

bool isMove(int entry)
{
    // Entries 0-7 only; home (8) never starts a continuous motion.
    return entry >= 0 && entry <= 7;
}

bool isZoom(int entry)
{
    return entry == 9 || entry == 10;
}

} // namespace

std::array<int, kPadImages> PadPicturesOver(int hovered)
{
    std::array<int, kPadImages> pictures {};
    for (int i = 0; i < kPadImages; ++i)
        pictures[static_cast<size_t>(i)] = i == hovered ? 2 * i + 2 : 2 * i + 1;
    return pictures;
}

const PtzPadEntry& PresetPtzCommandMap(int entry)
{
    // at() throws std::out_of_range for an entry outside 0..16.
    return kMap.at(static_cast<size_t>(entry));
}

PadRequest PadPress(PtzContinuousFlags& flags, int entry, const PadChannel& channel, double speed)
{
    const PtzPadEntry& e = PresetPtzCommandMap(entry);
    PadRequest out;
    if (channel.xmlFamily) {
        std::string target;
        int16_t cont = 0;
        // A two-lens camera names its lens, and a fisheye channel its view (0 while none is
        // chosen). Both leave cont at 0 and set no flag, so their release sends nothing.
        if (channel.mobotix) {
            target = channel.lensLeft ? "left" : "right";
        } else if (channel.fisheye) {
            target = std::to_string(channel.viewIndex < 0 ? 0 : channel.viewIndex);
        } else {
            if (isMove(entry) && channel.moveCont)
                flags.move = true;
            if (isZoom(entry) && channel.zoomCont)
                flags.zoom = true;
            // cont is 1 once any flag is up, including one left from an earlier press that has not
            // been released.
            cont = (flags.move || flags.zoom || flags.focus || flags.iris) ? 1 : 0;
        }
        out.xml = Module_XML::Get_PTZ_XML_String(
            e.xmlCommand, channel.channelNo, e.direction, PadSpeed(speed), cont, target);
        return out;
    }
    // The lens parameters go only when the lens query answered "both".
    if (channel.mobotix && channel.lensAnswer == "both") {
        out.params.emplace_back(21, channel.lensLeft ? "left" : "right");
        out.params.emplace_back(22, SpeedText(channel.videoWidth / 2));
        out.params.emplace_back(23, SpeedText(channel.videoHeight / 2));
    }
    if (isMove(entry) && channel.moveCont) {
        out.params.emplace_back(27, "1");
        flags.move = true;
    }
    if (isZoom(entry) && channel.zoomCont) {
        out.params.emplace_back(28, "1");
        flags.zoom = true;
    }
    // The parameters go in the order lens, continuous markers, speed, direction, view; the view is
    // sent even when it is -1.
    out.params.emplace_back(8, SpeedText(speed));
    if (e.cgiCode != 0)
        out.params.emplace_back(e.cgiCode, std::to_string(e.direction));
    out.params.emplace_back(26, std::to_string(channel.viewIndex));
    return out;
}

std::vector<PadRequest> PadRelease(PtzContinuousFlags& flags, const PadChannel& channel)
{
    std::vector<PadRequest> out;
    // With nothing flagged there is nothing to stop, and the flags stay as they are.
    if (!flags.move && !flags.zoom)
        return out;
    if (channel.xmlFamily) {
        if (flags.move)
            out.push_back({ Module_XML::Get_PTZ_XML_String(12289, channel.channelNo, 1, 1, 2, {}), {} });
        if (flags.zoom)
            out.push_back({ Module_XML::Get_PTZ_XML_String(12290, channel.channelNo, 1, 1, 2, {}), {} });
    } else {
        PadRequest stop;
        if (flags.move)
            stop.params.emplace_back(27, "0");
        if (flags.zoom)
            stop.params.emplace_back(28, "0");
        // One plain-CGI request carries both stop parameters.
        out.push_back(std::move(stop));
    }
    // The focus and iris flags are left as they are.
    flags.move = flags.zoom = false;
    return out;
}

} // namespace setup::nvr::presets
