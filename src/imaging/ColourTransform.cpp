#include "imaging/ColourTransform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <QColorSpace>
#include <QImage>

#include <lcms2.h>

#include "effects/Bitmap.h"

namespace {

std::atomic<bool> gEnabled{false};

// A broken profile is an unusable profile, not a message on the console.
void quietErrors(cmsContext, cmsUInt32Number, const char*) {}

struct TCache {
    std::mutex Lock;
    QByteArray DisplayProfile;
    // A null entry remembers a profile that gives no transform.
    std::map<std::pair<QByteArray, int>, std::shared_ptr<void>> Transforms;
    int Made = 0;
};

TCache& cache()
{
    static TCache instance;
    return instance;
}

// Caching a new profile beyond this starts the cache afresh: a folder of
// pictures from one camera shares one or two profiles.
constexpr std::size_t MaxCachedTransforms = 16;

cmsUInt32Number formatOf(TColourTransform::TLayout layout)
{
    switch (layout) {
    case TColourTransform::LayoutBgr: return TYPE_BGR_8;
    case TColourTransform::LayoutBgra: return TYPE_BGRA_8;
    case TColourTransform::LayoutRgb: return TYPE_RGB_8;
    case TColourTransform::LayoutRgba: return TYPE_RGBA_8;
    case TColourTransform::LayoutCmyk: return TYPE_CMYK_8;
    case TColourTransform::LayoutCmykAdobe: return TYPE_CMYK_8_REV;
    }
    return TYPE_BGR_8;
}

bool isCmyk(TColourTransform::TLayout layout)
{
    return layout == TColourTransform::LayoutCmyk || layout == TColourTransform::LayoutCmykAdobe;
}

int bytesPerPixel(TColourTransform::TLayout layout)
{
    switch (layout) {
    case TColourTransform::LayoutBgr:
    case TColourTransform::LayoutRgb: return 3;
    default: return 4;
    }
}

// Both profiles are matrix/shaper ones (nearly every camera and display
// profile): then the transform is three curves, a 3 x 3 matrix and three
// inverse curves. lcms2 gives the curves and colorants; evaluating them from
// tables here takes a fraction of the time of lcms2's own 8-bit path, which
// matters because every pixel of a decoded photo goes through it.
struct TMatrixShaper {
    // Linear light in steps of 1/(LinearSteps - 1).
    static constexpr int LinearSteps = 8192;
    // The three linear channels of a pixel are summed at once in one 64-bit
    // word, 21 bits to a channel; Bias keeps every partial sum positive.
    static constexpr int FieldBits = 21;
    static constexpr std::uint64_t FieldMask = (std::uint64_t(1) << FieldBits) - 1;
    static constexpr int Bias = 1 << 17;
    // The matrix's coefficients are held to this size, so that a field
    // never leaves 0 .. 2 * Bias.
    static constexpr double MaxCoefficient = 3.5;
    // The output tables take a biased field as it is: out of gamut on
    // either side is clamped by the table itself, not per pixel.
    static constexpr std::uint32_t TableSize = 2 * Bias;

    // Terms[k][v]: input channel k at value v, times its matrix column,
    // packed for the three output channels (the bias in channel 0's terms).
    std::uint64_t Terms[3][256];
    std::vector<std::uint8_t> Out[3];

    // Red and blue at byte Red and Blue of each pixel of Step bytes, green
    // at byte 1; a fourth byte is copied.
    template <int Red, int Blue, int Step>
    void Convert(const std::uint8_t* source, std::uint8_t* target, int pixels) const
    {
        const std::uint8_t* outR = Out[0].data();
        const std::uint8_t* outG = Out[1].data();
        const std::uint8_t* outB = Out[2].data();
        for (int i = 0; i < pixels; ++i, source += Step, target += Step) {
            const std::uint64_t sum = Terms[0][source[Red]] + Terms[1][source[1]] + Terms[2][source[Blue]];
            const auto r = std::min(static_cast<std::uint32_t>(sum & FieldMask), TableSize - 1);
            const auto g = std::min(static_cast<std::uint32_t>((sum >> FieldBits) & FieldMask), TableSize - 1);
            const auto b = std::min(static_cast<std::uint32_t>((sum >> (2 * FieldBits)) & FieldMask), TableSize - 1);
            if constexpr (Step == 4)
                target[3] = source[3];
            target[Red] = outR[r];
            target[1] = outG[g];
            target[Blue] = outB[b];
        }
    }
};

bool colorantMatrix(cmsHPROFILE profile, double m[3][3])
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
        if (!xyz)
            return false;
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    return true;
}

