/*
 * Edits the EXIF items of a JPEG file on disk and converts between typed texts and the values
 * stored there. Both ways of writing read the whole file into memory, let composeBytes build the
 * new file there and replace the file on disk only when that succeeded. SaveExifProperties fills a
 * set of changes and goes through the plain WriteExifFile; EditExifFile adds the backup, the kept
 * modification time and the clearing of cached thumbnails. JpegScanOffset finds where the picture
 * data starts, which is how composeBytes compares old and new.
 */
#include "imaging/ExifWriter.h"

#include <cstring>
#include <limits>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include "imaging/ExifInPlace.h"
#include "imaging/ThumbnailCache.h"
#include "shell/AtomicFile.h"
#include "shell/FileAccess.h"
#include "shell/FileWriteTime.h"

namespace {

// Callers may pass a null pointer when they do not want the reason.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// QDate also holds years below 1 and above 9999, which do not fit the four year digits of an EXIF
// date.
bool validYear(const QDateTime& value)
{
    return value.isValid() && value.date().year() >= 1 && value.date().year() <= 9999;
}

// The whole new file for Changes: the items patched where they stand when
// each fits its slot, so that maker notes whose offsets count from
// elsewhere stay readable; otherwise the EXIF block laid out anew. The
// compressed picture is checked to be untouched.
bool composeBytes(const QByteArray& original, const TExifChanges& changes, QByteArray& written, QString* error)
{
    const qsizetype scan = JpegScanOffset(original);
    if (scan < 0) {
        setError(error, QStringLiteral("not a readable JPEG file"));
        return false;
    }
    // A refusal by PatchExifInPlace is no error, only the reason to try the second way, so it
    // leaves no message. Error is filled when WriteExifChanges fails too.
    if (!PatchExifInPlace(original, changes, written) && !WriteExifChanges(original, changes, written, error))
        return false;
    const qsizetype newScan = JpegScanOffset(written);
    // Everything from the scan marker to the end of the file must match. The lengths are compared
    // first, so that memcmp never reads past the shorter array.
    if (newScan < 0 || written.size() - newScan != original.size() - scan ||
        std::memcmp(written.constData() + newScan, original.constData() + scan,
                    static_cast<std::size_t>(original.size() - scan)) != 0) {
        setError(error, QStringLiteral("the picture data would change"));
        return false;
    }
    return true;
}

} // namespace

QDateTime TextToDateTime(const QString& text)
{
    const QString s = text.trimmed();
    // The back reference \2 asks for the same separator twice: 2005:03:12 matches, 2005-03/12 does
    // not. The time may be missing, and so may its seconds.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})([-/:.])(\d{1,2})\2(\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    const QRegularExpressionMatch m = pattern.match(s);
    if (m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        QTime time(0, 0, 0);
        if (m.capturedLength(5) > 0)
            time = QTime(m.captured(5).toInt(), m.captured(6).toInt(),
                         m.capturedLength(7) > 0 ? m.captured(7).toInt() : 0);
        const QDateTime value(date, time, Qt::UTC);
        // A text of this shape with an impossible date, such as 2005-02-30, ends here as invalid
        // and is not tried with the system's formats.
        return date.isValid() && time.isValid() && validYear(value) ? value : QDateTime();
    }
    const QLocale locale = QLocale::system();
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDateTime value = locale.toDateTime(s, type);
        // A date without a time counts as midnight.
        if (!value.isValid()) {
            const QDate date = locale.toDate(s, type);
            if (date.isValid())
                value = QDateTime(date, QTime(0, 0, 0));
        }
        // The clock digits are taken over, not converted: EXIF dates carry no zone here, and under
        // UTC no daylight saving change can shift or reject them.
        if (validYear(value))
            return QDateTime(value.date(), value.time(), Qt::UTC);
    }
    return QDateTime();
}

QString DateTimeText(const QString& format, const QDateTime& value)
{
    if (!validYear(value))
        return QString();
    // The C locale keeps the digits and names the same whatever language the system uses, as a
    // stored EXIF date needs.
    return QLocale::c().toString(value, format);
}

// The decimals set the denominator: "6.30" loses its last zero and gives 63/10, "50" gives 50/1.
// Point and comma both work. When false is returned the two outputs are untouched.
bool FocalLengthRational(const QString& text, std::uint32_t& numerator, std::uint32_t& denominator)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{1,9})(?:[.,](\d{1,8}))?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QString whole = m.captured(1);
    QString fraction = m.captured(2);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    std::uint64_t d = 1;
    for (int i = 0; i < fraction.size(); ++i)
        d *= 10;
    // Nine whole digits and eight decimals stay below 10^17, so the 64-bit sum cannot overflow.
    // The limit check then refuses what a RATIONAL cannot hold: 50.12345678 would need the
    // numerator 5012345678.
    const std::uint64_t n = whole.toULongLong() * d + (fraction.isEmpty() ? 0 : fraction.toULongLong());
    if (n > std::numeric_limits<std::uint32_t>::max() || d > std::numeric_limits<std::uint32_t>::max())
        return false;
    numerator = static_cast<std::uint32_t>(n);
    denominator = static_cast<std::uint32_t>(d);
    return true;
}

