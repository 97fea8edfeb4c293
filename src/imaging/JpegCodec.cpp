#include "imaging/JpegCodec.h"

#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "effects/Bitmap.h"
#include "imaging/ColourTransform.h"
#include "imaging/GdipTypes.h"
#include "imaging/JpegDecodeStore.h"

namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// every entry point below sets a jump buffer and runs libjpeg only between
// setjmp and the matching clean-up. Objects with destructors are created
// before setjmp so that a jump never skips one.
struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    bool HitEnd;
};

void onErrorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<TErrorManager*>(cinfo->err);
    std::longjmp(manager->Jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    auto* manager = reinterpret_cast<TErrorManager*>(cinfo->err);
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF)
            manager->HitEnd = true;
        cinfo->err->num_warnings++;
    }
}

void installErrorManager(TErrorManager& manager)
{
    jpeg_std_error(&manager.Base);
    manager.Base.error_exit = onErrorExit;
    manager.Base.emit_message = onMessage;
    manager.Base.output_message = [](j_common_ptr) {};
    manager.HitEnd = false;
}

// A crafted progressive file can hold thousands of scans, each a full pass
// over the coefficients; real files have a dozen or so.
constexpr int MaxScans = 500;

void onProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (dinfo->input_scan_number > MaxScans)
            ERREXIT(cinfo, JERR_NOT_COMPILED);
    }
}

// Memory libjpeg may take for its own buffers (a progressive file keeps all
// its coefficients): enough for the largest picture we decode, and for a
// thumbnail's source of up to about 40 million pixels.
constexpr long MaxLibjpegMemory = 1536L * 1024 * 1024;
constexpr long MaxThumbnailLibjpegMemory = 128L * 1024 * 1024;

struct TDecompressor {
    jpeg_decompress_struct Info;
    TErrorManager Errors;
    jpeg_progress_mgr Progress;
    bool Created = false;

