#pragma once
// The error-trap convention of the database core: run one step; an error writes one
// kind-1 record with the procedure's label and the work goes on.
#include "common/log/Module_Log.h"

#include <exception>
#include <string_view>

namespace Module_DB_Access::detail {

template <class F> bool step(std::string_view label, F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Module_Log::LogError(label, e.what());
        return false;
    }
}

} // namespace Module_DB_Access::detail
