#pragma once
// The recorder-sequence list (sequence mode 2) as the live grid reads it.
#include <string>

namespace viewer::sequence {

class RecorderSequences {
public:
    virtual ~RecorderSequences() = default;
    // The channel list of row `row` (from 1); empty when there is none.
    virtual std::string RecorderSequenceRow(int /*row*/) { return {}; }
};

} // namespace viewer::sequence
