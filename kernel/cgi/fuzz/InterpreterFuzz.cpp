// Template texts and value slots from the fuzzer: loading, the compose step and the URL
// composition must refuse or handle anything without reading or writing out of bounds.
#include "kernel/cgi/BrandTemplate.h"
#include "kernel/cgi/HttpCompose.h"
#include "kernel/cgi/Interpreter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace kernel::cgi;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // Sections split at "\x01": main template, action template, then value slots.
    const auto a = all.find('\x01');
    const auto b = a == std::string_view::npos ? a : all.find('\x01', a + 1);
    CgiBrandTemplate brand;
    if (loadMainTemplate(all.substr(0, a), brand))
        return 0;
    if (a != std::string_view::npos
        && loadActionTemplate(all.substr(a + 1, b == std::string_view::npos ? b : b - a - 1), brand))
        return 0;
    const std::string_view values = b == std::string_view::npos ? std::string_view {} : all.substr(b + 1);
    for (const auto& g : brand.groups) {
        Command c(3);
        c.brand = &brand;
        c.brandId = brand.id;
        c.group = g.number;
        c.set = true;
        for (std::size_t i = 0; i < c.slots.size() && i * 4 < values.size(); ++i)
            c.slots[i] = std::string(values.substr(i * 4, 4));
        interpretCommand(brand.findActionGroup(g.number), c);
        std::vector<int> params;
        for (int i = 0; i < static_cast<int>(g.params.size()); ++i)
            params.push_back(i);
        composeUrl(brand, "u", "p", true, g.number, params, c.params);
        ReplyForm form;
        readReplyForm(brand, false, g.number, params, c.params, form);
        interpretReply(brand.findActionGroup(g.number), c);
    }
    return 0;
}