    ~TDecompressor()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

void createDecompressor(TDecompressor& d, const std::uint8_t* data, std::size_t size,
                        long maxMemory = MaxLibjpegMemory)
{
    installErrorManager(d.Errors);
    d.Info.err = &d.Errors.Base;
    jpeg_create_decompress(&d.Info);
    d.Created = true;
    d.Info.mem->max_memory_to_use = maxMemory;
    d.Progress.progress_monitor = onProgress;
    d.Info.progress = &d.Progress;
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
}

constexpr int ExifMarker = JPEG_APP0 + 1;
constexpr int IccMarker = JPEG_APP0 + 2;

// The ICC profile carried in the APP2 segments the decompressor has saved;
// empty when there is none.
QByteArray iccProfileOf(j_decompress_ptr info)
{
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (!jpeg_read_icc_profile(info, &data, &length) || !data)
        return QByteArray();
    QByteArray profile(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    std::free(data);
    return profile;
}

std::uint8_t toByte(int value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Converts the colours of the rows the decoder has finished on a thread of
// its own, so that a large picture's conversion runs beside its decoding
// instead of after it. Joined by Finish or when it goes out of scope.
class TRowConverter {
public:
    TRowConverter() = default;
    TRowConverter(const TRowConverter&) = delete;
    TRowConverter& operator=(const TRowConverter&) = delete;
    ~TRowConverter() { Finish(); }

    bool Running() const { return FThread.joinable(); }

    void Start(const TColourTransform& colour, TBitmap& image)
    {
        FColour = &colour;
        FImage = &image;
        FThread = std::thread([this] { Run(); });
    }

    // Rows 0 .. Rows - 1 are decoded.
    void Publish(int rows)
    {
        {
            const std::lock_guard<std::mutex> lock(FLock);
            FReady = rows;
        }
        FWake.notify_one();
    }

    // Converts what was published and ends the thread.
    void Finish()
    {
        if (!FThread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(FLock);
            FDone = true;
        }
        FWake.notify_one();
        FThread.join();
    }

private:
    void Run()
    {
        int converted = 0;
        for (;;) {
            int ready = 0;
            bool done = false;
            {
                std::unique_lock<std::mutex> lock(FLock);
                FWake.wait(lock, [&] { return FReady > converted || FDone; });
                ready = FReady;
                done = FDone;
            }
            if (ready > converted) {
                FColour->ConvertRows(FImage->Scanline(converted), FImage->Width(), ready - converted,
                                     FImage->BytesPerLine());
                converted = ready;
            } else if (done) {
                return;
            }
        }
    }

    const TColourTransform* FColour = nullptr;
    TBitmap* FImage = nullptr;
    std::mutex FLock;
    std::condition_variable FWake;
    int FReady = 0;
    bool FDone = false;
    std::thread FThread;
};

// Pictures from this size on convert their colours beside the decoder.
constexpr std::uint64_t ConverterThreadPixels = std::uint64_t(1) << 20;

} // namespace

bool JpegDataCanFill(const TJpegHeader& header, std::uint64_t fileBytes)
{
    // A fixed allowance keeps tiny real files clear of the rule; arithmetic
    // coding can spend far less than a bit on a blank block.
    constexpr std::uint64_t AllowanceBlocks = std::uint64_t(1) << 18;
    const std::uint64_t blocksPerByte = header.Arithmetic ? 512 : 8;
    return header.Blocks <= AllowanceBlocks + fileBytes * blocksPerByte;
}

int JpegScaledDimension(int fullSize, int denom)
{
    if (denom <= 1)
        return fullSize;
    return static_cast<int>((static_cast<long long>(fullSize) + denom - 1) / denom);
}

int JpegDenomForBox(int fullWidth, int fullHeight, int width, int height)
{
    for (int denom : {8, 4, 2}) {
        if (JpegScaledDimension(fullWidth, denom) >= width && JpegScaledDimension(fullHeight, denom) >= height)
            return denom;
    }
    const auto withinBound = [](int w, int h) {
        return w > 0 && h > 0 && static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) <= MaxDecodePixels;
    };
    for (int denom : {1, 2, 4, 8}) {
        if (withinBound(JpegScaledDimension(fullWidth, denom), JpegScaledDimension(fullHeight, denom)))
            return denom;
    }
    return 0;
}

bool ReadJpegHeader(const std::uint8_t* data, std::size_t size, TJpegHeader& header)
{
    header = TJpegHeader();
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    TDecompressor d;
    if (setjmp(d.Errors.Jump)) {
        header.Truncated = d.Errors.HitEnd;
        return false;
    }
    createDecompressor(d, data, size);
    jpeg_save_markers(&d.Info, ExifMarker, 0xFFFF);
    const bool colourManaged = TColourTransform::Enabled();
    if (colourManaged)
        jpeg_save_markers(&d.Info, IccMarker, 0xFFFF);
    if (jpeg_read_header(&d.Info, TRUE) != JPEG_HEADER_OK) {
        header.Truncated = d.Errors.HitEnd;
        return false;
    }
    header.Truncated = d.Errors.HitEnd;
    if (header.Truncated)
        return false;
    header.Width = static_cast<int>(d.Info.image_width);
    header.Height = static_cast<int>(d.Info.image_height);
    header.Components = d.Info.num_components;
    header.Progressive = d.Info.progressive_mode;
    header.Arithmetic = d.Info.arith_code;
    for (int c = 0; c < d.Info.num_components; ++c) {
        const jpeg_component_info& component = d.Info.comp_info[c];
        header.Blocks += static_cast<std::uint64_t>(component.width_in_blocks) * component.height_in_blocks;
    }
    header.HasJfif = d.Info.saw_JFIF_marker;
    header.DensityUnit = d.Info.density_unit;
    header.XDensity = d.Info.X_density;
    header.YDensity = d.Info.Y_density;
    for (jpeg_saved_marker_ptr m = d.Info.marker_list; m; m = m->next) {
        if (m->marker == ExifMarker && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            header.Exif = QByteArray(reinterpret_cast<const char*>(m->data) + 6, static_cast<int>(m->data_length - 6));
            break;
        }
    }
    if (colourManaged)
        header.IccProfile = iccProfileOf(&d.Info);
    if (header.Width <= 0 || header.Height <= 0)
        return false;
    return header.Components == 1 || header.Components == 3 || header.Components == 4;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, int denom, TBitmap& out, bool fast, TJpegPurpose purpose)
{
    // A decode made ahead of time for exactly this call is taken as it is.
    if (TJpegDecodeStore::Take(data, size, {denom, fast, purpose, TColourTransform::Enabled()}, out))
        return true;
    return DecodeJpegFresh(data, size, denom, out, fast, purpose);
}

bool DecodeJpegFresh(const std::uint8_t* data, std::size_t size, int denom, TBitmap& out, bool fast,
                     TJpegPurpose purpose)
{
    const bool thumbnail = purpose == TJpegPurpose::Thumbnail;
    if (!data || size < 4)
        return false;
    std::vector<std::uint8_t> cmykRow;
    TColourTransform colour;
    const bool colourManaged = TColourTransform::Enabled();
    // A bitmap of another size is decoded into a new one, so that a failed
    // decode leaves the caller's as it was.
    TBitmap fresh;
    TDecompressor d;
    // Declared after the bitmaps it writes into, so that it ends first.
    TRowConverter converter;
    TBitmap* volatile target = &out;
    if (setjmp(d.Errors.Jump)) {
        // A file cut short or damaged past its first rows still shows what
        // was decoded; an error before any row is a failed decode.
        converter.Finish();
        if (d.Info.output_scanline == 0 || target->Empty())
            return false;
        if (target != &out)
            out = std::move(fresh);
        return true;
    }
    createDecompressor(d, data, size, thumbnail ? MaxThumbnailLibjpegMemory : MaxLibjpegMemory);
    if (colourManaged)
        jpeg_save_markers(&d.Info, IccMarker, 0xFFFF);
    if (jpeg_read_header(&d.Info, TRUE) != JPEG_HEADER_OK)
        return false;
    const bool cmyk = d.Info.num_components == 4;
    if (colourManaged && d.Info.num_components != 1) {
        const QByteArray profile = iccProfileOf(&d.Info);
        if (!profile.isEmpty())
            colour = TColourTransform::For(profile, !cmyk                     ? TColourTransform::LayoutBgr
                                                    : d.Info.saw_Adobe_marker ? TColourTransform::LayoutCmykAdobe
                                                                              : TColourTransform::LayoutCmyk);
    }
    if (cmyk) {
        d.Info.out_color_space = JCS_CMYK;
    } else if (d.Info.num_components == 1 || d.Info.num_components == 3) {
        d.Info.out_color_space = JCS_EXT_BGR;
    } else {
        return false;
    }
    d.Info.scale_num = 1;
    d.Info.scale_denom = static_cast<unsigned>(denom == 2 || denom == 4 || denom == 8 ? denom : 1);
    if (fast) {
        d.Info.do_fancy_upsampling = FALSE;
        d.Info.dct_method = JDCT_IFAST;
    }
    jpeg_calc_output_dimensions(&d.Info);
    const std::uint64_t pixels = static_cast<std::uint64_t>(d.Info.output_width) * d.Info.output_height;
    if (pixels == 0 || pixels > (thumbnail ? MaxThumbnailDecodePixels : MaxDecodePixels))
        return false;
    jpeg_start_decompress(&d.Info);
    const int width = static_cast<int>(d.Info.output_width);
    const int height = static_cast<int>(d.Info.output_height);
    // A bitmap of the right size is decoded into as it is (no new buffer).
    if (out.Width() != width || out.Height() != height) {
        fresh = TBitmap(width, height);
        target = &fresh;
    }
    TBitmap& image = *target;
    if (cmyk) {
        cmykRow.resize(static_cast<std::size_t>(width) * 4);
        // Adobe writes CMYK inverted (0 is full ink); others store it plainly.
        const bool inverted = d.Info.saw_Adobe_marker;
        while (d.Info.output_scanline < d.Info.output_height) {
            const int y = static_cast<int>(d.Info.output_scanline);
            JSAMPROW row = cmykRow.data();
            jpeg_read_scanlines(&d.Info, &row, 1);
            std::uint8_t* dst = image.Scanline(y);
            if (colour.Active()) {
                colour.ConvertPixels(cmykRow.data(), dst, width);
                continue;
            }
            for (int x = 0; x < width; ++x) {
                int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], yy = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                dst[3 * x] = toByte((yy * k + 127) / 255);
                dst[3 * x + 1] = toByte((m * k + 127) / 255);
                dst[3 * x + 2] = toByte((c * k + 127) / 255);
            }
        }
    } else {
        if (colour.Active() && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >= ConverterThreadPixels)
            converter.Start(colour, image);
        JSAMPROW rows[16];
        while (d.Info.output_scanline < d.Info.output_height) {
            const int y = static_cast<int>(d.Info.output_scanline);
            int n = 0;
            for (; n < 16 && y + n < height; ++n)
                rows[n] = image.Scanline(y + n);
            const auto read = static_cast<int>(jpeg_read_scanlines(&d.Info, rows, static_cast<JDIMENSION>(n)));
            if (converter.Running())
                converter.Publish(y + read);
            else // converted while the rows are still in the cache
                colour.ConvertRows(rows[0], width, read, image.BytesPerLine());
        }
    }
    converter.Finish();
    jpeg_finish_decompress(&d.Info);
    if (target != &out)
        out = std::move(fresh);
    return true;
}

