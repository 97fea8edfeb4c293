/*
 * Turns raw property items into the text shown for a picture and collects the fields kept per
 * picture. ReadExifFields drives it: GetPropertyText makes a plain text from the stored bytes,
 * then the Format functions rewrite that text, not the bytes. A missing or unreadable item travels
 * through as an empty text, which the Format functions pass on unchanged, so emptiness alone tells
 * that a field is absent. The file name tests look only at the name and never open the file.
 */
#include "imaging/ExifProperties.h"

#include <cmath>
#include <cstring>

#include <QFileInfo>

#include "imaging/GdipImage.h"
#include "imaging/RawCodec.h"
#include "support/VornTranslator.h"

namespace {

// The integer value of a text, 0 when it is not one (or does not fit).
int toIntDef0(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// Stops at the first zero byte, so padding or leftovers behind the terminator never reach the
// display; a value without a terminator is taken whole.
QString asciiText(const QByteArray& value)
{
    const int zero = value.indexOf('\0');
    const QByteArray bytes = zero < 0 ? value : value.left(zero);
    const QString text = QString::fromUtf8(bytes);
    // Texts that are not UTF-8 come from older cameras' 8-bit code pages.
    return text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : text;
}

// Copied with memcpy because the bytes in a QByteArray need not be aligned for a 32-bit read, as
// with the second half of a rational. The caller checks that four bytes are there.
std::int32_t signed32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<std::int32_t>(v);
}

} // namespace

QString GetPropertyText(const TGdipImage& image, std::uint32_t tag)
{
    if (image.GetPropertyItemSize(tag) == 0)
        return QString();
    TPropertyItem item;
    if (image.GetPropertyItem(tag, item) != Ok)
        return QString();
    const QByteArray& v = item.Value;
    // The stored type decides the reading, not the tag. Numeric items show their first value only,
    // and one shorter than its type needs gives an empty text instead of a read past the end.
    switch (item.Type) {
    case PropertyTagTypeASCII: return asciiText(v);
    case PropertyTagTypeShort: {
        if (v.size() < 2)
            return QString();
        std::uint16_t value;
        std::memcpy(&value, v.constData(), 2);
        return QString::number(value);
    }
    case PropertyTagTypeLong:
    case PropertyTagTypeSLONG:
        return v.size() < 4 ? QString() : QString::number(signed32(v.constData()));
    case PropertyTagTypeRational:
    case PropertyTagTypeSRational:
        if (v.size() < 8)
            return QString();
        return QString::asprintf("%d/%d", signed32(v.constData()), signed32(v.constData() + 4));
    default: return QString();
    }
}

bool HasProperty(const TGdipImage& image, std::uint32_t tag)
{
    return image.GetPropertyItemSize(tag) != 0;
}

QString FormatExposureTime(const QString& text)
{
    // Also the index of the first denominator character, since indexOf counts from 0; 0 here means
    // that there is no slash.
    const int p = text.indexOf(QLatin1Char('/')) + 1; // position from 1
    if (p == 0)
        return text;
    // Zeros are stripped in pairs from the ends of numerator and denominator.
    int i = p - 1;
    int l = text.length();
    // Dropping one zero from both sides divides both by ten. For 10/1250, i goes from 2 to 1 and l
    // from 7 to 6, leaving 1 and 125. The bounds keep i from passing the start of the text and l
    // from passing the slash.
    while (i > 0 && l > p && text[i - 1] == QLatin1Char('0') && text[l - 1] == QLatin1Char('0')) {
        --i;
        --l;
    }
    int n = toIntDef0(text.left(i));
    int d = toIntDef0(text.mid(p, l - p));
    if (n == d)
        return QStringLiteral("1");
    if (d == 0)
        return text;
    int whole = 0;
    // 10/4 gives whole 2 and leaves 2/4, which the halving below turns into 1/2, so the result is
    // "2 1/2".
    if (d < n) {
        whole = n / d;
        n = n % d;
    }
    // Long fractions become one over something, rounded with halves to even: 2/25 gives 12.5 and
    // so 1/12.
    if (n > 1 && d >= 10) {
        d = static_cast<int>(std::nearbyint(static_cast<double>(d) / n));
        n = 1;
    }
    if (n > 1 && d > 1) {
        // The loop ends because n is above 0 here and each pass halves it.
        while (n % 2 == 0 && d % 2 == 0) {
            n /= 2;
            d /= 2;
        }
    }
    QString result = QString::asprintf("%d/%d", n, d);
    if (whole > 0)
        result = QString::asprintf("%d %s", whole, qPrintable(result));
    return result;
}

