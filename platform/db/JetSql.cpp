/*
 * Rewrites Jet-style SQL into SQLite SQL. tokenize splits the text into words, numbers, quoted
 * runs, whitespace and symbols, keeping every character so that joining the tokens rebuilds the
 * input. translateJetSql edits token texts in one pass: DELETE * FROM, SELECT TOP n, and
 * TRUE/FALSE in comparisons and values. It then joins them and appends LIMIT.
 */
#include "platform/db/JetSql.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace platform::db {
namespace {

struct Token {
    enum Kind { Word, Number, Quoted, Space, Symbol } kind;
    std::string text;
};

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        // Quotes are '', "", [] or ``. Inside all but [], a doubled closing character is an
        // escape; an unclosed run takes the rest of the text.
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            while (j < s.size()) {
                if (s[j] == close) {
                    if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Includes the closing character, clamped at the end for an unclosed run.
            j = std::min(j + 1, s.size());
            out.push_back({ Token::Quoted, std::string(s.substr(i, j - i)) });
            i = j;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j])))
                ++j;
            out.push_back({ Token::Space, std::string(s.substr(i, j - i)) });
            i = j;
        } else if (isWordChar(c)) {
            size_t j = i;
            while (j < s.size() && isWordChar(s[j]))
                ++j;
            const auto w = s.substr(i, j - i);
            const bool digits = std::all_of(
                w.begin(), w.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
            // Only all-digit words are Numbers: 12 is one, 12a a Word.
            out.push_back({ digits ? Token::Number : Token::Word, std::string(w) });
            i = j;
        } else if ((c == '<' && i + 1 < s.size() && s[i + 1] == '>')
            || (c == '!' && i + 1 < s.size() && s[i + 1] == '=')) {
            out.push_back({ Token::Symbol, std::string(s.substr(i, 2)) });
            i += 2;
        } else {
            out.push_back({ Token::Symbol, std::string(1, c) });
            ++i;
        }
    }
    return out;
}

// Matches Word tokens only, ignoring case, so text inside quotes never matches a keyword.
bool is(const Token& t, std::string_view word)
{
    if (t.kind != Token::Word || t.text.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(t.text[i]))
            != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Index of the next token that is not blank, or tokens.size().
size_t nextSolid(const std::vector<Token>& t, size_t i)
{
    while (i < t.size() && t[i].kind == Token::Space)
        ++i;
    return i;
}

} // namespace

std::string translateJetSql(std::string_view sql)
{
    auto tokens = tokenize(sql);
    std::optional<std::string> limit;
    bool inSet = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        auto& tok = tokens[i];
        if (is(tok, "DELETE")) {
            const size_t star = nextSolid(tokens, i + 1);
            if (star < tokens.size() && tokens[star].text == "*") {
                const size_t from = nextSolid(tokens, star + 1);
                if (from < tokens.size() && is(tokens[from], "FROM")) {
                    // Clears the star and the spaces around it, then puts one space back: "DELETE
                    // * FROM t" becomes "DELETE FROM t".
                    for (size_t k = i + 1; k < from; ++k)
                        tokens[k].text.clear();
                    tokens[i].text += ' ';
                }
            }
        } else if (is(tok, "SELECT") && !limit) {
            size_t k = nextSolid(tokens, i + 1);
            if (k < tokens.size() && (is(tokens[k], "DISTINCT") || is(tokens[k], "ALL")))
                k = nextSolid(tokens, k + 1);
            // "SELECT DISTINCT TOP 5 a" clears TOP, the number and the spaces around it, leaving
            // "SELECT DISTINCT a".
            if (k < tokens.size() && is(tokens[k], "TOP")) {
                const size_t n = nextSolid(tokens, k + 1);
                if (n < tokens.size() && tokens[n].kind == Token::Number) {
                    limit = tokens[n].text;
                    size_t last = n;
                    if (last + 1 < tokens.size() && tokens[last + 1].kind == Token::Space)
                        ++last;
                    for (size_t m = k; m <= last; ++m)
                        tokens[m].text.clear();
                }
            }
        } else if (is(tok, "SET")) {
            // Inside an UPDATE's SET list, = assigns rather than compares, so True there takes the
            // value rule below; WHERE ends the list.
            inSet = true;
        } else if (is(tok, "WHERE")) {
            inSet = false;
        } else if (!inSet && tok.kind == Token::Symbol
            && (tok.text == "=" || tok.text == "<>" || tok.text == "!=")) {
            // A comparison with a flag: stored flags may be 1 or Jet's -1, so test for zero.
            const size_t v = nextSolid(tokens, i + 1);
            if (v < tokens.size() && (is(tokens[v], "TRUE") || is(tokens[v], "FALSE"))) {
                // "x = TRUE" becomes "x <> 0", "x <> TRUE" becomes "x = 0", and "x = FALSE"
                // becomes "x = 0".
                const bool wantTrue = is(tokens[v], "TRUE") == (tok.text == "=");
                tok.text = wantTrue ? "<>" : "=";
                tokens[v].text = "0";
            }
        } else if (is(tok, "TRUE") || is(tok, "FALSE")) {
            // A flag value (SET b = True, VALUES (True)): stored as 1 or 0.
            tok.text = is(tok, "TRUE") ? "1" : "0";
        }
    }
    std::string out;
    out.reserve(sql.size() + 16);
    for (const auto& t : tokens)
        out += t.text;
    if (limit) {
        size_t end = out.size();
        // LIMIT goes before trailing semicolons and blanks: "SELECT TOP 3 a FROM t;" becomes
        // "SELECT a FROM t LIMIT 3;".
        while (end > 0 && (out[end - 1] == ';' || std::isspace(static_cast<unsigned char>(out[end - 1]))))
            --end;
        out = out.substr(0, end) + " LIMIT " + *limit + out.substr(end);
    }
    return out;
}

} // namespace platform::db
