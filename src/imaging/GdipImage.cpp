/*
 * Recognises a picture by its bytes, not its file name, and reads size, pixel format, resolution
 * and metadata at once, while the pixels mostly wait until they are wanted. FromFile keeps just
 * the head of a JPEG or RAW file when that is enough; EnsurePixels later decodes, calling
 * CompleteBytes first where the rest is needed. Decoded pixels lie in Rgb when opaque and in Argb
 * when the format has alpha. SelectActiveFrame steps through GIF frames with a TFrameSequence. A
 * source that cannot be read gives an empty image whose IsValid is false.
 */
#include "imaging/GdipImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QIODevice>

#include "imaging/ColourTransform.h"
#include "imaging/ExifData.h"
#include "imaging/GdipImageData.h"
#include "imaging/ImageHeaders.h"
#include "imaging/JpegCodec.h"
#include "imaging/LibraryFormats.h"
#include "imaging/RawCodec.h"
#include "shell/FileAccess.h"

namespace {

// Files larger than this are not read at all.
constexpr qint64 MaxFileBytes = qint64(1) << 30;
// The head read first from a JPEG file: its markers up to the first scan
// (EXIF, thumbnail, tables) nearly always lie within it.
constexpr qint64 JpegHeadBytes = 256 * 1024;
// The head read from a RAW file: its directories and EXIF items, which
// cameras write before the preview and the sensor data.
constexpr qint64 RawHeadBytes = 1024 * 1024;
// Used when neither the headers nor the EXIF items give a usable resolution.
constexpr float DefaultDpi = 96.0f;

const std::uint8_t* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

// Names the Qt reader for formats decoded through Qt. JPEG and the library formats are absent
// because EnsurePixels sends them to their own decoders.
const char* qtFormatName(TGdipImage::TSourceFormat format)
{
    switch (format) {
    case TGdipImage::FormatPng: return "png";
    case TGdipImage::FormatGif: return "gif";
    case TGdipImage::FormatBmp: return "bmp";
    case TGdipImage::FormatIco: return "ico";
    case TGdipImage::FormatTiff: return "tiff";
    case TGdipImage::FormatWebp: return "webp";
    default: return "";
    }
}

// A picture decoded by Qt image IO with an embedded profile, in the display's
// colours while colour management is on.
void manageColours(QImage& image)
{
    const TColourTransform colour = TColourTransform::ForImage(image, TColourTransform::LayoutBgra);
    if (!colour.Active())
        return;
    // Convert works on the BGRA layout asked for above, so the image must be 32-bit first; ARGB32
    // is chosen where there is alpha to keep.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    colour.Convert(image);
}

// Decodes frame `frame` of a file through Qt image IO; frames are read in
// order since the GIF reader cannot jump. Pictures of more than maxPixels
// are refused before anything is allocated for them.
QImage decodeWithQt(const QByteArray& bytes, TGdipImage::TSourceFormat format, unsigned frame,
                    std::uint64_t maxPixels = MaxDecodePixels)
{
    // QBuffer wants a non-const array. The copy shares its data with bytes, and reading alone does
    // not detach it.
    QByteArray shared = bytes;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(format));
    // Rows stay as stored, so the decoded size agrees with the one taken from the headers.
    reader.setAutoTransform(false);
    // The pixel bound as 32-bit pixels, in megabytes.
    reader.setAllocationLimit(static_cast<int>(maxPixels * 4 / (1024 * 1024)) + 1);
    // Not every reader knows the size before decoding; an invalid size passes here and the
    // allocation limit is then the bound.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > maxPixels)
        return QImage();
    QImage image;
    // Frame 2 takes three reads, each overwriting the last. A failure on the way gives a null
    // image, not an earlier frame.
    for (unsigned i = 0; i <= frame; ++i) {
        if (!reader.read(&image))
            return QImage();
    }
    manageColours(image);
    return image;
}

