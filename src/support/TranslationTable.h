// Reading a translation table file into a translator: UTF-8 text, one
// key=value a line, the escapes UnescapeText reads (plus \= for an equals
// sign inside a key), and an optional [Font] section. Any thread; the
// translator it fills is not installed here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TVornTranslator;

// Adds the entries and font of Text to Translator. Lines it cannot read are
// skipped and described in Problems (with their line numbers).
void ParseTranslationTable(const QByteArray& text, TVornTranslator& translator, QStringList* problems = nullptr);

// Reads the table file at Path into Translator. False, with the reason in
// Error, when the file cannot be read; a readable file always loads.
bool LoadTranslationTable(const QString& path, TVornTranslator& translator, QString* error = nullptr,
                          QStringList* problems = nullptr);
