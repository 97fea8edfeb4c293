/*
 * Recognises camera RAW data by its leading bytes and, through LibRaw, gets a file's properties,
 * decoded pixels or embedded preview. IsRawFile works without LibRaw: format signatures first,
 * then a walk over the TIFF directories. The three readers share one path: a local TRawFile checks
 * the source, picks a memory or file stream, opens it and applies the size limits, and the reader
 * then takes what it needs from LibRaw's structures. Read errors arrive through a callback that
 * sets DataError, so that flag is tested along with the return code after unpacking. Exceptions
 * end inside the readers and become false.
 */
#include "imaging/RawCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include <libraw/libraw.h>

#include "effects/Bitmap.h"
#include "imaging/GdipTypes.h"
#include "shell/FileAccess.h"

namespace {

// Previews larger than this are not read (no camera writes one near it).
constexpr std::uint32_t MaxPreviewBytes = 64u << 20;
// LibRaw's own ceiling for the sensor data, in megabytes: 16-bit samples of
// the largest picture the program decodes, four channels while it works.
constexpr unsigned MaxRawMemoryMb = static_cast<unsigned>((MaxDecodePixels * 2) >> 20);

// The head a file must still begin with when it is read again.
constexpr std::size_t CheckedHeadBytes = 4096;

// ---- Recognising a RAW file by its content -------------------------------

class TTiffWalker {
public:
    // Reads data[0] at once and keeps the pointer without copying, so the bytes must be non-empty
    // and outlive the walker. IsRawFile has already checked the byte order mark.
    TTiffWalker(const std::uint8_t* data, std::size_t size) : D(data), N(size), Le(data[0] == 'I') {}

    // Subtracts instead of adding, because offset + length could wrap for offsets taken from the
    // file. With N = 100, offset 98 and length 4, the test is 4 <= 2 and fails.
    bool Fits(std::size_t offset, std::size_t length) const { return offset <= N && length <= N - offset; }
    // Neither U16 nor U32 checks bounds; callers must have covered the bytes with Fits or a known
    // minimum size.
    std::uint16_t U16(std::size_t o) const
    {
        return Le ? static_cast<std::uint16_t>(D[o] | D[o + 1] << 8) : static_cast<std::uint16_t>(D[o] << 8 | D[o + 1]);
    }
    std::uint32_t U32(std::size_t o) const
    {
        // Each byte is widened before its shift: as a plain int, a byte of 128 or more shifted by
        // 24 would reach the sign bit.
        return Le ? std::uint32_t(D[o]) | std::uint32_t(D[o + 1]) << 8 | std::uint32_t(D[o + 2]) << 16 |
                        std::uint32_t(D[o + 3]) << 24
                  : std::uint32_t(D[o]) << 24 | std::uint32_t(D[o + 1]) << 16 | std::uint32_t(D[o + 2]) << 8 | D[o + 3];
    }