namespace {

struct TCompressor {
    jpeg_compress_struct Info;
    TErrorManager Errors;
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    bool Created = false;

    ~TCompressor()
    {
        if (Created)
            jpeg_destroy_compress(&Info);
        std::free(Buffer);
    }
};

template <typename RowFn>
QByteArray encode(int width, int height, int quality, RowFn rowAt)
{
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return QByteArray();
    TCompressor c;
    if (setjmp(c.Errors.Jump))
        return QByteArray();
    installErrorManager(c.Errors);
    c.Info.err = &c.Errors.Base;
    jpeg_create_compress(&c.Info);
    c.Created = true;
    jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
    c.Info.image_width = static_cast<JDIMENSION>(width);
    c.Info.image_height = static_cast<JDIMENSION>(height);
    c.Info.input_components = 3;
    c.Info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c.Info);
    jpeg_set_quality(&c.Info, quality, TRUE);
    jpeg_start_compress(&c.Info, TRUE);
    while (c.Info.next_scanline < c.Info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rowAt(static_cast<int>(c.Info.next_scanline)));
        jpeg_write_scanlines(&c.Info, &row, 1);
    }
    jpeg_finish_compress(&c.Info);
    return QByteArray(reinterpret_cast<const char*>(c.Buffer), static_cast<qsizetype>(c.Size));
}

} // namespace

