// The file info records and their list: adding, deleting, case-insensitive
// lookup, and the order of a listing (folder part first, files of the listed
// folder before those of sub-folders, case-insensitive names).
#include <gtest/gtest.h>

#include <QStringList>

#include "browse/VornFileInfoList.h"
#include "common/TestSupport.h"

namespace {

// Reduces a list to its names in order, so that a whole order can be compared at once.
QStringList Names(const TVornFileInfoList& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list[i]->FileName;
    return names;
}

// Adds in the given order without sorting; tests that name an index rely on this.
TVornFileInfoList ListOf(const QStringList& names)
{
    TVornFileInfoList list;
    for (const QString& name : names)
        list.Add(name);
    return list;
}

} // namespace

TEST(VornFileInfoTest, NewRecordHasOnlyItsName)
{
    TVornFileInfoList list;
    // Add returns the index of the new record, so the first one is 0.
    ASSERT_EQ(list.Add(QStringLiteral("a.jpg")), 0);
    const TVornFileInfo& info = *list[0];
    EXPECT_EQ(info.FileName, QStringLiteral("a.jpg"));
    EXPECT_TRUE(info.ImageInfo.isEmpty());
    EXPECT_FALSE(info.Thumbnail.has_value());
    EXPECT_FALSE(info.ThumbFailed);
    EXPECT_FALSE(info.HasExifInfo);
    EXPECT_FALSE(info.HasThumbData);
    EXPECT_TRUE(info.EquipMake.isEmpty() && info.EquipModel.isEmpty() && info.ExposureTime.isEmpty()
        && info.FocalLength.isEmpty() && info.DTOrigin.isEmpty());
    EXPECT_EQ(info.Orientation, 0);
}

TEST(VornFileInfoTest, SerialsTellRecordsApartAfterDeletion)
{
    TVornFileInfoList list = ListOf({"a.jpg", "b.jpg", "c.jpg"});
    // Taken before Delete, because the record is gone afterwards.
    const auto secondSerial = list[1]->Serial();
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1]->FileName, QStringLiteral("c.jpg"));
    // c.jpg has moved up to index 1 but kept its own serial. An index may name another record
    // later; a serial still tells them apart.
    EXPECT_NE(list[1]->Serial(), secondSerial);
}

