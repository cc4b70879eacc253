// Tests of the object registry (uwinlist): the global list of WindowRecords,
// the ChildRecords of a container, finding, sorting by every key, insertion
// in sorted order, the In Tray's combined flags and the out-of-memory paths.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalog.h"
#include "corefixtures.h"
#include "errrec.h"
#include "gconfig.h"
#include "uwinlist.h"

namespace {

using std::string;
using std::vector;

constexpr std::uint32_t kBig = 0xFFFFFFF0u;  // above INT_MAX: compared unsigned

// Error texts the registry must report, compared byte for byte: the first for record and child
// allocations, the second for the sort array.
const char* const kOutOfMemory = "Out of memory.\nClose an unused application and try again.";
const char* const kNoSortMemory =
    "Not enough memory to perform sort.\nClose an unused application and try again.";

// ---- Allocation seam: succeed a number of times, then fail ----

int gAllocsLeft = -1;  // -1: never fail
// Counts calls to countingRealloc since the last reset, failing calls included. The sort tests
// read it as the number of times the sort array grew.
int gReallocCalls = 0;

// Allocation seam. At gAllocsLeft -1 it never fails; at n > 0 it allows n more allocations; at 0
// it returns NULL. For example, with gAllocsLeft = 1 the first call succeeds and every later one
// fails.
void* countingMalloc(std::size_t size)
{
    if (gAllocsLeft == 0) return nullptr;
    if (gAllocsLeft > 0) --gAllocsLeft;
    return std::malloc(size);
}

// Shares countingMalloc's budget, so malloc and realloc calls count against one limit.
void* countingRealloc(void* block, std::size_t size)
{
    ++gReallocCalls;
    if (gAllocsLeft == 0) return nullptr;
    if (gAllocsLeft > 0) --gAllocsLeft;
    return std::realloc(block, size);
}

// One entry as a test describes it.
struct Entry {
    // Fields that addEntry copies into the child's ItemAttributes. The texts between title and
    // creator are fixed there.
    std::uint32_t ref;
    const char* title;
    std::uint32_t created;
    const char* creator;
    std::int32_t type;
    std::uint32_t flags;
    std::uint32_t status;
    std::uint32_t deferred;
};

// Each test starts from the default configuration, a closed catalog, no error, the counting
// allocator with no limit and an empty global list. TearDown deletes every record a test leaves.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved by value and put back in TearDown, since tests change the In Tray order in
        // tGlobalConfig.
        savedConfig_ = tGlobalConfig;
        tGlobalConfig = Sco_DefaultConfiguration();
        Cat_Close();
        Err_Clear();
        gAllocsLeft = -1;
        gReallocCalls = 0;
        Uwl_SetAllocator(countingMalloc, countingRealloc);
        // A record left by an earlier test would throw off every count and list check here, so the
        // test stops at once.
        ASSERT_EQ(gptFirstWindow, nullptr) << "an earlier test left records behind";
        ASSERT_EQ(gWindowCount, 0);
    }
    void TearDown() override
    {
        // Lifted first so that a limit set by a test cannot affect cleanup or the next test.
        gAllocsLeft = -1;
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        EXPECT_EQ(gWindowCount, 0);
        // Forced to 0 so that a count that went wrong in one test does not also fail the next
        // test's SetUp.
        gWindowCount = 0;
        Uwl_SetAllocator(nullptr, nullptr);
        Err_Clear();
        tGlobalConfig = savedConfig_;
    }

    // Uwl_AddChildToWin takes only texts, so the numbers from e are set afterwards. Returns NULL
    // when the allocation fails.
    static ChildRecord* addEntry(WindowRecord* win, const Entry& e)
    {
        ChildRecord* c = Uwl_AddChildToWin(win, e.title, "t21", "t22", "t23", e.creator);
        if (c == nullptr) return nullptr;
        c->Attr.ItemRef = e.ref;
        c->Attr.Created = e.created;
        c->Attr.Type = e.type;
        c->Attr.Flags = e.flags;
        c->Attr.StatusFlags = e.status;
        c->Attr.Deferred = e.deferred;
        return c;
    }

    // A new container with one child per entry, appended in the given order and not sorted.
    static WindowRecord* container(const vector<Entry>& entries)
    {
        WindowRecord* win = Uwl_AddNewWin("box", "", "", "", "");
        for (const Entry& e : entries) addEntry(win, e);
        return win;
    }

    // Children that differ only in ItemRef: title "t", creator "c", and every other number 0.
    static WindowRecord* containerOfRefs(const vector<std::uint32_t>& refs)
    {
        vector<Entry> entries;
        for (std::uint32_t r : refs) entries.push_back({r, "t", 0, "c", 0, 0, 0, 0});
        return container(entries);
    }

    // The ItemRefs in list order, checking every back link on the way.
    static vector<std::uint32_t> refs(const WindowRecord* win)
    {
        vector<std::uint32_t> out;
        const ChildRecord* prev = nullptr;
        for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) {
            // Because Prev is checked on every step, a list operation that forgets a back link
            // fails the calling test even when the forward order is right.
            EXPECT_EQ(c->Prev, prev) << "broken back link before ItemRef " << c->Attr.ItemRef;
            out.push_back(c->Attr.ItemRef);
            prev = c;
        }
        return out;
    }

    // The global list in order, with the same back-link check and with its length checked against
    // gWindowCount.
    static vector<WindowRecord*> windows()
    {
        vector<WindowRecord*> out;
        const WindowRecord* prev = nullptr;
        for (WindowRecord* w = gptFirstWindow; w != nullptr; w = w->Next) {
            EXPECT_EQ(w->Prev, prev);
            out.push_back(w);
            prev = w;
        }
        EXPECT_EQ(static_cast<int>(out.size()), gWindowCount);
        return out;
    }

private:
    GlobalConfigRecord savedConfig_{};
};

// ---------------------------------------------------------------------------
// WindowRecords and the global list