bool invert(const double m[3][3], double inv[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-9)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

std::shared_ptr<TMatrixShaper> makeMatrixShaper(cmsHPROFILE source, cmsHPROFILE target)
{
    if (!cmsIsMatrixShaper(source) || !cmsIsMatrixShaper(target) || cmsIsCLUT(source, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT) ||
        cmsIsCLUT(target, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT))
        return nullptr;
    double from[3][3], to[3][3], toInverse[3][3];
    if (!colorantMatrix(source, from) || !colorantMatrix(target, to) || !invert(to, toInverse))
        return nullptr;
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    auto shaper = std::make_shared<TMatrixShaper>();
    double matrix[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += toInverse[r][k] * from[k][c];
            if (!(std::fabs(sum) <= TMatrixShaper::MaxCoefficient))
                return nullptr;
            matrix[r][c] = sum;
        }
    for (int c = 0; c < 3; ++c) {
        const auto* in = static_cast<const cmsToneCurve*>(cmsReadTag(source, curves[c]));
        const auto* out = static_cast<const cmsToneCurve*>(cmsReadTag(target, curves[c]));
        if (!in || !out)
            return nullptr;
        // Input channel c feeds every output channel r through matrix[r][c].
        for (int v = 0; v < 256; ++v) {
            const double linear = cmsEvalToneCurveFloat(in, static_cast<cmsFloat32Number>(v / 255.0));
            std::uint64_t packed = 0;
            for (int r = 0; r < 3; ++r) {
                const long term = std::lround(matrix[r][c] * linear * (TMatrixShaper::LinearSteps - 1)) +
                                  (c == 0 ? TMatrixShaper::Bias : 0);
                packed += static_cast<std::uint64_t>(term) << (TMatrixShaper::FieldBits * r);
            }
            shaper->Terms[c][v] = packed;
        }
        cmsToneCurve* reversed = cmsReverseToneCurveEx(4096, out);
        if (!reversed)
            return nullptr;
        std::uint8_t encoded[TMatrixShaper::LinearSteps];
        for (int i = 0; i < TMatrixShaper::LinearSteps; ++i) {
            const double v = cmsEvalToneCurveFloat(reversed, static_cast<cmsFloat32Number>(
                                                                 double(i) / (TMatrixShaper::LinearSteps - 1))) *
                                 255.0 +
                             0.5;
            encoded[i] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        cmsFreeToneCurve(reversed);
        std::vector<std::uint8_t>& table = shaper->Out[c];
        table.resize(TMatrixShaper::TableSize);
        for (std::uint32_t i = 0; i < TMatrixShaper::TableSize; ++i) {
            const int linear = static_cast<int>(i) - TMatrixShaper::Bias;
            table[i] = encoded[std::clamp(linear, 0, TMatrixShaper::LinearSteps - 1)];
        }
    }
    return shaper;
}

// What a cached transform holds: the fast evaluator when the profiles allow
// it, else lcms2's transform.
struct TTransform {
    std::shared_ptr<TMatrixShaper> Shaper;
    cmsHTRANSFORM Lcms = nullptr;
    ~TTransform()
    {
        if (Lcms)
            cmsDeleteTransform(Lcms);
    }
};

struct TProfileCloser {
    void operator()(void* profile) const
    {
        if (profile)
            cmsCloseProfile(profile);
    }
};
using TProfile = std::unique_ptr<void, TProfileCloser>;

std::shared_ptr<void> makeTransform(const QByteArray& icc, TColourTransform::TLayout layout, const QByteArray& display)
{
    cmsSetLogErrorHandler(quietErrors);
    TProfile source(cmsOpenProfileFromMem(icc.constData(), static_cast<cmsUInt32Number>(icc.size())));
    if (!source)
        return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    if (space != (isCmyk(layout) ? cmsSigCmykData : cmsSigRgbData))
        return nullptr;
    TProfile target(display.isEmpty()
                        ? cmsCreate_sRGBProfile()
                        : cmsOpenProfileFromMem(display.constData(), static_cast<cmsUInt32Number>(display.size())));
    if (!target || cmsGetColorSpace(target.get()) != cmsSigRgbData)
        target.reset(cmsCreate_sRGBProfile());
    if (!target)
        return nullptr;
    auto transform = std::make_shared<TTransform>();
    if (!isCmyk(layout))
        transform->Shaper = makeMatrixShaper(source.get(), target.get());
    if (!transform->Shaper) {
        const cmsUInt32Number in = formatOf(layout);
        const cmsUInt32Number out = isCmyk(layout) ? TYPE_BGR_8 : in;
        const cmsUInt32Number flags = bytesPerPixel(layout) == 4 && !isCmyk(layout) ? cmsFLAGS_COPY_ALPHA : 0;
        transform->Lcms = cmsCreateTransform(source.get(), in, target.get(), out, INTENT_PERCEPTUAL, flags);
        if (!transform->Lcms)
            return nullptr;
    }
    return transform;
}

} // namespace

void TColourTransform::SetEnabled(bool on)
{
    gEnabled.store(on);
}

bool TColourTransform::Enabled()
{
    return gEnabled.load();
}

void TColourTransform::SetDisplayProfile(const QByteArray& icc)
{
    TCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.Lock);
    if (c.DisplayProfile == icc)
        return;
    c.DisplayProfile = icc;
    c.Transforms.clear();
}

