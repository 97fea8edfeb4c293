/*
 * Reads JPEG XL data held wholly in memory by driving libjxl's event loop. ReadJxl subscribes to
 * the events it needs, then answers each status the decoder returns: the basic info fills the size
 * and pixel format, an Exif box is collected in a growing buffer, and a request for an output
 * buffer is met with a QImage. The basic info has to arrive before the image buffer, because the
 * image is made from it. After the loop the EXIF block is cut out of its box and the results are
 * handed over.
 */
#include "imaging/JxlCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

namespace {

struct TDecoderDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
struct TRunnerDeleter {
    void operator()(void* r) const { JxlThreadParallelRunnerDestroy(r); }
};

constexpr std::size_t MaxExifBytes = std::size_t(16) << 20;
// Also keeps each side well within int, to which the sizes are converted.
constexpr std::uint32_t MaxSide = 1 << 16;

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace

// A beginning too short for libjxl to decide on counts as no match.
bool IsJxlFile(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < 2)
        return false;
    const JxlSignature signature = JxlSignatureCheck(data, size);
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

// Both outputs are reset first, so nothing from an earlier call survives a failure. Without pixels
// no image event is subscribed to and no picture memory is allocated.
bool ReadJxl(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels, int decoderThreads, TJxlInfo& info,
             QImage* pixels)
{
    info = TJxlInfo();
    if (pixels)
        *pixels = QImage();
    if (!IsJxlFile(data, size))
        return false;
    try {
        std::unique_ptr<JxlDecoder, TDecoderDeleter> decoder(JxlDecoderCreate(nullptr));
        if (!decoder)
            return false;
        JxlDecoder* dec = decoder.get();
        std::unique_ptr<void, TRunnerDeleter> runner;
        if (pixels && decoderThreads > 0) {
            runner.reset(JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(decoderThreads)));
            // If the runner could not be created, decoding goes on in the calling thread.
            if (runner && JxlDecoderSetParallelRunner(dec, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS)
                return false;
        }
        int events = JXL_DEC_BASIC_INFO | JXL_DEC_BOX;
        if (pixels)
            events |= JXL_DEC_FULL_IMAGE;
        // Keeping the orientation leaves size and pixels as stored; otherwise libjxl would turn
        // them, and a caller applying info.Orientation would turn them again. Decompressing boxes
        // lets a Brotli-packed Exif box be read like a plain one.
        if (JxlDecoderSubscribeEvents(dec, events) != JXL_DEC_SUCCESS ||
            JxlDecoderSetKeepOrientation(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
            JxlDecoderSetDecompressBoxes(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
            JxlDecoderSetInput(dec, data, size) != JXL_DEC_SUCCESS)
            return false;
        // The whole file has been given, and the decoder needs to know that no more input follows
        // to recognise the end.
        JxlDecoderCloseInput(dec);

        JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        QImage image;
        std::vector<std::uint8_t> exif;
        std::size_t exifFilled = 0;
        bool inExif = false;
        bool haveInfo = false;
        // Takes the buffer back from the decoder, which reports how many bytes at its end were
        // left unwritten. Does nothing when no Exif box is being collected, so it can be called at
        // every box and after the loop.
        const auto finishExif = [&] {
            if (!inExif)
                return;
            const std::size_t left = JxlDecoderReleaseBoxBuffer(dec);
            exifFilled = exif.size() - left;
            inExif = false;
        };
        for (;;) {
            const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
            if (status == JXL_DEC_ERROR || status == JXL_DEC_NEED_MORE_INPUT)
                break;
            if (status == JXL_DEC_SUCCESS)
                break;
            if (status == JXL_DEC_BASIC_INFO) {
                JxlBasicInfo basic;
                if (JxlDecoderGetBasicInfo(dec, &basic) != JXL_DEC_SUCCESS)
                    return false;
                // Checked before the image is allocated, so an oversized header costs no picture
                // memory. The product is formed in 64 bits, as 65536 x 65536 does not fit in 32.
                if (basic.xsize == 0 || basic.ysize == 0 || basic.xsize > MaxSide || basic.ysize > MaxSide ||
                    std::uint64_t(basic.xsize) * basic.ysize > maxPixels)
                    return false;
                info.Width = static_cast<int>(basic.xsize);
                info.Height = static_cast<int>(basic.ysize);
                info.HasAlpha = basic.alpha_bits > 0;
                info.BitsPerSample = static_cast<int>(basic.bits_per_sample);
                info.Orientation = basic.orientation >= 1 && basic.orientation <= 8 ? basic.orientation : 1;
                format.num_channels = info.HasAlpha ? 4 : 3;
                haveInfo = true;
            } else if (status == JXL_DEC_BOX) {
                // A new box means the previous one is complete.
                finishExif();
                JxlBoxType type;
                // Only the first Exif box is kept: once the buffer has been filled, it is no
                // longer empty.
                if (JxlDecoderGetBoxType(dec, type, JXL_TRUE) == JXL_DEC_SUCCESS && std::memcmp(type, "Exif", 4) == 0 &&
                    exif.empty()) {
                    exif.resize(4096);
                    if (JxlDecoderSetBoxBuffer(dec, exif.data(), exif.size()) != JXL_DEC_SUCCESS)
                        return false;
                    inExif = true;
                }
            } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
                const std::size_t left = JxlDecoderReleaseBoxBuffer(dec);
                // The bytes already written stay at the front; the decoder continues right behind
                // them in the enlarged buffer.
                const std::size_t used = exif.size() - left;
                // The buffer doubles from 4096 bytes up to exactly 16 MiB. A box needing more is
                // given up, with exifFilled still 0, and the picture is read without it.
                if (exif.size() * 2 > MaxExifBytes) {
                    exif.clear();
                    inExif = false;
                    continue;
                }
                // Resizing may move the storage, so the buffer has to be released first and set
                // again afterwards.
                exif.resize(exif.size() * 2);
                if (JxlDecoderSetBoxBuffer(dec, exif.data() + used, exif.size() - used) != JXL_DEC_SUCCESS)
                    return false;
            } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
                // A second request, for a later frame, would find the image already made and is
                // refused.
                if (!pixels || !haveInfo || !image.isNull())
                    return false;
                image = QImage(info.Width, info.Height,
                               info.HasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
                if (image.isNull())
                    return false;
                // Makes libjxl's row stride equal to QImage's, which pads rows to 4 bytes: 5 RGB
                // pixels take 15 bytes in a row of 16.
                format.align = static_cast<std::size_t>(image.bytesPerLine());
                std::size_t needed = 0;
                if (JxlDecoderImageOutBufferSize(dec, &format, &needed) != JXL_DEC_SUCCESS ||
                    needed > static_cast<std::size_t>(image.sizeInBytes()) ||
                    JxlDecoderSetImageOutBuffer(dec, &format, image.bits(), static_cast<std::size_t>(image.sizeInBytes())) !=
                        JXL_DEC_SUCCESS)
                    return false;
            } else if (status == JXL_DEC_FULL_IMAGE) {
                // The first frame is the picture; an EXIF box after the
                // codestream is rare enough to do without.
                break;
            }
        }
        // The loop can end while the Exif box is still being written, so its length is settled
        // here.
        finishExif();
        // When only the info was asked for, having the basic info is enough, even if the data
        // broke off later.
        if (!haveInfo)
            return false;
        if (pixels) {
            if (image.isNull())
                return false;
            *pixels = image;
        }
        // Cuts off the unused tail of the buffer.
        exif.resize(exifFilled);
        // The box starts with the offset of the TIFF header after those
        // four bytes.
        if (exif.size() > 4) {
            // An offset of 0 puts the TIFF header at byte 4, an offset of 6 at byte 10. One
            // pointing past the box leaves info.Exif empty without failing the read.
            const std::size_t offset = std::size_t(4) + be32(exif.data());
            if (offset < exif.size())
                info.Exif = QByteArray(reinterpret_cast<const char*>(exif.data() + offset),
                                       static_cast<qsizetype>(exif.size() - offset));
        }
        return true;
    } catch (...) {
        // An exception, such as a failed allocation, becomes a plain false with both outputs
        // empty.
        info = TJxlInfo();
        if (pixels)
            *pixels = QImage();
        return false;
    }
}
