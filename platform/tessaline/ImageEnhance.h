#pragma once
// Image enhancement of a pane: the brightness range of the picture stretched to the full
// range, so dull or dark pictures show their detail. The same curve goes on all three
// colours, so hues stay.
#include <cstdint>

namespace platform::tessaline {

// Picture of 24-bit pixels, or of 32-bit pixels whose fourth byte is left alone (any byte
// order of the three colours), rows `stride` bytes apart, changed in place. A picture whose
// brightness already spans the range, or that is flat, is left as it is.
void EnhancePicture(uint8_t* pixels, int width, int height, int stride, int bytesPerPixel = 3);

} // namespace platform::tessaline
