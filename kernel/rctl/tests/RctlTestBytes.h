/*
 * Turns hex text into bytes for hand-written test vectors, pairing digits in order with the high
 * nibble first and skipping any other character. A trailing odd digit is dropped.
 */
#pragma once
// Hex text to bytes for the hand-made vectors; spaces are ignored.
#include <cstdint>
#include <string_view>
#include <vector>

namespace rctl_test {

inline std::vector<uint8_t> hex(std::string_view text)
{
    std::vector<uint8_t> out;
    // -1 means no high nibble is pending, so "1 F" gives 0x1F because the space between digits is
    // skipped.
    int nibble = -1;
    for (char ch : text) {
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else
            continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(uint8_t(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

} // namespace rctl_test
