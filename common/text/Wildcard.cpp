/*
 * Matches names against wildcard patterns in two steps. First the pattern is split into tokens,
 * one per name character it can take and one per "*". Then a greedy walk moves through the name
 * and the tokens together. A pattern that cannot be tokenized matches nothing.
 */
#include "common/text/Wildcard.h"

#include <optional>
#include <vector>

namespace Module_PublicFunction {
namespace {

struct Token {
    // ch is read only for Literal tokens; negated and ranges are read only for Set tokens.
    enum class Kind { Literal, AnyOne, Digit, Set, AnyRun } kind = Kind::Literal;
    char32_t ch = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges; // for Set
};

std::optional<std::vector<Token>> tokenize(std::u32string_view p)
{
    std::vector<Token> tokens;
    for (size_t i = 0; i < p.size(); ++i) {
        Token t;
        switch (p[i]) {
        case U'*':
            t.kind = Token::Kind::AnyRun;
            break;
        case U'?':
            t.kind = Token::Kind::AnyOne;
            break;
        case U'#':
            t.kind = Token::Kind::Digit;
            break;
        case U'[': {
            // The first "]" after "[" closes the set, so a set cannot hold "]". Inside a set, "*",
            // "?" and "#" stand for themselves.
            const size_t close = p.find(U']', i + 1);
            if (close == std::u32string_view::npos)
                return std::nullopt;
            std::u32string_view set = p.substr(i + 1, close - i - 1);
            t.kind = Token::Kind::Set;
            if (!set.empty() && set.front() == U'!') {
                t.negated = true;
                set.remove_prefix(1);
            }
            for (size_t k = 0; k < set.size(); ++k) {
                // A "-" between two characters makes a range; at either end it is itself.
                if (k + 2 < set.size() && set[k + 1] == U'-') {
                    // For example, "a-f" gives the one pair (a, f); a pair whose low end lies
                    // above its high end takes no character.
                    t.ranges.emplace_back(set[k], set[k + 2]);
                    k += 2;
                } else {
                    t.ranges.emplace_back(set[k], set[k]);
                }
            }
            i = close;
            break;
        }
        default:
            t.ch = p[i];
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

bool matchesOne(const Token& t, char32_t c)
{
    switch (t.kind) {
    case Token::Kind::Literal:
        return c == t.ch;
    case Token::Kind::AnyOne:
        return true;
    case Token::Kind::Digit:
        return c >= U'0' && c <= U'9';
    case Token::Kind::Set: {
        bool in = false;
        for (const auto& [lo, hi] : t.ranges)
            in = in || (c >= lo && c <= hi);
        // Comparing with negated flips the answer for "[!...]". The empty set from "[]" matches
        // nothing, while "[!]" matches any character.
        return in != t.negated;
    }
    case Token::Kind::AnyRun:
        // A "*" is consumed by the walk in WildcardMatch and is never tested against one
        // character.
        break;
    }
    return false;
}

} // namespace

bool WildcardMatch(std::u32string_view name, std::u32string_view pattern)
{
    const auto tokens = tokenize(pattern);
    if (!tokens)
        return false;
    const std::vector<Token>& tk = *tokens;

    // Greedy walk with one back-track point at the last "*": linear in practice,
    // never exponential.
    size_t n = 0, t = 0;
    std::optional<size_t> starToken;
    size_t starName = 0;
    while (n < name.size()) {
        if (t < tk.size() && tk[t].kind == Token::Kind::AnyRun) {
            starToken = t++;
            starName = n;
        } else if (t < tk.size() && matchesOne(tk[t], name[n])) {
            ++t;
            ++n;
        } else if (starToken) {
            // On a mismatch after a "*", the star takes one more name character and the tokens
            // after it are retried. For example, "abab" against "*ab" fails at n = 2, retries with
            // the star over "a", fails, then retries with it over "ab" and matches.
            t = *starToken + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing "*" tokens match the empty rest, so "" matches "*" but not "?".
    while (t < tk.size() && tk[t].kind == Token::Kind::AnyRun)
        ++t;
    return t == tk.size();
}

} // namespace Module_PublicFunction
