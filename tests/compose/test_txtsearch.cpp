// Search and replace over plain text, and the circular list that keeps the
// search dialogs: no X here.
#include <gtest/gtest.h>

#include "dtxtsrch_text.h"
#include "textsamples.h"
#include "isystem.h"
#include "vtxtsrc2.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A start with the first two fields zero, which the cases below use as a search from the insertion
// point; only the last field carries the position.
DtsFrom at(long insertion)
{
    return DtsFrom{0, 0, 0, insertion};
}

// A start with a selection whose start and insertion point are both start. The cases show the
// search then begins one character after it, so a selected match is not found again.
DtsFrom selected(long start)
{
    return DtsFrom{0, 1, start, start};
}

// Only the first field is set. As the case with DtsFrom{1, 1, 1, 2} shows, that flag wins over a
// selection and an insertion point, and the search begins at 0.
DtsFrom fromStart()
{
    return DtsFrom{1, 0, 0, 0};
}

// Each case gives the expected position, -1 for none, and the ring flag. Worked: in "one two one"
// from 9, "one" would need characters 9 to 11, but the text ends at 11, so the search wraps and
// finds 0. In "abcabc" with a selection at 3, the search would start at 4, where three characters
// no longer fit, so it starts at 0. A miss rings only with the bell flag set, except for the empty
// Find text, which rings even with the flag off.
TEST(TextSearch, FindsTheNextPlaceFromWhereItStarts)
{
    struct Case {
        const char* name;
        std::string text;
        std::string find;
        DtsFrom from;
        int caseSensitive;
        int bell;
        long position;
        int ring;
    } cases[] = {
        {"from the insertion point", "ab ab ab", "ab", at(1), 1, 1, 3, 0},
        {"wraps from the end", "one two one", "one", at(11), 1, 1, 0, 0},
        {"wraps past the last place it fits", "one two one", "one", at(9), 1, 1, 0, 0},
        {"the last place it fits", "xxab", "ab", at(0), 1, 1, 2, 0},
        {"one after the selection's start", "abcabc", "abc", selected(0), 1, 1, 3, 0},
        {"a selection where it no longer fits starts at 0", "abcabc", "abc", selected(3), 1, 1, 0, 0},
        {"from the start", "xax", "a", DtsFrom{1, 1, 1, 2}, 1, 1, 1, 0},
        {"case off finds capitals", "Hello WORLD", "world", at(0), 0, 1, 6, 0},
        {"case on does not", "Hello WORLD", "world", at(0), 1, 1, -1, 1},
        {"case on finds the same case", "World world", "world", at(0), 1, 1, 6, 0},
        {"case off, bytes above 127", "caf\xE9 CAF\xE9 \xE9T\xE9", "\xE9t\xE9", at(0), 0, 1, 10, 0},
        {"case on, bytes above 127", "caf\xE9 CAF\xC9", "\xC9", at(0), 1, 1, 8, 0},
        {"byte 255 is not the end of the text", "a\xFF" "b", "\xFF" "B", at(0), 0, 1, 1, 0},
        {"case off, ISO 8859-1 capital and small letter", "Caf\xE9 CAF\xC9", "\xE9", at(5), 0, 1, 8, 0},
        {"case off, thorn", "x\xFEx", "\xDE", at(0), 0, 1, 1, 0},
        {"case off, the multiplication sign is no capital", "\xF7", "\xD7", at(0), 0, 1, -1, 1},
        {"case off, y diaeresis is not sharp s", "\xDF", "\xFF", at(0), 0, 1, -1, 1},
        {"no match rings", "abc", "x", at(0), 1, 1, -1, 1},
        {"no match without the bell flag", "abc", "x", at(1), 1, 0, -1, 0},
        {"beyond the last fit, no match, no bell: ends", "abc", "x", at(3), 1, 0, -1, 0},
        {"beyond the last fit, no bell: still wraps", "abc", "a", at(3), 1, 0, 0, 0},
        {"from the start without a match, no bell", "abc", "x", fromStart(), 1, 0, -1, 0},
        {"a text shorter than the Find text", "ab", "abc", at(0), 1, 1, -1, 1},
        {"an empty text", "", "a", fromStart(), 1, 1, -1, 1},
        {"the empty Find text rings", "abc", "", at(0), 1, 1, -1, 1},
        {"the empty Find text rings without the bell flag", "abc", "", fromStart(), 1, 0, -1, 1},
    };
    for (const auto& c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.name);
        const DtsFound found = Dts_SearchText(c.text, c.find, c.from, c.caseSensitive, c.bell);
        EXPECT_EQ(c.position, found.position);
        EXPECT_EQ(c.ring, found.ring);
    }
}

