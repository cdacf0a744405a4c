#pragma once
// The program's one shared progress dialog: MyProgressBar holds it, or nothing.
#include "common/dialogs/formProgressBar.h"

#include <memory>

namespace common::dialogs {

// The global record MyProgressBar; a task empties it (reset()) after SetExit.
std::unique_ptr<formProgressBar>& MyProgressBar();

} // namespace common::dialogs

namespace Module_PublicFunction {

// Creates a new dialog into MyProgressBar when it holds none (neither loaded nor shown)
// and gives true; false when one exists or it cannot be created.
bool CreateProgressBar();

} // namespace Module_PublicFunction