// Rows of a 32-bit image into a 24-bit bitmap of the same size.
void rgb32Rows(const QImage& image, TBitmap& out, int first, int count, int outFirst)
{
    // The two row numbers differ when a band is copied: for picture rows 64 to 127, first is 0
    // within the band and outFirst is 64. Alpha is dropped.
    for (int y = 0; y < count; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(first + y));
        std::uint8_t* dst = out.Scanline(outFirst + y);
        for (int x = 0; x < image.width(); ++x, dst += 3) {
            dst[0] = static_cast<std::uint8_t>(qBlue(src[x]));
            dst[1] = static_cast<std::uint8_t>(qGreen(src[x]));
            dst[2] = static_cast<std::uint8_t>(qRed(src[x]));
        }
    }
}

// An opaque decoded image as a 24-bit bitmap. Formats other than 32-bit RGB
// are converted in bands of rows, so that no second full-size image exists.
TBitmap bitmapOf(const QImage& image)
{
    TBitmap out(image.width(), image.height());
    const int width = image.width();
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) {
        rgb32Rows(image, out, 0, image.height(), 0);
    } else if (image.format() == QImage::Format_BGR888) {
        // BGR888 already has the byte order of the 24-bit bitmap. Rows are copied one by one since
        // the padding at their ends may differ between the two.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(out.Scanline(y), image.constScanLine(y), 3 * static_cast<std::size_t>(width));
    } else {
        // A picture of 150 rows goes through as bands of 64, 64 and 22.
        constexpr int BandRows = 64;
        for (int y = 0; y < image.height(); y += BandRows) {
            const int rows = std::min(BandRows, image.height() - y);
            // A null band means that memory ran out; the exception reaches the handlers in
            // EnsurePixels, SelectActiveFrame or the functions that create images.
            const QImage band = image.copy(0, y, width, rows).convertToFormat(QImage::Format_RGB32);
            if (band.isNull())
                throw std::bad_alloc();
            rgb32Rows(band, out, 0, rows, y);
        }
    }
    return out;
}

// Resolution from EXIF items (XResolution, YResolution, ResolutionUnit).
bool exifResolution(const std::vector<TPropertyItem>& items, float& dpiX, float& dpiY)
{
    // Finds the first item with this id, of rational type and at least 8 bytes long: numerator,
    // then denominator. memcpy is used since the bytes need not be aligned. A zero in either part
    // counts as no resolution, which also rules out dividing by zero.
    auto rational = [&](std::uint32_t id, double& out) {
        for (const TPropertyItem& item : items) {
            if (item.Id == id && (item.Type == PropertyTagTypeRational) && item.Value.size() >= 8) {
                std::uint32_t num, den;
                std::memcpy(&num, item.Value.constData(), 4);
                std::memcpy(&den, item.Value.constData() + 4, 4);
                if (den == 0 || num == 0)
                    return false;
                out = static_cast<double>(num) / den;
                return true;
            }
        }
        return false;
    };
    double x = 0, y = 0;
    if (!rational(PropertyTagXResolution, x) || !rational(PropertyTagYResolution, y))
        return false;
    // Inches are assumed when there is no ResolutionUnit item, as EXIF prescribes.
    int unit = 2;
    for (const TPropertyItem& item : items) {
        if (item.Id == PropertyTagResolutionUnit && item.Type == PropertyTagTypeShort && item.Value.size() >= 2) {
            std::uint16_t v;
            std::memcpy(&v, item.Value.constData(), 2);
            unit = v;
        }
    }
    // Unit 1 gives just the ratio of the two values, so there is no dpi to derive.
    if (unit == 1)
        return false;
    // Unit 3 is dots per centimetre: 118 becomes 118 * 2.54 = 299.72 dpi. dpiX and dpiY are
    // written on success alone, so the caller sets its own default otherwise.
    const double factor = unit == 3 ? 2.54 : 1.0;
    dpiX = static_cast<float>(x * factor);
    dpiY = static_cast<float>(y * factor);
    return true;
}

// Packs the values as 4-byte little-endian numbers, whatever the machine's own order: 300 becomes
// the bytes 2C 01 00 00.
TPropertyItem longsItem(std::uint32_t id, const std::vector<std::uint32_t>& values)
{
    TPropertyItem item;
    item.Id = id;
    item.Type = PropertyTagTypeLong;
    item.Value.resize(static_cast<qsizetype>(values.size() * 4));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t v = values[i];
        const char bytes[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
        std::memcpy(item.Value.data() + 4 * i, bytes, 4);
    }
    return item;
}

