// The folder tree's file types: a text of masks joined by a delimiter and the
// mask list split from it (case-insensitive, sorted, no duplicates). Pure
// logic; owned by one tree, used on its thread.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class TFileTypeMasks {
public:
    TFileTypeMasks();

    // The kept text with line breaks turned into the delimiter and a trailing
    // delimiter removed.
    QString Text() const;
    // An empty text, or one equal to the present text apart from case,
    // changes nothing (false). Otherwise the masks are split anew at
    // Delimiter; as in delimited text, blanks and control characters outside
    // double quotes separate masks too, and "" inside quotes is one quote.
    bool SetText(const QString& text, QChar delimiter);

    const QStringList& Masks() const { return FMasks; }
    // True when the list holds "*.*" or any mask matches Name (case ignored).
    bool Matches(const QString& name) const;

private:
    QString FText;
    QChar FDelimiter;
    QStringList FMasks;
    bool FAll = true;
};
