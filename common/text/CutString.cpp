#include "common/text/CutString.h"

#include "common/log/Module_Log.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace Module_PublicFunction {
namespace {

// Lengths (in QChar units) of the cuts the walk measures, shortest first: the
// text's first n characters, or its last n with keepRight. Cuts fall between whole
// characters, so a surrogate pair or a letter and its accents are never split.
std::vector<qsizetype> cutLengths(const QString& text, bool keepRight)
{
    std::vector<qsizetype> lengths;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    if (keepRight) {
        finder.toEnd();
        for (qsizetype p = finder.toPreviousBoundary(); p >= 0; p = finder.toPreviousBoundary())
            lengths.push_back(text.size() - p);
    } else {
        for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
            lengths.push_back(p);
    }
    return lengths;
}

bool setCaption(QWidget& control, const QString& caption)
{
    for (const char* property : { "text", "title" }) {
        if (control.metaObject()->indexOfProperty(property) >= 0)
            return control.setProperty(property, caption);
    }
    return false;
}

} // namespace

QString FitCaption(const QString& text, const QFontMetrics& metrics, int controlWidth_px, bool keepRight)
{
    if (metrics.horizontalAdvance(text) <= controlWidth_px)
        return text;
    const int limit = controlWidth_px - kCutMargin_px;
    qsizetype kept = 0; // the longest cut that still fits
    for (qsizetype length : cutLengths(text, keepRight)) {
        const QString candidate = keepRight ? text.right(length) : text.left(length);
        if (metrics.horizontalAdvance(candidate) > limit)
            break;
        kept = length;
    }
    return keepRight ? kCaptionMarker + text.right(kept) : text.left(kept) + kCaptionMarker;
}

void CutString(QWidget& control, const QString& text, bool keepRight)
{
    const QString fitted = FitCaption(text, QFontMetrics(control.font()), control.width(), keepRight);
    if (!setCaption(control, fitted))
        Module_Log::LogError("Module_PublicFunction - CutString", "The control has no caption");
    control.setToolTip(text);
}

} // namespace Module_PublicFunction