// Worked for "aa" in "aaaa": from 0 it finds 0. Selecting that match starts the next search at 1,
// then at 2. From 3, two characters no longer fit, so it wraps to 0, giving 0, 1, 2, 0.
TEST(TextSearch, RepeatedFindNextStepsOneCharacterOnFromTheSelectedMatch)
{
    const std::string text = "aaaa";
    DtsFrom from = at(0);
    std::vector<long> found;
    for (int i = 0; i < 4; ++i) {
        const DtsFound f = Dts_SearchText(text, "aa", from, 1, 1);
        EXPECT_EQ(0, f.ring);
        found.push_back(f.position);
        from = selected(f.position);  // the match is selected
    }
    EXPECT_EQ((std::vector<long>{0, 1, 2, 0}), found);
}

TEST(TextSearch, EverySearchEndsAfterOnePass)
{
    // Every start, with and without the bell flag, on texts with and
    // without a match: each place is looked at once, so the result is the
    // first match at or after the start, else the first one before it.
    const std::string text = "xyxxyx";
    // The last Find text is longer than the text and never matches. The start runs up to and
    // including the text's length, the place just past the last character.
    for (const std::string find : {"xy", "q", "yx", "xyxxyxx"}) {
        for (long start = 0; start <= static_cast<long>(text.size()); ++start) {
            for (int bell : {0, 1}) {
                SCOPED_TRACE(find + " from " + std::to_string(start) + " bell " + std::to_string(bell));
                const DtsFound f = Dts_SearchText(text, find, at(start), 1, bell);
                // The reference result: std::string::find from the start and, if that fails, from
                // 0 again, which is one pass round the text.
                size_t expected = text.find(find, static_cast<size_t>(start));
                if (expected == std::string::npos) expected = text.find(find);
                EXPECT_EQ(expected == std::string::npos ? -1 : static_cast<long>(expected), f.position);
                // A miss rings exactly when the bell flag is set; a hit never rings.
                EXPECT_EQ(expected == std::string::npos ? bell : 0, f.ring);
            }
        }
    }
}

TEST(TextSearch, ASelectionIsReplacedWhenItAgreesWithTheFindText)
{
    // A selection agrees when it is a non-empty leading part of the Find text, compared with case
    // folding when case is off. A selection longer than the Find text, or one that differs in any
    // character, does not agree.
    struct Case {
        const char* selection;
        const char* find;
        int caseSensitive;
        bool matches;
    } cases[] = {
        {"hello", "hello", 1, true},
        {"he", "hello", 1, true},         // only the first part of the Find text
        {"hellos", "hello", 1, false},    // longer than the Find text
        {"hx", "hello", 1, false},
        {"", "hello", 1, false},
        {"HEL", "hello", 0, true},
        {"HEL", "hello", 1, false},
        {"caf\xE9", "CAF\xE9!", 0, true},
        {"caf\xE9", "caf\xC9", 1, false},
        {"caf\xE9", "CAF\xC9", 0, true},
        {"\xD7", "\xF7", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selection) + " / " + c.find);
        EXPECT_EQ(c.matches, Dts_SelectionMatches(c.selection, c.find, c.caseSensitive));
    }
}

// The whole text after Replace All: the replacement in the place of the
// range it covers.
std::string applied(const std::string& text, const DtsReplaceAll& plan)
{
    // plan.first and plan.last are character positions in the old text. M_mboffset turns them into
    // byte offsets so the splice also works in a multibyte character type. plan.replacement is the
    // new text for that span only.
    const long bytes = static_cast<long>(text.size());
    const long first = M_mboffset(text.data(), bytes, plan.first);
    const long last = M_mboffset(text.data(), bytes, plan.last);
    return text.substr(0, static_cast<size_t>(first)) + plan.replacement + text.substr(static_cast<size_t>(last));
}

