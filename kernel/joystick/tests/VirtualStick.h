#pragma once
// One SDL2 virtual joystick for tests: attached under a product name, its axes and
// buttons set as a hand would, detached like an unplugged one.
#include <SDL.h>

namespace kernel::joystick::testing {

class VirtualStick {
public:
    // The process's SDL joystick subsystem, without SDL's own signal handlers.
    static bool startSdl()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }

    bool attach(const char* name)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 3;
        desc.nbuttons = 8;
        desc.name = name;
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ < 0)
            return false;
        handle_ = SDL_JoystickOpen(index_);
        return handle_ != nullptr;
    }
    void detach()
    {
        if (handle_)
            SDL_JoystickClose(handle_);
        handle_ = nullptr;
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
        index_ = -1;
    }
    void axis(int a, Sint16 v) { SDL_JoystickSetVirtualAxis(handle_, a, v); }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(handle_, b, down ? 1 : 0); }
    ~VirtualStick() { detach(); }

private:
    int index_ = -1;
    SDL_Joystick* handle_ = nullptr;
};

} // namespace kernel::joystick::testing