TColourTransform TColourTransform::For(const QByteArray& icc, TLayout layout)
{
    TColourTransform result;
    result.FLayout = layout;
    if (icc.isEmpty() || !Enabled())
        return result;
    TCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.Lock);
    // A picture already in the display's profile needs nothing.
    if (icc == c.DisplayProfile)
        return result;
    const auto key = std::make_pair(icc, static_cast<int>(layout));
    const auto found = c.Transforms.find(key);
    if (found != c.Transforms.end()) {
        result.FHandle = found->second;
        return result;
    }
    try {
        if (c.Transforms.size() >= MaxCachedTransforms)
            c.Transforms.clear();
        result.FHandle = makeTransform(icc, layout, c.DisplayProfile);
        c.Transforms.emplace(key, result.FHandle);
        ++c.Made;
    } catch (const std::bad_alloc&) {
        result.FHandle.reset();
    }
    return result;
}

TColourTransform TColourTransform::ForImage(const QImage& image, TLayout layout)
{
    if (!Enabled() || image.isNull())
        return TColourTransform();
    const QColorSpace space = image.colorSpace();
    if (!space.isValid())
        return TColourTransform();
    // Pictures that declare sRGB are what an sRGB display shows as they are.
    if (space == QColorSpace(QColorSpace::SRgb)) {
        TCache& c = cache();
        const std::lock_guard<std::mutex> lock(c.Lock);
        if (c.DisplayProfile.isEmpty())
            return TColourTransform();
    }
    return For(space.iccProfile(), layout);
}

void TColourTransform::ConvertPixels(const std::uint8_t* source, std::uint8_t* target, int pixels) const
{
    if (!FHandle || pixels <= 0)
        return;
    const auto* transform = static_cast<const TTransform*>(FHandle.get());
    if (const TMatrixShaper* shaper = transform->Shaper.get()) {
        switch (FLayout) {
        case LayoutBgr: shaper->Convert<2, 0, 3>(source, target, pixels); break;
        case LayoutBgra: shaper->Convert<2, 0, 4>(source, target, pixels); break;
        case LayoutRgb: shaper->Convert<0, 2, 3>(source, target, pixels); break;
        case LayoutRgba: shaper->Convert<0, 2, 4>(source, target, pixels); break;
        default: break;
        }
    } else {
        cmsDoTransform(transform->Lcms, source, target, static_cast<cmsUInt32Number>(pixels));
    }
}

void TColourTransform::ConvertRows(std::uint8_t* first, int width, int rows, std::ptrdiff_t bytesPerLine) const
{
    if (!FHandle || width <= 0 || rows <= 0 || isCmyk(FLayout))
        return;
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = first + bytesPerLine * y;
        ConvertPixels(row, row, width);
    }
}

void TColourTransform::Convert(TBitmap& bitmap) const
{
    if (FHandle && FLayout == LayoutBgr && !bitmap.Empty())
        ConvertRows(bitmap.Scanline(0), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine());
}

void TColourTransform::Convert(QImage& image) const
{
    if (!FHandle || image.isNull())
        return;
    const QImage::Format format = image.format();
    const bool fits = (FLayout == LayoutBgra && (format == QImage::Format_ARGB32 || format == QImage::Format_RGB32)) ||
                      (FLayout == LayoutRgb && format == QImage::Format_RGB888) ||
                      (FLayout == LayoutRgba && format == QImage::Format_RGBA8888);
    if (fits)
        ConvertRows(image.bits(), image.width(), image.height(), image.bytesPerLine());
}

int TColourTransform::CachedTransforms()
{
    TCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.Lock);
    return c.Made;
}
