#pragma once
// A step of the main viewer that throws is logged under the window's name and the window
// goes on with the next step.
#include "common/log/Module_Log.h"

#include <exception>
#include <string>

namespace viewer::main {

inline void LogMainViewerError(const char* procedure, const std::string& text)
{
    Module_Log::LogError(std::string("Form_MainViewer - ") + procedure, text);
}

template <class F> void Guarded(const char* procedure, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        LogMainViewerError(procedure, e.what());
    }
}

} // namespace viewer::main
