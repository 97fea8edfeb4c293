#include "imaging/ColourTransform.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <utility>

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
constexpr std::size_t MaxCachedTransforms = 32;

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
    const cmsUInt32Number in = formatOf(layout);
    const cmsUInt32Number out = isCmyk(layout) ? TYPE_BGR_8 : in;
    const cmsUInt32Number flags = bytesPerPixel(layout) == 4 && !isCmyk(layout) ? cmsFLAGS_COPY_ALPHA : 0;
    cmsHTRANSFORM transform = cmsCreateTransform(source.get(), in, target.get(), out, INTENT_PERCEPTUAL, flags);
    if (!transform)
        return nullptr;
    return std::shared_ptr<void>(transform, [](void* t) { cmsDeleteTransform(t); });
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
    if (FHandle && pixels > 0)
        cmsDoTransform(FHandle.get(), source, target, static_cast<cmsUInt32Number>(pixels));
}

void TColourTransform::ConvertRows(std::uint8_t* first, int width, int rows, std::ptrdiff_t bytesPerLine) const
{
    if (!FHandle || width <= 0 || rows <= 0 || isCmyk(FLayout))
        return;
    const auto stride = static_cast<cmsUInt32Number>(bytesPerLine);
    cmsDoTransformLineStride(FHandle.get(), first, first, static_cast<cmsUInt32Number>(width),
                             static_cast<cmsUInt32Number>(rows), stride, stride, 0, 0);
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