// Worked: in "one two one" with the insertion point at 8, the match starting there becomes "1",
// and the text before it, "1 two ", is 6 characters, so the point moves to 6. With the point at 8,
// inside "world" (6 to 11), it lands after "earth!", at 6 + 6 = 12. A miss leaves the text and the
// point alone and rings once.
TEST(TextSearch, ReplaceAllKeepsTheInsertionPointBesideTheSameCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::string find;
        std::string replace;
        int caseSensitive;
        long insertion;
        std::string result;
        long newInsertion;
        int ring;
    } cases[] = {
        {"inserted letters are not searched again", "aaa", "a", "ab", 1, 0, "ababab", 0, 0},
        {"after the first of three", "aaa", "a", "ab", 1, 1, "ababab", 2, 0},
        {"at the end", "aaa", "a", "ab", 1, 3, "ababab", 6, 0},
        {"shorter replacements before it", "xx--xx--", "xx", "y", 1, 6, "y--y--", 4, 0},
        {"between two matches", "one two one", "one", "1", 1, 7, "1 two 1", 5, 0},
        {"a match starting at it stays after it", "one two one", "one", "1", 1, 8, "1 two 1", 6, 0},
        {"inside a match: after its replacement", "hello world", "world", "earth!", 1, 8, "hello earth!", 12, 0},
        {"deleting", "a-b-c", "-", "", 1, 5, "abc", 3, 0},
        {"case off", "Aa aA", "aa", "b", 0, 5, "b b", 3, 0},
        {"case on, no match: rings, nothing moves", "Aa aA", "aa", "b", 1, 2, "Aa aA", 2, 1},
        {"no match rings once and keeps the place", "abc", "z", "q", 1, 2, "abc", 2, 1},
        {"the empty Find text rings", "abc", "", "q", 1, 1, "abc", 1, 1},
        {"bytes above 127", "\xE9t\xE9 \xC9T\xC9", "\xE9t\xE9", "x", 1, 7, "x \xC9T\xC9", 5, 0},
        {"ISO 8859-1 capitals, case off", "\xE9t\xE9 \xC9T\xC9 ete", "\xE9t\xE9", "x", 0, 11, "x x ete", 7, 0},
        {"text before the first and after the last stays", "<< a >> a ..", "a", "bc", 1, 0, "<< bc >> bc ..", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DtsReplaceAll plan = Dts_ReplaceAll(c.text, c.find, c.replace, c.caseSensitive, c.insertion);
        EXPECT_EQ(c.result, applied(c.text, plan));
        // plan.length is the new text's length in characters; with one byte per character here,
        // that equals its size.
        EXPECT_EQ(static_cast<long>(c.result.size()), plan.length);
        EXPECT_EQ(c.newInsertion, plan.insertion);
        EXPECT_EQ(c.ring, plan.ring);
    }
}

TEST(TextSearch, ReplaceAllOfAManyMatchesOnOneLineIsLinear)
{
    // 1 MB without a line end, a match every ten characters: one pass that
    // builds the new text once.
    std::string text;
    // Each piece is 9 bytes: "cat", a dash, four bytes above 127 and a space.
    for (int i = 0; i < 100000; ++i) text += "cat-\xE9\xE9\xE9\xE9 ";
    const DtsReplaceAll plan = Dts_ReplaceAll(text, "cat", "dog!", 1, static_cast<long>(text.size()));
    EXPECT_EQ(100000, plan.count);
    // plan.first is where the first match starts and plan.last where the last one ends. The dash,
    // four bytes and a space follow the last match, hence 6 bytes.
    EXPECT_EQ(0, plan.first);
    EXPECT_EQ(static_cast<long>(text.size()) - 6, plan.last);
    // Each of the 100000 matches grows by one character, "cat" to "dog!". The insertion point, at
    // the old end, moves to the new end.
    EXPECT_EQ(static_cast<long>(text.size()) + 100000, plan.length);
    EXPECT_EQ(plan.length, plan.insertion);
    // The replacement begins with the first two rewritten pieces: 5 + 4 + 1 + 4 = 14 bytes.
    EXPECT_EQ(std::string("dog!-\xE9\xE9\xE9\xE9 dog!"), plan.replacement.substr(0, 14));
}

using testsupport::CharacterType;