// photo.jpg becomes photo.~jpg; a name without a dot gets the tilde at its end.
QString BackupFileName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return fileName + QLatin1Char('~');
    return fileName.left(dot + 1) + QLatin1Char('~') + fileName.mid(dot + 1);
}

// Walks the segments from the start marker and gives the offset of the 0xFF directly before the
// first scan marker 0xDA, or -1 when the chain breaks or ends before one. Searching for the two
// bytes instead could hit the scan of a thumbnail embedded in the EXIF segment.
qsizetype JpegScanOffset(const QByteArray& jpeg)
{
    const auto* p = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return -1;
    qsizetype pos = 2;
    while (pos + 1 < size) {
        if (p[pos] != 0xFF)
            return -1;
        qsizetype at = pos;
        while (at + 1 < size && p[at + 1] == 0xFF)
            ++at; // fill bytes
        if (at + 1 >= size)
            return -1;
        const unsigned char marker = p[at + 1];
        if (marker == 0xDA)
            return at;
        if (marker == 0xD9 || marker == 0x00)
            return -1;
        // These markers stand alone, with no length field behind them.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos = at + 2;
            continue;
        }
        if (at + 3 >= size)
            return -1;
        const qsizetype length = (qsizetype(p[at + 2]) << 8) | p[at + 3];
        if (length < 2)
            return -1;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // ends at 20. A length reaching past the data ends the loop and gives -1.
        pos = at + 2 + length;
    }
    return -1;
}

bool WriteExifFile(const QString& fileName, const TExifChanges& changes, QString* error)
{
    // Nothing to change is a success, and the file is not even opened.
    if (changes.Empty())
        return true;
    QByteArray original;
    if (!ReadEditedFile(fileName, original, error))
        return false;
    QByteArray written;
    return composeBytes(original, changes, written, error) && ReplaceFileContents(fileName, written, error);
}

// Make, model, date and orientation are written on every call, so an empty text or an invalid time
// blanks the item in the file. Only the focal length is left as it is, when its text is no usable
// number.
bool SaveExifProperties(const QString& fileName, const QString& make, const QString& model,
                        const QString& focalLength, const QDateTime& shootTime, int orientation, QString* error)
{
    TExifChanges changes;
    changes.Make = make;
    changes.Model = model;
    changes.DateTimeOriginal = DateTimeText(QStringLiteral("yyyy:MM:dd HH:mm:ss"), shootTime);
    changes.Orientation = static_cast<std::uint16_t>(orientation < 0 || orientation > 0xFFFF ? 0 : orientation);
    std::uint32_t n = 0;
    std::uint32_t d = 1;
    if (FocalLengthRational(focalLength, n, d))
        changes.FocalLength = std::make_pair(n, d);
    return WriteExifFile(fileName, changes, error);
}

bool EditExifFile(const QString& fileName, const TExifChanges& changes, bool makeBackup, QString* error)
{
    // Taken before anything is written, because replacing the file would change it; both the
    // backup and the edited file get this time.
    const TFileTime time = GetFileWriteTime(fileName);
    QByteArray original;
    if (!ReadEditedFile(fileName, original, error))
        return false;
    // Everything that can be known before the file is touched is checked
    // before the backup is made: a refused edit leaves no backup behind.
    QByteArray written;
    if (!changes.Empty() && (!composeBytes(original, changes, written, error) || !CanReplaceFile(fileName, error)))
        return false;
    // Stays Exists when no backup is asked for, so the clean-up after a failed write never removes
    // a file this call did not create.
    TCreateResult made = TCreateResult::Exists;
    const QString backup = BackupFileName(fileName);
    if (makeBackup) {
        const int mode = FilePermissionBits(fileName);
        QString reason;
        // The backup gets the bytes already read, the same ones the edit was composed from. Only
        // Failed stops the edit; a backup name already taken does not.
        made = CreateFileOnce(backup, original, static_cast<unsigned>(mode < 0 ? 0644 : mode), time, &reason);
        if (made == TCreateResult::Failed) {
            setError(error, QStringLiteral("the backup copy cannot be made: ") + reason);
            return false;
        }
    }
    // Comes after the backup on purpose: a call without changes can still be used to make the
    // copy.
    if (changes.Empty())
        return true;
    if (!ReplaceFileContents(fileName, written, error)) {
        // The file is as it was, so a backup made for this edit only would
        // be a stray copy.
        if (made == TCreateResult::Created)
            QFile::remove(backup);
        return false;
    }
    SetFileWriteTime(fileName, time);
    // The file keeps its modification time, by which the desktop's thumbnail
    // cache tells a changed file: its entries must go, or a turned picture
    // would keep showing its old thumbnail.
    TThumbnailCache().Forget(fileName);
    return true;
}

bool ReadEditedFile(const QString& fileName, QByteArray& bytes, QString* error)
{
    QFile file;
    if (!OpenRegularFile(fileName, file)) {
        setError(error, QStringLiteral("not a readable regular file"));
        return false;
    }
    // Checked before reading, so that an oversized file is never loaded into memory.
    if (file.size() > MaxEditedFileSize) {
        setError(error, QStringLiteral("the file is too large"));
        return false;
    }
    bytes = file.readAll();
    // readAll returns what it got even when reading broke off. Without this check a partial file
    // could be taken for the whole and written back.
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}