    // Whether a directory reachable from the first one (its chain and its
    // sub-directories) marks sensor data. Only what lies in the bytes is
    // looked at.
    bool HasSensorData() const
    {
        // Bounds the work on a file with very many directories; those rejected for their offset do
        // not count.
        constexpr int MaxDirectories = 32;
        // The offset of the first directory stands at byte 4. Reading it unchecked relies on the
        // 16-byte minimum in IsRawFile.
        std::vector<std::uint32_t> pending {U32(4)};
        std::vector<std::uint32_t> seen;
        // Kept across directories, while bits and samples start anew in each: the maker may stand
        // in one directory and the sensor data in another reached later.
        bool hasMake = false;
        while (!pending.empty() && static_cast<int>(seen.size()) < MaxDirectories) {
            const std::uint32_t at = pending.back();
            pending.pop_back();
            // Offsets below 8 would point into the TIFF header, and 0 ends a chain. The search in
            // seen stops directories that link back to each other.
            if (at < 8 || std::find(seen.begin(), seen.end(), at) != seen.end() || !Fits(at, 2))
                continue;
            seen.push_back(at);
            const unsigned count = U16(at);
            // The 4 extra bytes are the offset of the next directory after the entries. For 10
            // entries, 124 bytes must follow the count; this one test covers the entry reads in
            // the loop below.
            if (count == 0 || count > 1000 || !Fits(at + 2, count * 12u + 4))
                continue;
            // A directory that lacks these tags passes for 8 bits and one sample, and so fails the
            // depth test after the loop.
            unsigned bits = 8, samples = 1;
            for (unsigned i = 0; i < count; ++i) {
                const std::size_t e = at + 2 + i * 12u;
                const std::uint16_t tag = U16(e);
                const std::uint16_t type = U16(e + 2);
                const std::uint32_t n = U32(e + 4);
                // A 16-bit value (type 3) fills the first two bytes of the 4-byte field. In a
                // big-endian file 32803 is stored as 80 23 00 00: U16 gives 32803, while U32 would
                // give 0x80230000.
                const std::uint32_t first = type == 3 ? U16(e + 8) : U32(e + 8);
                switch (tag) {
                case 0x010F: hasMake = true; break;
                case 0xC612: return true; // DNGVersion
                case 0x0106: // PhotometricInterpretation: colour filter array, linear raw
                    if (first == 32803 || first == 34892)
                        return true;
                    break;
                case 0x0103: // Compression schemes of camera makers
                    for (std::uint32_t scheme : {32767u, 32769u, 32770u, 34713u, 65000u, 65535u})
                        if (first == scheme)
                            return true;
                    break;
                case 0x0102:
                    // Several values are stored elsewhere; the first one
                    // tells the depth all the same.
                    bits = n == 1 && type == 3 ? first : n > 1 && type == 3 && Fits(U32(e + 8), 2) ? U16(U32(e + 8)) : bits;
                    break;
                case 0x0115: samples = first; break;
                case 0x014A: // SubIFDs
                    // A single offset is held in the entry itself; several are held in a table the
                    // entry points to, of which at most 8 are followed. The offsets are checked
                    // when they are taken from pending.
                    if (n == 1)
                        pending.push_back(U32(e + 8));
                    else
                        for (std::uint32_t k = 0; k < std::min<std::uint32_t>(n, 8); ++k)
                            if (Fits(U32(e + 8) + k * 4u, 4))
                                pending.push_back(U32(U32(e + 8) + k * 4u));
                    break;
                default: break;
                }
            }
            // Tested after the loop so that the order of the entries does not matter. A 14-bit,
            // one-sample directory counts once a maker has been seen; 16-bit RGB with 3 samples
            // does not.
            if (hasMake && bits > 8 && bits <= 16 && samples == 1)
                return true;
            // Pushed last and therefore taken first: the main chain is followed before the
            // sub-directories found on the way.
            pending.push_back(U32(at + 2 + count * 12u));
        }
        return false;
    }

private:
    const std::uint8_t* D;
    std::size_t N;
    bool Le;
};

// A length of 0 means "measure the text". A signature that starts with a NUL byte must pass its
// length, or it would measure as empty and match everything.
bool startsWith(const std::uint8_t* data, std::size_t size, std::size_t at, const char* text,
                std::size_t length = 0)
{
    if (length == 0)
        length = std::strlen(text);
    return at <= size && length <= size - at && std::memcmp(data + at, text, length) == 0;
}

// ---- Reading a file through LibRaw ---------------------------------------

// LibRaw's input over a file opened by us, read in blocks on demand.
class TFileStream : public LibRaw_abstract_datastream {
public:
    // The size is taken once, here; later reads and seeks are held to it even if the file grows.
    // The QFile stays the caller's and must outlive the stream.
    explicit TFileStream(QFile& file) : F(file), FileSize(file.size()), Buffer(BlockBytes) {}

    int valid() override { return F.isOpen() ? 1 : 0; }

