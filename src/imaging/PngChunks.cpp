/*
 * Reads the front part of a PNG stream and writes text chunks into a finished PNG. ReadPngHead
 * copies the chunks up to the end of the image data into a small PNG of its own, diverts text
 * chunks into a map through addText, and closes the copy with an end chunk. Two budgets bound the
 * work, one for the copied picture and one for text, the latter shared by stored and inflated
 * bytes. WithPngText goes the other way and splices its entries in behind the header chunk.
 */
#include "imaging/PngChunks.h"

#include <cstdint>
#include <cstring>

#include <QIODevice>

#include <zlib.h>

namespace {

const char Signature[] = "\x89PNG\r\n\x1a\n";
// Stated separately because the literal's array also holds a terminating zero.
constexpr qint64 SignatureSize = 8;
// Length, type and checksum around a chunk's data.
constexpr qint64 ChunkFrame = 12;
// PNG limits a chunk's length to 31 bits.
constexpr std::uint32_t MaxChunkLength = 0x7FFFFFFFu;
constexpr int MaxKeyword = 79;

std::uint32_t readU32(const char* p)
{
    // PNG numbers are big-endian; going through unsigned char avoids sign extension. Bytes 00 00
    // 01 02 give 258.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
}

void appendU32(QByteArray& out, std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                           static_cast<char>(value)};
    out.append(bytes, 4);
}

// The checksum of a chunk: over its type and data.
std::uint32_t chunkCrc(const char* typeAndData, qsizetype size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib counts in unsigned int; chunks read here are far smaller.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(typeAndData), static_cast<uInt>(size));
    return static_cast<std::uint32_t>(crc);
}

// The length field counts the data alone, whereas the checksum covers type and data, so the two
// are joined first.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendU32(out, static_cast<std::uint32_t>(data.size()));
    QByteArray typeAndData(type, 4);
    typeAndData += data;
    out += typeAndData;
    appendU32(out, chunkCrc(typeAndData.constData(), typeAndData.size()));
}

bool readExactly(QIODevice& device, char* into, qint64 size)
{
    while (size > 0) {
        // A device may deliver less than requested, hence the loop; end of data and an error both
        // count as failure.
        const qint64 got = device.read(into, size);
        if (got <= 0)
            return false;
        into += got;
        size -= got;
    }
    return true;
}

// Broken and TooLong are kept apart because addText skips a damaged chunk but gives up on an
// oversized one.
enum class TInflated { Done, Broken, TooLong };

// Inflates a zlib stream of at most most bytes.
TInflated inflateAtMost(const char* data, qsizetype size, qint64 most, QByteArray& out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return TInflated::Broken;
    // One byte more than allowed tells a stream that is too long.
    out.resize(static_cast<qsizetype>(most) + 1);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Input and output are both supplied whole, so a single call suffices.
    const int result = inflate(&stream, Z_FINISH);
    const auto produced = static_cast<qint64>(stream.total_out);
    inflateEnd(&stream);
    out.resize(static_cast<qsizetype>(produced));
    // With most = 100 the buffer holds 101 bytes: a stream of 100 is Done, one of 101 or more
    // fills the buffer and is TooLong, and one that stops earlier without a proper end is Broken.
    if (result == Z_STREAM_END)
        return produced <= most ? TInflated::Done : TInflated::TooLong;
    return produced > most ? TInflated::TooLong : TInflated::Broken;
}

bool isTextChunk(const char* type)
{
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0;
}

// Adds the key and value of a text chunk's data to text. False when its
// compressed value inflates beyond budget bytes (which then holds what is
// left); a chunk that cannot be read is passed over.
bool addText(const char* type, const QByteArray& data, qint64& budget, std::map<QByteArray, QByteArray>& text)
{
    const qsizetype keyEnd = data.indexOf('\0');
    // Also covers a missing separator, where indexOf gives -1.
    if (keyEnd < 1 || keyEnd > MaxKeyword)
        return true;
    const QByteArray key = data.left(keyEnd);
    qsizetype at = keyEnd + 1;
    bool compressed = false;
    // The first letter is enough to tell the kinds apart, since the caller has already checked the
    // type with isTextChunk.
    if (type[0] == 'z') {
        if (at >= data.size() || data[at] != 0)
            return true;
        compressed = true;
        ++at;
    } else if (type[0] == 'i') {
        // The two bytes are the compression flag and the method, of which zero is the one PNG
        // defines.
        if (at + 2 > data.size() || (data[at] != 0 && data[at] != 1) || data[at + 1] != 0)
            return true;
        compressed = data[at] == 1;
        at += 2;
        // Language tag and translated keyword.
        for (int skip = 0; skip < 2; ++skip) {
            const qsizetype end = data.indexOf('\0', at);
            if (end < 0)
                return true;
            at = end + 1;
        }
    }
    if (!compressed) {
        // A repeated keyword replaces the earlier value.
        text[key] = data.mid(at);
        return true;
    }
    QByteArray value;
    switch (inflateAtMost(data.constData() + at, data.size() - at, budget, value)) {
    case TInflated::TooLong: return false;
    case TInflated::Broken: return true;
    case TInflated::Done: break;
    }
    // Charged on top of the chunk's stored length, which ReadPngHead has already deducted.
    budget -= value.size();
    text[key] = value;
    return true;
}

} // namespace