TEST(VornFileInfoTest, DeleteOutOfRangeChangesNothing)
{
    TVornFileInfoList list = ListOf({"a.jpg", "b.jpg"});
    // The valid indexes are 0 and 1, so these are the nearest ones outside on either side.
    list.Delete(-1);
    list.Delete(2);
    EXPECT_EQ(Names(list), QStringList({"a.jpg", "b.jpg"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(VornFileInfoTest, IndexOfPrefersTheExactNameThenIgnoresCase)
{
    TVornFileInfoList list = ListOf({"sub/Photo.JPG", "photo.jpg", "PHOTO.jpg", "A.jpg", "a.jpg"});
    // "PHOTO.JPG" has no exact match, so the first name equal without case wins: index 1, not 2.
    // Index 0 is no candidate, as its folder is part of the name. "photo" shows that a beginning
    // is not enough.
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"photo.jpg", 1}, {"PHOTO.jpg", 2}, {"a.jpg", 4}, {"A.jpg", 3}, {"PHOTO.JPG", 1},
        {"SUB/photo.jpg", 0}, {"photo", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(list.IndexOf(QString::fromUtf8(c.name)), c.index) << c.name;
}

TEST(VornFileInfoTest, SortPutsFilesOfTheListedFolderFirst)
{
    // As plain text "a/b.jpg" would come before "z.jpg"; only the missing folder part puts z.jpg
    // first.
    TVornFileInfoList list = ListOf({"a/b.jpg", "z.jpg"});
    list.Sort();
    EXPECT_EQ(Names(list), QStringList({"z.jpg", "a/b.jpg"}));
}

TEST(VornFileInfoTest, SortOrdersByFolderThenNameWithoutCase)
{
    TVornFileInfoList list = ListOf({"b/a.jpg", "B.jpg", "a/Z.jpg", "c.jpg", "a/y.jpg", "A/x.jpg", "a.jpg"});
    list.Sort();
    const QStringList sorted = Names(list);
    ASSERT_EQ(sorted.size(), 7);
    EXPECT_EQ(sorted.mid(0, 3), QStringList({"a.jpg", "B.jpg", "c.jpg"}));
    // "A/" and "a/" are one folder to the comparison; within it, by name.
    const QStringList inA = sorted.mid(3, 3);
    // Byte order would place "Z" before "y". The position of A/x.jpg among the three is left open.
    EXPECT_TRUE(inA.contains("A/x.jpg") && inA.indexOf("a/y.jpg") < inA.indexOf("a/Z.jpg"))
        << inA.join(' ').toStdString();
    EXPECT_EQ(sorted[6], QStringLiteral("b/a.jpg"));
}

TEST(VornFileInfoTest, SortKeepsNamesThatDifferOnlyInCaseInAFixedOrder)
{
    // Same names from opposite starting orders: if the two compared as equal, the result could
    // depend on which was added first.
    TVornFileInfoList first = ListOf({"a.jpg", "A.jpg"});
    TVornFileInfoList second = ListOf({"A.jpg", "a.jpg"});
    first.Sort();
    second.Sort();
    EXPECT_EQ(Names(first), Names(second));
}

// A renamed record moves to its place among the others (found by halves):
// the same place a whole new sort gives it, under every sort key, either
// way round, with natural names, in sub-folders, at both ends.
TEST(VornFileInfoTest, RenamedRecordMovesWhereAWholeSortPutsIt)
{
    const QStringList names = {"img_2.jpg", "IMG_10.jpg", "b.png", "c.jpg", "d.gif", "sub/a.jpg", "sub/z.jpg"};
    // For indexes 0 to 6 the sizes are 0, 4, 8, 1, 5, 9, 2 and the modified times are all
    // different. Taken is 0 for 0, 3 and 6, so sorting by date taken also meets ties.
    const auto factsOf = [](int i) {
        TSortFacts facts;
        facts.Size = (i * 37) % 11;
        facts.Modified = 1000 + (i * 53) % 7;
        facts.Taken = i % 3 ? 5000 - i * 10 : 0;
        return facts;
    };
    // Some new facts equal those of another record, so that ties need deciding: renaming index 6
    // gives size 5, which index 4 has, and date 4990, which index 1 has.
    struct Rename {
        int index;
        const char* to;
        std::int64_t size;
        std::int64_t taken;
    } renames[] = {{0, "zz.jpg", 3, 4000}, {2, "a.jpg", 0, 0}, {4, "img_3.jpg", 20, 6000},
        {5, "sub/zzz.jpg", 1, 1}, {6, "sub/0.jpg", 5, 4990}, {3, "C.JPG", 4, 4970}, {1, "IMG_1.jpg", 2, 4950}};
    for (const TSortKey key : {TSortKey::Name, TSortKey::DateTaken, TSortKey::DateModified, TSortKey::Size,
                               TSortKey::Type})
        for (const bool descending : {false, true})
            for (const bool natural : {false, true})
                for (const Rename& r : renames) {
                    const TSortOptions options {key, descending, natural};
                    TVornFileInfoList moved = ListOf(names);
                    TVornFileInfoList sorted = ListOf(names);
                    // Facts go by position, so they must be set while both lists are still in the
                    // order of names.
                    for (TVornFileInfoList* list : {&moved, &sorted})
                        for (int i = 0; i < list->Count(); ++i)
                            (*list)[i]->SortFacts = factsOf(i);
                    moved.Sort(options);
                    // Sorting has moved the records, so the index is looked up by the old name
                    // before it is replaced.
                    const int at = moved.IndexOf(names[r.index]);
                    ASSERT_GE(at, 0);
                    moved[at]->FileName = QString::fromUtf8(r.to);
                    moved[at]->SortFacts.Size = r.size;
                    moved[at]->SortFacts.Taken = r.taken;
                    // Only this record is out of place now; the others are still sorted under the
                    // same options, which a search by halves depends on.
                    moved.Move(at, moved.SortedIndexOf(at, options));
                    // This list has not been sorted yet; it gets the same changes and then one
                    // whole sort as the reference.
                    const int same = sorted.IndexOf(names[r.index]);
                    sorted[same]->FileName = QString::fromUtf8(r.to);
                    sorted[same]->SortFacts.Size = r.size;
                    sorted[same]->SortFacts.Taken = r.taken;
                    sorted.Sort(options);
                    EXPECT_EQ(Names(moved), Names(sorted))
                        << "key " << int(key) << (descending ? " descending" : "") << (natural ? " natural" : "")
                        << ", renamed to " << r.to;
                }
}

TEST(VornFileInfoTest, ExtensionAndFolderParts)
{
    // The extension is what follows the last dot of the file name itself: "photo.jpg.txt" gives
    // "txt", and the dot in "dir.d/readme" belongs to the folder and gives none. A leading dot
    // counts too, so ".hidden" gives "hidden". The folder part keeps its slash.
    struct Case {
        const char* name;
        const char* ext;
        const char* folder;
    } cases[] = {
        {"IMG.JPG", "JPG", ""},
        {"readme", "", ""},
        {"photo.jpg.txt", "txt", ""},
        {"dir.d/readme", "", "dir.d/"},
        {"a/b/c.png", "png", "a/b/"},
        {".hidden", "hidden", ""},
        {"trailing.", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtPart(QString::fromUtf8(c.name)), QString::fromUtf8(c.ext)) << c.name;
        EXPECT_EQ(FileFolderPart(QString::fromUtf8(c.name)), QString::fromUtf8(c.folder)) << c.name;
    }
}
