#pragma once
// The pad's sending for the preset page's channel. A press and its stop leave without the
// window waiting for the recorder; the command control sends one device's requests in the
// order they were made, so a stop never overtakes its press. Handles are freed at once: a
// request already made still reaches the recorder.
#include "setup/deviceproto/RecorderCgi.h"
#include "setup/nvr/presets/PresetPad.h"

#include <cstdint>

namespace setup::nvr::presets {

class PresetPadSender {
public:
    explicit PresetPadSender(ModuleCGI::Quillon& control)
        : control_(control)
    {
    }

    // Pad entry 0..16 at the bar's speed. A plain-CGI dual-lens camera's view is asked first.
    void press(
        const ModuleCGI::CgiTarget& target, int32_t cameraId, int entry, PadChannel channel, double speed);
    // The stops of what the press started; nothing when it started nothing.
    void release(const ModuleCGI::CgiTarget& target, int32_t cameraId, const PadChannel& channel);
    const PtzContinuousFlags& flags() const { return flags_; }

private:
    void send(const ModuleCGI::CgiTarget& target, int32_t cameraId, const PadRequest& request, bool stop);

    ModuleCGI::Quillon& control_;
    PtzContinuousFlags flags_;
};

} // namespace setup::nvr::presets
