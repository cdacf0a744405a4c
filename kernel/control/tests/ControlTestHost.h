#pragma once
// What the control's tests do as its host: create it through the factory with an event
// sink, and tick it as the programs' timer does.
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/Drumvane.h"

#include <chrono>
#include <memory>
#include <thread>

namespace kernel::control::testing {

// A control from the class factory, its events going to `sink`; nullptr when none was made.
inline std::unique_ptr<drumvane_nb::IDrumvaneControl> createControl(drumvane_nb::_DDrumvaneEvents* sink)
{
    drumvane_nb::ClassFactory* f = nullptr;
    if (::DllGetClassObject(drumvane_nb::kDrumvaneClassId, &f) != drumvane_nb::kSOk || !f)
        return nullptr;
    auto control = f->CreateControl();
    if (control)
        control->SetEventSink(sink);
    return control;
}

// Ticks `control` every `step` until `done` holds or `limit` has passed.
template <class Pred>
bool tickUntil(drumvane_nb::IDrumvaneControl& control, Pred done, std::chrono::milliseconds limit,
    std::chrono::milliseconds step = std::chrono::milliseconds(drumvane_nb::kControlTimerMs))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        control.OnTimer();
        if (done())
            return true;
        std::this_thread::sleep_for(step);
    }
    return false;
}

} // namespace kernel::control::testing
