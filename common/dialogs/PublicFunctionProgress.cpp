/*
 * Keeps the single shared progress dialog in a function-local static. CreateProgressBar refuses
 * while a dialog exists, so a caller must reset MyProgressBar before it can create another.
 */
#include "common/dialogs/PublicFunctionProgress.h"

#include <new>

namespace common::dialogs {

std::unique_ptr<formProgressBar>& MyProgressBar()
{
    static std::unique_ptr<formProgressBar> instance;
    return instance;
}

} // namespace common::dialogs

namespace Module_PublicFunction {

bool CreateProgressBar()
{
    auto& global = common::dialogs::MyProgressBar();
    if (global)
        return false;
    try {
        global = std::make_unique<common::dialogs::formProgressBar>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace Module_PublicFunction