    // Returns whole items, as fread does, though the position moves by the bytes copied. With 30
    // bytes left, a request for 10 items of 4 copies 30 bytes and returns 7.
    int read(void* ptr, size_t size, size_t nmemb) override
    {
        if (size == 0 || nmemb == 0)
            return 0;
        // Refuses requests above 2^40 bytes by division, before the multiplication below could
        // overflow.
        if (nmemb > static_cast<size_t>(INT64(1) << 40) / size)
            return 0;
        const INT64 wanted = static_cast<INT64>(size * nmemb);
        INT64 done = 0;
        auto* out = static_cast<char*>(ptr);
        // Each round takes what the buffer holds at Pos, then either reads directly or refills.
        // Starting 10 bytes before the buffer's end, a request for 200000 bytes copies 10 and
        // reads the other 199990 directly.
        while (done < wanted && Pos < FileSize) {
            const INT64 left = wanted - done;
            if (Pos >= Start && Pos < Start + Filled) {
                const INT64 n = std::min(left, Start + Filled - Pos);
                std::memcpy(out + done, Buffer.data() + (Pos - Start), static_cast<size_t>(n));
                done += n;
                Pos += n;
            } else if (left >= static_cast<INT64>(BlockBytes)) {
                // Large reads (sensor data, previews) go straight to the caller.
                if (!F.seek(Pos))
                    break;
                // May return less than asked; the loop then goes on from the new Pos. The buffer
                // is not touched, so Start and Filled still describe it.
                const qint64 got = F.read(out + done, std::min(left, FileSize - Pos));
                if (got <= 0)
                    break;
                done += got;
                Pos += got;
            } else if (!Fill()) {
                break;
            }
        }
        return static_cast<int>(done / static_cast<INT64>(size));
    }

    // Moves only Pos; the file itself is positioned at the next real read, so a seek within the
    // buffered block costs no file access.
    int seek(INT64 offset, int whence) override
    {
        INT64 base = 0;
        if (whence == SEEK_CUR)
            base = Pos;
        else if (whence == SEEK_END)
            base = FileSize;
        else if (whence != SEEK_SET)
            return -1;
        const INT64 target = base + offset;
        // A target outside the file is pulled to its nearest end and still reported as success:
        // 100 bytes past the end becomes FileSize, a negative one becomes 0.
        Pos = std::clamp<INT64>(target, 0, FileSize);
        return 0;
    }

    INT64 tell() override { return Pos; }
    INT64 size() override { return FileSize; }

    int get_char() override
    {
        if (Pos >= FileSize)
            return -1;
        // After a refill Start equals Pos, so the index below is 0.
        if (!(Pos >= Start && Pos < Start + Filled) && !Fill())
            return -1;
        // The unsigned cast keeps a 0xFF byte at 255, apart from the -1 that means the end.
        return static_cast<unsigned char>(Buffer[static_cast<size_t>(Pos++ - Start)]);
    }

    // Behaves like fgets: the newline is kept and at most sz - 1 characters are stored. With sz =
    // 4, "abcdef" gives "abc" and the next call goes on at "d".
    char* gets(char* str, int sz) override
    {
        if (sz <= 0 || Pos >= FileSize)
            return nullptr;
        int i = 0;
        while (i < sz - 1) {
            const int c = get_char();
            if (c < 0)
                break;
            str[i++] = static_cast<char>(c);
            if (c == '\n')
                break;
        }
        str[i] = '\0';
        return i > 0 ? str : nullptr;
    }

    // One number or word, as fscanf reads it: leading blanks skipped, the
    // token converted from a bounded copy.
    int scanf_one(const char* fmt, void* val) override
    {
        int c = get_char();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            c = get_char();
        char token[64];
        int n = 0;
        // A NUL byte ends the token as a blank does, and the character that ends it is consumed.
        // The limit of 63 leaves room for the terminator.
        while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != 0 && n < 63) {
            token[n++] = static_cast<char>(c);
            c = get_char();
        }
        token[n] = '\0';
        if (n == 0)
            return EOF;
        // 1 when the token converts, 0 when it does not match fmt. The type behind val must be the
        // one fmt names, since nothing here can check it.
        return std::sscanf(token, fmt, val);
    }

