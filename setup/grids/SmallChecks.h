#pragma once
// The e-mail address check of the event pages and the Min/Max of the layout canvas.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace setup::grids {

// True when the address passes every rule of the notification pages (no quote, no "..",
// none of the refused characters, one "@" not first, a domain with a dot that is neither its
// first nor its last character).
bool CheckEmailAddress(std::string_view address);

// A value of Min/Max: empty, a number, a text, or a list of values (lists may nest).
struct MixedValue;
using MixedList = std::vector<MixedValue>;
struct MixedValue {
    std::variant<std::monostate, double, std::string, MixedList> v;
    bool empty() const { return std::holds_alternative<std::monostate>(v); }
};
// The smallest / largest non-empty value; empty when there is none. Numbers and texts are
// never compared with each other by the callers.
MixedValue Min(const MixedList& values);
MixedValue Max(const MixedList& values);

} // namespace setup::grids
