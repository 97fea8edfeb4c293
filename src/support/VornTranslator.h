// TVornTranslator: the interface translator, a table of translated texts and
// the font that translated forms switch to. At most one is installed
// (Translator); without it every lookup passes the built-in text through.
// UI thread only.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "support/HashTable.h"

class TVornTranslator {
public:
    THashTable Strings;
    int FontCharset = 1;
    QString FontName;
    int FontSize = 9;
    // Told of every lookup with its key and built-in text, before the table
    // answers: lets a check list every text the program shows.
    std::function<void(const QString& key, const QString& defaultText)> OnLookup;

    // The table's text for Key, or Default when it has none or an empty one.
    QString Lookup(const QString& key, const QString& defaultText);
};

// The installed translator, or null.
TVornTranslator* Translator();
// Installs a translator (taking ownership), or removes it with null.
void SetTranslator(std::unique_ptr<TVornTranslator> translator);

QString TranslateKey(const QString& key, const QString& defaultText);
QString TranslateText(const QString& text);
// \n, \r, \s and \\ become line feed, carriage return, space and backslash.
QString UnescapeText(const QString& text);
