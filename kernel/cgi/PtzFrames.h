#pragma once
// Serial PTZ frames that some cameras take through a pass-through parameter.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kernel::cgi {

enum class PelcoOp {
    Move = 1,
    Zoom,
    Focus,
    Iris,
    AutoFocus,
    AutoIris,
    Stop,
    SetPreset,
    GotoPreset,
    ClearPreset
};

// Pelco-D (address 1 unless given): sync, address, command 1, command 2, data 1, data 2,
// checksum. `value` is the direction (move), 0/1 (zoom, focus, iris, auto modes) or the
// preset number; `speed` 1-10 for moves.
std::array<uint8_t, 7> pelcoFrame(PelcoOp op, int value, int speed = 0, uint8_t address = 1);
// The frame as 14 upper-case hexadecimal characters, or as seven pairs joined by ",".
std::string pelcoHex(const std::array<uint8_t, 7>& frame, bool commaSeparated = false);

} // namespace kernel::cgi