TEST_F(Registry, NewWindowRecordStartsEmptyAndHoldsItsTextsBackToBack)
{
    WindowRecord* win = Uwl_AddNewWin("Title", nullptr, "defer", "", "Smith\x1dJohn");
    ASSERT_NE(win, nullptr);
    // A fresh record has every number at 0, except State, which is UWL_STATE_HALFOPEN, and
    // ListRef, which is -1.
    EXPECT_EQ(win->Handle, 0);
    EXPECT_EQ(win->Slot, 0);
    EXPECT_EQ(win->SendMark, 0);
    EXPECT_EQ(win->RootMark, 0);
    EXPECT_EQ(win->State, UWL_STATE_HALFOPEN);
    EXPECT_EQ(win->ListRef, -1);
    EXPECT_EQ(win->Special, 0);
    EXPECT_EQ(win->SortOrder, 0);
    EXPECT_EQ(win->Parent, nullptr);
    EXPECT_EQ(win->FirstChild, nullptr);
    EXPECT_EQ(win->Attr.ItemRef, 0u);
    EXPECT_EQ(win->Attr.Type, 0);
    EXPECT_EQ(win->Attr.Deferred, 0u);

    // The texts follow the fixed part in the order title, 21, 22, 23, creator;
    // NULL is stored as "".
    const char* area = reinterpret_cast<const char*>(win + 1);
    const char* expected[] = {"Title", "", "defer", "", "Smith\x1dJohn"};
    const char* fields[] = {win->Attr.Title, win->Attr.Text21, win->Attr.DeferralRef,
                            win->Attr.Text23, win->Attr.Creator};
    // Each text must start right after the previous one's terminator. "Title" takes 6 bytes, so
    // Text21 begins at area + 6; the empty Text21 takes 1 byte, so DeferralRef begins at area + 7.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fields[i], area) << "text " << i;
        EXPECT_STREQ(fields[i], expected[i]) << "text " << i;
        area += std::strlen(expected[i]) + 1;
    }
}

TEST_F(Registry, GlobalListKeepsOpeningOrderThroughDeletions)
{
    // Records join the end of the global list, so the list keeps the order of creation.
    WindowRecord* a = Uwl_AddNewWin("a", "", "", "", "");
    WindowRecord* b = Uwl_AddNewWin("b", "", "", "", "");
    WindowRecord* c = Uwl_AddNewWin("c", "", "", "", "");
    WindowRecord* d = Uwl_AddNewWin("d", "", "", "", "");
    EXPECT_EQ(Uwl_GetFirstWindow(), a);
    EXPECT_EQ(windows(), (vector<WindowRecord*>{a, b, c, d}));

    Uwl_DeleteWin(b);  // middle
    EXPECT_EQ(windows(), (vector<WindowRecord*>{a, c, d}));
    Uwl_DeleteWin(a);  // head
    EXPECT_EQ(Uwl_GetFirstWindow(), c);
    EXPECT_EQ(windows(), (vector<WindowRecord*>{c, d}));
    Uwl_DeleteWin(d);  // tail
    EXPECT_EQ(windows(), (vector<WindowRecord*>{c}));
    // After deletions at the middle, head and tail, a new record still goes to the end.
    WindowRecord* e = Uwl_AddNewWin("e", "", "", "", "");
    EXPECT_EQ(windows(), (vector<WindowRecord*>{c, e}));
    Uwl_DeleteWin(c);
    Uwl_DeleteWin(e);
    EXPECT_EQ(Uwl_GetFirstWindow(), nullptr);
    EXPECT_EQ(gWindowCount, 0);
}

TEST_F(Registry, DeletingAWindowRecordFreesItsChildren)
{
    // The leak checker of the sanitizer build sees children that stay behind.
    WindowRecord* win = containerOfRefs({1, 2, 3});
    Uwl_DeleteWin(win);
    EXPECT_EQ(gWindowCount, 0);
}

TEST_F(Registry, OpenedRecordCopiesNumbersAndKeepsItsOwnTexts)
{
    WindowRecord* box = Uwl_AddNewWin("box", "", "", "", "");
    ChildRecord* c = Uwl_AddChildToWin(box, "Subject", "twenty-one", "ref-22", "twenty-three", "Smith");
    ASSERT_NE(c, nullptr);
    ItemAttributes& a = c->Attr;
    // Every number is set, the reserved ones too, so the copy below shows which fields pass to the
    // opened record.
    a.ItemRef = 41;
    a.Field15 = 15;
    a.Type = OBJ_MESSAGE;
    a.Created = 1000;
    a.Attached = 2000;
    a.Size = 333;
    a.StatusFlags = ITEM_STATUS_UNREAD;
    a.Reserved1 = 0xAAAA;
    a.Flags = 0x9002;
    a.Reserved2 = 0xBBBB;
    a.Field20 = -20;
    a.Field25 = 25;
    a.Deferred = 3000;
    a.Field27 = 27;

    WindowRecord* win = Uwl_CopyChildToNewWin(c);
    ASSERT_NE(win, nullptr);
    const ItemAttributes& w = win->Attr;
    EXPECT_EQ(w.ItemRef, 41u);
    EXPECT_EQ(w.Field15, 15u);
    EXPECT_EQ(w.Type, OBJ_MESSAGE);
    EXPECT_EQ(w.Created, 1000u);
    EXPECT_EQ(w.Attached, 2000u);
    EXPECT_EQ(w.Size, 333);
    EXPECT_EQ(w.StatusFlags, ITEM_STATUS_UNREAD);
    EXPECT_EQ(w.Flags, 0x9002u);
    EXPECT_EQ(w.Field20, -20);
    EXPECT_EQ(w.Field25, 25u);
    EXPECT_EQ(w.Deferred, 3000u);
    EXPECT_EQ(w.Field27, 27u);
    EXPECT_EQ(w.Reserved1, 0u);  // never filled
    EXPECT_EQ(w.Reserved2, 0u);
    EXPECT_EQ(win->Parent, nullptr);  // the object layer links it
    EXPECT_EQ(win->ListRef, -1);

    const char* lo = reinterpret_cast<const char*>(win);
    // The five texts need 45 bytes with their terminators (8 + 11 + 7 + 13 + 6), so own copies all
    // lie within 64 bytes past the fixed part.
    const char* hi = lo + sizeof(WindowRecord) + 64;
    for (const char* t : {w.Title, w.Text21, w.DeferralRef, w.Text23, w.Creator}) {
        EXPECT_TRUE(t >= lo && t < hi) << "a text of the record lies outside its own block";
    }

    // Relisting and deleting the entry leave the record's texts as they were.
    c = Uwl_ModifyChild(box, c, "Changed", "x", "y", "z", "Jones");
    ASSERT_NE(c, nullptr);
    Uwl_DeleteAChild(box, c);
    EXPECT_STREQ(w.Title, "Subject");
    EXPECT_STREQ(w.Text21, "twenty-one");
    EXPECT_STREQ(w.DeferralRef, "ref-22");
    EXPECT_STREQ(w.Text23, "twenty-three");
    EXPECT_STREQ(w.Creator, "Smith");
}

// ---------------------------------------------------------------------------
// ChildRecords

