// PNG files chunk by chunk, for the thumbnail cache: its entries are PNG
// files that any program may have written, whose text keys say which file
// they stand for. Reading takes only the chunks up to the end of the image
// data, the text among them within a small limit, so that an entry padded
// with megabytes of text costs a few reads; writing puts text keys in plain
// tEXt chunks, where every reader of the cache looks for them. Wraps zlib
// (compressed text). Pure functions; any thread.
#pragma once

#include <map>

#include <QByteArray>

class QIODevice;

// At most this many bytes of text chunks, stored or inflated, before the
// image data.
constexpr qint64 MaxPngTextBytes = 64 * 1024;

struct TPngHead {
    // The file up to the end of its image data, its text chunks left out,
    // closed by an IEND chunk: what a PNG decoder needs for the picture.
    QByteArray Picture;
    // The keys of the tEXt, zTXt and iTXt chunks before the image data,
    // with their values' bytes (Latin-1 for tEXt and zTXt, UTF-8 for iTXt).
    std::map<QByteArray, QByteArray> Text;
};

// Reads the PNG from device's current position up to the end of its image
// data, never further. False when it is no PNG, ends before its image data
// ends, holds more than MaxPngTextBytes of text before the image data or
// more than maxPictureBytes up to its end. Text chunks whose checksum is
// wrong are left out, as PNG readers leave them.
bool ReadPngHead(QIODevice& device, qint64 maxPictureBytes, TPngHead& head);

// png (a whole PNG file) with a tEXt chunk for each key and value put right
// after its header chunk. Keys are 1 to 79 Latin-1 characters, values
// Latin-1; empty when png has no header chunk or a key cannot be written.
QByteArray WithPngText(const QByteArray& png, const std::map<QByteArray, QByteArray>& text);