// Fills d from the JPEG's markers without decoding pixels. d.Bytes may be just the head of the
// file; when the markers do not end within it, the false result makes FromFile try again with the
// whole file.
bool initJpeg(TGdipImage::TData& d)
{
    TJpegHeader header;
    // The plausibility test takes the size of the whole file, not of d.Bytes, which would be too
    // small when just the head was read.
    if (!ReadJpegHeader(bytesOf(d.Bytes), static_cast<std::size_t>(d.Bytes.size()), header) ||
        !JpegDataCanFill(header, static_cast<std::uint64_t>(d.FileBytes)))
        return false;
    d.Format = TGdipImage::FormatJpeg;
    d.Width = header.Width;
    d.Height = header.Height;
    // Grey counts as 8-bit indexed and four components as CMYK, which TGdipBitmap::LoadFromStream
    // refuses.
    d.PixelFormat = header.Components == 1   ? PixelFormat8bppIndexed
                    : header.Components == 4 ? PixelFormat32bppCMYK
                                             : PixelFormat24bppRGB;
    d.Frames = 1;
    d.IccProfile = header.IccProfile;
    if (!header.Exif.isEmpty()) {
        // An EXIF block that cannot be read does not fail the picture; it just has no properties.
        TExifBlock block;
        if (ReadExifBlock(header.Exif.constData(), static_cast<std::size_t>(header.Exif.size()), block)) {
            d.Properties = std::move(block.Items);
            d.ExifThumbnail = std::move(block.Thumbnail);
        }
    }
    // The JFIF density goes before the EXIF resolution, and 96 dpi is the last resort. Density
    // unit 1 is per inch and 2 per centimetre; unit 0 is a mere aspect ratio and falls through to
    // EXIF.
    if (header.HasJfif && (header.DensityUnit == 1 || header.DensityUnit == 2) && header.XDensity > 0 &&
        header.YDensity > 0) {
        const float factor = header.DensityUnit == 2 ? 2.54f : 1.0f;
        d.DpiX = static_cast<float>(header.XDensity) * factor;
        d.DpiY = static_cast<float>(header.YDensity) * factor;
    } else if (!exifResolution(d.Properties, d.DpiX, d.DpiY)) {
        d.DpiX = d.DpiY = DefaultDpi;
    }
    return true;
}

bool initOther(TGdipImage::TData& d)
{
    TImageHeaderInfo info;
    const bool haveHeader = ReadImageHeader(bytesOf(d.Bytes), static_cast<std::size_t>(d.Bytes.size()), info);
    // The format is taken even when the headers could not be read: a recognised format is then
    // decoded right away below, and just an unrecognised one is refused.
    d.Format = info.Format;
    if (d.Format == TGdipImage::FormatNone)
        return false;
    if (haveHeader) {
        // Size, format and properties come from the headers; the pixels are
        // decoded when they are first drawn.
        if (info.DataShort || static_cast<std::uint64_t>(info.Width) * static_cast<std::uint64_t>(info.Height) > MaxDecodePixels)
            return false;
        d.Width = info.Width;
        d.Height = info.Height;
        d.PixelFormat = info.PixelFormat;
    } else {
        QImage image = decodeWithQt(d.Bytes, d.Format, 0);
        if (image.isNull())
            return false;
        // Has to be read before the image is moved away. SetPixels then supplies the Width and
        // Height that the headers did not.
        d.PixelFormat = image.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat24bppRGB;
        d.SetPixels(std::move(image));
        d.PixelsTried = true;
    }
    d.DpiX = info.DpiX > 0 ? static_cast<float>(info.DpiX) : DefaultDpi;
    d.DpiY = info.DpiY > 0 ? static_cast<float>(info.DpiY) : DefaultDpi;
    d.Frames = 1;
    if (d.Format == TGdipImage::FormatGif) {
        d.Frames = std::max(1u, info.Frames);
        d.CompleteFrames = info.CompleteFrames;
        // The property gets one delay per frame: with 5 frames and 4 delays found, resize adds a 0
        // for the fifth.
        if (info.Frames > 1) {
            info.Delays.resize(info.Frames);
            d.Properties.push_back(longsItem(PropertyTagFrameDelay, info.Delays));
        }
        if (info.HasLoopCount) {
            TPropertyItem loop;
            loop.Id = PropertyTagLoopCount;
            loop.Type = PropertyTagTypeShort;
            // Two little-endian bytes, as a SHORT item needs: a count of 300 is stored as 2C 01.
            loop.Value = QByteArray(2, '\0');
            loop.Value[0] = static_cast<char>(info.LoopCount & 0xFF);
            loop.Value[1] = static_cast<char>(info.LoopCount >> 8);
            d.Properties.push_back(loop);
        }
    } else if (d.Format == TGdipImage::FormatTiff) {
        // EXIF uses the TIFF structure, so the same parser reads the whole file as one block.
        // Failure leaves the picture valid without properties.
        TExifBlock block;
        if (ReadExifBlock(d.Bytes.constData(), static_cast<std::size_t>(d.Bytes.size()), block)) {
            // A TIFF's own thumbnail directory is not an EXIF thumbnail.
            block.Items.erase(std::remove_if(block.Items.begin(), block.Items.end(),
                                             [](const TPropertyItem& i) { return i.Id == PropertyTagThumbnailData; }),
                              block.Items.end());
            d.Properties = std::move(block.Items);
        }
    }
    return true;
}

