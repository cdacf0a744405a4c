#pragma once
// 8-bit 4:2:0 planes to 32-bit B, G, R, 255 pixels (BT.601), written row by row into a
// rectangle of a larger picture and nothing beside it. The pane paint's last step: the
// rows go out with stores that bypass the cache, since the window system reads them next.
#include <array>
#include <cstdint>

namespace kernel::decode {

struct YuvPlanes {
    std::array<const uint8_t*, 3> data {}; // Y, U, V; chroma halved each way
    std::array<int, 3> pitch {};
};

// False when this processor lacks the vector instructions (the caller converts otherwise).
bool YuvToBgrx(const YuvPlanes& in, bool fullRange, uint8_t* target, int stride, int width, int height);

} // namespace kernel::decode
