/*
 * Small checks: the shape of an e-mail address, and Min and Max over nested MixedList values. Min
 * and Max walk sublists recursively, skip empty values and keep the first extreme found.
 */
#include "setup/grids/SmallChecks.h"

namespace setup::grids {

bool CheckEmailAddress(std::string_view a)
{
    // A quote, ".." or any listed symbol or space anywhere rejects the address before its parts
    // are looked at.
    if (a.find('"') != std::string_view::npos || a.find("..") != std::string_view::npos)
        return false;
    if (a.find_first_of("!#$%^&*()=+{}[]|\\;:'/?>,< ") != std::string_view::npos)
        return false;
    const auto at = a.find('@');
    // The address needs an '@' that is not its first character, and exactly one '@' in all.
    if (at == std::string_view::npos || at == 0)
        return false;
    const std::string_view domain = a.substr(at + 1);
    if (domain.find('@') != std::string_view::npos)
        return false;
    const auto dot = domain.find('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    return dot != domain.size() - 1;
}

namespace {

// -1, 0, 1; values of different kinds count as equal (the callers never mix them).
int compare(const MixedValue& a, const MixedValue& b)
{
    if (const auto* x = std::get_if<double>(&a.v))
        if (const auto* y = std::get_if<double>(&b.v))
            return *x < *y ? -1 : *x > *y ? 1 : 0;
    if (const auto* x = std::get_if<std::string>(&a.v))
        if (const auto* y = std::get_if<std::string>(&b.v))
            return x->compare(*y) < 0 ? -1 : x->compare(*y) > 0 ? 1 : 0;
    return 0;
}

void walk(const MixedList& values, MixedValue& result, int wanted)
{
    for (const MixedValue& v : values) {
        if (const auto* list = std::get_if<MixedList>(&v.v)) {
            walk(*list, result, wanted);
            continue;
        }
        if (v.empty())
            continue;
        // Only a strictly smaller (Min) or larger (Max) value replaces the result, so ties keep
        // the earlier one. A value of another kind compares equal, and the first value's kind
        // stays.
        if (result.empty() || compare(v, result) == wanted)
            result = v;
    }
}

} // namespace

MixedValue Min(const MixedList& values)
{
    MixedValue result;
    // An empty list, or one holding only empty values, returns an empty MixedValue.
    walk(values, result, -1);
    return result;
}

MixedValue Max(const MixedList& values)
{
    MixedValue result;
    walk(values, result, 1);
    return result;
}

} // namespace setup::grids