TEST_F(Registry, ChildrenAreAppendedAndFoundByPosition)
{
    WindowRecord* win = containerOfRefs({10, 20, 30});
    EXPECT_EQ(Uwl_CountChildren(win), 3);
    EXPECT_EQ(refs(win), (vector<std::uint32_t>{10, 20, 30}));

    struct Case {
        int position;
        int expectedRef;  // 0: NULL
    };
    // Positions count from 1. Position 0, negative positions and positions past the third child
    // give NULL, even at INT_MIN and INT_MAX. Uwl_FindChildChildNo maps each found child back to
    // the same position.
    for (const Case& k : {Case{INT_MIN, 0}, Case{-1, 0}, Case{0, 0}, Case{1, 10}, Case{2, 20},
                          Case{3, 30}, Case{4, 0}, Case{INT_MAX, 0}}) {
        ChildRecord* c = Uwl_FindChildByNo(win, k.position);
        if (k.expectedRef == 0) {
            EXPECT_EQ(c, nullptr) << "position " << k.position;
        } else {
            ASSERT_NE(c, nullptr) << "position " << k.position;
            EXPECT_EQ(c->Attr.ItemRef, static_cast<std::uint32_t>(k.expectedRef));
            EXPECT_EQ(Uwl_FindChildChildNo(win, c), k.position);
        }
    }
    EXPECT_EQ(Uwl_FindLastChildNo(win)->Attr.ItemRef, 30u);

    WindowRecord* empty = Uwl_AddNewWin("empty", "", "", "", "");
    EXPECT_EQ(Uwl_CountChildren(empty), 0);
    EXPECT_EQ(Uwl_FindChildByNo(empty, 1), nullptr);
    EXPECT_EQ(Uwl_FindLastChildNo(empty), nullptr);
    EXPECT_EQ(Uwl_FindLastChildRef(empty), nullptr);
    // A child of another container is not in this one.
    EXPECT_EQ(Uwl_FindChildChildNo(empty, win->FirstChild), 0);
}

TEST_F(Registry, ChildrenAreFoundByItemRef)
{
    // Two ItemRefs appear twice. The search returns the first child with the ref: position 1 for 7
    // and position 2 for kBig.
    WindowRecord* win = containerOfRefs({7, kBig, 3, kBig, 7});
    ChildRecord* first7 = Uwl_FindChildByNo(win, 1);
    ChildRecord* firstBig = Uwl_FindChildByNo(win, 2);
    EXPECT_EQ(Uwl_FindChildByItem(win, 7), first7);
    EXPECT_EQ(Uwl_FindChildByItem(win, kBig), firstBig);
    EXPECT_EQ(Uwl_FindChildByItem(win, 4), nullptr);
    // The highest ItemRef is compared unsigned; of equal ones the first wins.
    EXPECT_EQ(Uwl_FindLastChildRef(win), firstBig);
}

TEST_F(Registry, ModifiedChildKeepsItsPlaceAndNumbers)
{
    // Positions 1 to 3 cover changing the first, a middle and the last child.
    for (int position = 1; position <= 3; ++position) {
        WindowRecord* win = containerOfRefs({1, 2, 3});
        ChildRecord* old = Uwl_FindChildByNo(win, position);
        old->Attr.Size = 99;
        // The new title is a longer text; the creator is the old child's own.
        ChildRecord* fresh = Uwl_ModifyChild(win, old, "a much longer title than before", nullptr,
                                             old->Attr.DeferralRef, "", old->Attr.Creator);
        // The old child's own DeferralRef and Creator texts were passed in, and they must reach
        // the new child intact as "t22" and "c".
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(Uwl_FindChildByNo(win, position), fresh) << "position " << position;
        EXPECT_EQ(refs(win), (vector<std::uint32_t>{1, 2, 3}));
        // Numbers carry over from the old child, as the Size of 99 shows; only the texts are new.
        EXPECT_EQ(fresh->Attr.Size, 99);
        EXPECT_STREQ(fresh->Attr.Title, "a much longer title than before");
        EXPECT_STREQ(fresh->Attr.Text21, "");
        EXPECT_STREQ(fresh->Attr.DeferralRef, "t22");
        EXPECT_STREQ(fresh->Attr.Text23, "");
        EXPECT_STREQ(fresh->Attr.Creator, "c");
        // Like a record, the child keeps its title right after its fixed part.
        EXPECT_EQ(fresh->Attr.Title, reinterpret_cast<char*>(fresh + 1));
        Uwl_DeleteWin(win);
    }
}

TEST_F(Registry, ChildrenAreDeletedFromEveryPlace)
{
    struct Case {
        int position;
        vector<std::uint32_t> left;
    };
    // Deleting the first, middle or last child leaves the other two in order, with their back
    // links checked by refs.
    for (const Case& k : {Case{1, {2, 3}}, Case{2, {1, 3}}, Case{3, {1, 2}}}) {
        WindowRecord* win = containerOfRefs({1, 2, 3});
        Uwl_DeleteAChild(win, Uwl_FindChildByNo(win, k.position));
        EXPECT_EQ(refs(win), k.left) << "deleting position " << k.position;
        Uwl_DeleteWin(win);
    }
    WindowRecord* win = containerOfRefs({1, 2, 3});
    Uwl_DeleteAllChildren(win);
    EXPECT_EQ(win->FirstChild, nullptr);
    EXPECT_EQ(Uwl_CountChildren(win), 0);
    // Emptying the container leaves it usable: a child can be added again.
    ASSERT_NE(Uwl_AddChildToWin(win, "again", "", "", "", ""), nullptr);
    EXPECT_EQ(Uwl_CountChildren(win), 1);
}

