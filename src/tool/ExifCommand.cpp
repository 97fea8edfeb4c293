// mirel-tool exif FILE... [--make TEXT] [--model TEXT] [--focal TEXT]
// [--date "YYYY-MM-DD HH:MM:SS"] [--orientation N] [--no-backup]: the EXIF
// editor's writer for batches. Only the given fields change; each file keeps
// its last-write time and gets the editor's one-time backup copy.
#include <cstdio>

#include <QFileInfo>
#include <QStringList>

#include "imaging/ExifProperties.h"
#include "imaging/ExifWriter.h"
#include "support/VornTranslator.h"
#include "tool/ToolCommand.h"

namespace {

constexpr const char* Synopsis = "exif FILE... [--make TEXT] [--model TEXT] [--focal TEXT] "
                                 "[--date \"YYYY-MM-DD HH:MM:SS\"] [--orientation N] [--no-backup]";

// Returns the exit status 2, so that callers can report and leave in one statement. With a null
// problem only the usage line is printed. The UTF-8 temporary lives until fprintf has returned,
// which keeps its constData valid.
int usage(const char* problem, const QString& detail = QString())
{
    if (problem)
        std::fprintf(stderr, "mirel-tool exif: %s%s\n", problem,
                     detail.isEmpty() ? "" : (QStringLiteral(": ") + detail).toUtf8().constData());
    std::fprintf(stderr, "Usage: mirel-tool %s\n", Synopsis);
    return 2;
}

// Reads the whole command line before it touches a file, so a bad option at the end leaves every
// file unchanged. Options and file names may come in any order, and a repeated option overrides
// the earlier one.
int runExif(const QStringList& args)
{
    TExifChanges changes;
    bool backup = true;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool takesValue = arg == QLatin1String("--make") || arg == QLatin1String("--model") ||
                                arg == QLatin1String("--focal") || arg == QLatin1String("--date") ||
                                arg == QLatin1String("--orientation");
        if (arg == QLatin1String("--no-backup")) {
            backup = false;
            continue;
        }
        if (!takesValue) {
            if (arg.startsWith(QLatin1String("--")))
                return usage("unknown option", arg);
            files << arg;
            continue;
        }
        if (i + 1 >= args.size())
            return usage("missing value", arg);
        // The next argument is taken whatever it looks like: "--make --model" sets the make to
        // "--model".
        const QString value = args[++i];
        if (arg == QLatin1String("--make")) {
            changes.Make = value.trimmed();
        } else if (arg == QLatin1String("--model")) {
            changes.Model = value.trimmed();
        } else if (arg == QLatin1String("--focal")) {
            QString focal = value.trimmed();
            // Drops a lower-case unit, so "50mm" is converted as "50".
            if (focal.endsWith(QLatin1String("mm")))
                focal.chop(2);
            std::uint32_t n = 0;
            std::uint32_t d = 1;
            if (!FocalLengthRational(focal, n, d))
                return usage("the focal length is not a number", value);
            // Stored as numerator and denominator, the form FocalLengthRational delivers.
            changes.FocalLength = std::make_pair(n, d);
        } else if (arg == QLatin1String("--date")) {
            const QString text = value.trimmed();
            const QDateTime time = TextToDateTime(text);
            // An empty value is let through on purpose of this test; only text that is present but
            // does not read as a date is refused.
            if (!text.isEmpty() && !time.isValid())
                return usage("not a date", value);
            changes.DateTimeOriginal = DateTimeText(QStringLiteral("yyyy:MM:dd HH:mm:ss"), time);
        } else {
            bool ok = false;
            const int orientation = value.trimmed().toInt(&ok);
            // Checked before the cast below, which would otherwise fold a negative or large number
            // into 16 bits.
            if (!ok || orientation < 0 || orientation > 8)
                return usage("the orientation is not a number from 0 to 8", value);
            changes.Orientation = static_cast<std::uint16_t>(orientation);
        }
    }
    if (files.isEmpty())
        return usage("no file given");

    // Looked up once for all files; the English text is used when no translator is installed.
    const QString notJpeg = TranslateKey(QStringLiteral("NotJpegFormat"),
                                         QStringLiteral("The Picture is not JPEG Format, can't Edit it's properties."));
    // One failing file sets the status to 1 for the whole run, but the files after it are still
    // processed.
    int status = 0;
    for (const QString& path : files) {
        QString result;
        // The name is tested before existence, so a missing file with an unsuitable name is
        // reported as not JPEG.
        if (!IsExifEditableFileName(path)) {
            result = notJpeg;
            status = 1;
        } else if (!QFileInfo(path).isFile()) {
            result = QStringLiteral("no such file");
            status = 1;
        } else {
            QString error;
            if (EditExifFile(path, changes, backup, &error)) {
                result = QStringLiteral("written");
            } else {
                result = QStringLiteral("not written: ") + error;
                status = 1;
            }
        }
        std::printf("%s: %s\n", path.toUtf8().constData(), result.toUtf8().constData());
    }
    std::fflush(stdout);
    return status;
}

} // namespace

MIREL_TOOL_COMMAND(exif, "exif", Synopsis, runExif);
