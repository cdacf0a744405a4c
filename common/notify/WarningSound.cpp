/*
 * Plays a WAV file through SDL2 audio. The constructor brings up SDL's audio subsystem, and each
 * play opens a fresh device in the file's own format, queues the whole sample and unpauses it. The
 * destructor closes the last device and shuts the subsystem down.
 */
#include "common/notify/WarningSound.h"

#include <SDL2/SDL.h>

namespace common::notify {

SdlWarningSound::SdlWarningSound()
{
    ready_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

SdlWarningSound::~SdlWarningSound()
{
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
    if (ready_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlWarningSound::play(const std::string& file)
{
    if (!ready_)
        return;
    SDL_AudioSpec spec {};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &spec, &data, &length))
        return;
    // A new sound takes the place of one still playing.
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
    device_ = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    if (device_ != 0) {
        SDL_QueueAudio(device_, data, length);
        SDL_PauseAudioDevice(device_, 0);
    }
    // SDL_QueueAudio copies the samples into the device's queue, so the loaded buffer is freed at
    // once while the sound plays on.
    SDL_FreeWAV(data);
}

} // namespace common::notify
