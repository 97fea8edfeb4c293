// Helpers shared by the pixel operations of this folder (not a public
// interface): the attribute that builds a loop twice, for AVX2 and for the
// base instruction set, and byte-table passes over the rows of a bitmap.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/Bitmap.h"

// Three-byte pixels only vectorise well with byte shuffles, which the x86-64
// base set lacks; the loader picks the AVX2 build of a marked function when
// the processor has it. The wide mark adds an AVX-512 build, for the loops
// measured to gain from it. All builds give the same bytes: the marked loops
// use integer arithmetic only. Sanitizer runtimes are not ready when the
// loader runs the resolvers, so sanitized builds take the base build only.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define MIREL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define MIREL_WIDE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#endif
#ifndef MIREL_VECTOR_CLONES
#define MIREL_VECTOR_CLONES
#define MIREL_WIDE_VECTOR_CLONES
#endif

namespace PixelLoops {

// The loops written with vector instructions by hand are taken when the
// processor has AVX2 and this switch is on (the default); benchmarks and
// tests turn it off to time and check the loops they stand in for.
bool HandVectorised();
void SetHandVectorised(bool on);

// Bytes of the pixels of one row (padding excluded).
inline std::size_t RowBytes(const TBitmap& bitmap)
{
    return static_cast<std::size_t>(bitmap.Width()) * 3;
}

// Replaces every channel byte v of the bitmap by Table[v].
void ApplyByteTable(TBitmap& bitmap, const std::uint8_t* table);

// Writes Table[v] for every source channel byte v into the same place of
// Dest; Source may be Dest.
void ApplyByteTable(const TBitmap& source, TBitmap& dest, const std::uint8_t* table);

// True when Dest can take every pixel of Source (the source-to-destination
// operations leave a smaller destination alone rather than write past it).
inline bool DestFits(const TBitmap& source, const TBitmap& dest)
{
    return dest.Width() >= source.Width() && dest.Height() >= source.Height();
}

} // namespace PixelLoops
