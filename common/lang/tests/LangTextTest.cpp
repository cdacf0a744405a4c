/*
 * Tests the language lookup: locale names mapped to language numbers, the system locale read from
 * the environment, language 0 or 99 resolved by the first lookup, binding the current language to
 * an outside field, the charset table and error-code texts. LocaleEnv clears LC_ALL and
 * LC_MESSAGES, sets LANG to US English and unbinds the language before and after each test,
 * because both the environment and the current language are process-wide.
 */
#include "common/lang/LangText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace pf = Module_PublicFunction;

// Sets the locale variables for one test and puts the language back afterwards.
class LocaleEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "en_US.UTF-8", 1);
        // Unbinding first makes SetCurrentLanguage write the module's own value, not a field left
        // bound by an earlier test.
        pf::BindCurrentLanguage(nullptr);
        pf::SetCurrentLanguage(1);
    }
    void TearDown() override
    {
        pf::BindCurrentLanguage(nullptr);
        pf::SetCurrentLanguage(1);
    }
};

// Only one region per language counts; other regions, bare language codes, C, POSIX and the empty
// name all give English. The encoding and the @ modifier are ignored, as are a hyphen in place of
// the underscore and the case of both parts, and "iw" also gives Hebrew.
TEST(LanguageOfLocale, TableOfLocales)
{
    struct Case {
        const char* locale;
        int16_t language;
    };
    const Case cases[] = {
        { "en_US.UTF-8", 1 },
        { "en_GB.UTF-8", 1 },
        { "C", 1 },
        { "POSIX", 1 },
        { "", 1 },
        { "zh_TW.UTF-8", 2 },
        { "zh_CN.GB18030", 3 },
        { "zh_HK.UTF-8", 1 },
        { "ja_JP.eucJP", 4 },
        { "es_ES.UTF-8", 5 },
        { "es_ES@euro", 5 },
        { "es_MX.UTF-8", 1 },
        { "it_IT", 6 },
        { "de_DE.UTF-8", 7 },
        { "de_DE@euro", 7 },
        { "de_CH.UTF-8", 1 },
        { "de_AT.UTF-8", 1 },
        { "de", 1 },
        { "da_DK.UTF-8", 8 },
        { "fr_FR.UTF-8", 9 },
        { "fr_CA.UTF-8", 1 },
        { "pl_PL.UTF-8", 10 },
        { "cs_CZ.UTF-8", 11 },
        { "ru_RU.UTF-8", 12 },
        { "ru_MD", 12 },
        { "ru_UA.UTF-8", 1 },
        { "tr_TR.UTF-8", 13 },
        { "he_IL.UTF-8", 14 },
        { "iw_IL", 14 },
        { "de-DE", 7 },
        { "DE_de", 7 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::LanguageOfLocale(c.locale), c.language) << c.locale;
}

// Each more specific variable overrides LANG once it is set, and with none of them set the result
// is English.
TEST_F(LocaleEnv, OsLangFollowsMessagesLocale)
{
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(pf::GetOsLang(), 7);
    ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    EXPECT_EQ(pf::GetOsLang(), 4);
    ::setenv("LC_ALL", "he_IL.UTF-8", 1);
    EXPECT_EQ(pf::GetOsLang(), 14);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    EXPECT_EQ(pf::GetOsLang(), 1);
}

// Both 0 and 99 are replaced by the locale's language on the first GetLangText. Polish has no text
// of its own, so English comes back. Once replaced, the language is no longer 0 or 99, so later
// lookups no longer read the locale.
TEST_F(LocaleEnv, LanguageZeroOr99IsResolvedOnceByTheFirstLookup)
{
    for (int16_t from : { int16_t(0), int16_t(99) }) {
        ::setenv("LANG", "en_US.UTF-8", 1);
        pf::SetCurrentLanguage(from);
        EXPECT_EQ(pf::GetLangText(12), "Database initialization ...");
        EXPECT_EQ(pf::CurrentLanguage(), 1);

        ::setenv("LANG", "pl_PL.UTF-8", 1);
        pf::SetCurrentLanguage(from);
        EXPECT_EQ(pf::GetLangText(0), "English"); // Polish falls back to English
        EXPECT_EQ(pf::CurrentLanguage(), 10);
        // The replacement stays: a later change of the locale changes nothing.
        ::setenv("LANG", "cs_CZ.UTF-8", 1);
        pf::GetLangText(0);
        EXPECT_EQ(pf::CurrentLanguage(), 10);
    }
}

// While bound, the field itself is read and written: the lookup resolves its 99 to Turkish (13) in
// place, and SetCurrentLanguage writes through it. Unbinding returns to the module's own value,
// which SetUp left at 1.
TEST_F(LocaleEnv, BoundRecordFieldIsTheCurrentLanguage)
{
    int16_t iLanguage = 99; // as loaded from the defaults table
    ::setenv("LANG", "tr_TR.UTF-8", 1);
    pf::BindCurrentLanguage(&iLanguage);
    pf::GetLangText(1);
    EXPECT_EQ(iLanguage, 13);
    pf::SetCurrentLanguage(14);
    EXPECT_EQ(iLanguage, 14);
    EXPECT_TRUE(pf::IsRightToLeft());
    pf::BindCurrentLanguage(nullptr);
    EXPECT_EQ(pf::CurrentLanguage(), 1);
}

// Numbers without text give "-" in every language: 540, a negative number, any number past 843,
// and 1234, whose id would fall in another language's range. Language 15 gives "-" for any number.
TEST_F(LocaleEnv, LookupOfEveryLanguageAndNumbersWithoutText)
{
    for (int16_t language = 1; language <= 14; ++language) {
        pf::SetCurrentLanguage(language);
        EXPECT_EQ(pf::GetLangText(570), "Information");
        EXPECT_EQ(pf::GetLangText(540), "-");
        EXPECT_EQ(pf::GetLangText(-1), "-");
        EXPECT_EQ(pf::GetLangText(844), "-");
        // 1234 would form id 11234, text 234 of Czech: it is no text number.
        EXPECT_EQ(pf::GetLangText(1234), "-");
    }
    pf::SetCurrentLanguage(15);
    EXPECT_EQ(pf::GetLangText(5), "-");
}

TEST(Charset, TableInLanguageOrder)
{
    const int16_t expected[] = { 0, 0, 0, 128, 0, 0, 0, 0, 0, 238, 238, 204, 162, 177 };
    for (int16_t language = 1; language <= 14; ++language)
        EXPECT_EQ(pf::CharsetOf(language), expected[language - 1]) << language;
    // Entry k belongs to language k + 1, so 0 and 99 fall outside the table and give 0.
    EXPECT_EQ(pf::CharsetOf(0), 0);
    EXPECT_EQ(pf::CharsetOf(99), 0);
}

TEST_F(LocaleEnv, ErrorCodeTexts)
{
    struct Case {
        int32_t code;
        const char* text;
    };
    // Several codes share one text and some map to an empty string. Any unlisted code, here -1 and
    // 0, gives the connection-error text.
    const Case cases[] = {
        { -100, "CGI ID is full !" },
        { -101, "CGI ID is full !" },
        { -102, "" },
        { -104, "" },
        { -120, "" },
        { -140, "" },
        { -160, "" },
        { -164, "" },
        { -103, "Device brand not supported !" },
        { -161, "Device brand not supported !" },
        { -105, "PROFILE_NOTSET" },
        { -162, "User Name or Password Error !" },
        { -163, "Device detect timeout !" },
        { -1, "Device Connection Error !" },
        { 0, "Device Connection Error !" },
    };
    // The results must be the same under English and under the right-to-left language.
    for (int16_t language : { int16_t(1), int16_t(14) }) {
        pf::SetCurrentLanguage(language);
        for (const Case& c : cases)
            EXPECT_EQ(pf::GetErrorCodeText(c.code), QString::fromUtf8(c.text)) << c.code;
    }
}

} // namespace
