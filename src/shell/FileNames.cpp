/*
 * Converts between name bytes and QString without losing bytes that are not UTF-8. Decoding copies
 * valid runs through Qt and maps each stray byte to RawBase plus its value; encoding finds those
 * units with isRaw and subtracts RawBase again. The byte 0xE9 on its own becomes U+DCE9 and
 * returns as 0xE9. Both directions must agree on RawBase and on the range isRaw accepts.
 */
#include "shell/FileNames.h"

#include <QUrl>

namespace {

constexpr char16_t RawBase = 0xDC00;

// A kept byte: a lone low surrogate of the range (one that follows a high
// surrogate is half of a real character).
bool isRaw(const QString& name, qsizetype i)
{
    const char16_t unit = name.at(i).unicode();
    // U+1F480 is stored as D83D DC80; its second half lies in the range but follows a high
    // surrogate, so it is not taken for a byte.
    return unit >= 0xDC80 && unit <= 0xDCFF && (i == 0 || !QChar::isHighSurrogate(name.at(i - 1).unicode()));
}

// The length of the valid UTF-8 sequence at data[i], 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF are not valid).
int validSequence(const unsigned char* data, qsizetype size, qsizetype i)
{
    const unsigned char c = data[i];
    if (c < 0x80)
        return 1;
    int length;
    char32_t value;
    // C0 and C1 could only begin overlong forms, so two-byte sequences start at C2. ASCII has
    // already returned, so a refused byte is at least 0x80 and lands in U+DC80..U+DCFF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        value = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char t = data[i + k];
        if ((t & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (t & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0, which is overlong, and ED A0
    // 80 gives 0xD800, a surrogate.
    if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
        return 0;
    return length;
}

} // namespace

QString DecodeFileName(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString name;
    name.reserve(size);
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < size) {
        const int length = validSequence(data, size, i);
        if (length > 0) {
            i += length;
            continue;
        }
        // Flushes the valid run before the stray byte. For "a", FF, "b" this adds "a", then
        // U+DCFF, and the run starts again at "b".
        name += QString::fromUtf8(bytes.constData() + runStart, i - runStart);
        name += QChar(static_cast<char16_t>(RawBase + data[i]));
        ++i;
        runStart = i;
    }
    name += QString::fromUtf8(bytes.constData() + runStart, size - runStart);
    return name;
}

QByteArray EncodeFileName(const QString& name)
{
    if (!HasRawBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    // UTF-8 needs at most three bytes for one UTF-16 unit, so the buffer does not have to grow.
    bytes.reserve(name.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isRaw(name, i))
            continue;
        bytes += QStringView(name).mid(runStart, i - runStart).toUtf8();
        bytes += static_cast<char>(name.at(i).unicode() - RawBase);
        runStart = i + 1;
    }
    bytes += QStringView(name).mid(runStart).toUtf8();
    return bytes;
}

QString DisplayFileName(const QString& name)
{
    if (!HasRawBytes(name))
        return name;
    QString shown = name;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // One unit replaces one unit, so positions in name and shown stay the same.
        if (isRaw(name, i))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

bool HasRawBytes(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isRaw(name, i))
            return true;
    }
    return false;
}

QString FileNameFromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    const QString local = url.toLocalFile();
    // Only the path's own bytes: a host part (file://host/...) is left to Qt.
    if (!url.host().isEmpty())
        return local;
    // FullyEncoded leaves the path as plain ASCII, so toLatin1 loses nothing; %E9 then becomes the
    // byte E9 and is kept as U+DCE9.
    return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}