// Fills d from d.Bytes; false (d then unusable) when the bytes cannot be read
// as a picture. A file that only looks like a RAW file (a TIFF of a camera,
// say) is read as what it is when LibRaw does not take it; tryRaw false
// skips asking LibRaw again.
bool initFromBytes(TGdipImage::TData& d, bool tryRaw = true)
{
    const TGdipImage::TSourceFormat format =
        SniffFormat(bytesOf(d.Bytes), static_cast<std::size_t>(d.Bytes.size()));
    if (format == TGdipImage::FormatJpeg)
        return initJpeg(d);
    // A format known to the library decoders is final, so a failure there fails the picture. RAW
    // is the exception and goes on to initOther, since many RAW files are TIFF files at heart.
    const TGdipImage::TSourceFormat library = SniffLibraryFormat(bytesOf(d.Bytes), static_cast<std::size_t>(d.Bytes.size()));
    if (library == TGdipImage::FormatRaw) {
        if (tryRaw && InitLibraryFormat(d, library))
            return true;
    } else if (library != TGdipImage::FormatNone) {
        return InitLibraryFormat(d, library);
    }
    return initOther(d);
}

} // namespace

// The running decoder of one animation. The reader points at Buffer and Buffer at Bytes, so the
// members must be declared in this order, which destroys them in reverse, and the state must not
// be moved or copied.
struct TFrameSequence::TState {
    QByteArray Bytes;
    QBuffer Buffer;
    QImageReader Reader;
    // Index of the frame the next read will deliver.
    unsigned Next = 0;

    TState(const QByteArray& bytes, const char* format) : Bytes(bytes), Buffer(&Bytes)
    {
        Buffer.open(QIODevice::ReadOnly);
        Reader.setDevice(&Buffer);
        Reader.setFormat(format);
        Reader.setAutoTransform(false);
        // The limit is in megabytes and the division rounds down, so one is added: 100 million
        // pixels are 400,000,000 bytes, 381.47 MB, giving 382. It also keeps the limit from
        // becoming 0, which Qt takes as no limit.
        Reader.setAllocationLimit(static_cast<int>(MaxDecodePixels * 4 / (1024 * 1024)) + 1);
    }
};

TFrameSequence::TFrameSequence() = default;
TFrameSequence::~TFrameSequence() = default;
// A copy starts without a decoder, since a QImageReader cannot be copied; its first Read begins
// again at frame 0. This is what lets TData be copied.
TFrameSequence::TFrameSequence(const TFrameSequence&) {}

TFrameSequence& TFrameSequence::operator=(const TFrameSequence& other)
{
    // The old decoder belongs to the bytes held before the assignment, so it is dropped and not
    // replaced by the other's.
    if (this != &other)
        S.reset();
    return *this;
}

