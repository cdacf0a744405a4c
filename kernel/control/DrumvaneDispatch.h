#pragma once
// Late-bound calls of the automation interface: a dispatch id, its arguments as variants,
// and the typed member it names.
#include "drumvane_nb/Drumvane.h"

#include <span>

namespace kernel::control {

// kDispOk, kDispMemberNotFound (unknown id, or a get/put/method the member has not),
// kDispBadParamCount or kDispTypeMismatch. Nothing is called unless every argument fits.
int32_t DrumvaneInvoke(drumvane_nb::_DDrumvane& control, int32_t dispid, drumvane_nb::InvokeKind kind,
    std::span<const drumvane_nb::DispArg> args, drumvane_nb::DispArg* result);

} // namespace kernel::control
