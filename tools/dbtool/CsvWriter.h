#pragma once
// CSV fields quoted per RFC 4180: a field with a comma, quote, CR or LF is enclosed in
// quotes and its quotes doubled; records end with CRLF.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tools::dbtool {

std::string csvField(std::string_view field);
void writeCsvRecord(std::ostream& out, const std::vector<std::string>& fields);

} // namespace tools::dbtool
