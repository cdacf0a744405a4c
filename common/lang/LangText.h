#pragma once
// The current operator language, its font character set and the text lookup that
// every window uses for its captions, tooltips and messages.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace Module_PublicFunction {

// LanguageNumber: 1 English ... 14 Hebrew; 0 and 99 mean "follow the system locale".
inline constexpr int16_t kLanguageFromSystem = 0;
inline constexpr int16_t kLanguageFromSystemAlt = 99;

// CharsetTable: the font character set of each language, entry k for language k + 1.
inline constexpr std::array<int16_t, 14> CharsetTable {
    0, // English
    0, // Traditional Chinese
    0, // Simplified Chinese
    128, // Japanese (Shift-JIS)
    0, // Spanish
    0, // Italian
    0, // German
    0, // Danish
    0, // French
    238, // Polish (Eastern European)
    238, // Czech
    204, // Russian (Cyrillic)
    162, // Turkish
    177, // Hebrew
};

// The character set that keeps the fonts' own names (no switch to "Verdana").
inline constexpr int16_t kCharsetShiftJis = 128;

// The character set of a language; 0 for a number outside 1-14.
int16_t CharsetOf(int16_t language);

// The current language, as stored in iLanguage of BasicDefaultInfo. Until the defaults
// loader binds that field with BindCurrentLanguage the module keeps its own value,
// which starts at 99. The binding must outlive every lookup (the record is global).
void BindCurrentLanguage(int16_t* iLanguage);
int16_t CurrentLanguage();
void SetCurrentLanguage(int16_t language);

// CurrentCharset: the font character set of the current language, set by each program
// at start-up and on every language switch (usually to CharsetOf(CurrentLanguage())).
int16_t CurrentCharset();
void SetCurrentCharset(int16_t charset);

// True while the right-to-left language is current: captions keep their right end.
bool IsRightToLeft();

// The language the system locale selects. On Linux the locale of messages decides:
// LC_ALL, else LC_MESSAGES, else LANG; a locale the table does not name gives 1.
int16_t GetOsLang();

// The mapping of one POSIX locale name ("de_DE.UTF-8", "he_IL", "C") to a language.
int16_t LanguageOfLocale(std::string_view localeName);

// Text n of the current language ("-" when there is none). A current language of 0 or
// 99 is first replaced by GetOsLang(), and the replacement stays.
QString GetLangText(int32_t n);

// The operator text for a failure code of the CGI command control.
QString GetErrorCodeText(int32_t code);

} // namespace Module_PublicFunction
