#include "imaging/LibraryFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "imaging/ExifData.h"
#include "imaging/HeifCodec.h"
#include "imaging/JpegCodec.h"
#include "imaging/JxlCodec.h"
#include "imaging/RawCodec.h"
#include "metafile/Metafile.h"

namespace {

// -1: no limit set on this thread.
thread_local int ThreadLimit = -1;

const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

std::size_t sizeOf(const QByteArray& bytes)
{
    return static_cast<std::size_t>(bytes.size());
}

TPropertyItem orientationItem(int orientation)
{
    TPropertyItem item;
    item.Id = PropertyTagOrientation;
    item.Type = PropertyTagTypeShort;
    item.Value = QByteArray(2, '\0');
    item.Value[0] = static_cast<char>(orientation & 0xFF);
    return item;
}

void setOrientation(std::vector<TPropertyItem>& items, int orientation)
{
    for (TPropertyItem& item : items) {
        if (item.Id == PropertyTagOrientation) {
            item = orientationItem(orientation);
            return;
        }
    }
    items.push_back(orientationItem(orientation));
}

bool hasItem(const std::vector<TPropertyItem>& items, std::uint32_t id)
{
    return std::any_of(items.begin(), items.end(), [id](const TPropertyItem& i) { return i.Id == id; });
}

// The EXIF items of a block. An EXIF thumbnail inside a HEIF or JPEG XL file
// is left out: it shows the stored picture, which the container may turn,
// and these formats carry thumbnails of their own.
std::vector<TPropertyItem> exifItems(const QByteArray& exif)
{
    TExifBlock block;
    if (exif.isEmpty() || !ReadExifBlock(exif.constData(), sizeOf(exif), block))
        return {};
    block.Items.erase(std::remove_if(block.Items.begin(), block.Items.end(),
                                     [](const TPropertyItem& i) { return i.Id == PropertyTagThumbnailData; }),
                      block.Items.end());
    return std::move(block.Items);
}

TRawSource rawSource(const TGdipImage::TData& d)
{
    TRawSource source;
    source.Data = bytesOf(d.Bytes);
    source.Size = sizeOf(d.Bytes);
    if (!d.Complete)
        source.FileName = d.FileName;
    return source;
}

TPropertyItem asciiItem(std::uint32_t id, const QString& text)
{
    TPropertyItem item;
    item.Id = id;
    item.Type = PropertyTagTypeASCII;
    item.Value = text.toUtf8() + '\0';
    return item;
}

TPropertyItem rationalItem(std::uint32_t id, long numerator, long denominator)
{
    TPropertyItem item;
    item.Id = id;
    item.Type = PropertyTagTypeRational;
    item.Value = QByteArray(8, '\0');
    const std::uint32_t n = static_cast<std::uint32_t>(numerator), d = static_cast<std::uint32_t>(denominator);
    std::memcpy(item.Value.data(), &n, 4);
    std::memcpy(item.Value.data() + 4, &d, 4);
    return item;
}

// What LibRaw read of the shot fills the items exiv2 found none for: it
// knows formats exiv2 does not.
void addRawItems(std::vector<TPropertyItem>& items, const TRawInfo& info)
{
    const auto add = [&](const TPropertyItem& item) {
        if (!hasItem(items, item.Id))
            items.push_back(item);
    };
    if (!info.Make.isEmpty())
        add(asciiItem(PropertyTagEquipMake, info.Make));
    if (!info.Model.isEmpty())
        add(asciiItem(PropertyTagEquipModel, info.Model));
    if (info.ExposureSeconds >= 1)
        add(rationalItem(PropertyTagExifExposureTime, std::lround(info.ExposureSeconds * 10), 10));
    else if (info.ExposureSeconds > 0)
        add(rationalItem(PropertyTagExifExposureTime, 1, std::lround(1 / info.ExposureSeconds)));
    if (info.FNumber > 0)
        add(rationalItem(PropertyTagExifFNumber, std::lround(info.FNumber * 10), 10));
    if (info.FocalLength > 0)
        add(rationalItem(PropertyTagExifFocalLength, std::lround(info.FocalLength * 10), 10));
    if (!info.ShootTime.isEmpty())
        add(asciiItem(PropertyTagExifDTOrig, info.ShootTime));
}

// An embedded preview of another shape than the picture shows something
// else (a crop, or borders); it does not stand in for the picture.
bool previewFits(const TGdipImage::TData& d)
{
    if (d.PreviewWidth <= 0 || d.PreviewHeight <= 0)
        return false;
    const double preview = static_cast<double>(d.PreviewWidth) / d.PreviewHeight;
    const double picture = static_cast<double>(d.Width) / d.Height;
    return std::abs(preview / picture - 1) <= 0.06;
}

// The preview decoded at the smallest DCT scale that still covers the box.
bool previewPixels(const TRawSource& source, int width, int height, bool forThumbnail, TBitmap& out)
{
    TRawPreview preview;
    if (!ReadRawPreview(source, forThumbnail ? MaxThumbnailDecodePixels : MaxDecodePixels, preview))
        return false;
    if (!preview.Bitmap.isNull()) {
        out = TBitmap::FromQImage(preview.Bitmap);
        return !out.Empty();
    }
    const auto* data = bytesOf(preview.Jpeg);
    const std::size_t size = sizeOf(preview.Jpeg);
    TJpegHeader header;
    if (!ReadJpegHeader(data, size, header))
        return false;
    int denom = 1;
    for (int scale : {8, 4, 2}) {
        if (JpegScaledDimension(header.Width, scale) >= width && JpegScaledDimension(header.Height, scale) >= height) {
            denom = scale;
            break;
        }
    }
    return DecodeJpeg(data, size, denom, out, std::max(width, height) <= 512,
                      forThumbnail ? TJpegPurpose::Thumbnail : TJpegPurpose::Display);
}

} // namespace

