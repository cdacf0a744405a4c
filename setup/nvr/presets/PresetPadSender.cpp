/*
 * Sends the pad's requests for a channel and keeps the continuous-motion flags between a press and
 * its release. press checks the entry, fetches a plain-CGI two-lens camera's lens answer, and
 * hands PadPress's request to send; release sends each of PadRelease's stops. send posts an XML
 * CMD without waiting, or builds, sends and frees a prepared PTZ command.
 */
#include "setup/nvr/presets/PresetPadSender.h"

#include "common/devicecmd/XmlTransport.h"
#include "platform/quillon/Quillon.h"
#include "setup/nvr/presets/PresetCgi.h"

namespace setup::nvr::presets {

namespace {

QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

void PresetPadSender::press(
    const ModuleCGI::CgiTarget& target, int32_t cameraId, int entry, PadChannel channel, double speed)
{
    // The range check keeps PresetPtzCommandMap's at() from throwing on a bad entry.
    if (entry < 0 || entry >= kPadEntries)
        return;
    if (!channel.xmlFamily && channel.mobotix)
        channel.lensAnswer = QueryCgiResult(control_, target, kLensCommand, cameraId, kLensResult).answer;
    send(target, cameraId, PadPress(flags_, entry, channel, speed), false);
}

void PresetPadSender::release(const ModuleCGI::CgiTarget& target, int32_t cameraId, const PadChannel& channel)
{
    for (const PadRequest& stop : PadRelease(flags_, channel))
        send(target, cameraId, stop, true);
}

void PresetPadSender::send(
    const ModuleCGI::CgiTarget& t, int32_t cameraId, const PadRequest& request, bool stop)
{
    if (!request.xml.empty()) {
        // Posted without waiting; the transport frees the request at once.
        Module_PublicFunction::SendXMLWithTranmit(
            control_, t.address, t.port, t.user, t.password, 1, request.xml, 0, 0);
        return;
    }
    const int handle = control_.CreateCommand(0);
    // A failed CreateCommand drops the request without a word.
    if (handle < 0)
        return;
    for (const auto& [code, value] : request.params)
        control_.SetCommandParam(handle, code, q(value));
    control_.SendCommand(
        handle, q(t.address), t.port, q(t.user), q(t.password), 1, cameraId, kPtzCommand, stop ? 1 : 0);
    control_.ReleaseRequest(0, handle);
}

} // namespace setup::nvr::presets
