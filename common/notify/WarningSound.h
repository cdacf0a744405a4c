#pragma once
// Plays the warning sound of a notification once, without waiting for it.
#include <string>

namespace common::notify {

class WarningSound {
public:
    virtual ~WarningSound() = default;
    // A file that cannot be played plays nothing.
    virtual void play(const std::string& file) = 0;
};

// On SDL2's audio output; the sound is mixed on SDL's own thread.
class SdlWarningSound final : public WarningSound {
public:
    SdlWarningSound();
    ~SdlWarningSound() override;
    void play(const std::string& file) override;

private:
    unsigned device_ = 0;
    bool ready_ = false;
};

} // namespace common::notify