    // True as soon as the position reaches the end, without a failed read first, unlike feof.
    int eof() override { return Pos >= FileSize ? 1 : 0; }
    void* make_jas_stream() override { return nullptr; }

private:
    static constexpr size_t BlockBytes = 64 * 1024;

    bool Fill()
    {
        // The block is marked empty before the read, so that after a failure old bytes are not
        // taken for those at the new Start.
        Start = Pos;
        Filled = 0;
        if (!F.seek(Pos))
            return false;
        const qint64 got = F.read(Buffer.data(), static_cast<qint64>(BlockBytes));
        if (got <= 0)
            return false;
        Filled = got;
        return true;
    }

    // Its own position means nothing between calls; each read from it is preceded by a seek to
    // Pos.
    QFile& F;
    INT64 FileSize;
    INT64 Pos = 0;
    // Buffer holds the file's bytes from Start up to, but not including, Start + Filled.
    INT64 Start = 0;
    INT64 Filled = 0;
    std::vector<char> Buffer;
};

// Notes the sensor data's read errors instead of printing them.
void noteDataError(void* data, const char*, const int)
{
    *static_cast<bool*>(data) = true;
}

// Needs to record nothing: the callers see a failed allocation as an error code or an exception.
void ignoreMemoryError(void*, const char*, const char*) {}

// One opened RAW file: LibRaw (on the heap, it is large), its input and
// whether reading the data failed.
class TRawFile {
public:
    // Opens source and reads its headers; false when LibRaw does not take it.
    bool Open(const TRawSource& source)
    {
        // Data is required even when a file name is given, because SameHead compares the file with
        // it.
        if (!source.Data || source.Size == 0)
            return false;
        Raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        // LibRaw keeps the address of DataError, so this object must stay in place while Raw
        // exists. Set before opening, so that errors in the headers are noted too.
        Raw->set_dataerror_handler(noteDataError, &DataError);
        Raw->set_memerror_handler(ignoreMemoryError, nullptr);
        libraw_output_params_t& p = Raw->imgdata.params;
        p.max_raw_memory_mb = MaxRawMemoryMb;
        // The memory stream works on the caller's bytes without a copy; they must remain valid as
        // long as this object.
        if (source.FileName.isEmpty()) {
            // LibRaw only reads through this pointer.
            Stream = std::make_unique<LibRaw_buffer_datastream>(const_cast<std::uint8_t*>(source.Data), source.Size);
        } else {
            // The comparison catches a file replaced since its head was taken; otherwise the
            // result would belong to another picture.
            if (!OpenRegularFile(source.FileName, File) || !SameHead(source))
                return false;
            Stream = std::make_unique<TFileStream>(File);
        }
        if (Raw->open_datastream(Stream.get()) != LIBRAW_SUCCESS)
            return false;
        const libraw_image_sizes_t& s = Raw->imgdata.sizes;
        // Both the full sensor area and the visible picture are limited. The cast comes first
        // because a product such as 65535 x 65535 does not fit an int.
        return s.width > 0 && s.height > 0 && s.raw_width > 0 && s.raw_height > 0 &&
               static_cast<std::uint64_t>(s.raw_width) * s.raw_height <= MaxDecodePixels &&
               static_cast<std::uint64_t>(s.width) * s.height <= MaxDecodePixels;
    }

    LibRaw& R() { return *Raw; }
    bool DataError = false;

private:
    // The file read now is the one whose head was looked at.
    bool SameHead(const TRawSource& source)
    {
        const std::size_t n = std::min(source.Size, CheckedHeadBytes);
        const QByteArray head = File.read(static_cast<qint64>(n));
        // The length is compared first: a file that has become shorter gives fewer than n bytes,
        // and memcmp would read past them.
        return static_cast<std::size_t>(head.size()) == n && std::memcmp(head.constData(), source.Data, n) == 0 &&
               File.seek(0);
    }

