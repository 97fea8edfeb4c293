// TIniFile: a reader and writer of Windows profile (INI) files. Section and
// key names compare without regard to case; integers are decimal, Booleans
// 1 and 0; an integer key holding text reads as its default. Lines it does
// not change (comments, unknown keys and sections) are written back as they
// were. Writing goes to a temporary file beside the target, which is then
// renamed over it, so a failed write leaves the previous file whole.
// Not thread-safe; one owner.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

class TIniFile {
public:
    // Reads FileName when it exists; a missing or unreadable file reads as empty.
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Writes the file if anything changed. Returns false (and sets Error) when
    // it could not be written; the file on disk is then unchanged.
    bool UpdateFile();
    const QString& Error() const { return FError; }

private:
    struct Line {
        QString Text;     // the line as read or written
        QString Section;  // section it belongs to (empty before the first)
        QString Key;      // empty for headers, comments and blank lines
        QString Value;
        bool Header = false;
    };

    int findKey(const QString& section, const QString& key) const;
    int findSectionEnd(const QString& section) const;

    QString FFileName;
    std::vector<Line> FLines;
    bool FDirty = false;
    QString FError;
};