// Appending finds the end without walking the list, so every change to the
// list must leave its end right: after each change below the last child is
// the one the links end with, and a new child goes after it.
TEST_F(Registry, AppendingAfterEveryChangeGoesToTheEnd)
{
    struct Case {
        const char* what;
        vector<std::uint32_t> start;
        std::function<void(WindowRecord*)> change;
        vector<std::uint32_t> after;
    };
    // Finds the first child with the given ItemRef; each ref is unique in these cases.
    auto byRef = [](WindowRecord* win, std::uint32_t ref) { return Uwl_FindChildByItem(win, ref); };
    const Case cases[] = {
        {"the last child deleted", {1, 2, 3},
         [&](WindowRecord* w) { Uwl_DeleteAChild(w, byRef(w, 3)); }, {1, 2}},
        {"the last two deleted from the end", {1, 2, 3},
         [&](WindowRecord* w) {
             Uwl_DeleteAChild(w, byRef(w, 3));
             Uwl_DeleteAChild(w, byRef(w, 2));
         },
         {1}},
        {"the only child deleted", {1},
         [&](WindowRecord* w) { Uwl_DeleteAChild(w, byRef(w, 1)); }, {}},
        {"a middle child deleted", {1, 2, 3},
         [&](WindowRecord* w) { Uwl_DeleteAChild(w, byRef(w, 2)); }, {1, 3}},
        {"all children deleted", {1, 2, 3}, [](WindowRecord* w) { Uwl_DeleteAllChildren(w); }, {}},
        {"the last child deleted, one added and deleted again", {1, 2, 3},
         [&](WindowRecord* w) {
             Uwl_DeleteAChild(w, byRef(w, 3));
             addEntry(w, {4, "t", 0, "c", 0, 0, 0, 0});
             Uwl_DeleteAChild(w, byRef(w, 4));
         },
         {1, 2}},
        {"the last child given new texts (a new address)", {1, 2, 3},
         [&](WindowRecord* w) {
             ASSERT_NE(Uwl_ModifyChild(w, byRef(w, 3), "a longer title", "", "", "", ""), nullptr);
         },
         {1, 2, 3}},
        {"sorted so that the last child comes first", {3, 1, 2},
         [](WindowRecord* w) {
             w->SortOrder = SORT_ITEMREF;
             ASSERT_EQ(Uwl_SortList(w), 0);
         },
         {1, 2, 3}},
        {"the last child moved to the front", {2, 3, 1},
         [&](WindowRecord* w) {
             w->SortOrder = SORT_ITEMREF;
             Uwl_InsertInSortedList(w, byRef(w, 1));
         },
         {1, 2, 3}},
        {"a first child moved to the end", {3, 1, 2},
         [&](WindowRecord* w) {
             // In descending order 3 belongs at the front, where it already is. In ascending order
             // it moves from the front to the end, past the old last child 2.
             w->SortOrder = -SORT_ITEMREF;
             Uwl_InsertInSortedList(w, byRef(w, 3));
             w->SortOrder = SORT_ITEMREF;
             Uwl_InsertInSortedList(w, byRef(w, 3));
         },
         {1, 2, 3}},
        {"the only child put in place", {1},
         [&](WindowRecord* w) { Uwl_InsertInSortedList(w, byRef(w, 1)); }, {1}},
        {"cut after the first child", {1, 2, 3},
         [&](WindowRecord* w) {
             // The children after 1 are cut off and become the caller's, which releases each one
             // with free. The container must now end at child 1.
             ChildRecord* cut = Uwl_DetachChildrenAfter(w, byRef(w, 1));
             while (cut != nullptr) {
                 ChildRecord* next = cut->Next;
                 std::free(cut);
                 cut = next;
             }
         },
         {1}},
        {"cut whole and put back in reverse", {1, 2, 3},
         [](WindowRecord* w) {
             vector<ChildRecord*> cut;
             // NULL as the anchor cuts the whole list, leaving the container with neither a first
             // nor a last child.
             for (ChildRecord* c = Uwl_DetachChildrenAfter(w, nullptr); c != nullptr; c = c->Next)
                 cut.push_back(c);
             EXPECT_EQ(w->FirstChild, nullptr);
             EXPECT_EQ(Uwl_FindLastChildNo(w), nullptr);
             // The cut children are relinked in reverse with Uwl_AppendChild, so the end must
             // follow each append.
             for (auto c = cut.rbegin(); c != cut.rend(); ++c) Uwl_AppendChild(w, *c);
         },
         {3, 2, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WindowRecord* win = containerOfRefs(k.start);
        k.change(win);
        ASSERT_EQ(refs(win), k.after);
        // The end found by walking the links must be the one Uwl_FindLastChildNo reports, and a
        // new child must go after it.
        const ChildRecord* end = win->FirstChild;
        while (end != nullptr && end->Next != nullptr) end = end->Next;
        EXPECT_EQ(Uwl_FindLastChildNo(win), end);

        ChildRecord* added = addEntry(win, {99, "t", 0, "c", 0, 0, 0, 0});
        ASSERT_NE(added, nullptr);
        vector<std::uint32_t> expected = k.after;
        expected.push_back(99);
        EXPECT_EQ(refs(win), expected);
        EXPECT_EQ(Uwl_FindLastChildNo(win), added);
        EXPECT_EQ(Uwl_CountChildren(win), static_cast<int>(expected.size()));
        Uwl_DeleteWin(win);
    }
}

// ---------------------------------------------------------------------------
// Open objects

TEST_F(Registry, OpenObjectsAreFoundThroughTheirParent)
{
    WindowRecord* box = containerOfRefs({5, 6, 7});
    WindowRecord* other = containerOfRefs({6});
    WindowRecord* six = Uwl_CopyChildToNewWin(Uwl_FindChildByNo(box, 2));
    // Uwl_CopyChildToNewWin leaves Parent NULL, so the test links each opened record to its
    // container.
    six->Parent = box;
    WindowRecord* sixElsewhere = Uwl_CopyChildToNewWin(other->FirstChild);
    sixElsewhere->Parent = other;
    WindowRecord* seven = Uwl_CopyChildToNewWin(Uwl_FindChildByNo(box, 3));
    seven->Parent = box;
    seven->State = UWL_STATE_LINKED;

    // box has two opened records, six in the half-open state and seven linked, and both count. six
    // has no opened records of its own.
    EXPECT_EQ(Uwl_CountOpenChildren(box), 2);
    EXPECT_EQ(Uwl_CountOpenChildren(other), 1);
    EXPECT_EQ(Uwl_CountOpenChildren(six), 0);
    // The search goes by parent and ItemRef: both opened records have ItemRef 6, and each
    // container finds only its own.
    EXPECT_EQ(Uwl_FindOpenWindow(box, 6), six);
    EXPECT_EQ(Uwl_FindOpenWindow(other, 6), sixElsewhere);
    EXPECT_EQ(Uwl_FindOpenWindow(box, 7), seven);  // whatever its state
    EXPECT_EQ(Uwl_FindOpenWindow(box, 5), nullptr);

    ChildRecord* entry = nullptr;
    // For an opened record the result is the position of its entry in the parent, and the entry is
    // written back through the pointer. entry starts non-NULL below to show that a miss resets it
    // to NULL.
    EXPECT_EQ(Uwl_FindChildNo(seven, &entry), 3);
    EXPECT_EQ(entry, Uwl_FindChildByNo(box, 3));
    Uwl_DeleteAChild(box, entry);
    entry = box->FirstChild;
    EXPECT_EQ(Uwl_FindChildNo(seven, &entry), 0);  // its entry is gone
    EXPECT_EQ(entry, nullptr);
    entry = box->FirstChild;
    EXPECT_EQ(Uwl_FindChildNo(box, &entry), 0);  // no parent
    EXPECT_EQ(entry, nullptr);
}

TEST_F(Registry, OnlyShownWindowsAreFoundByHandleOrSpecialNumber)
{
    struct Rec {
        WindowHandle handle;
        int state;
        int special;
    };
    const vector<Rec> recs = {
        {101, UWL_STATE_HALFOPEN, 2}, {101, UWL_STATE_LINKED, 2}, {101, UWL_STATE_SHOWN, 0},
        {101, UWL_STATE_SHOWN, 2},    {SPH_TEXT, UWL_STATE_SHOWN, 3},
    };
    vector<WindowRecord*> made;
    for (const Rec& r : recs) {
        WindowRecord* w = Uwl_AddNewWin("w", "", "", "", "");
        w->Handle = r.handle;
        w->State = r.state;
        w->Special = r.special;
        made.push_back(w);
    }
    // Only records in UWL_STATE_SHOWN match. The half-open and linked ones with handle 101 are
    // passed over, and of the two shown ones the first in the list wins.
    EXPECT_EQ(Uwl_FindWinByWHandle(101), made[2]);
    EXPECT_EQ(Uwl_FindWinByWHandle(SPH_TEXT), made[4]);
    EXPECT_EQ(Uwl_FindWinByWHandle(102), nullptr);
    // Special 2 is also held by the half-open and linked records, so the first shown one, made[3],
    // is found.
    EXPECT_EQ(Uwl_FindWinBySpecial(2), made[3]);
    EXPECT_EQ(Uwl_FindWinBySpecial(3), made[4]);
    EXPECT_EQ(Uwl_FindWinBySpecial(1), nullptr);

    // Once made[2] is no longer shown, the handle search goes on to made[3]. Once made[3] is
    // linked, no shown record has handle 101 or special 2.
    made[2]->State = UWL_STATE_HALFOPEN;  // its window closed
    EXPECT_EQ(Uwl_FindWinByWHandle(101), made[3]);
    made[3]->State = UWL_STATE_LINKED;
    EXPECT_EQ(Uwl_FindWinByWHandle(101), nullptr);
    EXPECT_EQ(Uwl_FindWinBySpecial(2), nullptr);
}

// ---------------------------------------------------------------------------
// Sorting

// Seven entries in which every key has ties and the titles and creators
// differ in case. Unread A and C, urgent B, report D, reply-acknowledged E,
// company-confidential F and G.
const vector<Entry> kSortSet = {
    {5, "beta", 300, "Smith", OBJ_MESSAGE, 0x0, ITEM_STATUS_UNREAD, 0},                    // A
    {12, "Alpha", 100, "jones\x1d" "ann", OBJ_TEXT, 0x2, 0, 500},                        // B
    {3, "BETA", 300, "SMITH", OBJ_MESSAGE, 0x1, ITEM_STATUS_UNREAD, 0},                    // C
    {8, "alpha", 200, "JONES\x1d" "Ann", OBJ_REPORT, 0x0, 0, 100},                      // D
    {kBig, "Aardvark", 0xF0000000u, "Young", OBJ_FOLDER, 9u << 16, 0, 0xF0000000u},      // E
    {7, "Beta", 100, "smith", OBJ_DISTLIST, 3u << 3, 0, 500},                             // F
    {4, "Gamma", 200, "young", OBJ_DISTLIST, 3u << 3, 0, 100},                            // G
};

struct SortCase {
    SortKey key;
    vector<std::uint32_t> order;
};

// Expected orders for kSortSet; ties fall back to ItemRef in the key's direction. Key 2 compares
// titles without case: Aardvark (kBig), then alpha and Alpha as 8, 12, the three betas as 3, 5, 7,
// then Gamma (4). Key -2 reverses all of it, ties included. Key 3 puts date 100 (7, 12) before 200
// (4, 8) and 300 (3, 5), with 0xF0000000 last, so dates compare unsigned.
const vector<SortCase> kSortCases = {
    {1, {3, 4, 5, 7, 8, 12, kBig}},
    {-1, {kBig, 12, 8, 7, 5, 4, 3}},
    {2, {kBig, 8, 12, 3, 5, 7, 4}},
    {-2, {4, 7, 5, 3, 12, 8, kBig}},
    {3, {7, 12, 4, 8, 3, 5, kBig}},
    {-3, {kBig, 5, 3, 8, 4, 12, 7}},
    {4, {8, 12, 3, 5, 7, 4, kBig}},
    {-4, {kBig, 4, 7, 5, 3, 12, 8}},
    {5, {8, kBig, 3, 5, 4, 7, 12}},
    {-5, {12, 7, 4, 5, 3, kBig, 8}},
    {6, {8, 4, 7, kBig, 12, 3, 5}},
    {-6, {5, 3, 12, kBig, 7, 4, 8}},
    {7, {3, 5, 4, 8, 7, 12, kBig}},
    {-7, {kBig, 12, 7, 8, 4, 5, 3}},
    // 0 and every unlisted key: ascending ItemRef.
    {0, {3, 4, 5, 7, 8, 12, kBig}},
    {8, {3, 4, 5, 7, 8, 12, kBig}},
    {-8, {3, 4, 5, 7, 8, 12, kBig}},
    {INT_MIN, {3, 4, 5, 7, 8, 12, kBig}},
    {INT_MAX, {3, 4, 5, 7, 8, 12, kBig}},
};

TEST_F(Registry, SortingByEveryKeyBreaksTiesByItemRefInTheSameDirection)
{
    for (const SortCase& k : kSortCases) {
        for (bool reversed : {false, true}) {  // the starting order does not matter
            vector<Entry> input = kSortSet;
            if (reversed) input.assign(kSortSet.rbegin(), kSortSet.rend());
            WindowRecord* win = container(input);
            win->SortOrder = k.key;
            // Uwl_SortList returns 0 on success; the out-of-memory test sees 1 on failure.
            EXPECT_EQ(Uwl_SortList(win), 0);
            EXPECT_EQ(refs(win), k.order) << "sort key " << k.key << (reversed ? " (reversed input)" : "");
            Uwl_DeleteWin(win);
        }
    }
}

TEST_F(Registry, ComparisonsMatchTheirKeyAndDirection)
{
    // Each named comparison orders the set as Uwl_SortList does for its key.
    struct Named {
        // qsort comparisons: each argument points to an array element, which is a ChildRecord*, so
        // the calls below pass &a and &b.
        int (*compare)(const void*, const void*);
        SortKey key;
    };
    const Named named[] = {
        {lUwl_SortItemRefAscend, 1},      {lUwl_SortItemRefDescend, -1},
        {lUwl_SortSubjectAscend, 2},      {lUwl_SortSubjectDescend, -2},
        {lUwl_SortCreateDateAscend, 3},   {lUwl_SortCreateDateDescend, -3},
        {lUwl_SortCreatorAscend, 4},      {lUwl_SortCreatorDescend, -4},
        {lUwl_SortTypeAscend, 5},         {lUwl_SortTypeDescend, -5},
        {lUwl_SortFlagsAscend, 6},        {lUwl_SortFlagsDescend, -6},
        {lUwl_SortDeferredDateAscend, 7}, {lUwl_SortDeferredDateDescend, -7},
    };
    WindowRecord* win = container(kSortSet);
    vector<ChildRecord*> children;
    for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) children.push_back(c);
    for (const Named& n : named) {
        vector<ChildRecord*> sorted = children;
        std::qsort(sorted.data(), sorted.size(), sizeof(ChildRecord*), n.compare);
        vector<std::uint32_t> order;
        for (ChildRecord* c : sorted) order.push_back(c->Attr.ItemRef);
        // The table row for the same key gives the order this comparison must produce.
        const SortCase* expected = nullptr;
        for (const SortCase& k : kSortCases) {
            if (k.key == n.key) expected = &k;
        }
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(order, expected->order) << "comparison for key " << n.key;
        // Equal only for the same entry; antisymmetric otherwise.
        for (ChildRecord* a : children) {
            for (ChildRecord* b : children) {
                int ab = n.compare(&a, &b);
                int ba = n.compare(&b, &a);
                if (a == b) {
                    EXPECT_EQ(ab, 0);
                } else {
                    EXPECT_NE(ab, 0);
                    // Swapping the arguments must flip the sign.
                    EXPECT_EQ(ab < 0, ba > 0);
                }
            }
        }
        // lUwl_ChildCompare compares in ascending sense for either sign.
        for (ChildRecord* a : children) {
            for (ChildRecord* b : children) {
                // For a negative key the named comparison is the descending one, so swapping its
                // arguments gives the ascending result that lUwl_ChildCompare must match.
                // lUwl_ChildCompare takes the children themselves, not pointers to them.
                int ascending = n.key > 0 ? n.compare(&a, &b) : n.compare(&b, &a);
                EXPECT_EQ(lUwl_ChildCompare(a, b, n.key) < 0, ascending < 0);
                EXPECT_EQ(lUwl_ChildCompare(a, b, n.key) > 0, ascending > 0);
            }
        }
    }
}

TEST_F(Registry, EqualItemRefsKeepTheirListOrder)
{
    // Entries the comparison cannot tell apart stay as they were listed.
    WindowRecord* win = container({{2, "x", 0, "first", 0, 0, 0, 0},
                                   {1, "X", 0, "", 0, 0, 0, 0},
                                   {2, "x", 0, "second", 0, 0, 0, 0}});
    // The three titles are equal without case, so ItemRef decides: 1 comes first ascending and
    // last descending. The two entries with ItemRef 2 tie completely and keep their listed order,
    // "first" before "second", in both directions.
    for (SortKey key : {2, -2}) {
        win->SortOrder = key;
        ASSERT_EQ(Uwl_SortList(win), 0);
        vector<string> creators;
        for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) creators.push_back(c->Attr.Creator);
        if (key > 0) {
            EXPECT_EQ(creators, (vector<string>{"", "first", "second"}));
        } else {
            EXPECT_EQ(creators, (vector<string>{"first", "second", ""}));
        }
    }
}