QString FormatFocalLength(const QString& text)
{
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return text;
    const int n = toIntDef0(text.left(slash));
    const int d = toIntDef0(text.mid(slash + 1));
    // toIntDef0 also gives 0 for a denominator that is no number, so such a text comes back as it
    // was, and the division below never meets a zero.
    if (d == 0)
        return text;
    return QString::number(static_cast<qint64>(std::nearbyint(static_cast<double>(n) / d)));
}

QString FormatShootDate(const QString& text)
{
    QString result = text;
    int end = text.indexOf(QLatin1Char(' '));
    if (end < 0)
        end = text.length();
    // For an empty text this gives -1 and the loop does not run. A text without a space keeps its
    // last character as it is.
    end = std::min(end, static_cast<int>(text.length()) - 1);
    for (int i = 0; i < end; ++i) {
        const QChar c = result[i];
        // Other separators change too: 2005/03/12 becomes 2005-03-12. The time behind the space
        // keeps its colons.
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('-'))
            result[i] = QLatin1Char('-');
    }
    return result;
}

QString OrientationName(int orientation)
{
    const QString mirror = TranslateText(QStringLiteral("Mirror Horizontally"));
    switch (orientation) {
    case 1: return TranslateText(QStringLiteral("Normal"));
    case 2: return mirror;
    case 3: return TranslateText(QStringLiteral("Ratate 180 Degrees"));
    case 4: return TranslateText(QStringLiteral("Mirror Vertically"));
    case 5: return mirror + QStringLiteral("+") + TranslateText(QStringLiteral("Levorotation 270 Degrees"));
    case 6: return TranslateText(QStringLiteral("Levorotation 90 Degrees"));
    case 7: return mirror + QStringLiteral("+") + TranslateText(QStringLiteral("Levorotation 90 Degrees"));
    case 8: return TranslateText(QStringLiteral("Levorotation 270 Degrees"));
    default: return QString();
    }
}

QStringList OrientationNames()
{
    QStringList names;
    // Starts at 0 although that name is empty, so that an index in the list equals the orientation
    // value.
    for (int i = 0; i <= 8; ++i)
        names << OrientationName(i);
    return names;
}

bool IsExifFileName(const QString& path)
{
    // Only the part behind the last dot counts, in lower case.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe") ||
           suffix == QLatin1String("jfif") || suffix == QLatin1String("heic") || suffix == QLatin1String("heif") ||
           suffix == QLatin1String("avif") || suffix == QLatin1String("jxl") || IsRawFileName(path);
}

bool IsExifEditableFileName(const QString& path)
{
    return IsExifFileName(path) && !IsRawFileName(path);
}

int TextToIntDef0(const QString& text)
{
    return toIntDef0(text);
}

TExifFields ReadExifFields(const TGdipImage& image)
{
    TExifFields f;
    f.HasThumbData = HasProperty(image, PropertyTagThumbnailData);
    f.EquipMake = GetPropertyText(image, PropertyTagEquipMake);
    f.EquipModel = GetPropertyText(image, PropertyTagEquipModel);
    f.ExposureTime = FormatExposureTime(GetPropertyText(image, PropertyTagExifExposureTime));
    f.FocalLength = FormatFocalLength(GetPropertyText(image, PropertyTagExifFocalLength));
    f.DTOrigin = FormatShootDate(GetPropertyText(image, PropertyTagExifDTOrig));
    f.Orientation = toIntDef0(GetPropertyText(image, PropertyTagOrientation));
    // Orientation 0 stands for a missing or unreadable item and does not count. Thumbnail data
    // alone does not count either; it has its own flag.
    f.HasExifInfo = f.Orientation > 0 || !f.EquipMake.isEmpty() || !f.EquipModel.isEmpty() ||
                    !f.ExposureTime.isEmpty() || !f.FocalLength.isEmpty() || !f.DTOrigin.isEmpty();
    return f;
}