bool ReadPngHead(QIODevice& device, qint64 maxPictureBytes, TPngHead& head)
{
    // Clears results of an earlier call; after a false return the head may be partly filled.
    head = TPngHead();
    char start[SignatureSize];
    if (!readExactly(device, start, SignatureSize) || std::memcmp(start, Signature, SignatureSize) != 0)
        return false;
    head.Picture.append(start, SignatureSize);
    qint64 textBudget = MaxPngTextBytes;
    bool inImageData = false;
    for (;;) {
        char frame[8];
        if (!readExactly(device, frame, 8))
            return false;
        const std::uint32_t length = readU32(frame);
        const char* type = frame + 4;
        if (length > MaxChunkLength)
            return false;
        const bool imageData = std::memcmp(type, "IDAT", 4) == 0;
        // The first chunk after the run of IDAT chunks ends the loop. Its length and type have
        // then been consumed, and later text is not looked at.
        if (inImageData && !imageData)
            break;
        inImageData = imageData;
        if (std::memcmp(type, "IEND", 4) == 0)
            return false; // no image data at all
        if (isTextChunk(type)) {
            if (length > textBudget)
                return false;
            textBudget -= length;
            // Holds type, data and checksum in one piece, so the checksum can run over type and
            // data directly; 10 bytes of text need 4 + 10 + 4 = 18.
            QByteArray chunk(4 + static_cast<qsizetype>(length) + 4, Qt::Uninitialized);
            std::memcpy(chunk.data(), type, 4);
            if (!readExactly(device, chunk.data() + 4, length + 4))
                return false;
            // A damaged text chunk is dropped, and reading goes on at the next chunk, since this
            // one has been consumed whole.
            if (chunkCrc(chunk.constData(), 4 + length) != readU32(chunk.constData() + 4 + length))
                continue;
            if (!addText(type, chunk.mid(4, length), textBudget, head.Text))
                return false;
            continue;
        }
        // The second frame reserves room for the end chunk appended after the loop. With 33 bytes
        // copied and a length of 100, the sum is 33 + 12 + 100 + 12 = 157.
        if (head.Picture.size() + ChunkFrame + static_cast<qint64>(length) + ChunkFrame > maxPictureBytes)
            return false;
        const qsizetype at = head.Picture.size();
        head.Picture.resize(at + 8 + static_cast<qsizetype>(length) + 4);
        std::memcpy(head.Picture.data() + at, frame, 8);
        if (!readExactly(device, head.Picture.data() + at + 8, length + 4))
            return false;
    }
    appendChunk(head.Picture, "IEND", QByteArray());
    return true;
}

QByteArray WithPngText(const QByteArray& png, const std::map<QByteArray, QByteArray>& text)
{
    // The header chunk always holds 13 bytes.
    const qsizetype headerEnd = SignatureSize + ChunkFrame + 13;
    // The size test comes first, so the reads after it stay inside the array.
    if (png.size() < headerEnd || std::memcmp(png.constData(), Signature, SignatureSize) != 0 ||
        readU32(png.constData() + SignatureSize) != 13 || std::memcmp(png.constData() + SignatureSize + 4, "IHDR", 4) != 0)
        return QByteArray();
    QByteArray out = png.left(headerEnd);
    for (const auto& [key, value] : text) {
        // A zero byte separates keyword from value, so neither may contain one; a single unusable
        // entry fails the whole call with an empty result.
        if (key.isEmpty() || key.size() > MaxKeyword || key.contains('\0') || value.contains('\0'))
            return QByteArray();
        appendChunk(out, "tEXt", key + '\0' + value);
    }
    // The rest follows unchanged, which leaves the new text ahead of the image data, where
    // ReadPngHead can find it.
    out += png.mid(headerEnd);
    return out;
}