TEST_F(Registry, SortingEmptyAndBigContainersKeepsEveryChild)
{
    struct Case {
        int count;
        int growths;
    };
    // Growths expected for the sort array, one per full 50 children: 49 needs none, 50 to 99 need
    // one, 100 needs two and 250 needs five.
    for (const Case& k : {Case{0, 0}, Case{1, 0}, Case{49, 0}, Case{50, 1}, Case{51, 1},
                          Case{99, 1}, Case{100, 2}, Case{250, 5}}) {
        vector<std::uint32_t> input;
        // The ItemRefs are descending, so the ascending sort must reverse the whole list.
        for (int i = k.count; i > 0; --i) input.push_back(static_cast<std::uint32_t>(i));
        WindowRecord* win = containerOfRefs(input);
        win->SortOrder = SORT_ITEMREF;
        gReallocCalls = 0;
        EXPECT_EQ(Uwl_SortList(win), 0);
        // gReallocCalls was reset just before the sort, so it counts only the array's growth.
        EXPECT_EQ(gReallocCalls, k.growths) << k.count << " children";
        vector<std::uint32_t> expected(input.rbegin(), input.rend());
        EXPECT_EQ(refs(win), expected) << k.count << " children";
        Uwl_DeleteWin(win);
    }
}

// ---------------------------------------------------------------------------
// Combined In Tray flags

