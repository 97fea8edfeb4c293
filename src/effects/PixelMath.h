// Arithmetic shared by every picture operation: the byte clamp, the rounding
// words (ties to even, toward zero) and the single-precision RGB/HSV
// conversions. Real arithmetic runs in long double (64-bit significand on
// x86-64) and is rounded to float exactly where a value is stored as single.
#pragma once

#include <cmath>
#include <cstdint>

inline int ClampByte(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
inline std::int64_t Round(long double value)
{
    return static_cast<std::int64_t>(std::nearbyintl(value));
}

// Toward zero (2.7 -> 2, -2.7 -> -2).
inline std::int64_t Trunc(long double value)
{
    return static_cast<std::int64_t>(value);
}

// Floor of a real value, as an integer.
inline std::int64_t Floor(long double value)
{
    return static_cast<std::int64_t>(std::floor(value));
}

// H in [0, 1) as a fraction of a turn (-1 for a grey), S in 0..1, V the
// largest channel.
void RGBToHSV(float r, float g, float b, float& h, float& s, float& v);
void HSVToRGB(float h, float s, float v, float& r, float& g, float& b);
