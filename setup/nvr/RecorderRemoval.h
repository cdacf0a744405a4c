#pragma once
// Taking one recorder out of the configuration with everything that refers to it: its
// custom events on the device (not awaited), its slot and channels, default rights in every
// group, its e-map icons and nodes, the analytics settings and regions of its channels, its
// channels in patterns and start-up lists; then one save and the recorder rights table.
#include <cstdint>
#include <functional>
#include <string>

namespace platform::quillon {
class Quillon;
}

namespace setup::nvr {

class AfterRecorderChange;

// The custom-event parameters switching channels 1..channels off.
std::string CustomEventsOff(int channels);

struct RemovalPorts {
    platform::quillon::Quillon* control = nullptr; // none: no request goes to the device
    std::function<void()> saveCheck = [] {};
};

// number: 1-16, a slot in use.
void RemoveKDT(int16_t number, AfterRecorderChange& after, const RemovalPorts& ports);

} // namespace setup::nvr
