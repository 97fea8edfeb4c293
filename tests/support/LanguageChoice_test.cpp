/*
 * Checks how a user's locale settings lead to a translation table, first as a choice among names
 * and then with real files. The rows of kChoices give ChooseTranslationTable four variables and a
 * fixed list of tables, and an empty result stands for the built-in English texts. The later tests
 * build a throwaway install prefix and go through LoadUserTranslation, so that the search folders,
 * the choice and the loading are exercised together. The locale values are passed in as arguments,
 * not set in the environment.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "support/LanguageChoice.h"
#include "support/VornTranslator.h"

namespace {

// Four variables and the table they should lead to. An empty variable counts as not set, and an
// empty chosen means that no table is used.
struct TChoiceRow {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* chosen;
};

// Tables as shipped, plus a Latin-script Serbian one for the modifier rows.
const QStringList kAvailable = {QStringLiteral("de"), QStringLiteral("zh_CN"), QStringLiteral("sr@latin")};

// In "fr:de_AT:zh_CN" French has no table, de_AT falls back to de, and zh_CN is never reached. In
// "en:de" English ends the search with the built-in texts although a German table exists. A
// modifier may be dropped, as in de_DE@euro, but is not made up: plain sr_RS does not get
// sr@latin.
const TChoiceRow kChoices[] = {
    // Nothing set, English and the plain locales: the built-in texts.
    {"", "", "", "", ""},
    {"", "", "", "en_US.UTF-8", ""},
    {"", "", "", "en", ""},
    {"", "", "", "C", ""},
    {"", "", "", "C.UTF-8", ""},
    {"", "", "", "POSIX", ""},
    // A territory falls back to the language; the codeset never matters.
    {"", "", "", "de_DE.UTF-8", "de"},
    {"", "", "", "de_AT.UTF-8", "de"},
    {"", "", "", "de_CH", "de"},
    {"", "", "", "de", "de"},
    {"", "", "", "de_DE@euro", "de"},
    {"", "", "", "zh_CN.UTF-8", "zh_CN"},
    {"", "", "", "zh_CN.GB18030", "zh_CN"},
    // Traditional Chinese has no table: no falling back to the Simplified one.
    {"", "", "", "zh_TW.UTF-8", ""},
    {"", "", "", "zh", ""},
    {"", "", "", "fr_FR.UTF-8", ""},
    {"", "", "", "sr_RS.UTF-8@latin", "sr@latin"},
    {"", "", "", "sr_RS.UTF-8", ""},
    // LC_ALL before LC_MESSAGES before LANG; the first one set decides alone.
    {"", "zh_CN.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "zh_CN"},
    {"", "", "zh_CN.UTF-8", "de_DE.UTF-8", "zh_CN"},
    {"", "", "", "zh_CN.UTF-8", "zh_CN"},
    {"", "fr_FR.UTF-8", "", "de_DE.UTF-8", ""},
    {"", "en_GB.UTF-8", "", "de_DE.UTF-8", ""},
    {"", "C", "de_DE.UTF-8", "de_DE.UTF-8", ""},
    // LANGUAGE is a list of preferences tried in order, ahead of the locale.
    {"de", "", "", "zh_CN.UTF-8", "de"},
    {"fr:de_AT:zh_CN", "", "", "en_US.UTF-8", "de"},
    {"zh_CN:de", "", "", "de_DE.UTF-8", "zh_CN"},
    {"fr::zh_CN.UTF-8", "", "", "", "zh_CN"},
    {"en:de", "", "", "de_DE.UTF-8", ""},
    {"fr:it", "", "", "de_DE.UTF-8", ""},
    {"de", "", "", "", "de"},
    // ... except under the plain locale, which asks for untranslated texts.
    {"de", "C", "", "", ""},
    {"de", "", "", "C.UTF-8", ""},
    {"de", "POSIX", "", "zh_CN.UTF-8", ""},
};

} // namespace

TEST(LanguageChoice, TableForEachLocale)
{
    for (const TChoiceRow& row : kChoices) {
        // Filled by position, so the order here has to match the order of the fields in
        // TLocaleVariables.
        const TLocaleVariables locale{QString::fromLatin1(row.language), QString::fromLatin1(row.lcAll),
                                      QString::fromLatin1(row.lcMessages), QString::fromLatin1(row.lang)};
        EXPECT_EQ(ChooseTranslationTable(locale, kAvailable), QString::fromLatin1(row.chosen))
            << "LANGUAGE=" << row.language << " LC_ALL=" << row.lcAll << " LC_MESSAGES=" << row.lcMessages
            << " LANG=" << row.lang;
    }
}

TEST(LanguageChoice, NoTablesMeansEnglish)
{
    EXPECT_EQ(ChooseTranslationTable({QString(), QString(), QString(), QStringLiteral("de_DE.UTF-8")}, {}), QString());
}

namespace {

// Returns void because ASSERT_TRUE needs that. A failure leaves only this function and the calling
// test carries on. The file is closed, and its text written out, when the QFile goes out of scope.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(LanguageChoice, InstalledTablesAreFoundRelativeToTheProgram)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QStringList folders = TranslationFolders(bin);
    ASSERT_EQ(folders.size(), 2);
    // The macro has to be a string literal for the joining to work, and a relative path, because
    // QTemporaryDir::filePath gives an empty string for an absolute one.
    EXPECT_EQ(folders[0], QDir::cleanPath(prefix.filePath(QStringLiteral(MIREL_INSTALL_PKGDATADIR "/translations"))));
    EXPECT_EQ(folders[1], QDir::cleanPath(bin + QStringLiteral("/translations")));

    // German is in both folders with different texts, which shows whose copy wins; Chinese is only
    // in the second, and README has no .txt ending and must not be taken for a table.
    writeFile(folders[0] + QStringLiteral("/de.txt"), "actOpenDir=&Durchsuchen...\n");
    writeFile(folders[1] + QStringLiteral("/de.txt"), "actOpenDir=from the build tree\n");
    writeFile(folders[1] + QStringLiteral("/zh_CN.txt"), "actOpenDir=\xE6\xB5\x8F\xE8\xA7\x88\n");
    writeFile(folders[0] + QStringLiteral("/README"), "not a table\n");
    // A table present in both folders is listed once.
    EXPECT_EQ(AvailableTranslationTables(folders), (QStringList{QStringLiteral("de"), QStringLiteral("zh_CN")}));

    QString path;
    std::unique_ptr<TVornTranslator> german =
        LoadUserTranslation(bin, {QString(), QString(), QString(), QStringLiteral("de_AT.UTF-8")}, &path);
    ASSERT_TRUE(german);
    // The folder of the installed program comes before the one next to the binary.
    EXPECT_EQ(path, folders[0] + QStringLiteral("/de.txt"));
    EXPECT_EQ(german->Lookup(QStringLiteral("actOpenDir"), QString()), QStringLiteral("&Durchsuchen..."));

    std::unique_ptr<TVornTranslator> chinese =
        LoadUserTranslation(bin, {QStringLiteral("zh_CN"), QString(), QString(), QString()}, &path);
    ASSERT_TRUE(chinese);
    // The search goes on to the second folder when the first has no such table.
    EXPECT_EQ(path, folders[1] + QStringLiteral("/zh_CN.txt"));
    EXPECT_EQ(chinese->Lookup(QStringLiteral("actOpenDir"), QString()), QString::fromUtf8("\xE6\xB5\x8F\xE8\xA7\x88"));

    // Both give null, English because it needs no table and French because there is none.
    EXPECT_FALSE(LoadUserTranslation(bin, {QString(), QString(), QString(), QStringLiteral("en_US.UTF-8")}));
    EXPECT_FALSE(LoadUserTranslation(bin, {QString(), QString(), QString(), QStringLiteral("fr_FR.UTF-8")}));
}

TEST(LanguageChoice, UnreadableTableLoadsNothing)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    // Makes a folder with the name of the table. It cannot be read as a file even by a user whom
    // permission bits do not stop.
    QDir().mkpath(bin + QStringLiteral("/translations/de.txt"));
    EXPECT_FALSE(LoadUserTranslation(bin, {QString(), QString(), QString(), QStringLiteral("de_DE.UTF-8")}));
}