QByteArray EncodeJpeg(const TBitmap& bitmap, int quality)
{
    return encode(bitmap.Width(), bitmap.Height(), quality, [&](int y) { return bitmap.Scanline(y); });
}

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    if (image.isNull())
        return QByteArray();
    const QImage bgr = image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
    return encode(bgr.width(), bgr.height(), quality, [&](int y) { return bgr.constScanLine(y); });
}

QByteArray OptimizeJpegCoding(const QByteArray& jpeg)
{
    TDecompressor d;
    TCompressor c;
    if (setjmp(d.Errors.Jump))
        return QByteArray();
    createDecompressor(d, reinterpret_cast<const std::uint8_t*>(jpeg.constData()), static_cast<std::size_t>(jpeg.size()),
                       MaxThumbnailLibjpegMemory);
    jpeg_save_markers(&d.Info, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&d.Info, JPEG_APP0 + m, 0xFFFF);
    if (jpeg_read_header(&d.Info, TRUE) != JPEG_HEADER_OK)
        return QByteArray();
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d.Info);
    // The compressor's errors jump to the decompressor's buffer, so that one
    // setjmp covers both.
    c.Info.err = &d.Errors.Base;
    jpeg_create_compress(&c.Info);
    c.Created = true;
    jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
    jpeg_copy_critical_parameters(&d.Info, &c.Info);
    c.Info.optimize_coding = TRUE;
    jpeg_write_coefficients(&c.Info, coefficients);
    for (jpeg_saved_marker_ptr marker = d.Info.marker_list; marker; marker = marker->next) {
        // The compressor writes its own JFIF and Adobe segments.
        const bool jfif = marker->marker == JPEG_APP0 && marker->data_length >= 5 &&
                          std::memcmp(marker->data, "JFIF", 5) == 0;
        const bool adobe = marker->marker == JPEG_APP0 + 14 && marker->data_length >= 5 &&
                           std::memcmp(marker->data, "Adobe", 5) == 0;
        if ((jfif && c.Info.write_JFIF_header) || (adobe && c.Info.write_Adobe_marker))
            continue;
        jpeg_write_marker(&c.Info, marker->marker, marker->data, marker->data_length);
    }
    jpeg_finish_compress(&c.Info);
    jpeg_finish_decompress(&d.Info);
    return QByteArray(reinterpret_cast<const char*>(c.Buffer), static_cast<qsizetype>(c.Size));
}
