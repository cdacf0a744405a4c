/*
 * Keeps the current language and character set in one function-local state; the language may be
 * bound to a variable outside this module, and reads and writes then go through it. The language
 * can come from the locale variables, mapped through a table of language and territory pairs.
 * Texts are looked up in the built-in table, with "-" when there is none, and error codes map to
 * texts.
 */
#include "common/lang/LangText.h"

#include "common/lang/LangTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace Module_PublicFunction {
namespace {

struct LanguageState {
    // Starts as "from the system", so the first GetLangText detects the language.
    int16_t ownLanguage = kLanguageFromSystemAlt;
    // Points at the module's own storage until BindCurrentLanguage is called.
    int16_t* language = &ownLanguage;
    int16_t charset = 0;
};

LanguageState& state()
{
    static LanguageState s;
    return s;
}

// The locales that select a language other than English, in the order of the
// language table; the first match wins.
struct LocaleRow {
    std::string_view language;
    std::string_view territory;
    int16_t number;
};

// Two territories map Russian to 12; any pair not listed means English.
constexpr std::array<LocaleRow, 15> kLocaleRows { {
    { "en", "US", 1 },
    { "zh", "TW", 2 },
    { "zh", "CN", 3 },
    { "ja", "JP", 4 },
    { "es", "ES", 5 },
    { "it", "IT", 6 },
    { "de", "DE", 7 },
    { "da", "DK", 8 },
    { "fr", "FR", 9 },
    { "pl", "PL", 10 },
    { "cs", "CZ", 11 },
    { "ru", "RU", 12 },
    { "ru", "MD", 12 },
    { "tr", "TR", 13 },
    { "he", "IL", 14 },
} };

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first; characters pass through unsigned char so tolower gets a valid
    // argument.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Shown when a number has no text.
constexpr const char* kNoText = "-";

} // namespace

int16_t CharsetOf(int16_t language)
{
    // Languages outside 1 to the table size give character set 0.
    if (language < 1 || language > static_cast<int16_t>(CharsetTable.size()))
        return 0;
    return CharsetTable[static_cast<size_t>(language - 1)];
}

void BindCurrentLanguage(int16_t* iLanguage)
{
    LanguageState& s = state();
    // After binding, Set and Current read and write the caller's variable; null goes back to the
    // own storage.
    s.language = iLanguage ? iLanguage : &s.ownLanguage;
}

int16_t CurrentLanguage()
{
    return *state().language;
}
void SetCurrentLanguage(int16_t language)
{
    *state().language = language;
}

int16_t CurrentCharset()
{
    return state().charset;
}
void SetCurrentCharset(int16_t charset)
{
    state().charset = charset;
}

bool IsRightToLeft()
{
    return CurrentLanguage() == common::lang::kHebrew;
}

int16_t LanguageOfLocale(std::string_view name)
{
    // language[_territory][.codeset][@modifier]; BCP 47's "-" is taken too.
    name = name.substr(0, name.find_first_of(".@"));
    const size_t sep = name.find_first_of("_-");
    if (sep == std::string_view::npos)
        return common::lang::kEnglish;
    const std::string_view language = name.substr(0, sep);
    const std::string_view territory = name.substr(sep + 1);
    for (const LocaleRow& row : kLocaleRows) {
        if (equalsIgnoringCase(row.language, language) && equalsIgnoringCase(row.territory, territory))
            return row.number;
    }
    // "iw" is the older code of Hebrew that some systems still give.
    if (equalsIgnoringCase(language, "iw") && equalsIgnoringCase(territory, "IL"))
        return common::lang::kHebrew;
    return common::lang::kEnglish;
}

int16_t GetOsLang()
{
    // LC_ALL, then LC_MESSAGES, then LANG; empty ones are skipped, and the first set one decides
    // even if it matches no row.
    for (const char* var : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const char* value = std::getenv(var); value && *value)
            return LanguageOfLocale(value);
    }
    return common::lang::kEnglish;
}

QString GetLangText(int32_t n)
{
    int16_t language = CurrentLanguage();
    // The detected language is stored, so detection runs once; when bound, it is written into the
    // caller's variable.
    if (language == kLanguageFromSystem || language == kLanguageFromSystemAlt) {
        language = GetOsLang();
        SetCurrentLanguage(language);
    }
    // Text numbers of 1000 and above would run into the next language's ids; they
    // hold no text, like every other number not in use.
    const auto text = common::lang::LangTable::builtIn().text(language, n);
    if (!text)
        return QString::fromLatin1(kNoText);
    // The table stores UTF-8 text.
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

QString GetErrorCodeText(int32_t code)
{
    // -105 gives a fixed untranslated string and six codes give an empty one; every unlisted code
    // gives text 7.
    switch (code) {
    case -100:
    case -101:
        return GetLangText(5);
    case -102:
    case -104:
    case -120:
    case -140:
    case -160:
    case -164:
        return QString();
    case -103:
    case -161:
        return GetLangText(8);
    case -105:
        return QStringLiteral("PROFILE_NOTSET");
    case -162:
        return GetLangText(6);
    case -163:
        return GetLangText(33);
    default:
        return GetLangText(7);
    }
}

} // namespace Module_PublicFunction
