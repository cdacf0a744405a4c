/*
 * Escapes single CSV fields and joins them into records; writeCsvRecord passes each field through
 * csvField and ends the record with CRLF.
 */
#include "tools/dbtool/CsvWriter.h"

namespace tools::dbtool {

std::string csvField(std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(field);
    // Each quote is doubled and the whole field is enclosed, so say "hi" becomes "say ""hi""".
    std::string out = "\"";
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void writeCsvRecord(std::ostream& out, const std::vector<std::string>& fields)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out << ',';
        out << csvField(fields[i]);
    }
    out << "\r\n";
}

} // namespace tools::dbtool