// Frees the reader and its share of the bytes; the next Read opens a new one.
void TFrameSequence::Close()
{
    S.reset();
}

// Returns frame index, going on from the last one read where possible. With Next at 3, frame 5
// reads frames 3, 4 and 5. An index below Next, even the frame just delivered, starts over,
// because frames are not kept.
QImage TFrameSequence::Read(const QByteArray& bytes, const char* format, unsigned index)
{
    // Comparing addresses is enough to recognise the same data: the state shares the array, so its
    // memory cannot be freed and reused for another picture meanwhile.
    if (!S || index < S->Next || S->Bytes.constData() != bytes.constData()) {
        S = std::make_unique<TState>(bytes, format);
        const QSize size = S->Reader.size();
        if (size.isValid() &&
            static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > MaxDecodePixels) {
            S.reset();
            return QImage();
        }
    }
    QImage image;
    while (S->Next <= index) {
        // After a failed read the reader's position is unknown, so the state goes and a later call
        // starts afresh.
        if (!S->Reader.read(&image)) {
            S.reset();
            return QImage();
        }
        ++S->Next;
    }
    return image;
}

// Replaces the head in Bytes by the whole file. Size and properties came from that head, so the
// new contents must begin with exactly the same bytes; otherwise they might belong to another
// picture. On failure the head stays as it was.
bool TGdipImage::TData::CompleteBytes()
{
    if (Complete)
        return true;
    // Opened anew: the file may have been replaced since it was first read.
    QFile file;
    if (!OpenRegularFile(FileName, file) || file.size() > MaxFileBytes)
        return false;
    QByteArray all = file.readAll();
    if (all.size() < Bytes.size() || std::memcmp(all.constData(), Bytes.constData(), static_cast<std::size_t>(Bytes.size())) != 0)
        return false; // the file changed under us
    Bytes = std::move(all);
    Complete = true;
    return true;
}

// Decodes the pixels on first need and tells whether there are any. One attempt is made:
// PixelsTried remembers a failure, so a broken file is not decoded again at each drawing.
bool TGdipImage::TData::EnsurePixels(bool forThumbnail)
{
    if (HasPixels())
        return true;
    if (PixelsTried || Format == FormatNone || Format == FormatMemory)
        return false;
    // Tested before PixelsTried is set, so a picture too large for a thumbnail can still be
    // decoded for display later.
    const std::uint64_t bound = forThumbnail ? MaxThumbnailDecodePixels : MaxDecodePixels;
    if (static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height) > bound)
        return false;
    PixelsTried = true;
    try {
        // RAW is left out because its decoder reads what it needs from the file; loading
        // everything here would be wasted memory.
        if (Format != FormatRaw && !CompleteBytes())
            return false;
        if (Format == FormatJpeg)
            return DecodeJpeg(bytesOf(Bytes), static_cast<std::size_t>(Bytes.size()), 1, Rgb, false,
                              forThumbnail ? TJpegPurpose::Thumbnail : TJpegPurpose::Display);
        if (IsLibraryFormat(Format))
            return DecodeLibraryFormat(*this);
        // ActiveFrame, not 0, so that the selected GIF frame is the one decoded.
        QImage image = decodeWithQt(Bytes, Format, ActiveFrame, bound);
        if (image.isNull())
            return false;
        SetPixels(std::move(image));
        return true;
    } catch (const std::bad_alloc&) {
        // Drops whatever was half built, so that no partly filled bitmap passes for a decoded one.
        Rgb = TBitmap();
        Argb = QImage();
        return false;
    }
}

// Stores the image as Argb or Rgb, and leaves the other empty. Taken by value: a caller that moves
// its image in lets the conversion reuse its memory. Width and Height become those of the image,
// which SelectActiveFrame has to undo.
void TGdipImage::TData::SetPixels(QImage image)
{
    Width = image.width();
    Height = image.height();
    // The old pixels go before the new ones are made, so that both need not fit in memory.
    Rgb = TBitmap();
    Argb = QImage();
    if (image.hasAlphaChannel()) {
        // In place where Qt can (same depth), else one conversion.
        image.convertTo(QImage::Format_ARGB32);
        if (image.isNull())
            throw std::bad_alloc();
        Argb = std::move(image);
    } else {
        Rgb = bitmapOf(image);
    }
}

