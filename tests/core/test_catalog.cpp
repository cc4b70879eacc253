// Tests of the message catalogue (catalog, cattable): the built-in table,
// when a catalogue text may replace its default, and catalogues built with
// gencat from a hand-written source and from the table's own gencat source.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nl_types.h>
#include <string>
#include <vector>

#include "catalog.h"
#include "corefixtures.h"

namespace {

using coretest::runGencat;
using coretest::TempDir;
using coretest::writeFile;


// Closes the catalogue at the end of a test whatever happened.
struct CatalogueClosed {
    ~CatalogueClosed() { Cat_Close(); }
};

// Strictly increasing (set, number) pairs rule out duplicates as well as disorder. Each entry must
// be in one of the two sets and have a text. Cat_Find must return the address of the table entry
// itself.
TEST(CatalogueTable, SortedUniqueAndWellFormed)
{
    ASSERT_GT(gCatalogueCount, 0u);
    for (std::size_t i = 0; i < gCatalogueCount; ++i) {
        const CatalogueEntry& entry = gCatalogueTable[i];
        SCOPED_TRACE(testing::Message() << "set " << entry.set << " number " << entry.number);
        EXPECT_TRUE(entry.set == CAT_SET_UI || entry.set == CAT_SET_ERRORS);
        ASSERT_NE(entry.text, nullptr);
        if (i > 0) {
            const CatalogueEntry& before = gCatalogueTable[i - 1];
            // For example, (1,101) followed by (1,105) passes. A repeated (1,105) fails because
            // the numbers are not strictly smaller. (10,1102) followed by (1,101) fails on the
            // set.
            EXPECT_TRUE(before.set < entry.set || (before.set == entry.set && before.number < entry.number))
                << "out of order after set " << before.set << " number " << before.number;
        }
        // A default whose own conversions do not parse would never accept
        // a catalogue text, and Cat_Format would use it unchecked.
        if (entry.kind == CAT_FORMAT) {
            // Cat_SameConversions returns false for a text whose conversions do not parse, as the
            // "%" and "%y" cases below show. Comparing a default with itself therefore tests only
            // that it parses.
            EXPECT_TRUE(Cat_SameConversions(entry.text, entry.text));
        }
        // This compares pointers, so the lookup must hand back the table's own entry, not a copy.
        EXPECT_EQ(Cat_Find(entry.set, entry.number), &entry);
    }
}

TEST(CatalogueTable, DefaultsWithoutCatalogue)
{
    // Cat_Open and Cat_Close take no handle, so an open catalogue is shared state. Closing it
    // first makes sure the built-in defaults answer.
    Cat_Close();
    struct Case {
        int set;
        int number;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, 101, "%c"},
        {1, 105, "%1$d/%2$d/%3$d"},
        {1, 204, "UserName"},
        {1, 227, "LinkedApp"},
        {1, 242, "NewLineCharacter"},
        {1, 253, "(Unknown Type)"},
        {1, 301, "Amberlin Client"},
        {1, 1902, "Error No. %d-%d"},
        {1, 1904, "Warning No. %d-%d"},
        {1, 3001, "Amberlin Client"},
        {10, 1102, "Unable to create file %s."},
        {10, 1108, "Unexpected file error."},
        {10, 1110, "%s is a directory.\nSpecify a file within the directory."},
        {10, 1204, "Error writing to application configuration file\nFile error no. %d"},
        {10, 1264, "The following line in the amlinconfig file contains\nposition fields with duplicate "
                   "values :-\n%s\nSee the Amberlin Client Technical Guide."},
        // Unknown numbers and sets give an empty text.
        {1, 212, ""},
        {1, 999, ""},
        {10, 101, ""},
        {5, 101, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " number " << c.number);
        // EXPECT_STREQ treats a null pointer and "" as different, so an unknown number must give
        // an empty string, never null.
        EXPECT_STREQ(Cat_Text(c.set, c.number), c.text);
    }
    for (std::size_t i = 0; i < gCatalogueCount; ++i) {
        // With no catalogue open, Cat_Text returns each entry's own text pointer, not a copy of
        // it.
        EXPECT_EQ(Cat_Text(gCatalogueTable[i].set, gCatalogueTable[i].number), gCatalogueTable[i].text);
    }
}

TEST(CatalogueTable, AboutTextCarriesTheVersion)
{
    Cat_Close();
    char about[600];
    // The version string passed as the argument shows up only if entry 302's default formats it
    // through a conversion.
    Cat_Format(about, sizeof about, CAT_SET_UI, 302, "A.01.01.00");
    EXPECT_NE(std::string(about).find("A.01.01.00"), std::string::npos) << about;
}

