/*
 * Sets a window's operator texts from its controls' "Tag" properties: each child widget's tag is
 * parsed into a key and a text number, then the caption is fitted with CutString or the tooltip is
 * set from the text table. Untagged labels, group boxes, combo boxes and live-video displays get
 * only the caption font. The font switch is skipped whenever the current character set is
 * Shift-JIS.
 */
#include "common/lang/FormCaptions.h"

#include "common/lang/LangText.h"
#include "common/text/CutString.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>

namespace Module_PublicFunction {
namespace {

// The live-video display control is recognised by its class name, whatever its
// namespace, so this module needs none of its code.
bool isVideoDisplay(const QWidget& w)
{
    // The whole class chain is walked, so subclasses of the display control are recognised too.
    for (const QMetaObject* m = w.metaObject(); m; m = m->superClass()) {
        const QByteArray name(m->className());
        if (name == "Tessaline" || name.endsWith("::Tessaline"))
            return true;
    }
    return false;
}

bool takesUntaggedFont(const QWidget& w)
{
    return qobject_cast<const QLabel*>(&w) || qobject_cast<const QGroupBox*>(&w)
        || qobject_cast<const QComboBox*>(&w) || isVideoDisplay(w);
}

void applyCaptionFont(QWidget& w)
{
    // Qt fonts carry every script, so the character set itself has nothing to set;
    // it only decides whether the family changes.
    if (CurrentCharset() == kCharsetShiftJis)
        return;
    QFont font = w.font();
    font.setFamily(QString::fromLatin1(kCaptionFontFamily));
    w.setFont(font);
}

} // namespace

ControlTag ParseControlTag(const QString& tag)
{
    ControlTag out;
    // Only the first colon splits; "Caption:12:x" leaves "12:x", whose leading digits give 12.
    const qsizetype colon = tag.indexOf(u':');
    if (colon < 0)
        return out;
    // The key matches in any case; an unknown key stays Other, but its number is still read.
    const QString key = tag.left(colon).toUpper();
    if (key == u"CAPTION")
        out.key = ControlTag::Key::Caption;
    else if (key == u"TOOLTIP")
        out.key = ControlTag::Key::ToolTip;

    const QString rest = tag.mid(colon + 1).trimmed();
    qsizetype digits = 0;
    // At most 9 digits, so toInt cannot overflow 32 bits. Example: " 475abc" is trimmed to
    // "475abc" and gives 475; "abc" gives no number.
    while (digits < rest.size() && digits < 9 && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    if (digits > 0)
        out.textNumber = rest.left(digits).toInt();
    return out;
}

void LoadFormCaptions(QWidget& form)
{
    for (QWidget* control : form.findChildren<QWidget*>()) {
        const QString tag = control->property(kTagProperty).toString();
        if (tag.isEmpty()) {
            if (takesUntaggedFont(*control))
                applyCaptionFont(*control);
            continue;
        }
        const ControlTag parsed = ParseControlTag(tag);
        // A tag with no number changes nothing, not even the font of a Caption control.
        if (!parsed.textNumber)
            continue;
        switch (parsed.key) {
        case ControlTag::Key::Caption:
            applyCaptionFont(*control);
            CutString(*control, GetLangText(*parsed.textNumber), IsRightToLeft());
            break;
        // Tooltips leave the control's font alone.
        case ControlTag::Key::ToolTip:
            control->setToolTip(GetLangText(*parsed.textNumber));
            break;
        case ControlTag::Key::Other:
            break;
        }
    }
}

} // namespace Module_PublicFunction
