// Unsigned little-endian fields of wire and file formats, read and written byte by byte so the
// bytes are the same on every machine.
#pragma once
#include <cstdint>

inline uint32_t load_u32_le(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint16_t load_u16_le(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

inline void store_u32_le(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void store_u16_le(unsigned char* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
