/*
 * Little-endian put and get of 16- and 32-bit fields at a byte pointer, with signed 32-bit values
 * passed through the unsigned forms.
 */
#pragma once
// Little-endian field access for the command protocol. Callers check the bounds.
#include <cstdint>

namespace kernel::rctl::le {

inline void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t getI32(const uint8_t* p)
{
    // Example: bytes ff ff ff ff read as 0xffffffff and convert to -1.
    return static_cast<int32_t>(get32(p));
}
inline void putI32(uint8_t* p, int32_t v)
{
    put32(p, static_cast<uint32_t>(v));
}

} // namespace kernel::rctl::le