    // Destroyed in reverse order: LibRaw before the input it reads.
    QFile File;
    std::unique_ptr<LibRaw_abstract_datastream> Stream;
    std::unique_ptr<LibRaw> Raw;
};

// LibRaw's flip (bit 0 mirror left-right, bit 1 upside down, bit 2 swap
// axes) as the EXIF orientation that turns the same way.
int orientationOfFlip(int flip)
{
    // Flip 3 sets both mirror bits, which is a half turn, orientation 3; flip 6 swaps the axes as
    // well as turning upside down, orientation 6. Values outside the table count as not turned.
    static const int orientations[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? orientations[flip] : 1;
}

QString text(const char* chars, std::size_t capacity)
{
    // The scan stops at capacity, since a field filled to its last byte may have no terminator.
    return QString::fromLatin1(chars, static_cast<qsizetype>(strnlen(chars, capacity))).trimmed();
}

// Positive finite values only: LibRaw leaves garbage of damaged files as it is.
double measure(float value)
{
    return std::isfinite(value) && value > 0 && value < 1e7f ? static_cast<double>(value) : 0.0;
}

QString shootTime(time_t stamp)
{
    if (stamp <= 0)
        return QString();
    std::tm local {};
    // localtime_r writes into the local struct, where localtime would share one between threads.
    // The result depends on the machine's time zone.
    if (!localtime_r(&stamp, &local))
        return QString();
    char buffer[32];
    if (std::strftime(buffer, sizeof buffer, "%Y:%m:%d %H:%M:%S", &local) == 0)
        return QString();
    return QString::fromLatin1(buffer);
}

} // namespace

