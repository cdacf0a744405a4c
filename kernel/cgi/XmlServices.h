#pragma once
// XML bodies of PUT template requests, and the rewriting of maker and model texts of
// cameras sold under another maker's name.
#include <optional>
#include <string>
#include <string_view>

namespace kernel::cgi {

// "group=Top&a.b=1&a.c=2" as a document (top element "StreamingChannel" without
// "group="); nothing when it would not fit 1024 bytes.
std::optional<std::string> queryToXml(std::string_view parameters);

// Rewrites maker and model in place.
void deviceNameSubstitution(std::string& maker, std::string& model);

} // namespace kernel::cgi