TEST_F(Registry, CombinedFlagsPlaceEachKindsGroupByItsPosition)
{
    struct Case {
        int kind;
        std::uint32_t flags;
        std::uint32_t status;
        std::int32_t type;
        std::uint32_t group;
    };
    // The group each kind's field maps to. For priority, 1 gives 0, 0 and unlisted values such as
    // 7 give 1, and 2 gives 2. For sensitivity, 3 gives 4, 2 gives 2, 1 gives 1, and 0 or 4 give
    // 0.
    const vector<Case> cases = {
        // priority, bits 0-2
        {0, 2, 0, 0, 2}, {0, 1, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 7, 0, 0, 1},
        // importance, bits 6-8
        {1, 2u << 6, 0, 0, 2}, {1, 1u << 6, 0, 0, 0}, {1, 0, 0, 0, 1}, {1, 5u << 6, 0, 0, 1},
        // new
        {2, 0, ITEM_STATUS_UNREAD, 0, 1}, {2, 0, ~ITEM_STATUS_UNREAD, 0, 0},
        // addressed to the user, bits 12-15
        {3, 1u << 12, 0, 0, 1}, {3, 2u << 12, 0, 0, 0}, {3, 0, 0, 0, 0},
        // acknowledgement, bits 16-19
        {4, 0, 0, 0, 0}, {4, 4u << 16, 0, 0, 1}, {4, 7u << 16, 0, 0, 1}, {4, 9u << 16, 0, 0, 2},
        {4, 15u << 16, 0, 0, 1},
        // sensitivity, bits 3-5
        {5, 3u << 3, 0, 0, 4}, {5, 2u << 3, 0, 0, 2}, {5, 1u << 3, 0, 0, 1}, {5, 0, 0, 0, 0},
        {5, 4u << 3, 0, 0, 0},
        // report
        {6, 0, 0, OBJ_REPORT, 1}, {6, 0, 0, OBJ_MESSAGE, 0},
    };
    for (const Case& k : cases) {
        for (int position = 0; position < SCO_TYPEFLAG_KINDS; ++position) {
            // Every kind is switched off with -1 except the one under test, so only its group
            // reaches the result.
            for (int& p : tGlobalConfig.IntrayTypeSort) p = -1;
            tGlobalConfig.IntrayTypeSort[k.kind] = position;
            ItemAttributes a{};
            a.Flags = k.flags;
            a.StatusFlags = k.status;
            a.Type = k.type;
            // Each position takes three bits, with position 0 at bit 21 and each later position
            // three bits lower. For example, priority value 2 at position 1 gives 2 << 18.
            EXPECT_EQ(lUwl_CalcCombinedFlags(&a), k.group << (21 - 3 * position))
                << "kind " << k.kind << " flags " << std::hex << k.flags << " at position " << std::dec
                << position;
        }
    }
}

