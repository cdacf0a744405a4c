/*
 * Sends the plain-CGI family's preset commands and queries through the Quillon command control.
 * Go-to and store build a prepared command: a handle from CreateCommand, its parameters set by
 * code, then SendCommand with command 8, and the handle is released whatever the result. Queries
 * go through ExecuteCommand instead and read one result before releasing. Strings cross to the
 * control as QString built from UTF-8.
 */
#include "setup/nvr/presets/PresetCgi.h"

#include "platform/quillon/Quillon.h"
#include "setup/nvr/presets/PresetRules.h"

namespace setup::nvr::presets {

namespace {

QString q(std::string_view s)
{
    // The explicit size is needed because a string_view need not end in a null.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Sends a prepared command and waits for its answer; the handle is freed either way.
int sendPrepared(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& t, int32_t cameraId,
    const std::vector<std::pair<int, std::string>>& params)
{
    const int handle = control.CreateCommand(0);
    // A negative handle is passed back as the result, and there is nothing to release.
    if (handle < 0)
        return handle;
    for (const auto& [code, value] : params)
        control.SetCommandParam(handle, code, q(value));
    const int result = control.SendCommand(
        handle, q(t.address), t.port, q(t.user), q(t.password), 1, cameraId, kPresetCommand, 1);
    // Released only after SendCommand returns, so the answer has already come.
    control.ReleaseRequest(0, handle);
    return result;
}

} // namespace

void GoToCgiPreset(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int32_t cameraId,
    std::string_view number, double speed, std::string_view name)
{
    // The result is dropped, so a refused go-to leaves no trace.
    sendPrepared(control, target, cameraId,
        { { 3, std::string(number) + "," + SpeedText(speed) + "," + std::string(name) } });
}

bool StoreCgiPreset(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int32_t cameraId,
    int slot, std::string_view name, const std::optional<LensView>& lens)
{
    std::vector<std::pair<int, std::string>> params { { 0, std::to_string(slot) + "," + std::string(name) } };
    if (lens) {
        params.emplace_back(7, lens->left ? "left" : "right");
        // Half the picture size; with no video the -1 sizes give -0.5.
        params.emplace_back(8, SpeedText(lens->width / 2));
        params.emplace_back(9, SpeedText(lens->height / 2));
    }
    // Only a negative result, from CreateCommand or SendCommand, counts as refused.
    return sendPrepared(control, target, cameraId, params) >= 0;
}

CgiQuery QueryCgiResult(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& t, int commandCode,
    int32_t cameraId, int selector)
{
    CgiQuery out;
    out.handle = control.ExecuteCommand(
        q(t.address), t.port, q(t.user), q(t.password), 1, commandCode, cameraId, 1, 1);
    // A refused query keeps its negative handle and an empty answer, and no release is made for
    // it.
    if (!out.ok())
        return out;
    out.answer = control.GetCommandResult(out.handle, selector).toStdString();
    control.ReleaseRequest(0, out.handle);
    return out;
}

} // namespace setup::nvr::presets
