#pragma once
// The channel lists of manual recording per recorder slot, as the keep-alive reads them:
// channel numbers (index + 1) joined by ",", empty when none. Owned by the pane tools.
#include <string>

namespace viewer::live {

class ManualRecordLists {
public:
    virtual ~ManualRecordLists() = default;
    virtual std::string ManualRecCHList(int /*server*/) const { return {}; }
};

} // namespace viewer::live