TEST_F(Registry, CombinedFlagsFollowTheConfiguredOrder)
{
    ItemAttributes unreadNormal{};
    unreadNormal.StatusFlags = ITEM_STATUS_UNREAD;
    ItemAttributes readUrgent{};
    readUrgent.Flags = 2;

    // Defaults: new is the most significant group, so every unread entry
    // comes after every read one in ascending order.
    EXPECT_GT(lUwl_CalcCombinedFlags(&unreadNormal), lUwl_CalcCombinedFlags(&readUrgent));
    // With priority first the urgent one wins.
    int priorityFirst[SCO_TYPEFLAG_KINDS] = {0, 2, 1, 3, 4, 5, 6};
    // Priority now takes position 0 and new takes position 1. readUrgent's priority group 2 gives
    // 2 << 21, while unreadNormal's priority group 1 plus its new group give 1 << 21 plus 1 << 18,
    // which is smaller. The other kinds add the same amount to both.
    std::memcpy(tGlobalConfig.IntrayTypeSort, priorityFirst, sizeof priorityFirst);
    EXPECT_LT(lUwl_CalcCombinedFlags(&unreadNormal), lUwl_CalcCombinedFlags(&readUrgent));

    // No kind in use: every value is 0 and key 6 sorts by ItemRef.
    for (int& p : tGlobalConfig.IntrayTypeSort) p = -1;
    for (const Entry& e : kSortSet) {
        ItemAttributes a{};
        a.Flags = e.flags;
        a.StatusFlags = e.status;
        a.Type = e.type;
        EXPECT_EQ(lUwl_CalcCombinedFlags(&a), 0u);
    }
    // With every combined value 0, key 6 ties for all children, so ItemRef decides in the key's
    // direction.
    WindowRecord* win = container(kSortSet);
    win->SortOrder = SORT_FLAGS;
    ASSERT_EQ(Uwl_SortList(win), 0);
    EXPECT_EQ(refs(win), (vector<std::uint32_t>{3, 4, 5, 7, 8, 12, kBig}));
    win->SortOrder = -SORT_FLAGS;
    ASSERT_EQ(Uwl_SortList(win), 0);
    EXPECT_EQ(refs(win), (vector<std::uint32_t>{kBig, 12, 8, 7, 5, 4, 3}));
}

// ---------------------------------------------------------------------------
// Insertion in sorted order

TEST_F(Registry, InsertedEntryLandsWhereSortingWouldPutIt)
{
    // Entries added to the sorted set: one with values among the set's, and two at the edges, with
    // type -400 and 2000, dates 0 and 0xFFFFFFFF, and ItemRefs 1 and kBig - 1.
    const Entry added[] = {
        {6, "BETA", 250, "Jones\x1d" "ann", OBJ_TEXT, 2, ITEM_STATUS_UNREAD, 100},
        {1, "zeta", 0, "", -400, 0, 0, 0},
        {kBig - 1, "AARDVARK", 0xFFFFFFFFu, "zz", 2000, 3u << 3, 0, 0xFFFFFFFFu},
    };
    for (const SortCase& k : kSortCases) {
        for (const Entry& e : added) {
            WindowRecord* win = container(kSortSet);
            win->SortOrder = k.key;
            ASSERT_EQ(Uwl_SortList(win), 0);
            ChildRecord* child = addEntry(win, e);  // appended, out of order
            const int position = Uwl_InsertInSortedList(win, child);
            const vector<std::uint32_t> inserted = refs(win);

            // The same entries sorted from scratch: inserting one child into a sorted list must
            // give exactly this order.
            WindowRecord* check = container(kSortSet);
            addEntry(check, e);
            check->SortOrder = k.key;
            ASSERT_EQ(Uwl_SortList(check), 0);
            EXPECT_EQ(inserted, refs(check)) << "key " << k.key << " entry " << e.ref;

            // The result names the child it now stands before, or 0 at the end.
            const int at = Uwl_FindChildChildNo(win, child);
            if (child->Next == nullptr) {
                EXPECT_EQ(position, 0) << "key " << k.key << " entry " << e.ref;
            } else {
                EXPECT_EQ(position, at) << "key " << k.key << " entry " << e.ref;
            }
            Uwl_DeleteWin(win);
            Uwl_DeleteWin(check);
        }
    }
}

