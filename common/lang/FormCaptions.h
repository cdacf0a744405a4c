#pragma once
// Puts a window's operator texts in place from its controls' tags. A control whose
// caption or tooltip comes from the text table carries the dynamic property "Tag"
// holding "Caption:<n>" or "ToolTip:<n>" (the key in any case), for example
// "Caption:475".
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace Module_PublicFunction {

// The name of the dynamic property that holds a control's tag.
inline constexpr const char* kTagProperty = "Tag";

// The font every caption switches to, except with the Shift-JIS character set.
inline constexpr const char* kCaptionFontFamily = "Verdana";

struct ControlTag {
    enum class Key { Caption, ToolTip, Other } key = Key::Other;
    std::optional<int32_t> textNumber; // the leading digits after the colon
};

// Splits a tag at its first colon; no colon gives key Other.
ControlTag ParseControlTag(const QString& tag);

// Sets the captions, tooltips and fonts of every control of a loaded window, in the
// window's control order, for the current language:
// - "Caption:n": font switched to Verdana (unless the character set is Shift-JIS),
//   caption text n fitted by CutString, keeping its right end in the right-to-left
//   language;
// - "ToolTip:n": tooltip text n, font untouched;
// - no tag, and a label, group box, combo box or live-video display: the font switch;
// - anything else: untouched.
void LoadFormCaptions(QWidget& form);

} // namespace Module_PublicFunction
