/*
 * Maps file extensions to factories for graphic objects. Entries sit in one vector in the order of
 * registration, and lookups run through it from the back, so order decides which class wins. The
 * shared registry is built whole before its first caller gets it and can be changed by callers
 * afterwards.
 */
#include "imaging/PictureFormats.h"

#include <algorithm>

#include "imaging/BitmapGraphic.h"
#include "imaging/GdipBitmap.h"
#include "imaging/IconGraphic.h"
#include "imaging/JpegImage.h"
#include "imaging/MetafileGraphic.h"
#include "imaging/RawCodec.h"

void TPictureFormats::Register(const QString& extension, const QString& description, const QString& className,
                               TFactory create)
{
    // Growing the vector can move its entries, so a pointer obtained from Find must not be kept
    // across this call.
    FEntries.push_back({extension, description, className, std::move(create)});
}

void TPictureFormats::Unregister(const QString& className)
{
    // The remaining entries keep their order, and so their precedence; an earlier entry that a
    // removed one had covered is found again.
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [&](const TEntry& e) { return e.ClassName == className; }),
                   FEntries.end());
}

const TPictureFormats::TEntry* TPictureFormats::Find(const QString& extension) const
{
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
        if (it->Extension.compare(extension, Qt::CaseInsensitive) == 0)
            return &*it;
    }
    return nullptr;
}

TPictureFormats& PictureFormats()
{
    // The initialiser runs once, on the first call; later calls return the same object.
    static TPictureFormats formats = [] {
        TPictureFormats f;
        f.Register(QStringLiteral("bmp"), QStringLiteral("Bitmaps"), QStringLiteral("TBitmap"),
                   [] { return std::make_unique<TBitmapGraphic>(); });
        f.Register(QStringLiteral("ico"), QStringLiteral("Icons"), QStringLiteral("TIcon"),
                   [] { return std::make_unique<TIconGraphic>(); });
        f.Register(QStringLiteral("emf"), QStringLiteral("Enhanced Metafiles"), QStringLiteral("TMetafile"),
                   [] { return std::make_unique<TMetafileGraphic>(); });
        // Shares its class name with the emf entry, so a single Unregister("TMetafile") drops
        // both.
        f.Register(QStringLiteral("wmf"), QStringLiteral("Metafiles"), QStringLiteral("TMetafile"),
                   [] { return std::make_unique<TMetafileGraphic>(); });
        f.Register(QStringLiteral("jpeg"), QStringLiteral("JPEG Image File"), QStringLiteral("TJPEGImage"),
                   [] { return std::make_unique<TJpegImage>(); });
        f.Register(QStringLiteral("jpg"), QStringLiteral("JPEG Image File"), QStringLiteral("TJPEGImage"),
                   [] { return std::make_unique<TJpegImage>(); });
        // One factory serves all the entries below; each entry stores its own copy of it.
        const auto gdip = [] { return std::make_unique<TGdipBitmap>(); };
        f.Register(QStringLiteral("Exif"), QStringLiteral("TIFF File"), QStringLiteral("TGdipBitmap"), gdip);
        f.Register(QStringLiteral("tiff"), QStringLiteral("TIFF File"), QStringLiteral("TGdipBitmap"), gdip);
        f.Register(QStringLiteral("tif"), QStringLiteral("TIFF File"), QStringLiteral("TGdipBitmap"), gdip);
        f.Register(QStringLiteral("png"), QStringLiteral("PNG File"), QStringLiteral("TGdipBitmap"), gdip);
        f.Register(QStringLiteral("gif"), QStringLiteral("GIF File"), QStringLiteral("TGdipBitmap"), gdip);
        f.Register(QStringLiteral("heic"), QStringLiteral("HEIF File"), QStringLiteral("TGdipBitmap"), gdip);
        f.Register(QStringLiteral("heif"), QStringLiteral("HEIF File"), QStringLiteral("TGdipBitmap"), gdip);
        f.Register(QStringLiteral("avif"), QStringLiteral("AVIF File"), QStringLiteral("TGdipBitmap"), gdip);
        f.Register(QStringLiteral("jxl"), QStringLiteral("JPEG XL File"), QStringLiteral("TGdipBitmap"), gdip);
        // Registered last, so a RAW extension equal to one above would take precedence over it.
        for (const QString& ext : RawExtensions())
            f.Register(ext, QStringLiteral("Camera RAW File"), QStringLiteral("TGdipBitmap"), gdip);
        return f;
    }();
    return formats;
}