TEST(TextSearch, InAMultibyteCharacterTypePositionsCountCharacters)
{
    // The widget's positions count characters: after accented letters a
    // byte offset would name a later word.
    CharacterType utf8("C.UTF-8");
    // Constructing utf8 switches the character type to UTF-8 for the checks below; if that cannot
    // be done, the test stops here.
    ASSERT_TRUE(utf8.ok());
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e caf\xC3\xA9 the cat sat, the dog ran";  // Grüße café ...
    const DtsFound found = Dts_SearchText(text, "cat", DtsFrom{0, 0, 0, 0}, 1, 1);
    EXPECT_EQ(15, found.position);  // "Grüße café the " is 15 characters
    // The selection at 5 makes the search start at 6, the c of "café", so the first "the", at 11,
    // is found.
    EXPECT_EQ(11, Dts_SearchText(text, "the", DtsFrom{0, 1, 5, 5}, 1, 1).position);
    EXPECT_EQ(6, Dts_SearchText(text, "CAF\xC3\x89", DtsFrom{0, 0, 0, 0}, 0, 1).position);  // CAFÉ, case off
    EXPECT_TRUE(Dts_SelectionMatches("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89!", 0));  // été / ÉTÉ!
    EXPECT_FALSE(Dts_SelectionMatches("\xC3\xA9t\xC3\xA9x", "\xC3\x89T\xC3\x89!", 0));

    // "cät" has the same three characters as "cat", though one byte more. So first 15 and last 18
    // span the match in characters, the point at 19 stays, and the length equals the old character
    // count.
    const DtsReplaceAll plan = Dts_ReplaceAll(text, "cat", "c\xC3\xA4t", 1, 19);  // cät; insertion after "cat "
    EXPECT_EQ(1, plan.count);
    EXPECT_EQ(15, plan.first);
    EXPECT_EQ(18, plan.last);
    EXPECT_EQ(std::string("c\xC3\xA4t"), plan.replacement);
    EXPECT_EQ(19, plan.insertion);
    EXPECT_EQ(M_mbcount(text.data(), static_cast<long>(text.size())), plan.length);
}

TEST(TextSearch, CharacterCountsFollowTheCharacterType)
{
    const std::string text = "caf\xC3\xA9 \xE9!";  // café, then a byte that starts no UTF-8 character
    const long bytes = static_cast<long>(text.size());
    // Before utf8 is made, each byte counts as one character and M_mboffset maps a count to the
    // same byte offset.
    EXPECT_EQ(bytes, M_mbcount(text.data(), bytes));  // single-byte: each byte is one
    EXPECT_EQ(4, M_mboffset(text.data(), bytes, 4));
    CharacterType utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    // In UTF-8 the two bytes of é are one character and the lone byte above 127 counts as one: 8
    // bytes, 7 characters.
    EXPECT_EQ(7, M_mbcount(text.data(), bytes));
    EXPECT_EQ(3, M_mboffset(text.data(), bytes, 3));
    EXPECT_EQ(5, M_mboffset(text.data(), bytes, 4));  // past the two bytes of the é
    // A count past the end gives the text's byte length.
    EXPECT_EQ(bytes, M_mboffset(text.data(), bytes, 100));
    // M_mbstarts lists each character's starting byte offset and then the byte length, 8, so it
    // has one entry more than the count.
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 5, 6, 7, 8}), M_mbstarts(text.data(), bytes));
}

// ---- The circular list ----

std::vector<int> walk(vtxtsrc2::List* list)
{
    std::vector<int> out;
    // sethead puts the cursor on the first element, or on the sentinel when the list is empty.
    // isinlist is false on the sentinel, so the walk stops after the last element with the cursor
    // there.
    for (vtxtsrc2::sethead(list); vtxtsrc2::isinlist(list); vtxtsrc2::forward(list))
        out.push_back(*static_cast<int*>(vtxtsrc2::content(list)));
    return out;
}

// The program keeps its list for the whole run; a test gives its own back.
void freeList(vtxtsrc2::List* list)
{
    // Frees every node from the one after the sentinel round to it, then the sentinel and the list
    // record. The contents are the caller's and are left alone.
    vtxtsrc2::Node* node = list->sentinel->next;
    while (node != list->sentinel) {
        vtxtsrc2::Node* next = node->next;
        std::free(node);
        node = next;
    }
    std::free(list->sentinel);
    std::free(list);
}

