#pragma once
// A surface a single picture is drawn into on request (the target of the control's
// Snapshot). The kernel scales the picture to the size the caller asked for and hands it
// over once; the surface copies it before returning.
#include <cstdint>

namespace drumvane_nb {

class DrawSurface {
public:
    DrawSurface() = default;
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;

    // Packed 24 bits per pixel in B, G, R byte order, top row first, rows `stride` bytes
    // apart. Called from a kernel thread; valid only during the call.
    virtual void DrawPicture(const uint8_t* picture, int32_t width, int32_t height, int32_t stride) = 0;

protected:
    ~DrawSurface() = default;
};

} // namespace drumvane_nb
