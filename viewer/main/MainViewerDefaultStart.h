#pragma once
// The user's default start, applied to the live grid when the main viewer opens: the start
// split, a stored pattern, the layout kept from the last session, or the sequence tab
// (`openSequenceTab`) started from the stored sequence.
#include "common/views/ViewRecords.h"

#include <functional>

namespace viewer::live {
class LiveGrid;
}
namespace viewer::sequence {
class SequencePanel;
}

namespace viewer::main {

void ApplyDefaultStart(Module_DB_Access::DefaultStartRecord& d, viewer::live::LiveGrid& grid,
    viewer::sequence::SequencePanel& sequence, const std::function<void()>& openSequenceTab);

} // namespace viewer::main
