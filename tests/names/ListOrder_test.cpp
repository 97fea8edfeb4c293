/*
 * Checks the order in which a folder listing shows its names, for the sort keys, directions and
 * name orders. Table rows of records are split into names and facts, given to TListOrder, and the
 * indices it returns are turned back into names to compare with the expected list. A separate test
 * takes the numbers stored for the sort keys there and back. The last one sorts a set of awkward
 * names a second time with std::sort and CompareNames, and expects the same result from Order.
 */
#include <algorithm>
#include <vector>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "names/ListOrder.h"

namespace {

// A Taken of 0 means that no such date is known, and Modified then takes its place: in the
// fallback row a.jpg sorts by 300, b.jpg by 200 and c.jpg by 400.
struct TRecord {
    const char* Name;
    std::int64_t Size;
    std::int64_t Modified;
    std::int64_t Taken;
};

// The two vectors run in parallel: facts[i] belongs to names[i], so both must be filled in the
// same pass and order.
QStringList sorted(const std::vector<TRecord>& records, const TSortOptions& options)
{
    std::vector<QString> names;
    std::vector<TSortFacts> facts;
    for (const TRecord& r : records) {
        names.push_back(QString::fromUtf8(r.Name));
        facts.push_back(TSortFacts {r.Size, r.Modified, r.Taken});
    }
    QStringList result;
    // Order gives positions in the input, not names. Before C++23 the temporary TListOrder is gone
    // by the time the loop body runs, so this relies on Order returning a list of its own.
    for (std::size_t i : TListOrder(options).Order(names, facts))
        result << names[i];
    return result;
}

struct TOrderCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits, as
    // GoogleTest requires.
    const char* Title;
    // Written in the table as key, descending, natural.
    TSortOptions Options;
    std::vector<TRecord> Records;
    QStringList Expected;
};

class ListOrderKeys : public ::testing::TestWithParam<TOrderCase> {};

// Name and Natural are the two name orders; the other keys fall back to the
// name on ties, and Descending turns the key round but not that fallback.
const TOrderCase kCases[] = {
    {"PlainNamesCompareDigitsAsText", {TSortKey::Name, false, false},
     {{"IMG_10.jpg", 0, 0, 0}, {"IMG_9.jpg", 0, 0, 0}, {"img_2.jpg", 0, 0, 0}},
     {"IMG_10.jpg", "img_2.jpg", "IMG_9.jpg"}},
    {"NaturalNamesCompareDigitRunsByValue", {TSortKey::Name, false, true},
     {{"IMG_10.jpg", 0, 0, 0}, {"IMG_9.jpg", 0, 0, 0}, {"img_2.jpg", 0, 0, 0}, {"IMG_0010b.jpg", 0, 0, 0}},
     {"img_2.jpg", "IMG_9.jpg", "IMG_10.jpg", "IMG_0010b.jpg"}},
    {"NaturalNamesHandleNumbersBeyond64Bits", {TSortKey::Name, false, true},
     {{"a123456789012345678901234567890.png", 0, 0, 0}, {"a99.png", 0, 0, 0}},
     {"a99.png", "a123456789012345678901234567890.png"}},
    {"NamesEqualButForCaseKeepAFixedOrder", {TSortKey::Name, false, true},
     {{"b.jpg", 0, 0, 0}, {"B.jpg", 0, 0, 0}, {"a.jpg", 0, 0, 0}},
     {"a.jpg", "B.jpg", "b.jpg"}},
    {"NameDescendingIsTheReverse", {TSortKey::Name, true, true},
     {{"IMG_9.jpg", 0, 0, 0}, {"IMG_10.jpg", 0, 0, 0}, {"IMG_1.jpg", 0, 0, 0}},
     {"IMG_10.jpg", "IMG_9.jpg", "IMG_1.jpg"}},
    {"DateTakenFallsBackToModified", {TSortKey::DateTaken, false, false},
     {{"a.jpg", 0, 500, 300}, {"b.jpg", 0, 200, 0}, {"c.jpg", 0, 100, 400}},
     {"b.jpg", "a.jpg", "c.jpg"}},
    {"DateTakenTiesGoByName", {TSortKey::DateTaken, false, false},
     {{"z.jpg", 0, 0, 300}, {"y.jpg", 0, 300, 0}, {"x.jpg", 0, 0, 100}},
     {"x.jpg", "y.jpg", "z.jpg"}},
    {"DateModifiedIgnoresDateTaken", {TSortKey::DateModified, false, false},
     {{"a.jpg", 0, 300, 1}, {"b.jpg", 0, 100, 9}, {"c.jpg", 0, 200, 5}},
     {"b.jpg", "c.jpg", "a.jpg"}},
    {"SizeDescendingKeepsTiesInNameOrder", {TSortKey::Size, true, false},
     {{"b.jpg", 10, 0, 0}, {"a.jpg", 10, 0, 0}, {"c.jpg", 99, 0, 0}, {"d.jpg", 1, 0, 0}},
     {"c.jpg", "a.jpg", "b.jpg", "d.jpg"}},
    {"TypeIgnoresCaseThenGoesByNaturalName", {TSortKey::Type, false, true},
     {{"p10.PNG", 0, 0, 0}, {"j.jpg", 0, 0, 0}, {"p9.png", 0, 0, 0}, {"noext", 0, 0, 0}},
     {"noext", "j.jpg", "p9.png", "p10.PNG"}},
    {"ListedFolderComesBeforeSubFoldersWhateverTheKey", {TSortKey::Size, true, false},
     {{"sub/big.jpg", 999, 0, 0}, {"small.jpg", 1, 0, 0}, {"a/mid.jpg", 50, 0, 0}},
     {"small.jpg", "a/mid.jpg", "sub/big.jpg"}},
};

} // namespace

