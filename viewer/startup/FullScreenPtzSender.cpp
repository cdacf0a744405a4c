#include "viewer/startup/FullScreenPtzSender.h"

#include "common/util/PtzActionIndex.h"

#include <array>

namespace viewer::startup {

namespace {

using namespace Module_PublicFunction;

// A full-screen move, up to down-right, as the sender's action.
constexpr std::array<PtzActionIndex, 8> kMoveAction
    = { PtzUp, PtzDown, PtzLeft, PtzRight, PtzUpLeft, PtzUpRight, PtzDownLeft, PtzDownRight };

} // namespace

void FullScreenPtzSender::Select(int32_t channel)
{
    port_.SetJoystick(channel, view_);
}

void FullScreenPtzSender::Move(int32_t channel, int16_t action, int16_t speed)
{
    if (action < 0 || static_cast<size_t>(action) >= kMoveAction.size())
        return;
    port_.GetPTZ_Act(static_cast<int16_t>(kMoveAction[static_cast<size_t>(action)]), channel, speed, view_);
}

void FullScreenPtzSender::Zoom(int32_t channel, bool in)
{
    // The port zooms in below an amount of 1.
    port_.WheelZoom(channel, in ? 0 : 1, kZoomSpeed, view_);
}

void FullScreenPtzSender::Stop(int32_t channel)
{
    port_.StopContinuousPTZ(channel);
}

} // namespace viewer::startup