TEST(SearchDialogList, InsertsAfterTheCursorAndWalksInOrder)
{
    int values[] = {1, 2, 3, 4};
    vtxtsrc2::List* list = vtxtsrc2::nil();
    EXPECT_EQ(0, list->count);
    EXPECT_FALSE(vtxtsrc2::isinlist(list));
    vtxtsrc2::sethead(list);
    EXPECT_FALSE(vtxtsrc2::isinlist(list)) << "an empty list's head is the sentinel";
    vtxtsrc2::forward(list);
    EXPECT_FALSE(vtxtsrc2::isinlist(list)) << "forward stays on the sentinel";
    EXPECT_TRUE(walk(list).empty());

    // Made current, each goes after the one before.
    vtxtsrc2::insertafter(&values[0], list, 1);
    // With the third argument 1, the new node becomes current, so content returns the pointer just
    // inserted.
    EXPECT_TRUE(vtxtsrc2::isinlist(list));
    EXPECT_EQ(&values[0], vtxtsrc2::content(list));
    vtxtsrc2::insertafter(&values[1], list, 1);
    EXPECT_EQ((std::vector<int>{1, 2}), walk(list));
    // The walk ended on the sentinel: not made current, the new node goes
    // first and the cursor stays.
    vtxtsrc2::insertafter(&values[2], list, 0);
    EXPECT_FALSE(vtxtsrc2::isinlist(list));
    // The new element went right after the sentinel, so it walks first.
    EXPECT_EQ((std::vector<int>{3, 1, 2}), walk(list));
    // After the element a walk stopped on.
    vtxtsrc2::sethead(list);
    // Forward from the head puts the cursor on the second element, 1, and 4 goes after it.
    vtxtsrc2::forward(list);
    vtxtsrc2::insertafter(&values[3], list, 1);
    EXPECT_EQ(&values[3], vtxtsrc2::content(list));
    EXPECT_EQ((std::vector<int>{3, 1, 4, 2}), walk(list));
    EXPECT_EQ(4, list->count);
    // Linked both ways, round to the sentinel.
    const vtxtsrc2::Node* s = list->sentinel;
    // Four elements and the sentinel make a ring of five, so five steps either way return to the
    // sentinel.
    EXPECT_EQ(s, s->next->next->next->next->next);
    EXPECT_EQ(s, s->prev->prev->prev->prev->prev);
    EXPECT_EQ(s->next, s->next->next->prev);
    freeList(list);
}

void* noMemory(std::size_t)
{
    // An allocator that fails every time.
    return nullptr;
}

int gAllocationsLeft = 0;
void* fewAllocations(std::size_t size)
{
    // Hands out gAllocationsLeft blocks from malloc, then fails each time.
    if (gAllocationsLeft <= 0) return nullptr;
    --gAllocationsLeft;
    return std::malloc(size);
}

TEST(SearchDialogListDeathTest, EndsTheProgramWithStatus2)
{
    // Each EXPECT_EXIT statement runs in a child process, so SetAllocator(noMemory) inside one
    // changes no allocator in this process. The anchored pattern wants that one line and nothing
    // else on standard error.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // content on an empty list, whose cursor sits on the sentinel, ends the program with status 2.
    EXPECT_EXIT(
        {
            vtxtsrc2::List* list = vtxtsrc2::nil();
            (void)vtxtsrc2::content(list);
        },
        ::testing::ExitedWithCode(2), "^Access Violation \\(content\\)\n$");
    // With every allocation failing, nil cannot build its list and exits with status 2.
    EXPECT_EXIT(
        {
            vtxtsrc2::SetAllocator(noMemory);
            (void)vtxtsrc2::nil();
        },
        ::testing::ExitedWithCode(2), "^No space - malloc \\(nil\\)\n$");
    // nil is made first with the normal allocator, so the failure comes from insertafter's node.
    EXPECT_EXIT(
        {
            vtxtsrc2::List* list = vtxtsrc2::nil();
            vtxtsrc2::SetAllocator(noMemory);
            (void)vtxtsrc2::insertafter(nullptr, list, 1);
        },
        ::testing::ExitedWithCode(2), "^No space - malloc \\(insertafter\\)\n$");
    // The allocator a user of the list asks for its own records passes the
    // failure on instead.
    gAllocationsLeft = 1;
    // SetAllocator returns the allocator it replaces, which is restored below so later tests
    // allocate normally.
    const vtxtsrc2::Allocator previous = vtxtsrc2::SetAllocator(fewAllocations);
    void* first = vtxtsrc2::allocate(8);
    EXPECT_NE(nullptr, first);
    // allocate hands the failure back as nullptr instead of exiting: one block was allowed, so the
    // second request gets none.
    EXPECT_EQ(nullptr, vtxtsrc2::allocate(8));
    vtxtsrc2::SetAllocator(previous);
    std::free(first);
}

}  // namespace
