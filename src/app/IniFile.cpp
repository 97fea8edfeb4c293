#include "app/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include "shell/FileAccess.h"
#include "shell/FileNames.h"

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Inside double quotes a backslash followed by n or r stands for a line feed
// or a carriage return, two backslashes for one; any other backslash stands
// for itself, as in files written before values were escaped.
QString unescape(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('\\') && next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
            ++i;
        } else if (c == QLatin1Char('\\') && next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
            ++i;
        } else if (c == QLatin1Char('\\') && next == QLatin1Char('\\')) {
            out += c;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// A profile value may be written in quotes to keep leading or trailing
// blanks; the reader strips one pair.
QString unquote(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if (first == QLatin1Char('"') && value.back() == first)
            return unescape(value.mid(1, value.size() - 2));
        if (first == QLatin1Char('\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// The text that reads back as Value. Plain values are written as they are;
// one that reading would change (blanks at its ends are trimmed, a pair of
// quotes around it is stripped, a line break would end the line) is written
// in double quotes with its line breaks and backslashes escaped.
QString encodeValue(const QString& value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const QChar last = value.back();
    const auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    const bool needsQuotes = first.isSpace() || last.isSpace() || isQuote(first) || isQuote(last)
        || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Decimal, or hexadecimal with "$" or "0x" as the class library accepts.
bool parseInteger(const QString& text, int& out)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("-$")))
        v = -t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Hexadecimal colours such as $FF00000F fill all 32 bits.
    if (!ok || v < -2147483648LL || v > 4294967295LL)
        return false;
    out = static_cast<int>(static_cast<unsigned int>(v));
    return true;
}

} // namespace

TIniFile::TIniFile(const QString& fileName)
    : FFileName(fileName)
{
    // Opened once, as a regular file: a pipe in its place would block the start.
    QFile file;
    if (!OpenRegularFile(fileName, file))
        return;
    if (file.size() > MaxBytes) {
        FRefused = true;
        return;
    }
    QByteArray data = file.read(MaxBytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Values are mostly file names: bytes that are not UTF-8 are kept as
    // file names keep them, and written back as they were.
    const QStringList lines = DecodeFileName(data).split(QLatin1Char('\n'));
    QString section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString text = lines.at(i);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (i == lines.size() - 1 && text.isEmpty())
            break;
        Line line;
        line.Text = text;
        const QString trimmed = text.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            line.Header = true;
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.contains(QLatin1Char('='))) {
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            line.Key = trimmed.left(eq).trimmed();
            line.Value = unquote(trimmed.mid(eq + 1).trimmed());
        }
        line.Section = section;
        FLines.push_back(line);
    }
}

int TIniFile::findKey(const QString& section, const QString& key) const
{
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const Line& line = FLines[i];
        if (!line.Header && !line.Key.isEmpty() && sameName(line.Section, section) && sameName(line.Key, key))
            return static_cast<int>(i);
    }
    return -1;
}

// The index after the last key line of the first section of that name, or -1.
int TIniFile::findSectionEnd(const QString& section) const
{
    int end = -1;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const Line& line = FLines[i];
        if (line.Header && sameName(line.Section, section)) {
            end = static_cast<int>(i) + 1;
            for (std::size_t j = i + 1; j < FLines.size() && !FLines[j].Header; ++j)
                if (!FLines[j].Key.isEmpty())
                    end = static_cast<int>(j) + 1;
            return end;
        }
    }
    return end;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int i = findKey(section, key);
    return i < 0 ? defaultValue : FLines[static_cast<std::size_t>(i)].Value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const int i = findKey(section, key);
    int value = 0;
    if (i < 0 || !parseInteger(FLines[static_cast<std::size_t>(i)].Value, value))
        return defaultValue;
    return value;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return findKey(section, key) >= 0;
}

bool TIniFile::HasValues() const
{
    for (const Line& line : FLines)
        if (!line.Key.isEmpty())
            return true;
    return false;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    for (const Line& line : FLines)
        if (!line.Header && !line.Key.isEmpty() && sameName(line.Section, section))
            keys << line.Key;
    return keys;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString encoded = encodeValue(value);
    Line line;
    line.Section = section;
    line.Key = key;
    line.Value = value;
    line.Text = key + QLatin1Char('=') + encoded;
    const int existing = findKey(section, key);
    if (existing >= 0) {
        Line& old = FLines[static_cast<std::size_t>(existing)];
        if (old.Value == value && old.Text == line.Text)
            return;
        line.Section = old.Section;
        line.Key = old.Key;
        line.Text = old.Key + QLatin1Char('=') + encoded;
        old = line;
        FDirty = true;
        return;
    }
    int end = findSectionEnd(section);
    if (end < 0) {
        if (!FLines.empty() && !FLines.back().Text.trimmed().isEmpty()) {
            Line blank;
            blank.Section = FLines.back().Section;
            FLines.push_back(blank);
        }
        Line header;
        header.Header = true;
        header.Section = section;
        header.Text = QLatin1Char('[') + section + QLatin1Char(']');
        FLines.push_back(header);
        end = static_cast<int>(FLines.size());
    }
    FLines.insert(FLines.begin() + end, line);
    FDirty = true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::UpdateFile()
{
    FError.clear();
    if (FRefused) {
        FError = QStringLiteral("the file is larger than %1 bytes").arg(MaxBytes);
        return false;
    }
    if (!FDirty)
        return true;
    QByteArray data;
    for (const Line& line : FLines) {
        data += EncodeFileName(line.Text);
        data += '\n';
    }
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        FError = file.errorString();
        return false;
    }
    FDirty = false;
    return true;
}
