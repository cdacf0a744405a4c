#pragma once
// The main viewer's controls as data: every control's name, kind, parent, rectangle in twips
// and text number. Controls whose place follows the window's size carry no rectangle here;
// SkinLayout places them.
#include "viewer/main/FormLayout.h"

#include <span>

namespace viewer::main {

std::span<const ControlSpec> MainViewerControls();

} // namespace viewer::main
