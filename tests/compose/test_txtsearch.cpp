// Search and replace over plain text, and the circular list that keeps the
// search dialogs: no X here.
#include <gtest/gtest.h>

#include "dtxtsrch_text.h"
#include "vtxtsrc2.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

DtsFrom at(long insertion)
{
    return DtsFrom{0, 0, 0, insertion};
}

DtsFrom selected(long start)
{
    return DtsFrom{0, 1, start, start};
}

DtsFrom fromStart()
{
    return DtsFrom{1, 0, 0, 0};
}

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
        SCOPED_TRACE(c.name);
        const DtsFound found = Dts_SearchText(c.text, c.find, c.from, c.caseSensitive, c.bell);
        EXPECT_EQ(c.position, found.position);
        EXPECT_EQ(c.ring, found.ring);
    }
}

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
    for (const std::string find : {"xy", "q", "yx", "xyxxyxx"}) {
        for (long start = 0; start <= static_cast<long>(text.size()); ++start) {
            for (int bell : {0, 1}) {
                SCOPED_TRACE(find + " from " + std::to_string(start) + " bell " + std::to_string(bell));
                const DtsFound f = Dts_SearchText(text, find, at(start), 1, bell);
                size_t expected = text.find(find, static_cast<size_t>(start));
                if (expected == std::string::npos) expected = text.find(find);
                EXPECT_EQ(expected == std::string::npos ? -1 : static_cast<long>(expected), f.position);
                EXPECT_EQ(expected == std::string::npos ? bell : 0, f.ring);
            }
        }
    }
}

TEST(TextSearch, ASelectionIsReplacedWhenItAgreesWithTheFindText)
{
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selection) + " / " + c.find);
        EXPECT_EQ(c.matches, Dts_SelectionMatches(c.selection, c.find, c.caseSensitive));
    }
}

// The text after the plan's replacements, made in order as the dialog makes
// them in the text widget.
std::string applied(std::string text, const DtsReplaceAll& plan, size_t findLength, const std::string& replace)
{
    for (const long at : plan.at) text.replace(static_cast<size_t>(at), findLength, replace);
    return text;
}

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DtsReplaceAll plan =
            Dts_PlanReplaceAll(c.text, c.find, static_cast<long>(c.replace.size()), c.caseSensitive, c.insertion);
        EXPECT_EQ(c.result, applied(c.text, plan, c.find.size(), c.replace));
        EXPECT_EQ(c.newInsertion, plan.insertion);
        EXPECT_EQ(c.ring, plan.ring);
    }
}

// ---- The circular list ----

std::vector<int> walk(vtxtsrc2::List* list)
{
    std::vector<int> out;
    for (vtxtsrc2::sethead(list); vtxtsrc2::isinlist(list); vtxtsrc2::forward(list))
        out.push_back(*static_cast<int*>(vtxtsrc2::content(list)));
    return out;
}

// The program keeps its list for the whole run; a test gives its own back.
void freeList(vtxtsrc2::List* list)
{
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
    EXPECT_TRUE(vtxtsrc2::isinlist(list));
    EXPECT_EQ(&values[0], vtxtsrc2::content(list));
    vtxtsrc2::insertafter(&values[1], list, 1);
    EXPECT_EQ((std::vector<int>{1, 2}), walk(list));
    // The walk ended on the sentinel: not made current, the new node goes
    // first and the cursor stays.
    vtxtsrc2::insertafter(&values[2], list, 0);
    EXPECT_FALSE(vtxtsrc2::isinlist(list));
    EXPECT_EQ((std::vector<int>{3, 1, 2}), walk(list));
    // After the element a walk stopped on.
    vtxtsrc2::sethead(list);
    vtxtsrc2::forward(list);
    vtxtsrc2::insertafter(&values[3], list, 1);
    EXPECT_EQ(&values[3], vtxtsrc2::content(list));
    EXPECT_EQ((std::vector<int>{3, 1, 4, 2}), walk(list));
    EXPECT_EQ(4, list->count);
    // Linked both ways, round to the sentinel.
    const vtxtsrc2::Node* s = list->sentinel;
    EXPECT_EQ(s, s->next->next->next->next->next);
    EXPECT_EQ(s, s->prev->prev->prev->prev->prev);
    EXPECT_EQ(s->next, s->next->next->prev);
    freeList(list);
}

void* noMemory(std::size_t)
{
    return nullptr;
}

int gAllocationsLeft = 0;
void* fewAllocations(std::size_t size)
{
    if (gAllocationsLeft <= 0) return nullptr;
    --gAllocationsLeft;
    return std::malloc(size);
}

TEST(SearchDialogListDeathTest, EndsTheProgramWithStatus2)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            vtxtsrc2::List* list = vtxtsrc2::nil();
            (void)vtxtsrc2::content(list);
        },
        ::testing::ExitedWithCode(2), "^Access Violation \\(content\\)\n$");
    EXPECT_EXIT(
        {
            vtxtsrc2::SetAllocator(noMemory);
            (void)vtxtsrc2::nil();
        },
        ::testing::ExitedWithCode(2), "^No space - malloc \\(nil\\)\n$");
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
    const vtxtsrc2::Allocator previous = vtxtsrc2::SetAllocator(fewAllocations);
    void* first = vtxtsrc2::allocate(8);
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(nullptr, vtxtsrc2::allocate(8));
    vtxtsrc2::SetAllocator(previous);
    std::free(first);
}

}  // namespace
