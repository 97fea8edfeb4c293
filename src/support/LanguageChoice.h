// Which translation table the user's language asks for, from the locale
// variables as gettext reads them, and where the tables are. Any thread.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class TVornTranslator;

struct TLocaleVariables {
    QString Language;   // LANGUAGE: a colon-separated list of preferences
    QString LcAll;      // LC_ALL
    QString LcMessages; // LC_MESSAGES
    QString Lang;       // LANG

    static TLocaleVariables FromEnvironment();
};

// The name of the table to load (one of Available, such as "de" or "zh_CN"),
// or empty for the built-in English texts. The messages locale is the first
// set of LC_ALL, LC_MESSAGES and LANG; LANGUAGE, when set, replaces it with
// its list of preferences, except under the C or POSIX locale. Each entry is
// tried as language_TERRITORY@modifier, language_TERRITORY, language@modifier
// and language (the codeset dropped); an English, C or POSIX entry ends the
// search with English, as does a list in which nothing has a table.
QString ChooseTranslationTable(const TLocaleVariables& locale, const QStringList& available);

// The folders that may hold the tables, first found first used: the
// installed share folder relative to the executable, then the build tree's.
QStringList TranslationFolders(const QString& executableFolder);

// The table names (file names without ".txt") present in Folders.
QStringList AvailableTranslationTables(const QStringList& folders);

// The translator for the user's language with its table loaded, or null
// when English is asked for, no table matches or the table cannot be read.
// Path receives the file it was loaded from.
std::unique_ptr<TVornTranslator> LoadUserTranslation(const QString& executableFolder, const TLocaleVariables& locale,
                                                     QString* path = nullptr);
