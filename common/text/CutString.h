#pragma once
// Fitting a caption to its control: a caption wider than the control is shortened and
// marked with "~" at the cut, and the tooltip always carries the whole text.
#include <QString>

class QFontMetrics;
class QWidget;

namespace Module_PublicFunction {

inline constexpr QChar kCaptionMarker = u'~';
// Room kept free beside a shortened caption.
inline constexpr int kCutMargin_px = 20;

// The caption to show for `text` on a control `controlWidth_px` wide. A text no wider
// than the control stays whole. Otherwise the first n characters (the last n with
// keepRight) are taken for the smallest n that is wider than the control less the
// margin, and the caption is the n - 1 before it followed by "~" ("~" then the last
// n - 1 with keepRight).
QString FitCaption(const QString& text, const QFontMetrics& metrics, int controlWidth_px, bool keepRight);

// Sets the control's caption (its "text" property, or "title" for group boxes) to
// FitCaption of the text measured in the control's font, and its tooltip to the
// whole text. keepRight is set while the right-to-left language is current.
void CutString(QWidget& control, const QString& text, bool keepRight);

} // namespace Module_PublicFunction
