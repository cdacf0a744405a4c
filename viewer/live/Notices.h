#pragma once
// The information boxes of the window that hosts a video grid (text numbers).
#include <cstdint>

namespace viewer::live {

class Notices {
public:
    virtual ~Notices() = default;
    virtual void ShowInformation(int32_t /*textId*/) { }
};

} // namespace viewer::live