TGdipImage::TGdipImage() : d(std::make_unique<TData>()) {}
TGdipImage::TGdipImage(std::unique_ptr<TData> data) : d(std::move(data)) {}
TGdipImage::~TGdipImage() = default;
// Copies the whole state. Qt's arrays and images share their data until one side changes, and the
// frame sequence starts empty in the copy.
TGdipImage::TGdipImage(const TGdipImage& other) : d(std::make_unique<TData>(*other.d)) {}
TGdipImage& TGdipImage::operator=(const TGdipImage& other)
{
    if (this != &other)
        d = std::make_unique<TData>(*other.d);
    return *this;
}
TGdipImage::TGdipImage(TGdipImage&& other) noexcept : d(std::move(other.d))
{
    // The moved-from image gets an empty state so that it can still be used. A noexcept move must
    // not throw, hence nothrow; should the allocation fail, d is null, which IsValid and
    // SourceFormat allow for.
    other.d = std::unique_ptr<TData>(new (std::nothrow) TData());
}
TGdipImage& TGdipImage::operator=(TGdipImage&& other) noexcept
{
    if (this != &other) {
        d = std::move(other.d);
        other.d = std::unique_ptr<TData>(new (std::nothrow) TData());
    }
    return *this;
}

// Tries the cheapest way first: a JPEG from its head, then a RAW file from a larger head, then any
// format from the whole file. All reads use the one open file, each going on where the last one
// ended.
TGdipImage TGdipImage::FromFile(const QString& fileName)
{
    try {
        QFile file;
        if (!OpenRegularFile(fileName, file))
            return TGdipImage();
        const qint64 size = file.size();
        if (size <= 0 || size > MaxFileBytes)
            return TGdipImage();
        auto data = std::make_unique<TData>();
        data->FileName = fileName;
        data->FileBytes = size;
        QByteArray head = file.read(std::min(size, JpegHeadBytes));
        const TSourceFormat format = SniffFormat(bytesOf(head), static_cast<std::size_t>(head.size()));
        // A JPEG that fits in the head is already complete and takes the general way below.
        if (format == FormatJpeg && head.size() < size) {
            data->Bytes = head;
            data->Complete = false;
            // Failure may just mean that the first scan starts beyond the head. The state is
            // reset, so nothing half filled is left for the second attempt.
            if (initJpeg(*data))
                return TGdipImage(std::move(data));
            *data = TData();
            data->FileName = fileName;
            data->FileBytes = size;
        }
        // A RAW file's metadata lies near its start; its preview and sensor
        // data are read from the file when wanted.
        bool rawTried = false;
        if (format != FormatJpeg && IsRawFile(bytesOf(head), static_cast<std::size_t>(head.size()))) {
            // Extends the head already read: for a 20 MB file 262144 + 786432 = 1048576 bytes. A
            // file shorter than the first head adds nothing.
            head += file.read(std::min(size, RawHeadBytes) - head.size());
            data->Bytes = head;
            data->Complete = head.size() == size;
            if (InitLibraryFormat(*data, FormatRaw))
                return TGdipImage(std::move(data));
            *data = TData();
            data->FileName = fileName;
            data->FileBytes = size;
            // LibRaw's refusal is final if it saw the whole file. After a mere head it is asked
            // again with all the bytes.
            rawTried = head.size() == size;
        }
        // The file stands just behind head, so the two parts make up the whole file without a gap
        // or repetition.
        data->Bytes = head + file.readAll();
        data->Complete = true;
        if (!initFromBytes(*data, !rawTried))
            return TGdipImage();
        return TGdipImage(std::move(data));
    } catch (const std::bad_alloc&) {
        return TGdipImage();
    }
}