TEST_F(Registry, InsertionResultAtTheEndsAndForAChangedEntry)
{
    WindowRecord* win = containerOfRefs({10, 20, 30});
    win->SortOrder = SORT_ITEMREF;
    ChildRecord* last = addEntry(win, {40, "t", 0, "c", 0, 0, 0, 0});
    // 40 belongs after 30, the last child, so the result is 0.
    EXPECT_EQ(Uwl_InsertInSortedList(win, last), 0);
    ChildRecord* first = addEntry(win, {5, "t", 0, "c", 0, 0, 0, 0});
    // 5 goes before every child, so the result is 1, its new position.
    EXPECT_EQ(Uwl_InsertInSortedList(win, first), 1);
    EXPECT_EQ(refs(win), (vector<std::uint32_t>{5, 10, 20, 30, 40}));

    // A changed entry already in the list moves to its new place.
    win->SortOrder = SORT_TITLE;
    ASSERT_EQ(Uwl_SortList(win), 0);  // all titles equal: ItemRef order
    ChildRecord* twenty = Uwl_FindChildByItem(win, 20);
    // Uwl_ModifyChild returns the changed child, which stays at its place until
    // Uwl_InsertInSortedList moves it. "a" sorts before every "t", so it goes to position 1.
    twenty = Uwl_ModifyChild(win, twenty, "a", "", "", "", "");
    EXPECT_EQ(Uwl_InsertInSortedList(win, twenty), 1);
    EXPECT_EQ(refs(win), (vector<std::uint32_t>{20, 5, 10, 30, 40}));
    twenty = Uwl_ModifyChild(win, twenty, "u", "", "", "", "");
    EXPECT_EQ(Uwl_InsertInSortedList(win, twenty), 0);  // after every "t"
    EXPECT_EQ(refs(win), (vector<std::uint32_t>{5, 10, 30, 40, 20}));
    // ItemRef is set directly to 35, and "T" equals "t" without case, so ItemRef decides: after 30
    // and before 40, at position 4 of 5, 10, 30, 35, 40.
    twenty->Attr.ItemRef = 35;
    twenty = Uwl_ModifyChild(win, twenty, "T", "", "", "", "");
    EXPECT_EQ(Uwl_InsertInSortedList(win, twenty), 4);  // among equal titles by ItemRef
    EXPECT_EQ(refs(win), (vector<std::uint32_t>{5, 10, 30, 35, 40}));
    // Back to ItemRef 20 with title "z", which sorts after every "t", so the result is again 0.
    twenty->Attr.ItemRef = 20;
    twenty = Uwl_ModifyChild(win, twenty, "z", "", "", "", "");
    EXPECT_EQ(Uwl_InsertInSortedList(win, twenty), 0);
    EXPECT_EQ(refs(win), (vector<std::uint32_t>{5, 10, 30, 40, 20}));

    // The only child of a container.
    WindowRecord* one = containerOfRefs({1});
    // The only child is also the last, so the result is 0 and the list is unchanged.
    EXPECT_EQ(Uwl_InsertInSortedList(one, one->FirstChild), 0);
    EXPECT_EQ(refs(one), (vector<std::uint32_t>{1}));
}

TEST_F(Registry, EqualEntryGoesAfterItsEqualsAscendingAndBeforeThemDescending)
{
    for (SortKey key : {SORT_TITLE, -SORT_TITLE}) {
        // Same ItemRef and titles equal without case: nothing tells the two apart, so only the
        // direction places the new one.
        WindowRecord* win = container({{3, "same", 0, "old", 0, 0, 0, 0}});
        win->SortOrder = key;
        ChildRecord* child = addEntry(win, {3, "SAME", 0, "new", 0, 0, 0, 0});
        Uwl_InsertInSortedList(win, child);
        vector<string> creators;
        for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) creators.push_back(c->Attr.Creator);
        if (key > 0) {
            EXPECT_EQ(creators, (vector<string>{"old", "new"}));
        } else {
            EXPECT_EQ(creators, (vector<string>{"new", "old"}));
        }
        Uwl_DeleteWin(win);
    }
}

// ---------------------------------------------------------------------------
// Out of memory

TEST_F(Registry, FailedAllocationsReportAndChangeNothing)
{
    // In descending order a successful sort would turn the list into 3, 2, 1, so an unchanged
    // order shows that the failed sort left the list alone.
    WindowRecord* box = containerOfRefs({1, 2, 3});
    box->SortOrder = -SORT_ITEMREF;
    ChildRecord* second = Uwl_FindChildByNo(box, 2);

    struct Case {
        const char* what;
        int allowed;  // allocations that still succeed
        int number;
        const char* text;
        std::function<bool()> call;  // true when the call reported failure
    };
    // Each registry call reports its own error number, 2601 to 2604. allowed 0 fails the first
    // allocation each call makes.
    const vector<Case> cases = {
        {"new record", 0, 2601, kOutOfMemory, [] { return Uwl_AddNewWin("x", "", "", "", "") == nullptr; }},
        {"opened record", 0, 2601, kOutOfMemory,
         [&] { return Uwl_CopyChildToNewWin(second) == nullptr; }},
        {"new child", 0, 2602, kOutOfMemory,
         [&] { return Uwl_AddChildToWin(box, "x", "", "", "", "") == nullptr; }},
        {"changed child", 0, 2603, kOutOfMemory,
         [&] { return Uwl_ModifyChild(box, second, "x", "", "", "", "") == nullptr; }},
        {"sort array", 0, 2604, kNoSortMemory, [&] { return Uwl_SortList(box) == 1; }},
    };
    for (const Case& k : cases) {
        Err_Clear();
        gAllocsLeft = k.allowed;
        EXPECT_TRUE(k.call()) << k.what;
        gAllocsLeft = -1;
        // The failure sets only the low-level number and text; userNumber stays 0.
        EXPECT_EQ(tGlobalError.lowNumber, k.number) << k.what;
        EXPECT_STREQ(tGlobalError.lowText, k.text) << k.what;
        EXPECT_EQ(tGlobalError.userNumber, 0) << k.what;
        // Only box exists after any failed call, and its children, their order, and the second
        // child's address and title are unchanged.
        EXPECT_EQ(gWindowCount, 1) << k.what;
        EXPECT_EQ(refs(box), (vector<std::uint32_t>{1, 2, 3})) << k.what;
        EXPECT_EQ(Uwl_FindChildByNo(box, 2), second) << k.what;
        EXPECT_STREQ(second->Attr.Title, "t") << k.what;
    }

    // The array cannot grow past its first 50 places.
    vector<std::uint32_t> many;
    for (std::uint32_t r = 1; r <= 60; ++r) many.push_back(r);
    WindowRecord* big = containerOfRefs(many);
    big->SortOrder = -SORT_ITEMREF;
    Err_Clear();
    // One allocation is allowed, so the 50-place array succeeds and growing it for 60 children
    // fails. That failure reports 2605 rather than 2604.
    gAllocsLeft = 1;  // the first array, not its growth
    EXPECT_EQ(Uwl_SortList(big), 1);
    gAllocsLeft = -1;
    EXPECT_EQ(tGlobalError.lowNumber, 2605);
    EXPECT_STREQ(tGlobalError.lowText, kNoSortMemory);
    // A failed growth leaves the list in its original ascending order, not partly sorted.
    EXPECT_EQ(refs(big), many);
}

// ---------------------------------------------------------------------------
// Trace

TEST_F(Registry, RegistryFunctionsTraceButComparisonsDoNot)
{
    WindowRecord* win = container(kSortSet);
    win->SortOrder = SORT_FLAGS;
    // Capture starts after the container is built, so the text holds only what Uwl_SortList and
    // anything it calls write.
    coretest::TraceCapture trace;
    ASSERT_EQ(Uwl_SortList(win), 0);
    const string text = trace.text();
    EXPECT_NE(text.find("--> Uwl_SortList\n"), string::npos) << text;
    EXPECT_NE(text.find("<-- Uwl_SortList\n"), string::npos) << text;
    // No line may name an lUwl_ function, even though sorting seven children must compare them.
    EXPECT_EQ(text.find("lUwl_"), string::npos) << text;
}

}  // namespace
