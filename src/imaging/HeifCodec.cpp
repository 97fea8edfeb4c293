/*
 * Opens HEIF and AVIF data held in memory through libheif and returns either a description of the
 * picture or its pixels as a QImage. ReadHeifInfo, DecodeHeif and DecodeHeifThumbnail share one
 * path: openContext checks the bytes and parses them, then primaryHandle fetches the main image.
 * Both decoders end in decodeHandle, which enforces the size limits, copies the pixels and applies
 * the colour profile. The context reads the caller's buffer in place, so the data must stay valid
 * until the call returns. Failures and exceptions come out as false or a null image.
 */
#include "imaging/HeifCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <libheif/heif.h>

#include "imaging/ColourTransform.h"

namespace {

// These deleters tie libheif's C objects to unique_ptr, so the many early returns below release
// whatever was already obtained.
struct TContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct THandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct TImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct TOptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using TContext = std::unique_ptr<heif_context, TContextDeleter>;
using THandle = std::unique_ptr<heif_image_handle, THandleDeleter>;
using TImage = std::unique_ptr<heif_image, TImageDeleter>;

// Wider or taller pictures are refused before any decoding.
constexpr int MaxSide = 1 << 16;

void initialiseLibheif()
{
    // call_once lets several threads enter at the same time: one runs heif_init and the others
    // wait until it has finished.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

std::uint32_t be32(const std::uint8_t* p)
{
    // Big-endian, as box fields are stored: 00 00 01 02 gives 258. The casts come before the
    // shifts so that a first byte of 128 or more does not shift into the sign bit of an int. The
    // caller must have checked that four bytes are readable.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Walks the boxes in [begin, end) and calls visit(type, body, bodyEnd) for
// each; stops at the first malformed box.
template <typename F>
void forEachBox(const std::uint8_t* begin, const std::uint8_t* end, F visit)
{
    const std::uint8_t* p = begin;
    // A box starts with a 4-byte size, which counts the header too, and a 4-byte type. A size of
    // 24 therefore means a body of 16 bytes, from p + 8 to p + 24.
    while (end - p >= 8) {
        std::uint64_t size = be32(p);
        const std::uint8_t* type = p + 4;
        std::size_t header = 8;
        // Size 1 means that the real size follows the type as a 64-bit number, making the header
        // 16 bytes long; size 0 means that the box runs to the end of the range.
        if (size == 1) {
            if (end - p < 16)
                return;
            size = std::uint64_t(be32(p + 8)) << 32 | be32(p + 12);
            header = 16;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(end - p);
        }
        // A size below the header length would give a body that ends before it begins, and could
        // keep p from moving on; one beyond the range would let visit read past the buffer.
        if (size < header || size > static_cast<std::uint64_t>(end - p))
            return;
        visit(type, p + header, p + size);
        p += size;
    }
}

// Whether the item properties hold a rotation other than none or a mirror.
bool hasContainerTransforms(const std::uint8_t* data, std::size_t size)
{
    // Descends meta, iprp, ipco and looks at the properties inside. The low two bits of irot count
    // quarter turns, so a first byte of 1 sets found while 0 does not.
    bool found = false;
    forEachBox(data, data + size, [&](const std::uint8_t* type, const std::uint8_t* body, const std::uint8_t* end) {
        if (std::memcmp(type, "meta", 4) != 0 || end - body < 4)
            return;
        // The meta body begins with four bytes of version and flags; the child boxes start after
        // them.
        forEachBox(body + 4, end, [&](const std::uint8_t* t2, const std::uint8_t* b2, const std::uint8_t* e2) {
            if (std::memcmp(t2, "iprp", 4) != 0)
                return;
            forEachBox(b2, e2, [&](const std::uint8_t* t3, const std::uint8_t* b3, const std::uint8_t* e3) {
                if (std::memcmp(t3, "ipco", 4) != 0)
                    return;
                forEachBox(b3, e3, [&](const std::uint8_t* t4, const std::uint8_t* b4, const std::uint8_t* e4) {
                    if (std::memcmp(t4, "imir", 4) == 0)
                        found = true;
                    else if (std::memcmp(t4, "irot", 4) == 0 && e4 > b4 && (b4[0] & 3) != 0)
                        found = true;
                });
            });
        });
    });
    return found;
}

TContext openContext(const std::uint8_t* data, std::size_t size, int decoderThreads)
{
    initialiseLibheif();
    // IsHeifFile also guarantees at least 12 bytes, which ReadHeifInfo relies on when it reads the
    // brand at data + 8.
    if (!IsHeifFile(data, size) || size > static_cast<std::size_t>(INT32_MAX))
        return TContext();
    TContext context(heif_context_alloc());
    if (!context)
        return TContext();
    // Both limits have to be set before the data is read, since parsing already applies the size
    // limit.
    heif_context_set_maximum_image_size_limit(context.get(), MaxSide);
    heif_context_set_max_decoding_threads(context.get(), decoderThreads);
    // libheif keeps pointing into data instead of copying it, so the buffer must outlive the
    // returned context.
    if (heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
        return TContext();
    return context;
}

THandle primaryHandle(heif_context* context)
{
    // The raw handle belongs to the caller once the call succeeds; wrapping it at once hands that
    // duty to THandle.
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok)
        return THandle();
    return THandle(handle);
}

// The largest thumbnail of the handle, or null.
THandle largestThumbnail(heif_image_handle* handle)
{
    const int count = heif_image_handle_get_number_of_thumbnails(handle);
    // A count above 64 is treated as having no thumbnail, which bounds the list and the loop.
    if (count <= 0 || count > 64)
        return THandle();
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(handle, ids.data(), count);
    THandle best;
    long long bestArea = 0;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* thumb = nullptr;
        // A thumbnail that cannot be opened is skipped, so one bad entry does not hide the others.
        if (heif_image_handle_get_thumbnail(handle, ids[static_cast<std::size_t>(i)], &thumb).code != heif_error_Ok)
            continue;
        // Owned from here on: a thumbnail that is not the largest is released at the end of its
        // pass.
        THandle owned(thumb);
        const long long area = static_cast<long long>(heif_image_handle_get_width(thumb)) *
                               heif_image_handle_get_height(thumb);
        // With 160 x 120 (19200) and 320 x 240 (76800) the second wins. Equal areas keep the first
        // one, and an empty thumbnail is never chosen because bestArea starts at 0.
        if (area > bestArea) {
            bestArea = area;
            best = std::move(owned);
        }
    }
    return best;
}

// The colours are those of ProfileOf's profile (the primary image's, for a
// thumbnail that carries none of its own).
QImage decodeHandle(heif_image_handle* handle, std::uint64_t maxPixels, const heif_image_handle* profileOf)
{
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    // Checked on the declared size, before libheif allocates pixels. The product is taken in 64
    // bits because 65536 x 65536 does not fit in 32.
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels)
        return QImage();
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    std::unique_ptr<heif_decoding_options, TOptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return QImage();
    // Deeper pictures are reduced to 8 bits a channel, which the RGB and RGBA layouts requested
    // below and the QImage formats need.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                               options.get());
    // Takes ownership before the error is looked at, so the image is released on either way out.
    TImage image(decoded);
    if (error.code != heif_error_Ok || !image)
        return QImage();
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The decoded plane is measured again, since the copy below trusts these numbers and not the
    // handle's. The stride must hold a full row: 5 RGB pixels need at least 15 bytes.
    if (!plane || w <= 0 || h <= 0 || w > MaxSide || h > MaxSide || stride < w * (alpha ? 4 : 3) ||
        static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > maxPixels)
        return QImage();
    QImage out(w, h, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (out.isNull())
        return QImage();
    // Copied row by row because the two strides can differ: QImage pads a 15-byte RGB row to 16,
    // while libheif chooses its own stride.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * (alpha ? 4 : 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), plane + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y), rowBytes);
    if (TColourTransform::Enabled()) {
        // The image's own profile takes precedence over the one the caller passed in.
        if (heif_image_handle_get_raw_color_profile_size(handle) > 0)
            profileOf = handle;
        const std::size_t profileSize = heif_image_handle_get_raw_color_profile_size(profileOf);
        // Without a profile, with one above 4 MiB or with one that cannot be read, the pixels are
        // returned unconverted.
        if (profileSize > 0 && profileSize <= (std::size_t(4) << 20)) {
            QByteArray profile(static_cast<qsizetype>(profileSize), Qt::Uninitialized);
            if (heif_image_handle_get_raw_color_profile(profileOf, profile.data()).code == heif_error_Ok)
                TColourTransform::For(profile, alpha ? TColourTransform::LayoutRgba : TColourTransform::LayoutRgb)
                    .Convert(out);
        }
    }
    return out;
}

} // namespace

bool IsHeifFile(const std::uint8_t* data, std::size_t size)
{
    // The first box must be ftyp: its type stands at bytes 4 to 7, and the major brand follows at
    // byte 8.
    if (!data || size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0)
        return false;
    // libheif takes the length as an int, so at most the first 65536 bytes are offered. Only a
    // type it reports as supported passes.
    return heif_check_filetype(data, static_cast<int>(std::min<std::size_t>(size, 1 << 16))) ==
           heif_filetype_yes_supported;
}

bool ReadHeifInfo(const std::uint8_t* data, std::size_t size, THeifInfo& info)
{
    // Reset first so that nothing from an earlier file remains. Use info only after a true result,
    // because a later check can still fail once some fields are set.
    info = THeifInfo();
    try {
        TContext context = openContext(data, size, 0);
        if (!context)
            return false;
        THandle handle = primaryHandle(context.get());
        if (!handle)
            return false;
        // The major brand: "avif" or "avis".
        info.Avif = std::memcmp(data + 8, "avi", 3) == 0;
        info.Width = heif_image_handle_get_width(handle.get());
        info.Height = heif_image_handle_get_height(handle.get());
        if (info.Width <= 0 || info.Height <= 0)
            return false;
        info.HasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
        const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
        // More than 8 bits of luma counts as 48, with or without alpha; otherwise it is 32 with
        // alpha and 24 without.
        info.BitsPerPixel = bits > 8 ? 48 : info.HasAlpha ? 32 : 24;
        info.ContainerTransforms = hasContainerTransforms(data, size);
        heif_item_id exifId = 0;
        // Asks for one ID only, so the first EXIF block is used if there are several.
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &exifId, 1) == 1) {
            const std::size_t exifSize = heif_image_handle_get_metadata_size(handle.get(), exifId);
            // The block must be longer than its 4-byte offset field, and above 16 MiB it is
            // ignored. A missing or unusable block leaves Exif empty without failing the call.
            if (exifSize > 4 && exifSize <= (std::size_t(16) << 20)) {
                std::vector<std::uint8_t> block(exifSize);
                if (heif_image_handle_get_metadata(handle.get(), exifId, block.data()).code == heif_error_Ok) {
                    // The block starts with the offset of the TIFF header
                    // after those four bytes.
                    const std::size_t offset = std::size_t(4) + be32(block.data());
                    // In a 100-byte block whose offset field holds 6, the TIFF header is at 10 and
                    // 90 bytes are copied. An offset past the end leaves Exif empty.
                    if (offset < exifSize)
                        info.Exif = QByteArray(reinterpret_cast<const char*>(block.data() + offset),
                                               static_cast<qsizetype>(exifSize - offset));
                }
            }
        }
        if (THandle thumb = largestThumbnail(handle.get())) {
            info.ThumbWidth = heif_image_handle_get_width(thumb.get());
            info.ThumbHeight = heif_image_handle_get_height(thumb.get());
        }
        return true;
    } catch (...) {
        // An exception, such as a failed allocation, may strike halfway, so the partly filled
        // fields are dropped.
        info = THeifInfo();
        return false;
    }
}

QImage DecodeHeif(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels, int decoderThreads)
{
    try {
        TContext context = openContext(data, size, decoderThreads);
        if (!context)
            return QImage();
        THandle handle = primaryHandle(context.get());
        // The primary image serves as its own profile source.
        return handle ? decodeHandle(handle.get(), maxPixels, handle.get()) : QImage();
    } catch (...) {
        return QImage();
    }
}

QImage DecodeHeifThumbnail(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels, int minWidth,
                           int minHeight)
{
    try {
        TContext context = openContext(data, size, 0);
        if (!context)
            return QImage();
        THandle handle = primaryHandle(context.get());
        if (!handle)
            return QImage();
        THandle thumb = largestThumbnail(handle.get());
        // Both sides must reach their minimum: 320 x 240 is refused for a minimum of 300 x 300.
        if (!thumb || heif_image_handle_get_width(thumb.get()) < minWidth ||
            heif_image_handle_get_height(thumb.get()) < minHeight)
            return QImage();
        // The primary handle is passed along so that a thumbnail without a profile is converted
        // with the main picture's.
        return decodeHandle(thumb.get(), maxPixels, handle.get());
    } catch (...) {
        return QImage();
    }
}
