#pragma once
// The rows of the brands besides brand 2, in table order (EventServerRowsMore.cpp).
#include "kernel/cgi/EventServerSetup.h"

#include <span>

namespace kernel::cgi::ios {

std::span<const IOSettingBrandRow> moreIOSettingRows();

} // namespace kernel::cgi::ios
