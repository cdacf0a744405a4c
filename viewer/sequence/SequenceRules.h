#pragma once
// The live sequence's rules that need no widget.
#include <QString>

namespace viewer::sequence {

// The clamp of the dwell text: 300 or more gives "300", below 5 gives "5"; no number "300".
QString ClampDwell(const QString& text);

} // namespace viewer::sequence