bool IsRawFile(const std::uint8_t* data, std::size_t size)
{
    // 16 bytes cover the fixed positions read below, up to data[9], and the first directory offset
    // the walker reads.
    if (!data || size < 16)
        return false;
    if (startsWith(data, size, 4, "ftypcrx ") || startsWith(data, size, 0, "FUJIFILM") ||
        startsWith(data, size, 0, "\0MRM", 4) || startsWith(data, size, 0, "IIRO") ||
        startsWith(data, size, 0, "IIRS") || startsWith(data, size, 0, "MMOR") || startsWith(data, size, 0, "IIU") ||
        (startsWith(data, size, 0, "II") && startsWith(data, size, 6, "HEAPCCDR")) ||
        (startsWith(data, size, 0, "IIII") && startsWith(data, size, 5, "waR")) ||
        (startsWith(data, size, 0, "MMMM") && startsWith(data, size, 4, "Raw")))
        return true;
    const bool tiff = (data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                      (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42);
    if (!tiff)
        return false;
    // The CR2 mark directly after the 8-byte TIFF header settles it without a walk.
    if (data[8] == 'C' && data[9] == 'R')
        return true;
    // Directories beyond the given bytes are skipped, so a head that is too short can turn a RAW
    // file's answer into false.
    return TTiffWalker(data, size).HasSensorData();
}

bool ReadRawInfo(const TRawSource& source, TRawInfo& info)
{
    info = TRawInfo();
    try {
        TRawFile file;
        if (!file.Open(source))
            return false;
        LibRaw& raw = file.R();
        // Must be read before user_flip is set to 0 below, because LibRaw then overwrites
        // sizes.flip when it adjusts the sizes.
        info.Orientation = orientationOfFlip(raw.imgdata.sizes.flip);
        // Its kind shows only once it is read.
        const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
        // The same limits as in ReadRawPreview, so a preview it would refuse for its byte count is
        // reported as 0 x 0.
        if (t.tlength > 0 && t.tlength <= MaxPreviewBytes && t.twidth > 0 && t.theight > 0) {
            info.PreviewWidth = t.twidth;
            info.PreviewHeight = t.theight;
        }
        const libraw_iparams_t& id = raw.imgdata.idata;
        info.Make = text(id.make, sizeof id.make);
        info.Model = text(id.model, sizeof id.model);
        const libraw_imgother_t& o = raw.imgdata.other;
        info.ExposureSeconds = measure(o.shutter);
        info.FNumber = measure(o.aperture);
        info.FocalLength = measure(o.focal_len);
        info.IsoSpeed = measure(o.iso_speed);
        info.ShootTime = shootTime(o.timestamp);
        // The size a decode gives: pixel aspect and sensor layout applied,
        // the turn left to the caller.
        raw.imgdata.params.user_flip = 0;
        // When this or the size test below fails, info keeps the fields already filled, so callers
        // must go by the result.
        if (raw.adjust_sizes_info_only() != LIBRAW_SUCCESS)
            return false;
        info.Width = raw.imgdata.sizes.iwidth;
        info.Height = raw.imgdata.sizes.iheight;
        return info.Width > 0 && info.Height > 0 &&
               static_cast<std::uint64_t>(info.Width) * static_cast<std::uint64_t>(info.Height) <= MaxDecodePixels;
    } catch (...) {
        info = TRawInfo();
        return false;
    }
}

bool DecodeRaw(const TRawSource& source, bool halfSize, std::uint64_t maxPixels, TBitmap& out)
{
    try {
        TRawFile file;
        if (!file.Open(source))
            return false;
        LibRaw& raw = file.R();
        libraw_output_params_t& p = raw.imgdata.params;
        p.use_camera_wb = 1;
        p.output_color = 1; // sRGB
        p.output_bps = 8;
        p.user_flip = 0;
        p.half_size = halfSize ? 1 : 0;
        // Patterned pixel grouping: close to AHD's interpolation at two
        // thirds of its time for a 24 MP picture (1.9 s against 3.1 s here).
        p.user_qual = 2;
        const libraw_image_sizes_t& s = raw.imgdata.sizes;
        const std::uint64_t divisor = halfSize ? 4 : 1;
        // Refuses from the header's size, before the costly unpacking. 6000 x 4000 is 24 million
        // pixels, or 6 million at half size: with a limit of 10 million only the half size goes
        // on.
        if (static_cast<std::uint64_t>(s.width) * s.height / divisor > maxPixels)
            return false;
        // LibRaw can report success although the data callback noted an error, so both are tested.
        if (raw.unpack() != LIBRAW_SUCCESS || file.DataError)
            return false;
        if (raw.dcraw_process() != LIBRAW_SUCCESS || file.DataError)
            return false;
        int width = 0, height = 0, colors = 0, bps = 0;
        raw.get_mem_image_format(&width, &height, &colors, &bps);
        // The real output size is tested again, as the header's was only an estimate. Three 8-bit
        // channels are required because the copy below writes 3 bytes per pixel into the bitmap.
        if (width <= 0 || height <= 0 || colors != 3 || bps != 8 ||
            static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels)
            return false;
        TBitmap pixels(width, height);
        // The last argument asks for blue-green-red order; the stride lets LibRaw step over any
        // padding at the end of the bitmap's rows.
        if (raw.copy_mem_image(pixels.Scanline(0), pixels.BytesPerLine(), 1) != LIBRAW_SUCCESS)
            return false;
        out = std::move(pixels);
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadRawPreview(const TRawSource& source, std::uint64_t maxPixels, TRawPreview& preview)
{
    preview = TRawPreview();
    try {
        TRawFile file;
        if (!file.Open(source))
            return false;
        LibRaw& raw = file.R();
        // A reference, not a copy: after unpack_thumb it shows the updated format, length and
        // pixels.
        const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
        if (t.tlength == 0 || t.tlength > MaxPreviewBytes || t.twidth == 0 || t.theight == 0 ||
            static_cast<std::uint64_t>(t.twidth) * t.theight > maxPixels)
            return false;
        if (raw.unpack_thumb() != LIBRAW_SUCCESS || file.DataError || !t.thumb)
            return false;
        if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
            // Copies the bytes, since the thumbnail's memory belongs to LibRaw and goes with file.
            // They are not decoded or checked here.
            preview.Jpeg = QByteArray(t.thumb, static_cast<qsizetype>(t.tlength));
            return true;
        }
        const bool wide = t.tformat == LIBRAW_THUMBNAIL_BITMAP16;
        if ((t.tformat != LIBRAW_THUMBNAIL_BITMAP && !wide) || (t.tcolors != 1 && t.tcolors != 3))
            return false;
        const std::size_t sample = wide ? 2 : 1;
        const std::size_t rowBytes = static_cast<std::size_t>(t.twidth) * static_cast<std::size_t>(t.tcolors) * sample;
        // Keeps the loop within the thumbnail's bytes. 160 x 120 with 3 colours needs 57600 bytes,
        // or 115200 with 16-bit samples.
        if (rowBytes * t.theight > t.tlength)
            return false;
        QImage image(t.twidth, t.theight, QImage::Format_RGB888);
        if (image.isNull())
            return false;
        for (int y = 0; y < t.theight; ++y) {
            // Source rows follow each other without padding, while QImage aligns its rows to 4
            // bytes, so both addresses are computed per row.
            const auto* src = reinterpret_cast<const std::uint8_t*>(t.thumb) + rowBytes * static_cast<std::size_t>(y);
            std::uint8_t* dst = image.scanLine(y);
            for (int x = 0; x < t.twidth; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // Grey previews use their one sample for all three channels. For x = 10 and c
                    // = 1, 16-bit colour reads at (30 + 1) * 2 = 62, 16-bit grey at 10 * 2 = 20.
                    const std::size_t at = (static_cast<std::size_t>(x) * t.tcolors + (t.tcolors == 3 ? c : 0)) * sample;
                    // 16-bit samples in the machine's order, as LibRaw leaves them.
                    std::uint16_t value = src[at];
                    // Copied bytewise because the address need not be aligned for a 16-bit read.
                    if (wide)
                        std::memcpy(&value, src + at, 2);
                    // Keeps the high byte of a 16-bit sample: 0xABCD becomes 0xAB.
                    dst[3 * x + c] = static_cast<std::uint8_t>(wide ? value >> 8 : value);
                }
            }
        }
        preview.Bitmap = std::move(image);
        return true;
    } catch (...) {
        preview = TRawPreview();
        return false;
    }
}

const QStringList& RawExtensions()
{
    // Sigma's X3F is missing: Debian's LibRaw is built without it.
    static const QStringList extensions = {
        QStringLiteral("3fr"), QStringLiteral("arw"), QStringLiteral("cr2"), QStringLiteral("cr3"),
        QStringLiteral("crw"), QStringLiteral("dcr"), QStringLiteral("dng"), QStringLiteral("erf"),
        QStringLiteral("iiq"), QStringLiteral("kdc"), QStringLiteral("mos"), QStringLiteral("mrw"),
        QStringLiteral("nef"), QStringLiteral("nrw"), QStringLiteral("orf"), QStringLiteral("pef"),
        QStringLiteral("raf"), QStringLiteral("raw"), QStringLiteral("rw2"), QStringLiteral("sr2"),
        QStringLiteral("srf"), QStringLiteral("srw"),
    };
    // The list is built once, on the first call, and lives until the program ends, so the
    // reference stays valid.
    return extensions;
}

bool IsRawFileName(const QString& path)
{
    // Only the part after the last dot counts: "a.b.NEF" gives "nef". The list is lower case,
    // hence the conversion; a name without a dot gives an empty suffix and no match.
    return RawExtensions().contains(QFileInfo(path).suffix().toLower());
}
