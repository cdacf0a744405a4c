/*
 * Checks loadSafeXml against a table of accepted and refused documents, and checks that xmlText
 * prints a loaded document in compact form. Each table row runs as its own named test. A refused
 * document must also leave the target document with no child, including one loaded by an earlier
 * successful call.
 */
#include "common/xml/SafeXml.h"

#include <gtest/gtest.h>

#include <string>

using common::xml::loadSafeXml;
using common::xml::xmlText;

namespace {

// One table row: the suffix of the test name, the input text, and whether loading that text must
// succeed.
struct Case {
    const char* name;
    std::string text;
    bool accepted;
};

class SafeXmlCase : public ::testing::TestWithParam<Case> { };

TEST_P(SafeXmlCase, AcceptsOnlyOneRootWithoutDoctypeOrOwnEntities)
{
    const auto& c = GetParam();
    pugi::xml_document doc;
    EXPECT_EQ(loadSafeXml(doc, c.text), c.accepted) << c.text;
    if (!c.accepted) {
        EXPECT_FALSE(doc.first_child()) << "a refused document leaves nothing behind";
    }
}

// Test names are taken from Case::name, so each name must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Documents, SafeXmlCase,
    ::testing::Values(Case { "plain", "<A><B>1</B></A>", true },
        Case { "declarationAndComments", "<?xml version=\"1.0\"?><!-- c --><A/><!-- d -->", true },
        Case {
            "predefinedAndCharacterReferences", "<A x=\"&quot;&#65;\">&lt;&amp;&gt;&apos;&#x42;</A>", true },
        Case { "ampersandInCdata", "<A><![CDATA[a & b &x;]]></A>", true },
        Case { "twoRoots", "<A>1</A><B>2</B>", false }, Case { "noRoot", "<!-- only -->", false },
        Case { "empty", "", false }, Case { "textBesideRoot", "<A/>tail", false },
        Case { "doctype", "<!DOCTYPE A><A/>", false },
        Case { "entityDeclared", "<!DOCTYPE A [<!ENTITY e \"x\">]><A>&e;</A>", false },
        Case { "undeclaredEntityInText", "<A>&e;</A>", false },
        Case { "undeclaredEntityInAttribute", "<A v=\"&e;\"/>", false },
        Case { "bareAmpersand", "<A>a & b</A>", false }, Case { "unclosed", "<A><B></A>", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeXml, ExpandsReferencesAndPrintsCompactly)
{
    pugi::xml_document doc;
    // Default parsing drops the whitespace-only text between elements, so xmlText prints none of
    // it. Escapes are expanded on loading and written again on printing, as the three expectations
    // show.
    ASSERT_TRUE(loadSafeXml(doc, "<?xml version=\"1.0\"?>\n<A v=\"&amp;1\">\n  <B>x &lt; y</B>\n</A>"));
    EXPECT_STREQ(doc.child("A").attribute("v").value(), "&1");
    EXPECT_STREQ(doc.child("A").child_value("B"), "x < y");
    EXPECT_EQ(xmlText(doc), "<A v=\"&amp;1\"><B>x &lt; y</B></A>");
}

// A refused load must drop the tree that an earlier successful load left in the same document.
TEST(SafeXml, ARefusedLoadEmptiesAnEarlierDocument)
{
    pugi::xml_document doc;
    ASSERT_TRUE(loadSafeXml(doc, "<A/>"));
    EXPECT_FALSE(loadSafeXml(doc, "<A/><B/>"));
    EXPECT_FALSE(doc.first_child());
}

} // namespace
