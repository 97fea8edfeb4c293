#include "imaging/ResampleBilinear.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/Bitmap.h"

namespace {

// One destination sample along an axis: the two source indices and the weight
// of the first one, in units of 1/span.
struct AxisStep {
    std::uint32_t i0;
    std::uint32_t i1;
    std::uint32_t w0;
};

// With span = D - 1: t = i * (S - 1); i0 = t div span, w0 = span - t mod span,
// i1 = i0 + 1 unless t lands exactly on a source sample. A destination of one
// sample (span 0) takes the middle source sample with the whole weight.
// Only the samples First .. First + Count - 1 of a destination DestLen long
// are made.
std::vector<AxisStep> axisSteps(std::uint32_t sourceLen, std::uint32_t destLen, std::uint32_t& span,
                                std::uint32_t first, std::uint32_t count)
{
    std::vector<AxisStep> steps(count);
    if (destLen == 1) {
        span = 1;
        for (AxisStep& step : steps)
            step = {(sourceLen - 1) / 2, (sourceLen - 1) / 2, 1};
        return steps;
    }
    span = destLen - 1;
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::uint32_t i = first + n;
        const std::uint64_t t = static_cast<std::uint64_t>(i) * (sourceLen - 1);
        const auto i0 = static_cast<std::uint32_t>(t / span);
        const auto rem = static_cast<std::uint32_t>(t % span);
        steps[n] = {i0, rem == 0 ? i0 : i0 + 1, span - rem};
    }
    return steps;
}

// Horizontal pass over one source row: for every destination column and
// channel, fx * p(c0) + (W1 - fx) * p(c1), which is at most W1 * 255.
template <typename Acc>
void interpolateRow(const std::uint8_t* src, const std::vector<AxisStep>& cols, std::uint32_t spanX, Acc* out)
{
    const std::size_t n = cols.size();
    for (std::size_t x = 0; x < n; ++x) {
        const AxisStep& s = cols[x];
        const std::uint8_t* a = src + 3 * static_cast<std::size_t>(s.i0);
        const std::uint8_t* b = src + 3 * static_cast<std::size_t>(s.i1);
        const Acc wa = s.w0;
        const Acc wb = spanX - s.w0;
        out[3 * x] = wa * a[0] + wb * b[0];
        out[3 * x + 1] = wa * a[1] + wb * b[1];
        out[3 * x + 2] = wa * a[2] + wb * b[2];
    }
}

// Exact (n + divisor / 2) div divisor through a floating reciprocal with one
// correction step, far cheaper than an integer division per channel.
template <typename Acc>
struct RoundedDivider {
    Acc divisor;
    Acc half;
    double reciprocal;

    explicit RoundedDivider(Acc d) : divisor(d), half(d / 2), reciprocal(1.0 / static_cast<double>(d)) {}

    std::uint8_t operator()(Acc n) const
    {
        n += half;
        Acc q = static_cast<Acc>(static_cast<double>(n) * reciprocal);
        const Acc back = q * divisor;
        if (back > n)
            --q;
        else if (n - back >= divisor)
            ++q;
        return static_cast<std::uint8_t>(q);
    }
};

// Dest is the part at (Left, Top) of Source resampled to FullW x FullH.
template <typename Acc>
void resample(TBitmap& dest, const TBitmap& source, std::uint32_t fullW, std::uint32_t fullH, std::uint32_t left,
              std::uint32_t top)
{
    const auto dw = static_cast<std::uint32_t>(dest.Width());
    const auto dh = static_cast<std::uint32_t>(dest.Height());
    std::uint32_t spanX = 0;
    std::uint32_t spanY = 0;
    const std::vector<AxisStep> cols = axisSteps(static_cast<std::uint32_t>(source.Width()), fullW, spanX, left, dw);
    const std::vector<AxisStep> rows = axisSteps(static_cast<std::uint32_t>(source.Height()), fullH, spanY, top, dh);
    const RoundedDivider<Acc> divide(static_cast<Acc>(spanX) * spanY);

    // Rows interpolated horizontally, cached by source row: when enlarging,
    // many destination rows share the same pair of source rows.
    const std::size_t rowLen = 3 * static_cast<std::size_t>(dw);
    std::vector<Acc> upper(rowLen), lower(rowLen);
    std::int64_t upperRow = -1, lowerRow = -1;

    for (std::uint32_t y = 0; y < dh; ++y) {
        const AxisStep& r = rows[y];
        if (upperRow != r.i0) {
            if (lowerRow == r.i0) {
                upper.swap(lower);
                std::swap(upperRow, lowerRow);
            } else {
                interpolateRow<Acc>(source.Scanline(static_cast<int>(r.i0)), cols, spanX, upper.data());
                upperRow = r.i0;
            }
        }
        const Acc wTop = r.w0;
        const Acc wBottom = spanY - r.w0;
        std::uint8_t* out = dest.Scanline(static_cast<int>(y));
        if (wBottom == 0) {
            for (std::size_t i = 0; i < rowLen; ++i)
                out[i] = divide(wTop * upper[i]);
            continue;
        }
        if (lowerRow != r.i1) {
            interpolateRow<Acc>(source.Scanline(static_cast<int>(r.i1)), cols, spanX, lower.data());
            lowerRow = r.i1;
        }
        for (std::size_t i = 0; i < rowLen; ++i)
            out[i] = divide(wTop * upper[i] + wBottom * lower[i]);
    }
}

} // namespace

void ResampleBilinear(TBitmap& Dest, const TBitmap& Source)
{
    if (Dest.Empty())
        return;
    if (Source.Empty()) {
        Dest.Fill(0, 0, 0);
        return;
    }
    if (Dest.Width() == Source.Width() && Dest.Height() == Source.Height()) {
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(Source.Width());
        for (int y = 0; y < Source.Height(); ++y)
            std::memmove(Dest.Scanline(y), Source.Scanline(y), rowBytes);
        return;
    }
    // The weighted sum is at most W1 * H1 * 255 plus half the divisor; up to
    // this bound it fits 32 bits, beyond it 64-bit sums keep it exact.
    ResampleBilinearPart(Dest, Source, Dest.Width(), Dest.Height(), 0, 0);
}

void ResampleBilinearPart(TBitmap& Dest, const TBitmap& Source, int FullWidth, int FullHeight, int Left, int Top)
{
    if (Dest.Empty())
        return;
    if (Source.Empty() || FullWidth <= 0 || FullHeight <= 0 || Left < 0 || Top < 0 ||
        static_cast<std::int64_t>(Left) + Dest.Width() > FullWidth ||
        static_cast<std::int64_t>(Top) + Dest.Height() > FullHeight) {
        Dest.Fill(0, 0, 0);
        return;
    }
    // The weighted sum is at most W1 * H1 * 255 plus half the divisor; up to
    // this bound it fits 32 bits, beyond it 64-bit sums keep it exact.
    const std::uint64_t area = static_cast<std::uint64_t>(FullWidth > 1 ? FullWidth - 1 : 1) *
                               static_cast<std::uint64_t>(FullHeight > 1 ? FullHeight - 1 : 1);
    const auto fw = static_cast<std::uint32_t>(FullWidth), fh = static_cast<std::uint32_t>(FullHeight);
    const auto left = static_cast<std::uint32_t>(Left), top = static_cast<std::uint32_t>(Top);
    if (area <= 16810048u)
        resample<std::uint32_t>(Dest, Source, fw, fh, left, top);
    else
        resample<std::uint64_t>(Dest, Source, fw, fh, left, top);
}
