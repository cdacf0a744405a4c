/*
 * Clamps the dwell text to 5..300, giving "300" for a non-number and returning in-range text
 * untouched.
 */
#include "viewer/sequence/SequenceRules.h"

namespace viewer::sequence {

QString ClampDwell(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v >= 300)
        return QStringLiteral("300");
    if (v < 5)
        return QStringLiteral("5");
    return text;
}

} // namespace viewer::sequence
