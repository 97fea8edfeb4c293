/*
 * Turns the locale variables into the name of a translation table and loads that table.
 * LoadUserTranslation lists the tables in the folders, lets ChooseTranslationTable pick one name,
 * then opens the first folder's file of that name. An empty name means the built-in English texts
 * and yields no translator. The choice itself works only on its arguments, so it can be run with
 * any variables and table list.
 */
#include "support/LanguageChoice.h"

#include <QDir>
#include <QFileInfo>

#include "support/TranslationTable.h"
#include "support/VornTranslator.h"

namespace {

const QLatin1String kTableSuffix(".txt");

// An unset variable reads as an empty string, so unset and empty are treated alike below.
QString environmentValue(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Covers forms with a codeset or modifier as well, such as "C.UTF-8".
bool isPlainLocale(const QString& name)
{
    return name == QLatin1String("C") || name == QLatin1String("POSIX") || name.startsWith(QLatin1String("C."))
           || name.startsWith(QLatin1String("C@"));
}

// "de_AT.UTF-8@euro" gives de_AT@euro, de_AT, de@euro, de.
QStringList candidatesOf(const QString& entry)
{
    QString name = entry;
    QString modifier;
    // The modifier is cut off first and keeps its '@', so it can be appended as it is; the codeset
    // is then dropped from what remains.
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = name.mid(at);
        name.truncate(at);
    }
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    const QString language = underscore >= 0 ? name.left(underscore) : name;
    QStringList candidates;
    // Skips repeats and candidates with no language part. For "de" the name and the language are
    // equal, so it is listed once; "@euro" alone gives nothing.
    const auto add = [&candidates](const QString& candidate) {
        if (!candidate.isEmpty() && !candidate.startsWith(QLatin1Char('@')) && !candidates.contains(candidate))
            candidates.append(candidate);
    };
    if (!modifier.isEmpty())
        add(name + modifier);
    add(name);
    if (!modifier.isEmpty())
        add(language + modifier);
    add(language);
    return candidates;
}

bool isEnglish(const QString& entry)
{
    return entry == QLatin1String("en") || entry.startsWith(QLatin1String("en_")) ||
           entry.startsWith(QLatin1String("en.")) || entry.startsWith(QLatin1String("en@"));
}

} // namespace

TLocaleVariables TLocaleVariables::FromEnvironment()
{
    return {environmentValue("LANGUAGE"), environmentValue("LC_ALL"), environmentValue("LC_MESSAGES"),
            environmentValue("LANG")};
}

QString ChooseTranslationTable(const TLocaleVariables& locale, const QStringList& available)
{
    QString messagesLocale = locale.LcAll;
    if (messagesLocale.isEmpty())
        messagesLocale = locale.LcMessages;
    if (messagesLocale.isEmpty())
        messagesLocale = locale.Lang;
    // Tested before LANGUAGE is looked at, so with LC_ALL=C a preference list such as "de:fr" has
    // no effect.
    if (isPlainLocale(messagesLocale))
        return QString();

    QStringList entries;
    if (!locale.Language.isEmpty())
        entries = locale.Language.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    else if (!messagesLocale.isEmpty())
        entries.append(messagesLocale);

    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        // Ends the whole search and not just this entry: with "pt:en:de" and no Portuguese table
        // the result is English, and "de" is never tried.
        if (isPlainLocale(entry) || isEnglish(entry))
            return QString();
        for (const QString& candidate : candidatesOf(entry)) {
            // Entries are the outer loop, so all forms of an earlier preference win over a later
            // one. With "de_AT:fr" and tables "de" and "fr", "de" is chosen.
            if (available.contains(candidate))
                return candidate;
        }
    }
    return QString();
}

QStringList TranslationFolders(const QString& executableFolder)
{
    const QDir bin(executableFolder);
    // An absolute data folder (a prefix's own layout) is used as it stands.
    const QString data = QStringLiteral(MIREL_INSTALL_PKGDATADIR);
    // A relative data folder is taken from the parent of the executable's folder: "/usr/bin" with
    // "share/app" gives "/usr/share/app/translations" once cleanPath has resolved the "..".
    const QString installed = QDir::isAbsolutePath(data) ? data : QStringLiteral("../") + data;
    return {QDir::cleanPath(bin.filePath(installed + QStringLiteral("/translations"))),
            QDir::cleanPath(bin.filePath(QStringLiteral("translations")))};
}

QStringList AvailableTranslationTables(const QStringList& folders)
{
    QStringList names;
    for (const QString& folder : folders) {
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*") + kTableSuffix}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            const QString name = file.chopped(kTableSuffix.size());
            // A table present in both folders is listed once; which file is used is settled later
            // by the folder order in LoadUserTranslation.
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names;
}

std::unique_ptr<TVornTranslator> LoadUserTranslation(const QString& executableFolder, const TLocaleVariables& locale,
                                                     QString* path)
{
    const QStringList folders = TranslationFolders(executableFolder);
    const QString name = ChooseTranslationTable(locale, AvailableTranslationTables(folders));
    if (name.isEmpty())
        return nullptr;
    for (const QString& folder : folders) {
        const QString file = QDir(folder).filePath(name + kTableSuffix);
        // The name may come from a later folder only, so a folder without that file is passed
        // over.
        if (!QFileInfo(file).isFile())
            continue;
        auto translator = std::make_unique<TVornTranslator>();
        if (!LoadTranslationTable(file, *translator))
            return nullptr;
        // Written only after a successful load, so the caller's string is unchanged whenever null
        // is returned.
        if (path)
            *path = file;
        return translator;
    }
    return nullptr;
}
