// Joysticks through SDL2. SDL's joystick calls take its own joystick lock, so the poll
// thread and the thread that opens a device may both call in.
#include "kernel/joystick/JoystickSource.h"

#include <SDL.h>

#include <algorithm>

namespace kernel::joystick {

namespace {

int32_t scaled(Sint16 v)
{
    const int32_t s = static_cast<int32_t>(v) * kAxisLimit / SDL_JOYSTICK_AXIS_MAX;
    return std::clamp(s, -kAxisLimit, kAxisLimit);
}

std::string guidText(SDL_JoystickGUID guid)
{
    char text[64] = {};
    SDL_JoystickGetGUIDString(guid, text, sizeof text);
    return text;
}

class SdlJoystickSource final : public JoystickSource {
public:
    bool start()
    {
        // A library inside a program: no signal handlers of its own, no HID drivers with
        // threads of their own, and samples whether or not a window has the focus.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        return started_;
    }
    ~SdlJoystickSource() override
    {
        close();
        if (started_)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool devices(std::vector<JoystickDeviceInfo>& out) override
    {
        SDL_JoystickUpdate();
        const int n = SDL_NumJoysticks();
        if (n < 0)
            return false;
        out.clear();
        for (int i = 0; i < n; ++i) {
            const char* name = SDL_JoystickNameForIndex(i);
            out.push_back({ name ? name : "", SDL_JoystickGetDeviceInstanceID(i),
                guidText(SDL_JoystickGetDeviceGUID(i)) });
        }
        return true;
    }

    bool open(const JoystickDeviceInfo& device) override
    {
        close();
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) != device.instance)
                continue;
            joystick_ = SDL_JoystickOpen(i);
            return joystick_ != nullptr;
        }
        return false;
    }

    void close() override
    {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

    bool sample(JoystickState& state) override
    {
        if (!joystick_)
            return false;
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(joystick_))
            return false;
        const int axes = std::min(SDL_JoystickNumAxes(joystick_), static_cast<int>(state.axes.size()));
        for (int i = 0; i < axes; ++i)
            state.axes[static_cast<size_t>(i)] = scaled(SDL_JoystickGetAxis(joystick_, i));
        const int buttons = std::min(SDL_JoystickNumButtons(joystick_), kButtons);
        for (int i = 0; i < buttons; ++i)
            state.buttons[static_cast<size_t>(i)] = SDL_JoystickGetButton(joystick_, i) ? 1 : 0;
        return true;
    }

private:
    bool started_ = false;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace

std::unique_ptr<JoystickSource> makeSdlJoystickSource()
{
    auto source = std::make_unique<SdlJoystickSource>();
    if (!source->start())
        return nullptr;
    return source;
}

} // namespace kernel::joystick