// Only the kinds of argument and their order and count are compared. Literal text, "%%", flags,
// width and precision do not count, and numbered positions are matched by position. For example,
// "%d %s" and "%2$s %1$d" both take an int and then a string.
TEST(Catalogue, SameConversions)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const std::vector<Case> cases = {
        {"", "no conversions", true},
        {"100%% sure", "", true},
        {"%s", "file %s here", true},
        {"%s", "%-20.5s", true},
        {"%d-%d", "%d/%d", true},
        {"%d %s", "%2$s %1$d", true},               // numbered: the same argument types
        {"%1$d/%2$d/%3$d", "%2$d.%1$d.%3$d", true}, // a reordered date
        {"%1$s %1$s", "%s", true},                  // one argument used twice
        {"%*d", "%*d", true},
        {"%m", "", true},                           // takes no argument
        {"%ld", "%ld", true},
        {"%s", "", false},
        {"%s", "%d", false},
        {"%d", "%ld", false},
        {"%d", "%d %d", false},
        {"%d-%s", "%s-%d", false},
        {"%*d", "%d %d", false},
        {"%1$d %d", "%d %d", false},                // numbered and not mixed
        {"%1$d %3$d", "%d %d %d", false},           // a position left out
        {"%1$s %1$d", "%s", false},                 // one position, two types
        {"%", "", false},                           // broken conversion
        {"%y", "", false},
        {"%5", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
        EXPECT_EQ(Cat_SameConversions(c.a, c.b), c.same);
        // Each pair is checked both ways round, so the result must not depend on which text is the
        // default.
        EXPECT_EQ(Cat_SameConversions(c.b, c.a), c.same);
    }
}

TEST(Catalogue, FormatIsCutToTheBuffer)
{
    Cat_Close();
    char out[10];
    // Filling the buffer with '#' makes a missing terminator show up as stray characters.
    std::memset(out, '#', sizeof out);
    Cat_Format(out, sizeof out, CAT_SET_ERRORS, 1102, "/home/a/file");
    // The full text "Unable to create file /home/a/file." is cut to the 9 characters that fit with
    // the NUL in 10 bytes.
    EXPECT_STREQ(out, "Unable to");
    char one[1] = {'#'};
    Cat_Format(one, sizeof one, CAT_SET_ERRORS, 1102, "x");
    // With a size of 1 only the terminator fits, so the result must be the empty string.
    EXPECT_EQ(one[0], '\0');
}

TEST(Catalogue, MissingCatalogueKeepsTheDefaults)
{
    CatalogueClosed closer;
    // Cat_Open returns 1 both for a path that does not open and for a null path, and the defaults
    // stay in force.
    EXPECT_EQ(Cat_Open("/nonexistent/amltest/XAmberlinGui.cat"), 1);
    EXPECT_EQ(Cat_Open(nullptr), 1);
    EXPECT_STREQ(Cat_Text(10, 1102), "Unable to create file %s.");
}

TEST(Catalogue, CatalogueTextUsedOnlyWithTheSameConversions)
{
    TempDir dir;
    const std::string source = dir / "test.msg";
    const std::string catalogue = dir / "test.cat";
    // Under $quote the texts are quoted, and the "\\n" written into the file becomes a newline
    // when gencat reads it. Entries 1904, 1103, 1104 and 1108 each break the conversion rule: an
    // int pair replaced by a string, a string replaced by an int, a string dropped, or a string
    // added to a text with no conversions. Each of them must fall back to its default.
    ASSERT_TRUE(writeFile(source,
              "$quote \"\n"
              "$set 1\n"
              "101 \"%A %d %B %Y\"\n"            // a date format: any text
              "105 \"%2$d/%1$d/%3$d\"\n"         // reordered: same arguments
              "204 \"Benutzer\"\n"
              "1902 \"Fehler %d-%d\"\n"
              "1904 \"Warnung %s\"\n"            // a text where the default has ints
              "999 \"not in the table\"\n"
              "$set 10\n"
              "1102 \"Datei %s\\nnicht angelegt.\"\n"
              "1103 \"Keine Rechte %d\"\n"       // %d for %s
              "1104 \"Ein Verzeichnis.\"\n"      // the path left out
              "1108 \"Fehler bei %s.\"\n"));    // a conversion more
    ASSERT_TRUE(runGencat(catalogue, source));

    CatalogueClosed closer;
    // Cat_Open returns 0 when the catalogue opens.
    ASSERT_EQ(Cat_Open(catalogue.c_str()), 0);
    struct Case {
        int set;
        int number;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, 101, "%A %d %B %Y"},
        {1, 105, "%2$d/%1$d/%3$d"},
        {1, 204, "Benutzer"},
        {1, 1902, "Fehler %d-%d"},
        {1, 1904, "Warning No. %d-%d"},
        {1, 999, ""},
        {1, 205, "ServerName"},  // not in the catalogue
        {10, 1102, "Datei %s\nnicht angelegt."},
        {10, 1103, "Permission denied for file %s.\nYou must change the attributes on this file before using it."},
        {10, 1104, "The file %s is a directory."},
        {10, 1108, "Unexpected file error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " number " << c.number);
        // Seeding errno with a distinctive value shows whether a lookup changes it, whether the
        // text is found or falls back.
        errno = EBADF;
        EXPECT_STREQ(Cat_Text(c.set, c.number), c.text);
        EXPECT_EQ(errno, EBADF);  // a missing text must not leave errno changed
    }
    char out[100];
    // The accepted catalogue text is the one formatted, with "/x" taking its %s.
    Cat_Format(out, sizeof out, CAT_SET_ERRORS, 1102, "/x");
    EXPECT_STREQ(out, "Datei /x\nnicht angelegt.");

    Cat_Close();
    // After closing, lookups return the built-in defaults again.
    EXPECT_STREQ(Cat_Text(1, 204), "UserName");
}

