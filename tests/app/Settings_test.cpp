/*
 * Pins down the ini file format and the settings stored in it. The first group writes exact bytes
 * to a temporary folder, reads or edits them through TIniFile and compares values or the whole
 * file. The second group passes TSettings through LoadFrom and SaveTo, checking defaults, limits
 * and which keys are written. Edits reach the disk with UpdateFile, so the tests of saved results
 * call it and then mostly read through a fresh TIniFile.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "app/Settings.h"
#include "common/TestSupport.h"
#include "shell/FileNames.h"

namespace {

// Uses one fixed name per folder, and opening for writing truncates, so a second call in the same
// folder replaces the earlier file. The QFile destructor closes the file on return, so the content
// is complete before a TIniFile opens it.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("mirel.ini"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Opened without QIODevice::Text, so line endings are not translated and comparisons are byte for
// byte.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(IniFileTest, ReadsLikeAProfileFile)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "; comment\r\n[View]\r\nTreeWidth = 200\r\nlistwidth=abc\r\n"
                                        "Flag=7\r\nName=\"  spaced  \"\r\n[Config]\r\nMergeColor=$FF00000F\r\n");
    TIniFile ini(path);
    // The last case reads a '$' value as hexadecimal. 0xFF00000F does not fit a positive 32-bit
    // int, so the same bits are expected as -16777201 and not the default.
    const struct { const char* section; const char* key; int dflt; int expected; } ints[] = {
        {"view", "TREEWIDTH", 1, 200},   // names ignore case, blanks around '=' are trimmed
        {"View", "ListWidth", 250, 250}, // text in an integer key reads as the default
        {"View", "Missing", 9, 9},
        {"Nowhere", "TreeWidth", 3, 3},
        {"Config", "MergeColor", 0, static_cast<int>(0xFF00000Fu)},
    };
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger(QString::fromLatin1(c.section), QString::fromLatin1(c.key), c.dflt), c.expected)
            << c.section << "/" << c.key;
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("View"), QStringLiteral("Flag"), false)) << "non-zero is true";
    // ListWidth holds "abc", which is no number, so the default decides, as it does for integers.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("View"), QStringLiteral("ListWidth"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("View"), QStringLiteral("Name"), QString()), QStringLiteral("  spaced  "));
}

TEST(IniFileTest, WritingKeepsUntouchedLinesAndAddsNewSections)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "; keep me\n[View]\nTreeWidth=200\nOther=x\n\n[Extra]\nA=1\n");
    TIniFile ini(path);
    // The lower-case names find the existing entry, and only its value changes: the file keeps its
    // own spelling, [View] and TreeWidth.
    ini.WriteInteger(QStringLiteral("view"), QStringLiteral("treewidth"), 300);
    // A new key goes after the last key of its section and before the blank line that parts it
    // from [Extra], not at the end of the file.
    ini.WriteString(QStringLiteral("View"), QStringLiteral("New"), QStringLiteral("v"));
    ini.WriteBool(QStringLiteral("Config"), QStringLiteral("CycleBrowse"), false);
    ini.WriteString(QStringLiteral("Config"), QStringLiteral("Broken"), QStringLiteral("a\nB=2"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(readFile(path), QByteArray("; keep me\n[View]\nTreeWidth=300\nOther=x\nNew=v\n\n[Extra]\nA=1\n\n"
                                         "[Config]\nCycleBrowse=0\nBroken=\"a\\nB=2\"\n"));
    // A second object parses the file afresh, so this shows what was saved and not what the first
    // one held in memory.
    TIniFile again(path);
    EXPECT_EQ(again.ReadInteger(QStringLiteral("View"), QStringLiteral("TreeWidth"), 0), 300);
    EXPECT_FALSE(again.ValueExists(QStringLiteral("Config"), QStringLiteral("B")))
        << "a line break in a value must not create a key";
}

TEST(IniFileTest, EveryValueReadsBackByteIdentical)
{
    // Folder names may hold all of these; each must come back as it was.
    const QString values[] = {
        QStringLiteral(" leading blank/"),
        QStringLiteral("trailing blank "),
        QStringLiteral("\ttab at both ends\t"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single quoted'"),
        QStringLiteral("\"only a leading quote"),
        QStringLiteral("ends in a quote'"),
        QStringLiteral("\""),
        QStringLiteral("line\nbreak"),
        QStringLiteral("carriage\rreturn\r\n"),
        QStringLiteral("/a/back\\slash\\n not a break/"),
        QStringLiteral(" \\ "),
        QStringLiteral("   "),
        QStringLiteral("plain/path with = and ; inside/"),
        QStringLiteral("\u00e9t\u00e9 \u2028"),
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirel.ini"));
    {
        TIniFile ini(path);
        int n = 0;
        for (const QString& value : values)
            ini.WriteString(QStringLiteral("Recent"), QString::number(n++), value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TIniFile again(path);
    int n = 0;
    for (const QString& value : values) {
        // The default "?" equals none of the values, so a key that went missing cannot pass as a
        // match.
        EXPECT_EQ(again.ReadString(QStringLiteral("Recent"), QString::number(n), QStringLiteral("?")), value)
            << "value " << n;
        ++n;
    }
    EXPECT_EQ(again.ReadSection(QStringLiteral("Recent")).size(), n) << "no line break starts a key";
}

TEST(IniFileTest, OldFilesReadAsBefore)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[Tree]\nA=  spaced  \nB=\"  kept  \"\nC='single'\nD=C:\\Pics\\new\n"
                                        "E=\"C:\\Pics\\dir\"\nF=\"unpaired\n");
    TIniFile ini(path);
    // Only a matching pair of quotes is taken off, which is why F keeps its single one. D holds a
    // backslash followed by n and must not turn into a line break, since escapes count only inside
    // quotes.
    const struct { const char* key; QString expected; } cases[] = {
        {"A", QStringLiteral("spaced")},
        {"B", QStringLiteral("  kept  ")},
        {"C", QStringLiteral("single")},
        {"D", QStringLiteral("C:\\Pics\\new")}, // no escapes outside quotes
        {"E", QStringLiteral("C:\\Pics\\dir")}, // a backslash before another letter stays
        {"F", QStringLiteral("\"unpaired")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(QStringLiteral("Tree"), QLatin1String(c.key), QString()), c.expected) << c.key;
}

TEST(IniFileTest, FailedWriteReportsAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing-folder/mirel.ini"));
    TIniFile ini(path);
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Left"), 1);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(ini.Error().isEmpty());
    // An empty listing shows that the failed save neither created the absent folder nor left a
    // temporary file beside it.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(IniFileTest, BytesThatAreNotUtf8ComeBackAsTheyWere)
{
    // A folder named in Latin-1, beside text in UTF-8 and a lone UTF-8 lead
    // byte.
    const QByteArray latin1 = "/x/lat\xe9n/";
    QTemporaryDir dir;
    const QString path = writeFile(dir, "; caf\xc3\xa9 \xe9\n[Tree]\nInitPath=" + latin1 + "\nOther=\xc3\n");
    TIniFile ini(path);
    const QString initPath = ini.ReadString(QStringLiteral("Tree"), QStringLiteral("InitPath"), QString());
    EXPECT_EQ(EncodeFileName(initPath), latin1) << "the value leads to the folder";
    // U+FFFD is what a lossy UTF-8 decoding puts in place of a bad byte; once there, the original
    // byte 0xE9 could not be written back.
    EXPECT_FALSE(initPath.contains(QChar(0xFFFD)));
    ini.WriteString(QStringLiteral("Tree"), QStringLiteral("LastPicDir"), initPath);
    ini.WriteString(QStringLiteral("Recent"), QStringLiteral("0"), DecodeFileName("/y/\xff\xfe \xe4/"));
    ASSERT_TRUE(ini.UpdateFile());
    // The comment mixes a UTF-8 é with a lone 0xE9 byte, and both must survive the rewrite, as
    // must the lone 0xC3 in a key that was never touched.
    EXPECT_EQ(readFile(path), "; caf\xc3\xa9 \xe9\n[Tree]\nInitPath=" + latin1 + "\nOther=\xc3\nLastPicDir=" + latin1 +
                                  "\n\n[Recent]\n0=/y/\xff\xfe \xe4/\n");
}

TEST(IniFileTest, AFileOver16MBIsNeitherReadNorWritten)
{
    QTemporaryDir dir;
    QByteArray content = "[Form]\nLeft=7\n[Junk]\n";
    // Each junk line adds 1005 bytes, so the loop ends just past the limit. The [Form] section
    // comes first, so cutting the tail later cannot damage Left.
    while (content.size() <= TIniFile::MaxBytes)
        content += "Key=" + QByteArray(1000, 'v') + '\n';
    const QString path = writeFile(dir, content);
    TIniFile ini(path);
    EXPECT_TRUE(ini.Refused());
    // Left is 7 in the file; getting the default 192 shows that nothing of a refused file is used,
    // not even its beginning.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), 192), 192);
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Left"), 1);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(ini.Error().isEmpty());
    // Compared inside EXPECT_TRUE so that a failure does not print two 16 MB buffers, as EXPECT_EQ
    // would try to.
    EXPECT_TRUE(readFile(path) == content);

    // One byte less is read.
    const QString small = writeFile(dir, content.left(TIniFile::MaxBytes));
    // The content was cut to exactly MaxBytes, so the limit itself is still accepted. The file
    // replaces the large one, since writeFile reuses the name.
    TIniFile smallIni(small);
    EXPECT_FALSE(smallIni.Refused());
    EXPECT_EQ(smallIni.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), 192), 7);
}

TEST(SettingsTest, FirstRunDefaults)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath(QStringLiteral("none.ini")));
    TSettings s;
    s.LoadFrom(ini);
    EXPECT_EQ(s.ListWidth, 250);
    EXPECT_EQ(s.TreeWidth, 161);
    EXPECT_FALSE(s.SearchSubDir);
    EXPECT_FALSE(s.ShowArchives);
    for (bool option : {s.SearchHiddenDir, s.ShowRecentMenu, s.StatusBar, s.QuickShow, s.FitView, s.MarkRotateInfo,
                        s.ShowPicTip, s.CycleBrowse, s.ScaleAdj})
        EXPECT_TRUE(option);
    EXPECT_EQ(s.InitPath, TSettings::DefaultInitPath());
    EXPECT_TRUE(s.InitPath.endsWith(QLatin1Char('/')));
    EXPECT_EQ(s.MergeColor, 8388608);
    EXPECT_EQ(s.LightN, 1);
}

TEST(SettingsTest, ImageExtsAreWrittenInAlphabeticalOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirel.ini"));
    {
        TIniFile ini(path);
        TSettings s;
        s.LoadFrom(ini);
        // Loading from a file that does not exist fills in the default extensions, and saving them
        // at once shows the order SaveTo writes.
        s.SaveTo(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Config"), QStringLiteral("ImageExts"), QString()),
              QStringLiteral("3fr,arw,avif,bmp,cr2,cr3,crw,dcr,dng,emf,erf,exif,gif,heic,heif,ico,iiq,jfif,jpe,jpeg,jpg,jxl,kdc,mos,mrw,nef,nrw,orf,pef,png,raf,raw,rw2,sr2,srf,srw,tif,tiff,wmf"));
}

TEST(SettingsTest, AStoredExtensionListIsKeptAsTheUserHasIt)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[Config]\nImageExts=png,jpg\n");
    TIniFile ini(path);
    TSettings s;
    s.LoadFrom(ini);
    // The stored list replaces the defaults and is not merged with them; it is held sorted, so
    // png,jpg comes back as jpg, png.
    EXPECT_EQ(s.ImageExts, QStringList({QStringLiteral("jpg"), QStringLiteral("png")}));
}

TEST(SettingsTest, MaximisedExitKeepsThePositionKeys)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[Form]\nLeft=10\nTop=20\nHeight=300\nWidth=400\nMaximized=0\n");
    TIniFile ini(path);
    TSettings s;
    s.LoadFrom(ini);
    // Stands for the geometry of a maximised window. SaveTo must leave the stored Left and Width
    // alone and record only the maximised state, so that 10 and 400 are still there for the next
    // normal start.
    s.Left = s.Top = 0;
    s.Width = 1920;
    s.Height = 1080;
    s.Maximized = true;
    s.SaveTo(ini);
    ASSERT_TRUE(ini.UpdateFile());
    TIniFile again(path);
    EXPECT_EQ(again.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"), -1), 10);
    EXPECT_EQ(again.ReadInteger(QStringLiteral("Form"), QStringLiteral("Width"), -1), 400);
    EXPECT_EQ(again.ReadInteger(QStringLiteral("Form"), QStringLiteral("Maximized"), -1), 1);
}

TEST(SettingsTest, RecentKeysStopAtTheFirstGapAndAreAllWrittenBack)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "[Recent]\n0=/a/\n1=/b/\n2=/c/\n3=\n4=/e/\n12=/m/\n");
    TIniFile ini(path);
    TSettings s;
    s.LoadFrom(ini);
    EXPECT_EQ(s.Recent[2], QStringLiteral("/c/"));
    // The empty key 3 ends the reading, so /e/ and /m/ are dropped although the file has them.
    // SaveTo then overwrites their keys with empty values.
    EXPECT_TRUE(s.Recent[4].isEmpty());
    EXPECT_TRUE(s.Recent[12].isEmpty());
    s.SaveTo(ini);
    ASSERT_TRUE(ini.UpdateFile());
    TIniFile again(path);
    // The default "x" tells a key that is present but empty from one that is absent.
    EXPECT_EQ(again.ReadString(QStringLiteral("Recent"), QStringLiteral("4"), QStringLiteral("x")), QString());
    EXPECT_EQ(again.ReadString(QStringLiteral("Recent"), QStringLiteral("12"), QStringLiteral("x")), QString());
    EXPECT_EQ(again.ReadString(QStringLiteral("Recent"), QStringLiteral("15"), QStringLiteral("x")), QString())
        << "all sixteen keys are written";
}

TEST(SettingsTest, ValuesAreClamped)
{
    QTemporaryDir dir;
    // Numbers out of range move to the nearest limit: width 3 becomes 25, percent 101 becomes 100
    // and -7 becomes 1. Text is not clamped but gives the defaults, 161 and 50.
    const struct { const char* text; int treeWidth, coverPercent; } cases[] = {
        {"[View]\nTreeWidth=3\n[Config]\nCoverPercent=0\n", 25, 1},
        {"[View]\nTreeWidth=25\n[Config]\nCoverPercent=101\n", 25, 100},
        {"[View]\nTreeWidth=90\n[Config]\nCoverPercent=-7\n", 90, 1},
        {"[View]\nTreeWidth=x\n[Config]\nCoverPercent=x\n", 161, 50},
    };
    for (const auto& c : cases) {
        TIniFile ini(writeFile(dir, c.text));
        TSettings s;
        s.LoadFrom(ini);
        EXPECT_EQ(s.TreeWidth, c.treeWidth) << c.text;
        EXPECT_EQ(s.CoverPercent, c.coverPercent) << c.text;
    }
}

// The folders pictures were copied or moved to come back in their order,
// at most eight of them, under [Organise]; a file without them gives none.
TEST(SettingsTest, TransferTargetsRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("targets.ini"));
    {
        TIniFile ini(path);
        TSettings s;
        s.LoadFrom(ini);
        EXPECT_TRUE(s.TransferTargets.isEmpty());
        for (int n = 0; n < 10; ++n)
            s.TransferTargets << QStringLiteral("/photos/ä %1").arg(n);
        s.SaveTo(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TIniFile ini(path);
    TSettings s;
    s.LoadFrom(ini);
    // Ten folders went in and the first eight come back, 0 to 7. Key numbers start at 1, so folder
    // 0 is stored under Target1.
    ASSERT_EQ(s.TransferTargets.size(), TSettings::MaxTransferTargets);
    EXPECT_EQ(s.TransferTargets.first(), QStringLiteral("/photos/ä 0"));
    EXPECT_EQ(s.TransferTargets.last(), QStringLiteral("/photos/ä 7"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Organise"), QStringLiteral("Target1"), QString()),
              QStringLiteral("/photos/ä 0"));
}

TEST(SettingsTest, SortOrderRoundTripsThroughTheViewSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sort.ini"));
    {
        TIniFile ini(path);
        TSettings s;
        s.LoadFrom(ini);
        EXPECT_EQ(s.SortBy, 0);
        EXPECT_FALSE(s.SortDescending);
        EXPECT_TRUE(s.NaturalNameOrder) << "a first run compares numbers in names by value";
        // All three values differ from the defaults checked above, so a field that is not saved or
        // not loaded shows up after the round trip.
        s.SortBy = 3;
        s.SortDescending = true;
        s.NaturalNameOrder = false;
        s.SaveTo(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("View"), QStringLiteral("SortBy"), -1), 3);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("View"), QStringLiteral("SortDescending"), false));
    TSettings s;
    s.LoadFrom(ini);
    EXPECT_EQ(s.SortBy, 3);
    EXPECT_TRUE(s.SortDescending);
    EXPECT_FALSE(s.NaturalNameOrder);
}

TEST(SettingsTest, AnOlderFileWithoutTheNaturalOrderKeyKeepsThePlainOrder)
{
    QTemporaryDir dir;
    // The default for a missing NaturalNameOrder depends on the rest of the file: with any of
    // these [View] settings present it is off, while a file holding only a comment counts as a
    // first run and turns it on.
    const struct { QByteArray content; bool natural; int sortBy; } cases[] = {
        {"[View]\r\nTreeWidth=200\r\n", false, 0},          // written before the option existed
        {"[View]\r\nNaturalNameOrder=1\r\nSortBy=9\r\n", true, 0}, // an unknown key number reads as Name
        {"; only a comment\r\n", true, 0},                   // no settings yet: a first run
        {"[View]\r\nSortBy=1\r\n", false, 1},
    };
    for (const auto& c : cases) {
        TIniFile ini(writeFile(dir, c.content));
        TSettings s;
        s.LoadFrom(ini);
        EXPECT_EQ(s.NaturalNameOrder, c.natural) << c.content.constData();
        EXPECT_EQ(s.SortBy, c.sortBy) << c.content.constData();
    }
}
