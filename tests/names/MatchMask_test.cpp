// File-name masks and the last piece of a path.
#include <ostream>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "names/FileNamePart.h"
#include "names/MatchMask.h"

namespace {

struct TMaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

void PrintTo(const TMaskCase& c, std::ostream* os)
{
    *os << '"' << c.name << "\" with \"" << c.mask << '"';
}

class MatchMaskCases : public ::testing::TestWithParam<TMaskCase> { };

TEST_P(MatchMaskCases, MatchesAsTheMaskRulesSay)
{
    const TMaskCase& c = GetParam();
    EXPECT_EQ(MatchMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask), true), c.matches)
        << c.name << " against " << c.mask;
}

INSTANTIATE_TEST_SUITE_P(Masks, MatchMaskCases,
    ::testing::Values(
        // "*.*" as a mask asks for a dot (the list shortcut lists every file).
        TMaskCase {"a.jpg", "*.*", true}, TMaskCase {"noext", "*.*", false}, TMaskCase {".hidden", "*.*", true},
        // "*." lists exactly the names without extension.
        TMaskCase {"readme", "*.", true}, TMaskCase {"a.jpg", "*.", false}, TMaskCase {"", "*.", true},
        // "?" is one character; letters match either case.
        TMaskCase {"a.JPG", "?.jpg", true}, TMaskCase {"A.jpg", "?.jpg", true}, TMaskCase {"ab.jpg", "?.jpg", false},
        TMaskCase {".jpg", "?.jpg", false},
        // A mask whose only dot ends it: the bare name, no extension allowed.
        TMaskCase {"abc", "abc.", true}, TMaskCase {"ABC", "abc.", true}, TMaskCase {"abc.d", "abc.", false},
        TMaskCase {"abcd", "abc.", false}, TMaskCase {"a", "a.", true}, TMaskCase {"a.b", "a.", false},
        TMaskCase {"ab", "a.", false},
        // Other masks ending in "." see the name with a dot appended.
        TMaskCase {"x.tar", "*.tar.", true}, TMaskCase {"x.tar.gz", "*.tar.", false},
        // Stars anywhere, also many of them.
        TMaskCase {"IMG_0001.JPG", "img*.jpg", true}, TMaskCase {"photo", "*", true}, TMaskCase {"", "*", true},
        TMaskCase {"", "?", false}, TMaskCase {"abc", "a*c*", true},
        TMaskCase {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", false},
        // Case is folded for ASCII letters only.
        TMaskCase {"\xc3\x84.jpg", "\xc3\xa4.jpg", false}, TMaskCase {"_.jpg", "?.JPG", true}));

TEST(MatchMask, KeepsCaseWhenAskedTo)
{
    EXPECT_FALSE(MatchMask(QStringLiteral("a.JPG"), QStringLiteral("?.jpg"), false));
    EXPECT_TRUE(MatchMask(QStringLiteral("a.jpg"), QStringLiteral("?.jpg"), false));
}

TEST(FileNamePart, TakesTheTextAfterTheLastSeparator)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/photos/2004/a.jpg", "a.jpg"},
        {"C:\\dir\\set.zip|day1\\b.jpg", "b.jpg"},
        {"set.zip|inner.zip", "inner.zip"},
        {"c:name", "name"},
        {"plain", "plain"},
        {"/photos/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNamePart(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

} // namespace