TDecoderThreadLimit::TDecoderThreadLimit(int threads) : FPrevious(ThreadLimit)
{
    ThreadLimit = std::max(0, threads);
}

TDecoderThreadLimit::~TDecoderThreadLimit()
{
    ThreadLimit = FPrevious;
}

int DecoderThreads()
{
    if (ThreadLimit >= 0)
        return ThreadLimit;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

TGdipImage::TSourceFormat SniffLibraryFormat(const std::uint8_t* data, std::size_t size)
{
    if (IsHeifFile(data, size))
        return TGdipImage::FormatHeif;
    if (IsJxlFile(data, size))
        return TGdipImage::FormatJxl;
    if (IsMetafile(data, size))
        return data[0] == 1 && size > 44 && data[40] == ' ' ? TGdipImage::FormatEmf : TGdipImage::FormatWmf;
    if (IsRawFile(data, size))
        return TGdipImage::FormatRaw;
    return TGdipImage::FormatNone;
}

bool IsLibraryFormat(TGdipImage::TSourceFormat format)
{
    return format == TGdipImage::FormatHeif || format == TGdipImage::FormatJxl || format == TGdipImage::FormatWmf ||
           format == TGdipImage::FormatEmf || format == TGdipImage::FormatRaw;
}

bool InitLibraryFormat(TGdipImage::TData& d, TGdipImage::TSourceFormat format)
{
    constexpr float DefaultDpi = 96.0f;
    if (format == TGdipImage::FormatHeif) {
        THeifInfo info;
        if (!ReadHeifInfo(bytesOf(d.Bytes), sizeOf(d.Bytes), info))
            return false;
        d.Width = info.Width;
        d.Height = info.Height;
        // Pictures of more than 8 bits a sample decode to 8 bits: they report
        // what the program gets, so that the picture classes take them.
        d.PixelFormat = info.HasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
        d.Properties = exifItems(info.Exif);
        // libheif turns the pixels as the container says; an EXIF
        // orientation beside that describes the stored picture and would
        // turn it a second time.
        if (info.ContainerTransforms && hasItem(d.Properties, PropertyTagOrientation))
            setOrientation(d.Properties, 1);
    } else if (format == TGdipImage::FormatJxl) {
        TJxlInfo info;
        if (!ReadJxl(bytesOf(d.Bytes), sizeOf(d.Bytes), MaxDecodePixels, 0, info, nullptr))
            return false;
        d.Width = info.Width;
        d.Height = info.Height;
        d.PixelFormat = info.HasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
        d.Properties = exifItems(info.Exif);
        // The codestream's orientation is the one that counts; pixels come
        // as stored, so the program turns them as it turns a JPEG's.
        if (info.Orientation != 1 || hasItem(d.Properties, PropertyTagOrientation))
            setOrientation(d.Properties, info.Orientation);
    } else if (format == TGdipImage::FormatWmf || format == TGdipImage::FormatEmf) {
        TMetafileInfo info;
        if (!ReadMetafileInfo(bytesOf(d.Bytes), sizeOf(d.Bytes), info))
            return false;
        d.Width = info.Width;
        d.Height = info.Height;
        // Played onto white paper: no transparency.
        d.PixelFormat = PixelFormat32bppRGB;
    } else if (format == TGdipImage::FormatRaw) {
        TRawInfo info;
        if (!ReadRawInfo(rawSource(d), info))
            return false;
        d.Width = info.Width;
        d.Height = info.Height;
        // The sensor's samples of 12 or 14 bits come out with 8.
        d.PixelFormat = PixelFormat24bppRGB;
        d.PreviewWidth = info.PreviewWidth;
        d.PreviewHeight = info.PreviewHeight;
        // The EXIF thumbnail of a RAW file is a small copy of the preview,
        // which serves better.
        TExifBlock block;
        ReadFileExifBlock(d.Bytes.constData(), sizeOf(d.Bytes), block);
        block.Items.erase(std::remove_if(block.Items.begin(), block.Items.end(),
                                         [](const TPropertyItem& i) { return i.Id == PropertyTagThumbnailData; }),
                          block.Items.end());
        d.Properties = std::move(block.Items);
        addRawItems(d.Properties, info);
        // LibRaw's reading of the orientation is the one its pixels and
        // the preview follow.
        if (info.Orientation != 1 || hasItem(d.Properties, PropertyTagOrientation))
            setOrientation(d.Properties, info.Orientation);
    } else {
        return false;
    }
    d.Format = format;
    d.DpiX = d.DpiY = DefaultDpi;
    d.Frames = 1;
    return d.Width > 0 && d.Height > 0;
}

bool DecodeLibraryFormat(TGdipImage::TData& d)
{
    QImage image;
    if (d.Format == TGdipImage::FormatHeif) {
        image = DecodeHeif(bytesOf(d.Bytes), sizeOf(d.Bytes), MaxDecodePixels, DecoderThreads());
    } else if (d.Format == TGdipImage::FormatJxl) {
        TJxlInfo info;
        if (!ReadJxl(bytesOf(d.Bytes), sizeOf(d.Bytes), MaxDecodePixels, DecoderThreads(), info, &image))
            return false;
    } else if (d.Format == TGdipImage::FormatWmf || d.Format == TGdipImage::FormatEmf) {
        image = PlayMetafile(bytesOf(d.Bytes), sizeOf(d.Bytes), d.Width, d.Height);
    } else if (d.Format == TGdipImage::FormatRaw) {
        TBitmap pixels;
        if (!DecodeRaw(rawSource(d), false, MaxDecodePixels, pixels))
            return false;
        d.Argb = QImage();
        d.Rgb = std::move(pixels);
        d.Width = d.Rgb.Width();
        d.Height = d.Rgb.Height();
        return true;
    }
    if (image.isNull() || image.width() != d.Width || image.height() != d.Height)
        return false;
    d.SetPixels(image);
    return true;
}

QImage LibraryFormatForBox(const TGdipImage::TData& d, int width, int height)
{
    if (d.PixelsOwn || d.HasPixels())
        return QImage();
    // A metafile is played straight at the size it is drawn at.
    if (d.Format == TGdipImage::FormatWmf || d.Format == TGdipImage::FormatEmf)
        return PlayMetafile(bytesOf(d.Bytes), sizeOf(d.Bytes), width, height);
    if (d.Format != TGdipImage::FormatHeif)
        return QImage();
    const QImage thumb = DecodeHeifThumbnail(bytesOf(d.Bytes), sizeOf(d.Bytes), MaxDecodePixels, width, height);
    // A thumbnail of another shape than the picture is not its thumbnail.
    if (thumb.isNull() || thumb.width() >= d.Width ||
        std::abs(static_cast<double>(thumb.width()) / thumb.height() - static_cast<double>(d.Width) / d.Height) > 0.05)
        return QImage();
    return thumb;
}

bool RawForBox(const TGdipImage::TData& d, int width, int height, bool forThumbnail, TBitmap& out)
{
    if (d.Format != TGdipImage::FormatRaw || d.PixelsOwn || d.HasPixels() || width <= 0 || height <= 0)
        return false;
    const TRawSource source = rawSource(d);
    // A box of the other shape than the picture is one the picture is drawn
    // into before a quarter turn: it needs the turned box's pixels.
    if ((width > height) != (d.Width > d.Height))
        std::swap(width, height);
    // A thumbnail takes the preview whatever its size: demosaicing costs far
    // more than an enlarged preview is worse.
    const bool previewCovers = d.PreviewWidth >= width && d.PreviewHeight >= height;
    if (previewFits(d) && (forThumbnail || previewCovers) && previewPixels(source, width, height, forThumbnail, out))
        return true;
    const bool halfCovers = d.Width / 2 >= width && d.Height / 2 >= height;
    if (!forThumbnail && !halfCovers)
        return false;
    return DecodeRaw(source, true, forThumbnail ? MaxThumbnailDecodePixels : MaxDecodePixels, out);
}