TEST_P(ListOrderKeys, SortsAsTheKeyAndDirectionSay)
{
    const TOrderCase& c = GetParam();
    // Two rows show what outranks the key. With sizes descending, a.jpg and b.jpg tie at 10 and
    // still come out as a, b; reversing an ascending list would swap them. And small.jpg of size 1
    // precedes a/mid.jpg of 50 and sub/big.jpg of 999, because the folder is settled before the
    // size and is not turned round.
    EXPECT_EQ(sorted(c.Records, c.Options), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ListOrderKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TOrderCase>& info) { return std::string(info.param.Title); });

TEST(ListOrderKeyNumbers, UnknownStoredNumbersReadAsName)
{
    // Each number from 0 to 4 must come back unchanged, so none of them may fall back to Name by
    // mistake. -1 and 5 are the nearest values outside; a further key would move the upper bound.
    for (int n = 0; n <= 4; ++n)
        EXPECT_EQ(SortKeyToInt(SortKeyFromInt(n)), n);
    EXPECT_EQ(SortKeyFromInt(-1), TSortKey::Name);
    EXPECT_EQ(SortKeyFromInt(5), TSortKey::Name);
}

// The listing sorts through keys made once per name; they must order names
// exactly as comparing the names themselves does, in both name orders.
TEST(ListOrderNameKeys, OrderAgreesWithComparingTheNames)
{
    // Picked where a key and a direct comparison could most easily differ: numbers equal but for
    // leading zeros (7 and 007, a1b2 and a01b2), names equal but for case, a letter outside ASCII,
    // signs and spaces beside digits, and folders with numbers in them.
    const std::vector<QString> names = {
        QStringLiteral("IMG_10.jpg"), QStringLiteral("img_9.jpg"),    QStringLiteral("IMG_9.jpg"),
        QStringLiteral("_1.jpg"),     QStringLiteral("1_.jpg"),       QStringLiteral("a1b2.jpg"),
        QStringLiteral("a01b2.jpg"),  QStringLiteral("a1b02.jpg"),    QStringLiteral("Ä.jpg"),
        QStringLiteral("a.jpg"),      QStringLiteral("b.jpg"),        QStringLiteral("-3.jpg"),
        QStringLiteral("007.jpg"),    QStringLiteral("7.jpg"),        QStringLiteral("x.jpg"),
        QStringLiteral("x 2.jpg"),    QStringLiteral("x2.jpg"),       QStringLiteral("sub/a.jpg"),
        QStringLiteral("Sub/b.jpg"),  QStringLiteral("sub10/a.jpg"),  QStringLiteral("sub9/a.jpg"),
    };
    // One identical entry for each name, so nothing but the names can decide the order.
    const std::vector<TSortFacts> facts(names.size());
    for (const bool natural : {false, true}) {
        SCOPED_TRACE(natural ? "natural" : "plain");
        const TListOrder order(TSortOptions {TSortKey::Name, false, natural});
        std::vector<QString> expected = names;
        // std::sort leaves equal elements in no fixed order, so the expected list is only definite
        // because CompareNames tells all of these names apart.
        std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            const bool subA = a.contains(QLatin1Char('/'));
            const bool subB = b.contains(QLatin1Char('/'));
            if (subA != subB)
                return !subA;
            // Without a slash lastIndexOf gives -1, so the folder is empty and the whole name is
            // left for the last comparison. For "sub10/a.jpg" it gives 5, and the folder is
            // "sub10/".
            const QString folderA = a.left(a.lastIndexOf(QLatin1Char('/')) + 1);
            const QString folderB = b.left(b.lastIndexOf(QLatin1Char('/')) + 1);
            // An exact comparison: "sub/" and "Sub/" are two folders, whose files must not mix.
            if (folderA != folderB)
                return order.CompareNames(folderA, folderB) < 0;
            return order.CompareNames(a.mid(folderA.size()), b.mid(folderB.size())) < 0;
        });
        std::vector<QString> got;
        for (std::size_t i : order.Order(names, facts))
            got.push_back(names[i]);
        EXPECT_EQ(got, expected);
    }
}
