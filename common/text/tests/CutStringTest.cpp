#include "common/text/CutString.h"

#include "tests/support/QtApp.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

namespace pf = Module_PublicFunction;

// A monospaced face of fonts-dejavu-core, loaded from its file, so that widths are
// whole multiples of one advance and the expected cut can be worked out by hand.
QFont pinnedMonoFont()
{
    static const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    EXPECT_GE(id, 0) << "fonts-dejavu-core is not installed";
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(12);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

class CutString : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        font = pinnedMonoFont();
        advance = QFontMetrics(font).horizontalAdvance(u'M');
        ASSERT_GT(advance, 0);
        ASSERT_EQ(QFontMetrics(font).horizontalAdvance(QStringLiteral("ABCDEFGHIJ")), 10 * advance);
    }
    QLabel* label(QWidget& parent, int width_px)
    {
        auto* l = new QLabel(&parent); // owned by the parent
        l->setFont(font);
        l->resize(width_px, 20);
        return l;
    }
    QFont font;
    int advance = 0;
    const QString text = QStringLiteral("ABCDEFGHIJ");
};

TEST_F(CutString, FittingTextStaysWhole)
{
    QWidget form;
    for (int width : { 10 * advance, 10 * advance + 1, 400 }) { // exactly as wide, or wider
        QLabel* l = label(form, width);
        pf::CutString(*l, text, false);
        EXPECT_EQ(l->text(), text) << width;
        EXPECT_EQ(l->toolTip(), text) << width;
    }
}

TEST_F(CutString, CutAtTheFirstLengthWiderThanTheControlLessTheMargin)
{
    struct Case {
        int width_px;
        bool keepRight;
        QString caption;
    };
    const Case cases[] = {
        // room for 6 characters after the margin: the 7th is the first too wide
        { 6 * advance + pf::kCutMargin_px + 1, false, QStringLiteral("ABCDEF~") },
        { 6 * advance + pf::kCutMargin_px + 1, true, QStringLiteral("~EFGHIJ") },
        // exactly 6 characters wide after the margin still fits 6
        { 6 * advance + pf::kCutMargin_px, false, QStringLiteral("ABCDEF~") },
        { 6 * advance + pf::kCutMargin_px - 1, false, QStringLiteral("ABCDE~") },
        // one pixel too narrow for the whole text
        { 10 * advance - 1, false, text.left((10 * advance - 1 - pf::kCutMargin_px) / advance) + u'~' },
        // narrower than the margin plus the first character: the marker alone
        { pf::kCutMargin_px + advance - 1, false, QStringLiteral("~") },
        { pf::kCutMargin_px + advance - 1, true, QStringLiteral("~") },
        { 5, false, QStringLiteral("~") },
        { 0, true, QStringLiteral("~") },
    };
    QWidget form;
    for (const Case& c : cases) {
        QLabel* l = label(form, c.width_px);
        pf::CutString(*l, text, c.keepRight);
        EXPECT_EQ(l->text(), c.caption) << c.width_px << (c.keepRight ? " right" : " left");
        EXPECT_EQ(l->toolTip(), text);
    }
}

TEST_F(CutString, EmptyTextAndOtherControls)
{
    QWidget form;
    QLabel* l = label(form, 50);
    l->setText(QStringLiteral("old"));
    l->setToolTip(QStringLiteral("old"));
    pf::CutString(*l, QString(), false);
    EXPECT_EQ(l->text(), QString());
    EXPECT_EQ(l->toolTip(), QString());

    auto* group = new QGroupBox(&form);
    group->setFont(font);
    group->resize(6 * advance + pf::kCutMargin_px, 40);
    pf::CutString(*group, text, false);
    EXPECT_EQ(group->title(), QStringLiteral("ABCDEF~"));

    auto* button = new QPushButton(&form);
    button->setFont(font);
    button->resize(400, 20);
    pf::CutString(*button, text, false);
    EXPECT_EQ(button->text(), text);

    // A control with no caption still gets its tooltip.
    auto* plain = new QWidget(&form);
    pf::CutString(*plain, text, false);
    EXPECT_EQ(plain->toolTip(), text);
}

TEST_F(CutString, NeverSplitsACharacter)
{
    // "e" and a combining acute accent, ten times: a cut lands between the pairs.
    QString accented;
    for (int i = 0; i < 10; ++i)
        accented += QStringLiteral("e\u0301");
    // An emoji outside the basic plane takes two QChars.
    const QString astral = QString::fromUcs4(U"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600");
    QWidget form;
    for (const QString& t : { accented, astral }) {
        for (bool right : { false, true }) {
            QLabel* l = label(form, pf::kCutMargin_px + 3 * advance);
            pf::CutString(*l, t, right);
            const QString caption = l->text();
            ASSERT_FALSE(caption.isEmpty());
            const QString kept = right ? caption.mid(1) : caption.chopped(1);
            EXPECT_TRUE(right ? t.endsWith(kept) : t.startsWith(kept));
            EXPECT_EQ(kept.size() % 2, 0) << "split inside a character";
            EXPECT_LT(kept.size(), t.size());
        }
    }
}

} // namespace
