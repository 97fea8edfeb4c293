/*
 * Checks the text format of translation tables and how they are loaded into a TVornTranslator.
 * Single lines and one mixed table go through ParseTranslationTable, which fills the strings and
 * the font fields and notes faulty lines in an optional list while carrying on with the rest. The
 * last tests go through LoadTranslationTable, which reports failure by its result and an optional
 * error text. Entries are read back from Strings directly or through Lookup, which gives the
 * caller's fallback for an empty value.
 */
#include <sys/stat.h>

#include <memory>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "support/TranslationTable.h"
#include "support/VornTranslator.h"

namespace {

// The line is the raw text of the file, while key and value are what remains after trimming and
// unescaping. Since these are C++ literals, "\\n" is a backslash and an n in the file. An escaped
// \s keeps a space at the end that trimming would remove, and \t is no escape here and stays as
// two characters. Some literals are split because a letter such as c after \xBC would be read as
// part of the hexadecimal number.
struct TEntryRow {
    const char* line;
    const char* key;
    const char* value;
};

// One line each, as a table file holds it, and the entry it gives.
const TEntryRow kEntries[] = {
    {"actOpenDir=&Durchsuchen...", "actOpenDir", "&Durchsuchen..."},
    {"  actRevert = &R\xC3\xBC" "ckg\xC3\xA4ngig  ", "actRevert", "&R\xC3\xBC" "ckg\xC3\xA4ngig"},
    {"Time Spent=\xE8\x80\x97\xE6\x97\xB6", "Time Spent", "\xE8\x80\x97\xE6\x97\xB6"},
    // The escapes of UnescapeText, in values and keys alike.
    {"lbTip=Zwei\\nZeilen", "lbTip", "Zwei\nZeilen"},
    {"lbCr=a\\rb", "lbCr", "a\rb"},
    {"lbBreite=Breite:\\s", "lbBreite", "Breite: "},
    {"Original width:\\s=Originalbreite:\\s", "Original width: ", "Originalbreite: "},
    {"lbPath=C:\\\\temp", "lbPath", "C:\\temp"},
    {"lbTab=a\\tb", "lbTab", "a\\tb"},
    // The first '=' outside an escape ends the key; \= is an '=' in a key.
    {"formula=a=b", "formula", "a=b"},
    {"Maker\\=Canon=Hersteller=Canon", "Maker=Canon", "Hersteller=Canon"},
    {"a\\\\=b", "a\\", "b"},
    {"Path not found! %s=Pfad nicht gefunden! %s", "Path not found! %s", "Pfad nicht gefunden! %s"},
};

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(TranslationTable, EachLineGivesItsEntry)
{
    for (const TEntryRow& row : kEntries) {
        // A new translator for each row, so that a count of 1 means this line gave exactly one
        // entry.
        TVornTranslator translator;
        QStringList problems;
        ParseTranslationTable(QByteArray(row.line) + "\n", translator, &problems);
        EXPECT_TRUE(problems.isEmpty()) << row.line << ": " << problems.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(translator.Strings.Count(), 1) << row.line;
        EXPECT_EQ(translator.Strings.ValueOf(utf8(row.key)), utf8(row.value)) << row.line;
    }
}

TEST(TranslationTable, CommentsBlankLinesSectionsAndFont)
{
    // Starts with a UTF-8 byte order mark, which has to be skipped for the first line to be seen
    // as a comment, and mixes both kinds of line ending.
    const QByteArray text = "\xEF\xBB\xBF# German\r\n"
                            "\r\n"
                            "fAdjHue=Farbton anpassen\r\n"
                            "[Font]\r\n"
                            "Name=Noto\\sSans\r\n"
                            "Size=10\r\n"
                            "Charset=134\r\n"
                            "[Strings]\n"
                            "lbHueTip=Farbton:\n"
                            "[Later]\n"
                            "ignored=yes\n"
                            "[font]\n"
                            "size=0\n"
                            "weight=bold\n"
                            "[Strings]\n"
                            "no equals sign here\n"
                            "=no key\n"
                            "empty=\n"
                            "fAdjHue=Farbton\n";
    TVornTranslator translator;
    QStringList problems;
    ParseTranslationTable(text, translator, &problems);
    EXPECT_EQ(translator.FontName, QStringLiteral("Noto Sans"));
    // The later size=0 is refused, so the 10 from the first font section stands.
    EXPECT_EQ(translator.FontSize, 10);
    EXPECT_EQ(translator.FontCharset, 134);
    EXPECT_EQ(translator.Strings.ValueOf(QStringLiteral("fAdjHue")), QStringLiteral("Farbton")) << "last one wins";
    EXPECT_EQ(translator.Strings.ValueOf(QStringLiteral("lbHueTip")), QStringLiteral("Farbton:"));
    EXPECT_TRUE(translator.Strings.ValueOf(QStringLiteral("ignored")).isEmpty());
    // An empty value is kept but looks up as missing.
    EXPECT_EQ(translator.Lookup(QStringLiteral("empty"), QStringLiteral("Empty")), QStringLiteral("Empty"));
    // The entries are fAdjHue, given twice but kept once, lbHueTip and the empty one.
    EXPECT_EQ(translator.Strings.Count(), 3);
    const QStringList expected = {QStringLiteral("line 10: unknown section [Later] skipped"),
                                  QStringLiteral("line 13: font entry \"size\" ignored"),
                                  QStringLiteral("line 14: font entry \"weight\" ignored"),
                                  QStringLiteral("line 16: no '=' in the line"), QStringLiteral("line 17: empty key")};
    EXPECT_EQ(problems, expected);
}

// The bytes FF and FE never occur in valid UTF-8. The damaged line still counts as an entry, hence
// 2, and the line after it is read as usual.
TEST(TranslationTable, InvalidUtf8DoesNotStopTheTable)
{
    TVornTranslator translator;
    ParseTranslationTable("bad=\xFF\xFE\nactAbout=&\xC3\x9C" "ber...\n", translator);
    EXPECT_EQ(translator.Strings.ValueOf(QStringLiteral("actAbout")), utf8("&\xC3\x9C" "ber..."));
    EXPECT_EQ(translator.Strings.Count(), 2);
}

TEST(TranslationTable, LoadsFromFileAndReportsAMissingOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("de.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Error=Fehler\n");
    // Closed before loading, as the text may still sit in the buffer of the QFile until then.
    file.close();

    TVornTranslator translator;
    QString error;
    ASSERT_TRUE(LoadTranslationTable(path, translator, &error)) << error.toStdString();
    EXPECT_EQ(translator.Lookup(QStringLiteral("Error"), QStringLiteral("Error")), QStringLiteral("Fehler"));

    // A separate translator, so that the count of zero below is not spoiled by the entry loaded
    // above.
    TVornTranslator none;
    EXPECT_FALSE(LoadTranslationTable(dir.filePath(QStringLiteral("missing.txt")), none, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(none.Strings.Count(), 0);
}

// Opening a pipe for reading normally waits until someone opens it for writing, which nobody does
// here, so a loader that opened it like a plain file would hang.
TEST(TranslationTable, PipeInPlaceOfATableLoadsNothing)
{
    // Held by shared pointers that the lambda copies: if the time runs out while the load is still
    // stuck, the folder and the flag outlive the test body.
    auto dir = std::make_shared<QTemporaryDir>();
    const QString path = dir->filePath(QStringLiteral("de.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Starts as true, so that false at the end can only come from the load itself.
    auto loaded = std::make_shared<bool>(true);
    ASSERT_TRUE(FinishesWithin(10000, [dir, path, loaded] {
        TVornTranslator translator;
        *loaded = LoadTranslationTable(path, translator);
    })) << "loading waited on the pipe";
    EXPECT_FALSE(*loaded);
}
