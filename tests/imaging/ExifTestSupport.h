// Helpers of the EXIF writing tests: an independent EXIF reader (exiftool,
// also telling where in the file it found a value), an independent JPEG
// decoder (djpeg) and a look at a JPEG's compressed picture data.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// exiftool's value of Tag ("Make", "FocalLength" ...), as a number where the
// tag has one (-n); empty when the tag is missing.
inline QString ExifTool(const QString& path, const QString& tag)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-") + tag, path});
    if (!process.waitForFinished(60000))
        return QStringLiteral("<exiftool did not finish>");
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

// Every tag exiftool reads from the file's metadata, by "Group:Tag" (binary
// values such as the thumbnail as base64), leaving out the file system's
// values and exiftool's own computed ones.
inline QJsonObject ExifToolTags(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {QStringLiteral("-j"), QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-n"),
                   QStringLiteral("-b"), QStringLiteral("-x"), QStringLiteral("System:all"), QStringLiteral("-x"),
                   QStringLiteral("Composite:all"), QStringLiteral("-x"), QStringLiteral("ExifTool:all"),
                   QStringLiteral("-x"), QStringLiteral("SourceFile"), path});
    if (!process.waitForFinished(60000))
        return QJsonObject();
    const QJsonArray all = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    return all.isEmpty() ? QJsonObject() : all.first().toObject();
}

// The binary value of a tag (the thumbnail picture, the maker note).
inline QByteArray ExifToolBinary(const QString& path, const QString& tag)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-") + tag, path});
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Where exiftool finds the value of the first item numbered Tag in the file
// (IFD0 and the Exif IFD come before maker notes and the thumbnail's IFD):
// the file offset of its bytes and their number; At is -1 when there is none.
struct TValuePlace {
    qsizetype At = -1;
    qsizetype Length = 0;
};
inline TValuePlace ExifToolValuePlace(const QString& path, unsigned tag)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), {QStringLiteral("-v3"), path});
    if (!process.waitForFinished(60000))
        return {};
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    const QRegularExpression head(
        QStringLiteral(R"(- Tag 0x%1 \((\d+) bytes)").arg(tag, 4, 16, QLatin1Char('0')));
    static const QRegularExpression dump(QStringLiteral(R"(^[\s|]*([0-9a-f]+):)"));
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QRegularExpressionMatch m = head.match(lines[i]);
        if (!m.hasMatch())
            continue;
        const QRegularExpressionMatch d = dump.match(lines[i + 1]);
        if (!d.hasMatch())
            return {};
        return {d.captured(1).toLongLong(nullptr, 16), m.captured(1).toLongLong()};
    }
    return {};
}

// The picture decoded by djpeg as a PPM; empty when it cannot be decoded.
inline QByteArray DjpegPixels(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The bytes from the first start-of-scan marker to the end, found by walking
// the marker segments; empty when the walk fails. Kept apart from the
// program's own walker on purpose.
inline QByteArray ScanData(const QByteArray& jpeg)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    qsizetype i = 2;
    while (i + 3 < jpeg.size() && byte(i) == 0xFF) {
        while (i + 1 < jpeg.size() && byte(i + 1) == 0xFF)
            ++i;
        const unsigned char marker = byte(i + 1);
        if (marker == 0xDA)
            return jpeg.mid(i);
        if (marker >= 0xD0 && marker <= 0xD8) {
            i += 2;
            continue;
        }
        i += 2 + ((qsizetype(byte(i + 2)) << 8) | byte(i + 3));
    }
    return QByteArray();
}
