/*
 * Reads a text table of key=value lines into a translator. LoadTranslationTable checks the file
 * and hands its bytes to ParseTranslationTable, which goes line by line and keeps track of the
 * current section. Entries are split while still escaped and unescaped afterwards, so that an
 * escaped '=' is not taken for the separator. Faulty lines are noted and skipped, and do not make
 * the load fail.
 */
#include "support/TranslationTable.h"

#include <QFile>

#include "shell/FileAccess.h"
#include "support/VornTranslator.h"

namespace {

// Far beyond any real table; keeps a wrong file from filling the memory.
constexpr qint64 kMaxTableBytes = 16 * 1024 * 1024;

// Splits a line at its first '=' that is not part of an escape pair. False
// when the line has none.
bool splitEntry(const QString& line, QString& key, QString& value)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\')) {
            // Steps over the character after a backslash, so "a\=b=c" splits into the key "a\=b"
            // and the value "c".
            ++i;
            continue;
        }
        if (line.at(i) == QLatin1Char('=')) {
            key = line.left(i).trimmed();
            value = line.mid(i + 1).trimmed();
            return true;
        }
    }
    return false;
}

// A key may hold '=' (the lines of a value list are keys), written "\=".
QString unescapeKey(const QString& raw)
{
    QString result;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < raw.size(); ++i) {
        if (raw.at(i) != QLatin1Char('\\'))
            continue;
        if (raw.at(i + 1) == QLatin1Char('=')) {
            // The text before each "\=" is unescaped on its own and a plain '=' added, so "a\=b"
            // becomes "a=b".
            result += UnescapeText(raw.mid(start, i - start)) + QLatin1Char('=');
            start = i + 2;
        }
        // Skips the second half of any pair, so that the last backslash of "\\" is not read as the
        // start of "\=".
        ++i;
    }
    return result + UnescapeText(raw.mid(start));
}

void note(QStringList* problems, int lineNumber, const QString& text)
{
    // Callers that do not want the messages pass null.
    if (problems)
        problems->append(QStringLiteral("line %1: %2").arg(lineNumber).arg(text));
}

void readFontEntry(TVornTranslator& translator, const QString& key, const QString& value, int lineNumber,
                   QStringList* problems)
{
    const QString name = key.toLower();
    if (name == QLatin1String("name")) {
        translator.FontName = UnescapeText(value);
        return;
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    // Values that are not numbers or lie out of range leave the translator's setting as it was and
    // are noted.
    if (name == QLatin1String("size") && ok && number > 0 && number <= 72)
        translator.FontSize = number;
    else if (name == QLatin1String("charset") && ok && number >= 0 && number <= 255)
        translator.FontCharset = number;
    else
        note(problems, lineNumber, QStringLiteral("font entry \"%1\" ignored").arg(key));
}

} // namespace

void ParseTranslationTable(const QByteArray& text, TVornTranslator& translator, QStringList* problems)
{
    QByteArray data = text;
    // A UTF-8 byte order mark would otherwise become part of the first line and hide a section
    // header or comment there.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    // Entries before any section header count as strings, so a table needs no "[strings]" line.
    enum { Strings, Font, Unknown } section = Strings;
    for (int index = 0; index < lines.size(); ++index) {
        const int lineNumber = index + 1;
        // Trimming also removes the carriage return of files with CRLF line ends.
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line with '=' is never a header, so an entry such as "[a]=[b]" stays an entry. Spaces
        // and case inside the brackets do not matter: "[ Font ]" opens the font section.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && !line.contains(QLatin1Char('='))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            section = name == QLatin1String("font") ? Font : name == QLatin1String("strings") ? Strings : Unknown;
            if (section == Unknown)
                note(problems, lineNumber, QStringLiteral("unknown section %1 skipped").arg(line));
            continue;
        }
        QString key;
        QString value;
        if (!splitEntry(line, key, value)) {
            note(problems, lineNumber, QStringLiteral("no '=' in the line"));
            continue;
        }
        // Comes after the split, so a line without '=' is noted even in a skipped section.
        if (section == Unknown)
            continue;
        if (section == Font) {
            readFontEntry(translator, key, value, lineNumber, problems);
            continue;
        }
        const QString unescapedKey = unescapeKey(key);
        if (unescapedKey.isEmpty()) {
            note(problems, lineNumber, QStringLiteral("empty key"));
            continue;
        }
        translator.Strings.Add(unescapedKey, UnescapeText(value));
    }
}

bool LoadTranslationTable(const QString& path, TVornTranslator& translator, QString* error, QStringList* problems)
{
    // Opened once, as a regular file: a pipe in a table's place would block.
    QFile file;
    if (!OpenRegularFile(path, file)) {
        if (error)
            *error = QStringLiteral("not a readable regular file");
        return false;
    }
    // Both failure returns come before parsing, so the translator is unchanged when the load
    // fails.
    if (file.size() > kMaxTableBytes) {
        if (error)
            *error = QStringLiteral("the file is larger than %1 bytes").arg(kMaxTableBytes);
        return false;
    }
    // The read is limited as well, in case the file grows after its size was checked.
    ParseTranslationTable(file.read(kMaxTableBytes), translator, problems);
    return true;
}