// Every default in the table is written as gencat source, compiled, and read back with catgets
// directly. Each text must come back unchanged. The "<missing>" fallback tells an absent entry
// apart from one that is present but empty.
TEST(Catalogue, GencatSourceOfTheTableGivesBackEveryDefault)
{
    TempDir dir;
    const std::string source = dir / "XAmberlinGui.msg";
    const std::string catalogue = dir / "XAmberlinGui.cat";
    FILE* out = std::fopen(source.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // Cat_WriteGencatSource returns 0 when every write succeeded.
    EXPECT_EQ(Cat_WriteGencatSource(out, gCatalogueTable, gCatalogueCount), 0);
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_TRUE(runGencat(catalogue, source));

    // Under POSIX, catopen treats a name that contains a slash as a path, so the catalogue just
    // built is the one opened.
    nl_catd catd = catopen(catalogue.c_str(), NL_CAT_LOCALE);
    // catopen signals failure with (nl_catd)-1, not with null.
    ASSERT_NE(catd, reinterpret_cast<nl_catd>(-1));
    const char* missing = "<missing>";
    for (std::size_t i = 0; i < gCatalogueCount; ++i) {
        const CatalogueEntry& entry = gCatalogueTable[i];
        SCOPED_TRACE(testing::Message() << "set " << entry.set << " number " << entry.number);
        EXPECT_STREQ(catgets(catd, entry.set, entry.number, missing), entry.text);
    }
    catclose(catd);
}

TEST(Catalogue, GencatSourceEscapesEveryCharacter)
{
    // Texts that gencat would misread if written raw.
    const CatalogueEntry tricky[] = {
        {1, 1, "quote \" and backslash \\ and \\n as two characters"},
        {1, 2, "line\nbreak\tand tab"},
        {1, 3, "  leading and trailing blanks  "},
        {1, 4, ""},
        {1, 5, "control \x01\x1f\x7f\r\b\f\v end"},
        {1, 6, "$set 3 is not a directive"},
        {2, 1, "\\"},
        {2, 2, "ends with a backslash \\"},
        {2, 3, "%1$d/%2$d and 100%%"},
        {2, 4, "Gr\xc3\xbc\xc3\x9f" "e"},
    };
    const std::size_t count = sizeof tricky / sizeof tricky[0];
    TempDir dir;
    const std::string source = dir / "tricky.msg";
    const std::string catalogue = dir / "tricky.cat";
    FILE* out = std::fopen(source.c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Cat_WriteGencatSource(out, tricky, count), 0);
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_TRUE(runGencat(catalogue, source));

    nl_catd catd = catopen(catalogue.c_str(), NL_CAT_LOCALE);
    ASSERT_NE(catd, reinterpret_cast<nl_catd>(-1));
    // Each tricky text must come back byte for byte, including the empty one at 1,4 and the UTF-8
    // bytes at 2,4.
    for (const CatalogueEntry& entry : tricky) {
        SCOPED_TRACE(testing::Message() << "set " << entry.set << " number " << entry.number);
        EXPECT_STREQ(catgets(catd, entry.set, entry.number, "<missing>"), entry.text);
    }
    catclose(catd);
}

// Writes to /dev/full fail. The test closes the stream itself afterwards, so the failure must be
// detected inside Cat_WriteGencatSource and reported as 1.
TEST(Catalogue, GencatSourceReportsAFailedWrite)
{
    FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
    EXPECT_EQ(Cat_WriteGencatSource(full, gCatalogueTable, gCatalogueCount), 1);
    std::fclose(full);
}

}  // namespace
