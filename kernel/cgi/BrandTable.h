#pragma once
// The brand table: the compiled-in texts of every brand, loaded once when the engine
// starts. A brand whose texts are refused is left out (lookups by its id find nothing)
// and the refusal is logged.
#include "kernel/cgi/BrandTemplate.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::cgi {

struct BrandTexts {
    int id;
    std::string_view main;
    std::string_view action;
    std::string_view model;
};

// The 47 brands in lookup order (made from resources/cgi at build time).
std::span<const BrandTexts> compiledBrandTexts();

class BrandTable {
public:
    // Loads every brand of `texts` (ids empty) or, in the order given, the first entry
    // with each listed id; ids the table lacks are skipped. Each refused text gives one
    // line to `log`, naming the brand, the text and the section.
    static BrandTable load(std::span<const BrandTexts> texts, std::span<const int> ids,
        const std::function<void(std::string_view)>& log);

    const CgiBrandTemplate* find(int brandId) const; // first match in table order
    const std::vector<CgiBrandTemplate>& brands() const { return brands_; }
    std::size_t refused() const { return refused_; }

private:
    std::vector<CgiBrandTemplate> brands_;
    std::size_t refused_ = 0;
};

} // namespace kernel::cgi
