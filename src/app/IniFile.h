// TIniFile: a reader and writer of Windows profile (INI) files. Section and
// key names compare without regard to case; integers are decimal, Booleans
// 1 and 0; an integer key holding text reads as its default. Lines it does
// not change (comments, unknown keys and sections) are written back as they
// were. Writing goes to a temporary file beside the target, which is then
// renamed over it, so a failed write leaves the previous file whole.
// Text is read and written as file names carry it (shell/FileNames.h): bytes
// that are not UTF-8 come back as they were. A file larger than MaxBytes is
// not read, and never written over.
// Not thread-safe; one owner.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

class TIniFile {
public:
    // No settings file is this large; reading one that is would take long.
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;

    // Reads FileName when it exists; a missing or unreadable file reads as
    // empty, and so does one larger than MaxBytes.
    explicit TIniFile(const QString& fileName);

    // True when the file was larger than MaxBytes: UpdateFile then leaves it
    // alone.
    bool Refused() const { return FRefused; }

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // True when the file holds at least one key (a settings file written before).
    bool HasValues() const;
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
    bool FRefused = false;
    QString FError;
};