TGdipImage TGdipImage::FromStream(QIODevice& stream)
{
    try {
        // An open stream is read from its current position, not rewound. One opened here is left
        // open.
        if (!stream.isOpen() && !stream.open(QIODevice::ReadOnly))
            return TGdipImage();
        QByteArray bytes;
        // Reads in parts of 1 MiB, so an endless stream is stopped at most one part above the
        // limit and refused below. An empty part, at an error or the end of the data, ends the
        // loop, and what has arrived is tried.
        while (!stream.atEnd() && bytes.size() <= MaxFileBytes) {
            const QByteArray part = stream.read(1 << 20);
            if (part.isEmpty())
                break;
            bytes += part;
        }
        if (bytes.size() > MaxFileBytes)
            return TGdipImage();
        return FromBytes(bytes);
    } catch (const std::bad_alloc&) {
        return TGdipImage();
    }
}

TGdipImage TGdipImage::FromBytes(const QByteArray& bytes)
{
    try {
        auto data = std::make_unique<TData>();
        data->Bytes = bytes;
        // The array is the whole source here, so its size serves as the file size that initJpeg
        // checks against.
        data->FileBytes = bytes.size();
        if (bytes.isEmpty() || bytes.size() > MaxFileBytes || !initFromBytes(*data))
            return TGdipImage();
        return TGdipImage(std::move(data));
    } catch (const std::bad_alloc&) {
        return TGdipImage();
    }
}

TGdipImage TGdipImage::CreateArgb(int width, int height)
{
    // The product is formed in 64 bits: 65536 by 65536 would overflow an int.
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxDecodePixels)
        return TGdipImage();
    QImage layer(width, height, QImage::Format_ARGB32);
    if (layer.isNull())
        return TGdipImage();
    // A new QImage holds arbitrary memory, so the layer must be cleared before it is drawn on.
    layer.fill(Qt::transparent);
    auto data = std::make_unique<TData>();
    data->Format = FormatMemory;
    data->Argb = layer;
    data->Width = width;
    data->Height = height;
    data->PixelFormat = PixelFormat32bppARGB;
    data->DpiX = data->DpiY = DefaultDpi;
    data->Frames = 1;
    // There are no encoded bytes behind this picture, so EnsurePixels has nothing to decode.
    data->PixelsTried = data->PixelsOwn = true;
    return TGdipImage(std::move(data));
}

// Wraps opaque pixels as a picture. TGdipBitmap::SaveToStream does this before encoding, so the
// encoder is given a picture marked 24-bit whatever FPixelFormat says.
TGdipImage TGdipImage::FromBitmap(const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return TGdipImage();
    try {
        auto data = std::make_unique<TData>();
        data->Format = FormatMemory;
        data->Rgb = bitmap;
        data->Width = bitmap.Width();
        data->Height = bitmap.Height();
        data->PixelFormat = PixelFormat24bppRGB;
        data->DpiX = data->DpiY = DefaultDpi;
        data->Frames = 1;
        data->PixelsTried = data->PixelsOwn = true;
        return TGdipImage(std::move(data));
    } catch (const std::bad_alloc&) {
        return TGdipImage();
    }
}

TGdipImage TGdipImage::FromQImage(const QImage& image)
{
    if (image.isNull())
        return TGdipImage();
    try {
        auto data = std::make_unique<TData>();
        data->Format = FormatMemory;
        // SetPixels works on its own copy, so the caller's image keeps its format and can still be
        // asked for its alpha channel below.
        data->SetPixels(image);
        data->PixelFormat = image.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat24bppRGB;
        data->DpiX = data->DpiY = DefaultDpi;
        data->Frames = 1;
        data->PixelsTried = data->PixelsOwn = true;
        return TGdipImage(std::move(data));
    } catch (const std::bad_alloc&) {
        return TGdipImage();
    }
}

bool TGdipImage::IsValid() const
{
    // d can be null after a move that ran out of memory. The getters below rely on this test and
    // give 0 for an invalid image.
    return d && d->Format != FormatNone;
}

TGdipImage::TSourceFormat TGdipImage::SourceFormat() const
{
    return d ? d->Format : FormatNone;
}

int TGdipImage::Width() const
{
    return IsValid() ? d->Width : 0;
}

int TGdipImage::Height() const
{
    return IsValid() ? d->Height : 0;
}

