#pragma once
// The pattern references of the logged-in user in the configuration database.
#include "viewer/sequence/PatternFixups.h"

namespace viewer::sequence {

// `monitors` is the count taken at start-up; walls count only with the edition's walls and
// more than one monitor.
PatternReferenceStore DatabasePatternReferences(
    int monitors, std::function<void(int window)> reloadFullscreen);

} // namespace viewer::sequence
