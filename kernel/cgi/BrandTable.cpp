/*
 * Builds a list of parsed brand records from raw brand texts and counts the brands whose texts
 * fail to load. load chooses which entries to parse, loadOne runs the three template readers into
 * one record and checks its id, and find searches the loaded list front to back.
 */
#include "kernel/cgi/BrandTable.h"

#include <algorithm>

namespace kernel::cgi {
namespace {

std::optional<CgiBrandTemplate> loadOne(const BrandTexts& t, const std::function<void(std::string_view)>& log)
{
    CgiBrandTemplate b;
    struct Step {
        const char* what;
        std::optional<TemplateError> (*load)(std::string_view, CgiBrandTemplate&);
        std::string_view text;
    };
    // Main runs first and the other readers then fill only their own fields; the first refusal
    // stops the brand with one log line.
    const Step steps[] = {
        { "main", loadMainTemplate, t.main },
        { "action", loadActionTemplate, t.action },
        { "model-transfer", loadModelTemplate, t.model },
    };
    for (const auto& s : steps) {
        if (const auto error = s.load(s.text, b)) {
            if (log)
                log("CGI brand " + std::to_string(t.id) + ": " + s.what + " template refused in "
                    + error->section + ": " + error->reason);
            return std::nullopt;
        }
    }
    // A brand whose main template names another id, say entry 12 naming brand 13, is refused so a
    // lookup by 12 never returns wrong data.
    if (b.id != t.id) {
        if (log)
            log("CGI brand " + std::to_string(t.id) + ": main template names brand " + std::to_string(b.id));
        return std::nullopt;
    }
    return b;
}

} // namespace

BrandTable BrandTable::load(std::span<const BrandTexts> texts, std::span<const int> ids,
    const std::function<void(std::string_view)>& log)
{
    BrandTable table;
    auto take = [&](const BrandTexts& t) {
        if (auto b = loadOne(t, log))
            table.brands_.push_back(std::move(*b));
        else
            ++table.refused_;
    };
    if (ids.empty()) {
        for (const auto& t : texts)
            take(t);
        return table;
    }
    // An id listed twice is loaded twice; an id with no entry is skipped and not counted as
    // refused.
    for (const int id : ids) {
        const auto it = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.id == id; });
        if (it != texts.end())
            take(*it);
    }
    return table;
}

const CgiBrandTemplate* BrandTable::find(int brandId) const
{
    const auto it
        = std::find_if(brands_.begin(), brands_.end(), [&](const auto& b) { return b.id == brandId; });
    return it == brands_.end() ? nullptr : &*it;
}

} // namespace kernel::cgi