float TGdipImage::HorizontalResolution() const
{
    return IsValid() ? d->DpiX : 0.0f;
}

float TGdipImage::VerticalResolution() const
{
    return IsValid() ? d->DpiY : 0.0f;
}

TGdipPixelFormat TGdipImage::PixelFormat() const
{
    return IsValid() ? d->PixelFormat : PixelFormatUndefined;
}

unsigned TGdipImage::FrameCount() const
{
    return IsValid() ? d->Frames : 0;
}

unsigned TGdipImage::ActiveFrame() const
{
    return IsValid() ? d->ActiveFrame : 0;
}

// Makes the given frame current and decodes it. Playback in order costs one read per frame; going
// back makes the sequence start over from the first.
TGdipStatus TGdipImage::SelectActiveFrame(unsigned index)
{
    if (!IsValid())
        return InvalidParameter;
    if (index >= d->Frames)
        return InvalidParameter;
    // Without this test, asking again for the current frame would restart the sequence and decode
    // all frames up to it.
    if (index == d->ActiveFrame && d->HasPixels())
        return Ok;
    if (d->Format != FormatGif)
        return index == 0 ? Ok : InvalidParameter;
    // A frame cut off inside its data would show torn: it fails like a
    // frame that cannot be read, so that playback stops on the last whole
    // one. The first frame shows what there is of it.
    if (index > 0 && index >= d->CompleteFrames)
        return GenericError;
    try {
        QImage image = d->Sequence.Read(d->Bytes, qtFormatName(d->Format), index);
        // The position moves even when the frame cannot be read. The old pixels are then dropped,
        // so that the previous frame is not shown as this one, and PixelsTried keeps EnsurePixels
        // from trying it again.
        d->ActiveFrame = index;
        d->PixelsOwn = false;
        if (image.isNull()) {
            d->Rgb = TBitmap();
            d->Argb = QImage();
            d->PixelsTried = true;
            return GenericError;
        }
        // SetPixels takes over the frame's own size, but the picture must keep the size read when
        // it was opened.
        const int w = d->Width, h = d->Height;
        d->SetPixels(std::move(image));
        d->Width = w;
        d->Height = h;
        return Ok;
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
}

// Header plus value, the room one item takes; 0 means that there is no such item.
unsigned TGdipImage::GetPropertyItemSize(std::uint32_t id) const
{
    if (!IsValid())
        return 0;
    for (const TPropertyItem& item : d->Properties) {
        if (item.Id == id)
            return PropertyItemHeaderSize + item.Length();
    }
    return 0;
}

// Copies the first item with this id; item is left untouched unless the result is Ok.
TGdipStatus TGdipImage::GetPropertyItem(std::uint32_t id, TPropertyItem& item) const
{
    if (!IsValid())
        return InvalidParameter;
    for (const TPropertyItem& own : d->Properties) {
        if (own.Id == id) {
            item = own;
            return Ok;
        }
    }
    return PropertyNotFound;
}

// Changes the list in memory, not the source bytes. An existing item is replaced in place, so
// PropertyIdList keeps its order; a new one goes to the end.
TGdipStatus TGdipImage::SetPropertyItem(const TPropertyItem& item)
{
    if (!IsValid())
        return InvalidParameter;
    for (TPropertyItem& own : d->Properties) {
        if (own.Id == item.Id) {
            own = item;
            return Ok;
        }
    }
    d->Properties.push_back(item);
    return Ok;
}

TGdipStatus TGdipImage::RemovePropertyItem(std::uint32_t id)
{
    if (!IsValid())
        return InvalidParameter;
    // Finds the first match; the order of the remaining items is kept.
    const auto it = std::find_if(d->Properties.begin(), d->Properties.end(),
                                 [id](const TPropertyItem& item) { return item.Id == id; });
    if (it == d->Properties.end())
        return PropertyNotFound;
    d->Properties.erase(it);
    return Ok;
}

std::vector<std::uint32_t> TGdipImage::PropertyIdList() const
{
    std::vector<std::uint32_t> ids;
    if (IsValid()) {
        for (const TPropertyItem& item : d->Properties)
            ids.push_back(item.Id);
    }
    return ids;
}
