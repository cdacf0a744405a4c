/*
 * Converts a stored Value to the number, flag and text forms callers ask for. Texts are trimmed of
 * spaces and tabs and parsed as decimals, with True and False read as -1 and 0. Reals become whole
 * numbers by rounding to nearest, ties to even. The 32- and 16-bit forms go through toInt64 and
 * then check their range. Null throws DbError from each conversion except textOrEmpty.
 */
#include "platform/db/Value.h"

#include "platform/db/DbError.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform::db {
namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Only ASCII letters are folded.
bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

double parseNumber(std::string_view text)
{
    const auto t = trimmed(text);
    // True gives -1, so Value("True").toInt16() is -1.
    if (iequals(t, "true"))
        return -1;
    if (iequals(t, "false"))
        return 0;
    if (t.empty())
        throw DbError("type mismatch: empty text is not a number");
    double d = 0;
    const char* end = t.data() + t.size();
    const char* first = t.data();
    // from_chars rejects a leading plus, so it is skipped; a minus stays and is parsed.
    if (*first == '+')
        ++first;
    auto [p, ec] = std::from_chars(first, end, d);
    // Leftover text fails; e.g. "12abc" stops at 'a' and throws.
    if (ec != std::errc() || p != end)
        throw DbError("type mismatch: the text is not a number");
    return d;
}

int64_t roundHalfEven(double d)
{
    // The bound stays just inside the int64 range (about 9.22e18), so the cast below cannot
    // overflow; NaN and infinities throw too.
    if (!std::isfinite(d) || d > 9.2e18 || d < -9.2e18)
        throw DbError("overflow");
    // nearbyint uses the current rounding mode, round-to-nearest-even by default, so 2.5 gives 2
    // and 3.5 gives 4.
    return static_cast<int64_t>(std::nearbyint(d));
}

} // namespace

int64_t Value::toInt64() const
{
    if (const auto* i = std::get_if<int64_t>(&v_))
        return *i;
    if (const auto* d = std::get_if<double>(&v_))
        return roundHalfEven(*d);
    if (const auto* s = std::get_if<std::string>(&v_)) {
        const auto t = trimmed(*s);
        int64_t i = 0;
        const char* first = t.data();
        const char* end = t.data() + t.size();
        if (!t.empty() && *first == '+')
            ++first;
        // Integer text is parsed exactly first, so values above 2^53 keep every digit; "2.5" or
        // "True" falls through to parseNumber.
        auto [p, ec] = std::from_chars(first, end, i);
        // first != end rejects a text that is only "+".
        if (ec == std::errc() && p == end && first != end)
            return i;
        return roundHalfEven(parseNumber(*s));
    }
    if (isNull())
        throw DbError("invalid use of Null");
    throw DbError("type mismatch: a blob is not a number");
}

int32_t Value::toInt32() const
{
    const int64_t i = toInt64();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        throw DbError("overflow");
    return static_cast<int32_t>(i);
}

int16_t Value::toInt16() const
{
    const int64_t i = toInt64();
    if (i < std::numeric_limits<int16_t>::min() || i > std::numeric_limits<int16_t>::max())
        throw DbError("overflow");
    return static_cast<int16_t>(i);
}

double Value::toDouble() const
{
    if (const auto* i = std::get_if<int64_t>(&v_))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v_))
        return *d;
    if (const auto* s = std::get_if<std::string>(&v_))
        return parseNumber(*s);
    if (isNull())
        throw DbError("invalid use of Null");
    throw DbError("type mismatch: a blob is not a number");
}

bool Value::toBool() const
{
    if (const auto* i = std::get_if<int64_t>(&v_))
        return *i != 0;
    return toDouble() != 0;
}

std::string Value::toText() const
{
    if (const auto* s = std::get_if<std::string>(&v_))
        return *s;
    if (const auto* i = std::get_if<int64_t>(&v_))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v_)) {
        char buf[32];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        // to_chars writes the shortest text that reads back to the same double, e.g. 0.1 gives
        // "0.1".
        return ec == std::errc() ? std::string(buf, p) : std::string();
    }
    // A blob's bytes come back as text unchanged.
    if (const auto* b = std::get_if<Blob>(&v_))
        return std::string(b->begin(), b->end());
    throw DbError("invalid use of Null");
}

std::string Value::textOrEmpty() const
{
    return isNull() ? std::string() : toText();
}

} // namespace platform::db
