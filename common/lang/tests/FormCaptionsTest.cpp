/*
 * Checks how LoadFormCaptions dresses a form: tagged controls take their caption or tooltip from
 * the current language, and fonts switch to Verdana except under the Shift-JIS character set.
 * ParseControlTag is also tested on its own, for key case and the leading number. Each fixture
 * test sets language and charset together through useLanguage, and TearDown puts both back to
 * English, because both are module-wide state that later tests read. The right-to-left test reuses
 * one form for two loads, so the same clipped caption can be seen keeping first one end and then
 * the other.
 */
#include "common/lang/FormCaptions.h"

#include "common/lang/LangText.h"
#include "tests/support/QtApp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

// Stands in for the live-video display control, which is known by its class name.
class Tessaline : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace {

namespace pf = Module_PublicFunction;

// Every control starts with this family, so a test can tell whether LoadFormCaptions replaced it.
constexpr const char* kOriginalFamily = "DejaVu Sans";

// Creates a W owned by the form and gives it the original font; it sets the tag property only when
// tag is non-null. Types without setText, such as QGroupBox, QComboBox or a plain QWidget, skip
// the text, and the default text "untouched" marks a control the loader left alone.
template <typename W>
W* add(QWidget& form, const char* tag, const QString& text = QStringLiteral("untouched"))
{
    auto* w = new W(&form); // owned by the form
    w->resize(400, 20);
    w->setFont(QFont(QString::fromLatin1(kOriginalFamily)));
    if (tag)
        w->setProperty(pf::kTagProperty, QString::fromLatin1(tag));
    // The requires-expression picks this branch at compile time, so the template also compiles for
    // types that have no setText.
    if constexpr (requires { w->setText(text); })
        w->setText(text);
    return w;
}

class FormCaptions : public ::testing::Test {
protected:
    // The Qt application object must exist before any widget is made.
    void SetUp() override { dv::test::qtApp(); }
    void TearDown() override
    {
        // Restores the module-wide language and charset, so the next test starts from English.
        pf::SetCurrentLanguage(1);
        pf::SetCurrentCharset(0);
    }
    void useLanguage(int16_t language)
    {
        // Sets both values, as a program does on a language switch; the charset decides the font
        // rule.
        pf::SetCurrentLanguage(language);
        pf::SetCurrentCharset(pf::CharsetOf(language));
    }
};

// The key word matches in any case. The number is the leading digits after the first colon, so
// trailing letters or a second colon are ignored and no digits give nullopt. An unknown word gives
// Other but still keeps its number.
TEST(ControlTag, KeysInAnyCaseAndLeadingNumber)
{
    struct Case {
        const char* tag;
        pf::ControlTag::Key key;
        std::optional<int32_t> number;
    };
    using K = pf::ControlTag::Key;
    const Case cases[] = {
        { "Caption:12", K::Caption, 12 },
        { "CAPTION:12", K::Caption, 12 },
        { "caption:12", K::Caption, 12 },
        { "ToolTip:50", K::ToolTip, 50 },
        { "TOOLTIP:50", K::ToolTip, 50 },
        { "Caption:475x", K::Caption, 475 },
        { "Caption:", K::Caption, std::nullopt },
        { "Caption", K::Other, std::nullopt },
        { "Other:12", K::Other, 12 },
        { "Caption:12:3", K::Caption, 12 },
    };
    for (const Case& c : cases) {
        const auto parsed = pf::ParseControlTag(QString::fromLatin1(c.tag));
        EXPECT_EQ(parsed.key, c.key) << c.tag;
        EXPECT_EQ(parsed.textNumber, c.number) << c.tag;
    }
}

// Under English (charset 0), Caption tags set text 12 as both text and tooltip and switch the font
// to Verdana. A ToolTip tag changes only the tooltip, and an Other tag is left entirely alone.
// Untagged labels, combo boxes and the display class also switch to Verdana, while an untagged
// push button keeps its font.
TEST_F(FormCaptions, TaggedAndUntaggedControls)
{
    useLanguage(1);
    QWidget form;
    auto* a = add<QLabel>(form, "Caption:12");
    auto* b = add<QLabel>(form, "CAPTION:12");
    auto* c = add<QPushButton>(form, "caption:12");
    auto* tip = add<QPushButton>(form, "ToolTip:50");
    auto* other = add<QLabel>(form, "Other:12");
    auto* group = add<QGroupBox>(form, "Caption:36");
    auto* plainLabel = add<QLabel>(form, nullptr);
    auto* plainCombo = add<QComboBox>(form, nullptr);
    auto* display = add<Tessaline>(form, nullptr);
    auto* plainButton = add<QPushButton>(form, nullptr);

    pf::LoadFormCaptions(form);

    for (auto* w : { static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c) }) {
        EXPECT_EQ(w->property("text").toString(), "Database initialization ...");
        EXPECT_EQ(w->toolTip(), "Database initialization ...");
        EXPECT_EQ(w->font().family(), "Verdana");
    }
    // A group box takes its caption as the title.
    EXPECT_EQ(group->title(), "Video Wall Setting");
    EXPECT_EQ(tip->toolTip(), "About");
    EXPECT_EQ(tip->text(), "untouched");
    EXPECT_EQ(tip->font().family(), kOriginalFamily);
    EXPECT_EQ(other->text(), "untouched");
    EXPECT_EQ(other->font().family(), kOriginalFamily);
    EXPECT_TRUE(other->toolTip().isEmpty());
    for (QWidget* w : { static_cast<QWidget*>(plainLabel), static_cast<QWidget*>(plainCombo),
             static_cast<QWidget*>(display) })
        EXPECT_EQ(w->font().family(), "Verdana");
    EXPECT_EQ(plainButton->font().family(), kOriginalFamily);
}

// Under charset 128 every font family stays as it was, tagged or not, while the caption text still
// loads.
TEST_F(FormCaptions, ShiftJisKeepsFontNames)
{
    useLanguage(4);
    QWidget form;
    auto* tagged = add<QLabel>(form, "Caption:12");
    auto* untagged = add<QLabel>(form, nullptr);
    pf::LoadFormCaptions(form);
    EXPECT_EQ(tagged->text(), "Database initialization ..."); // no Japanese text: English
    EXPECT_EQ(tagged->font().family(), kOriginalFamily);
    EXPECT_EQ(untagged->font().family(), kOriginalFamily);
}

// A 120-pixel label cannot hold text 84. In English the clipped caption keeps its start and ends
// with '~'. Under Hebrew (language 14, right-to-left) it keeps its end and begins with '~'. In
// both cases the tooltip carries the full text.
TEST_F(FormCaptions, RightToLeftLanguageKeepsTheRightEnd)
{
    QWidget form;
    auto* narrow = add<QLabel>(form, "Caption:84");
    // Narrowed after add, so the caption has to be clipped.
    narrow->resize(120, 20);

    useLanguage(1);
    pf::LoadFormCaptions(form);
    EXPECT_TRUE(narrow->text().endsWith(u'~')) << narrow->text().toStdString();
    EXPECT_TRUE(narrow->text().startsWith(u"SEQ")) << narrow->text().toStdString();

    useLanguage(14);
    pf::LoadFormCaptions(form);
    EXPECT_TRUE(narrow->text().startsWith(u'~')) << narrow->text().toStdString();
    EXPECT_TRUE(narrow->text().endsWith(u"function?")) << narrow->text().toStdString();
    EXPECT_EQ(narrow->toolTip(), pf::GetLangText(84));
}

} // namespace

#include "FormCaptionsTest.moc"
