// The object registry: WindowRecords in one global list in opening order,
// each container's ChildRecords below it, and their order.
#include "uwinlist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "errrec.h"
#include "gconfig.h"
#include "utrace.h"

// New windows are appended at the tail, so the list is in opening order; gWindowCount is kept in
// step by Uwl_AddNewWin and Uwl_DeleteWin.
WindowRecord* gptFirstWindow = nullptr;
int gWindowCount = 0;

namespace {

// These numbers go into the low-level error slot when an allocation fails.
constexpr int UWL_ERR_ADDWIN = 2601;
constexpr int UWL_ERR_ADDCHILD = 2602;
constexpr int UWL_ERR_MODIFYCHILD = 2603;
constexpr int UWL_ERR_SORTALLOC = 2604;
constexpr int UWL_ERR_SORTGROW = 2605;

// Room of the sort array at first and per growth.
constexpr std::size_t UWL_SORT_CHUNK = 50;

// Every record block and sort array comes from these hooks, but all are released with std::free,
// so a replacement must return memory that std::free accepts.
UwlMallocProc gUwlMalloc = std::malloc;
UwlReallocProc gUwlRealloc = std::realloc;

// The five texts of a record, measured: NULL counts as "".
struct TextSet {
    const char* text[5];
    std::size_t length[5];
    std::size_t total;  // the five lengths plus their NULs
};

TextSet lUwl_MeasureTexts(const char* title, const char* text21, const char* text22,
                          const char* text23, const char* creator)
{
    // NULL texts are replaced by "" before measuring. For example, a title "Re" with the other
    // four NULL gives a total of 3 + 1 + 1 + 1 + 1 = 7 bytes.
    TextSet set{{title, text21, text22, text23, creator}, {}, 0};
    for (int i = 0; i < 5; ++i) {
        if (set.text[i] == nullptr) set.text[i] = "";
        set.length[i] = std::strlen(set.text[i]);
        set.total += set.length[i] + 1;
    }
    return set;
}

// Copies the texts back to back into area (room for set.total bytes) and
// points the attributes' text fields at them.
void lUwl_PlaceTexts(char* area, const TextSet& set, ItemAttributes& attr)
{
    // The order must match lUwl_MeasureTexts. The third text, passed as text22, lands in
    // DeferralRef.
    char** field[5] = {&attr.Title, &attr.Text21, &attr.DeferralRef, &attr.Text23, &attr.Creator};
    for (int i = 0; i < 5; ++i) {
        std::memcpy(area, set.text[i], set.length[i]);
        area[set.length[i]] = '\0';
        *field[i] = area;
        // Each string is followed by its own NUL, so the pointer advances by the string's length
        // plus one, and exactly set.total bytes are used in the end.
        area += set.length[i] + 1;
    }
}

// Three-way comparison by relational operators rather than subtraction, so large or unsigned
// values cannot overflow; it returns only -1, 0 or 1.
template <typename T>
int lUwl_Order(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

const char* lUwl_Text(const char* text)
{
    return text != nullptr ? text : "";
}

// The key's absolute value when it is a listed key, else SORT_ITEMREF.
int lUwl_KeyKind(SortKey key)
{
    // A descending key such as -SORT_TITLE gives SORT_TITLE. Zero and every unlisted value fall
    // back to ItemRef order.
    if (key >= SORT_ITEMREF && key <= SORT_DEFERRED) return key;
    if (key <= -SORT_ITEMREF && key >= -SORT_DEFERRED) return -key;
    return SORT_ITEMREF;
}

// a against b by the key alone (kind 1 to 7), ascending.
int lUwl_KeyCompare(const ChildRecord* a, const ChildRecord* b, int kind)
{
    const ItemAttributes& x = a->Attr;
    const ItemAttributes& y = b->Attr;
    switch (kind) {
    // Text keys compare without regard to case, and NULL texts read as "".
    case SORT_TITLE: return strcasecmp(lUwl_Text(x.Title), lUwl_Text(y.Title));
    case SORT_CREATED: return lUwl_Order(x.Created, y.Created);
    case SORT_CREATOR: return strcasecmp(lUwl_Text(x.Creator), lUwl_Text(y.Creator));
    case SORT_TYPE: return lUwl_Order(x.Type, y.Type);
    case SORT_FLAGS: return lUwl_Order(lUwl_CalcCombinedFlags(&x), lUwl_CalcCombinedFlags(&y));
    case SORT_DEFERRED: return lUwl_Order(x.Deferred, y.Deferred);
    default: return lUwl_Order(x.ItemRef, y.ItemRef);
    }
}

// Comparators of the qsort kind receive pointers to the array's elements, which are themselves
// ChildRecord pointers.
const ChildRecord* lUwl_Deref(const void* element)
{
    return *static_cast<const ChildRecord* const*>(element);
}

int lUwl_Ascend(const void* a, const void* b, SortKey key)
{
    return lUwl_ChildCompare(lUwl_Deref(a), lUwl_Deref(b), key);
}

// Descending swaps the arguments, so the ItemRef tie-break runs descending too.
int lUwl_Descend(const void* a, const void* b, SortKey key)
{
    return lUwl_ChildCompare(lUwl_Deref(b), lUwl_Deref(a), key);
}

typedef int (*UwlCompareProc)(const void*, const void*);

// Unlisted keys, zero and SORT_ITEMREF all choose ascending ItemRef order.
UwlCompareProc lUwl_ChooseComparison(SortKey key)
{
    switch (key) {
    case -SORT_ITEMREF: return lUwl_SortItemRefDescend;
    case SORT_TITLE: return lUwl_SortSubjectAscend;
    case -SORT_TITLE: return lUwl_SortSubjectDescend;
    case SORT_CREATED: return lUwl_SortCreateDateAscend;
    case -SORT_CREATED: return lUwl_SortCreateDateDescend;
    case SORT_CREATOR: return lUwl_SortCreatorAscend;
    case -SORT_CREATOR: return lUwl_SortCreatorDescend;
    case SORT_TYPE: return lUwl_SortTypeAscend;
    case -SORT_TYPE: return lUwl_SortTypeDescend;
    case SORT_FLAGS: return lUwl_SortFlagsAscend;
    case -SORT_FLAGS: return lUwl_SortFlagsDescend;
    case SORT_DEFERRED: return lUwl_SortDeferredDateAscend;
    case -SORT_DEFERRED: return lUwl_SortDeferredDateDescend;
    default: return lUwl_SortItemRefAscend;
    }
}

// Takes the child out of the record's list; its own links are left as they were.
void lUwl_UnlinkChild(WindowRecord* win, ChildRecord* child)
{
    // A child that is neither linked nor the head or tail leaves the record unchanged. Its own
    // Prev and Next stay stale, so callers must reset them before linking it again.
    if (child->Prev != nullptr) {
        child->Prev->Next = child->Next;
    } else if (win->FirstChild == child) {
        win->FirstChild = child->Next;
    }
    if (child->Next != nullptr) {
        child->Next->Prev = child->Prev;
    } else if (win->LastChild == child) {
        win->LastChild = child->Prev;
    }
}

// Links a child that is in no list at the end of the record's children.
void lUwl_LinkAtEnd(WindowRecord* win, ChildRecord* child)
{
    // The child must be in no list, because its old neighbours are not updated.
    child->Next = nullptr;
    child->Prev = win->LastChild;
    if (win->LastChild == nullptr) {
        win->FirstChild = child;
    } else {
        win->LastChild->Next = child;
    }
    win->LastChild = child;
}

}  // namespace

void Uwl_SetAllocator(UwlMallocProc mallocProc, UwlReallocProc reallocProc)
{
    // NULL restores the standard allocator for that hook.
    gUwlMalloc = mallocProc != nullptr ? mallocProc : std::malloc;
    gUwlRealloc = reallocProc != nullptr ? reallocProc : std::realloc;
}

// ---------------------------------------------------------------------------
// WindowRecords

WindowRecord* Uwl_AddNewWin(const char* title, const char* text21, const char* text22,
                            const char* text23, const char* creator)
{
    UTR_FUNC("Uwl_AddNewWin");
    TextSet texts = lUwl_MeasureTexts(title, text21, text22, text23, creator);
    // One block holds the record followed by its texts at win + 1, so a single free releases both.
    void* block = gUwlMalloc(sizeof(WindowRecord) + texts.total);
    if (block == nullptr) {
        Err_SetLowLevel(UWL_ERR_ADDWIN);
        return nullptr;
    }
    WindowRecord* win = static_cast<WindowRecord*>(block);
    *win = WindowRecord{};
    win->ListRef = -1;
    lUwl_PlaceTexts(reinterpret_cast<char*>(win + 1), texts, win->Attr);

    // No tail pointer is kept, so each append walks the whole list.
    if (gptFirstWindow == nullptr) {
        gptFirstWindow = win;
    } else {
        WindowRecord* last = gptFirstWindow;
        while (last->Next != nullptr) last = last->Next;
        last->Next = win;
        win->Prev = last;
    }
    ++gWindowCount;
    return win;
}

// The texts are copied into the new window's own block rather than shared. Only the attributes
// listed below are copied; the rest of the new record, Parent included, keeps the defaults set by
// Uwl_AddNewWin.
WindowRecord* Uwl_CopyChildToNewWin(const ChildRecord* child)
{
    UTR_FUNC("Uwl_CopyChildToNewWin");
    if (child == nullptr) return nullptr;
    const ItemAttributes& from = child->Attr;
    WindowRecord* win = Uwl_AddNewWin(from.Title, from.Text21, from.DeferralRef, from.Text23,
                                      from.Creator);
    if (win == nullptr) return nullptr;
    ItemAttributes& to = win->Attr;
    to.ItemRef = from.ItemRef;
    to.Field15 = from.Field15;
    to.Type = from.Type;
    to.Created = from.Created;
    to.Attached = from.Attached;
    to.Size = from.Size;
    to.StatusFlags = from.StatusFlags;
    to.Flags = from.Flags;
    to.Field20 = from.Field20;
    to.Field25 = from.Field25;
    to.Deferred = from.Deferred;
    to.Field27 = from.Field27;
    return win;
}

void Uwl_DeleteWin(WindowRecord* win)
{
    UTR_FUNC("Uwl_DeleteWin");
    if (win == nullptr) return;
    // A window that is not first has a Prev, so only the head needs gptFirstWindow moved.
    if (win->Prev != nullptr) {
        win->Prev->Next = win->Next;
    } else if (gptFirstWindow == win) {
        gptFirstWindow = win->Next;
    }
    if (win->Next != nullptr) win->Next->Prev = win->Prev;
    --gWindowCount;
    // The children are freed before the record; the record's texts go with its block.
    Uwl_DeleteAllChildren(win);
    std::free(win);
}

WindowRecord* Uwl_GetFirstWindow()
{
    UTR_FUNC("Uwl_GetFirstWindow");
    return gptFirstWindow;
}

// ---------------------------------------------------------------------------
// ChildRecords

ChildRecord* Uwl_AddChildToWin(WindowRecord* win, const char* title, const char* text21,
                               const char* text22, const char* text23, const char* creator)
{
    UTR_FUNC("Uwl_AddChildToWin");
    if (win == nullptr) return nullptr;
    TextSet texts = lUwl_MeasureTexts(title, text21, text22, text23, creator);
    void* block = gUwlMalloc(sizeof(ChildRecord) + texts.total);
    if (block == nullptr) {
        Err_SetLowLevel(UWL_ERR_ADDCHILD);
        return nullptr;
    }
    ChildRecord* child = static_cast<ChildRecord*>(block);
    *child = ChildRecord{};
    // The new child is always appended at the end. Ordering is left to Uwl_SortList or
    // Uwl_InsertInSortedList.
    lUwl_PlaceTexts(reinterpret_cast<char*>(child + 1), texts, child->Attr);
    lUwl_LinkAtEnd(win, child);
    return child;
}

ChildRecord* Uwl_ModifyChild(WindowRecord* win, ChildRecord* child, const char* title,
                             const char* text21, const char* text22, const char* text23,
                             const char* creator)
{
    UTR_FUNC("Uwl_ModifyChild");
    if (win == nullptr || child == nullptr) return nullptr;
    // A new block rather than realloc: the new texts may be the old child's
    // own, which must stay readable until they are copied, and a failure
    // leaves the old child untouched.
    TextSet texts = lUwl_MeasureTexts(title, text21, text22, text23, creator);
    void* block = gUwlMalloc(sizeof(ChildRecord) + texts.total);
    if (block == nullptr) {
        Err_SetLowLevel(UWL_ERR_MODIFYCHILD);
        return nullptr;
    }
    ChildRecord* fresh = static_cast<ChildRecord*>(block);
    *fresh = *child;
    lUwl_PlaceTexts(reinterpret_cast<char*>(fresh + 1), texts, fresh->Attr);

    if (fresh->Prev != nullptr) {
        fresh->Prev->Next = fresh;
    } else if (win->FirstChild == child) {
        win->FirstChild = fresh;
    }
    if (fresh->Next != nullptr) {
        fresh->Next->Prev = fresh;
    } else if (win->LastChild == child) {
        win->LastChild = fresh;
    }
    std::free(child);
    return fresh;
}

void Uwl_DeleteAChild(WindowRecord* win, ChildRecord* child)
{
    UTR_FUNC("Uwl_DeleteAChild");
    if (win == nullptr || child == nullptr) return;
    lUwl_UnlinkChild(win, child);
    std::free(child);
}

void Uwl_DeleteAllChildren(WindowRecord* win)
{
    UTR_FUNC("Uwl_DeleteAllChildren");
    if (win == nullptr) return;
    // Each child's block also holds its texts, so one free per child releases everything.
    ChildRecord* child = win->FirstChild;
    while (child != nullptr) {
        ChildRecord* next = child->Next;
        std::free(child);
        child = next;
    }
    win->FirstChild = nullptr;
    win->LastChild = nullptr;
}

ChildRecord* Uwl_DetachChildrenAfter(WindowRecord* win, ChildRecord* child)
{
    UTR_FUNC("Uwl_DetachChildrenAfter");
    if (win == nullptr) return nullptr;
    // With child NULL, the whole list is detached. For children A, B, C and child A, it returns B
    // still linked to C, and the record keeps only A.
    ChildRecord* cut = child != nullptr ? child->Next : win->FirstChild;
    // Nothing follows child: NULL is returned and the list is unchanged.
    if (cut == nullptr) return nullptr;
    if (child != nullptr) {
        child->Next = nullptr;
    } else {
        win->FirstChild = nullptr;
    }
    // The record's tail becomes child, or NULL when everything was detached. The detached chain
    // keeps its internal links, so a caller relinking it node by node with Uwl_AppendChild must
    // read each Next first, because linking clears it.
    win->LastChild = child;
    cut->Prev = nullptr;
    return cut;
}

void Uwl_AppendChild(WindowRecord* win, ChildRecord* child)
{
    UTR_FUNC("Uwl_AppendChild");
    if (win == nullptr || child == nullptr) return;
    lUwl_LinkAtEnd(win, child);
}

// ---------------------------------------------------------------------------
// Counting and finding

int Uwl_CountChildren(const WindowRecord* win)
{
    UTR_FUNC("Uwl_CountChildren");
    int count = 0;
    if (win == nullptr) return 0;
    for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) ++count;
    return count;
}

int Uwl_CountOpenChildren(const WindowRecord* win)
{
    UTR_FUNC("Uwl_CountOpenChildren");
    int count = 0;
    if (win == nullptr) return 0;
    // This counts open windows in the global list whose Parent is win, not entries in win's child
    // list.
    for (const WindowRecord* w = gptFirstWindow; w != nullptr; w = w->Next) {
        if (w->Parent == win) ++count;
    }
    return count;
}

ChildRecord* Uwl_FindChildByNo(const WindowRecord* win, int position)
{
    UTR_FUNC("Uwl_FindChildByNo");
    // Positions count from 1. Zero, a negative position, or one past the end gives NULL; position
    // 3 walks two steps.
    if (win == nullptr || position < 1) return nullptr;
    ChildRecord* c = win->FirstChild;
    for (int n = 1; c != nullptr && n < position; ++n) c = c->Next;
    return c;
}

ChildRecord* Uwl_FindChildByItem(const WindowRecord* win, std::uint32_t itemRef)
{
    UTR_FUNC("Uwl_FindChildByItem");
    if (win == nullptr) return nullptr;
    for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) {
        // The first child with that ItemRef is returned.
        if (c->Attr.ItemRef == itemRef) return c;
    }
    return nullptr;
}

int Uwl_FindChildChildNo(const WindowRecord* win, const ChildRecord* child)
{
    UTR_FUNC("Uwl_FindChildChildNo");
    // The result is the child's position from 1, or 0 when the child is not in win's list.
    if (win == nullptr || child == nullptr) return 0;
    int position = 1;
    for (const ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++position) {
        if (c == child) return position;
    }
    return 0;
}

int Uwl_FindChildNo(const WindowRecord* win, ChildRecord** child)
{
    UTR_FUNC("Uwl_FindChildNo");
    if (child != nullptr) *child = nullptr;
    // A window with no Parent gives 0 and leaves *child NULL. Otherwise the result is the position
    // of the parent's first child with this window's ItemRef.
    if (win == nullptr || win->Parent == nullptr) return 0;
    int position = 1;
    for (ChildRecord* c = win->Parent->FirstChild; c != nullptr; c = c->Next, ++position) {
        if (c->Attr.ItemRef == win->Attr.ItemRef) {
            if (child != nullptr) *child = c;
            return position;
        }
    }
    return 0;
}

ChildRecord* Uwl_FindLastChildRef(const WindowRecord* win)
{
    UTR_FUNC("Uwl_FindLastChildRef");
    if (win == nullptr) return nullptr;
    // On equal ItemRefs the earlier child is kept. An empty list gives NULL, because the loop
    // never runs.
    ChildRecord* highest = win->FirstChild;
    for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) {
        if (c->Attr.ItemRef > highest->Attr.ItemRef) highest = c;
    }
    return highest;
}

ChildRecord* Uwl_FindLastChildNo(const WindowRecord* win)
{
    UTR_FUNC("Uwl_FindLastChildNo");
    if (win == nullptr) return nullptr;
    // After Uwl_SortList this is the last child in sort order.
    return win->LastChild;
}

WindowRecord* Uwl_FindOpenWindow(const WindowRecord* parent, std::uint32_t itemRef)
{
    UTR_FUNC("Uwl_FindOpenWindow");
    // A NULL parent matches windows that have no Parent.
    for (WindowRecord* w = gptFirstWindow; w != nullptr; w = w->Next) {
        if (w->Parent == parent && w->Attr.ItemRef == itemRef) return w;
    }
    return nullptr;
}

WindowRecord* Uwl_FindWinByWHandle(WindowHandle handle)
{
    UTR_FUNC("Uwl_FindWinByWHandle");
    for (WindowRecord* w = gptFirstWindow; w != nullptr; w = w->Next) {
        // Only shown windows are considered, so a window in any other state with the same handle
        // is skipped.
        if (w->State == UWL_STATE_SHOWN && w->Handle == handle) return w;
    }
    return nullptr;
}

WindowRecord* Uwl_FindWinBySpecial(int special)
{
    UTR_FUNC("Uwl_FindWinBySpecial");
    for (WindowRecord* w = gptFirstWindow; w != nullptr; w = w->Next) {
        if (w->State == UWL_STATE_SHOWN && w->Special == special) return w;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Order

std::uint32_t lUwl_CalcCombinedFlags(const ItemAttributes* attr)
{
    if (attr == nullptr) return 0;
    const std::uint32_t flags = attr->Flags;
    std::uint32_t group[SCO_TYPEFLAG_KINDS];

    const std::uint32_t priority = flags & 0x7;
    // Each group is mapped to a small rank. Priority 1 ranks 0, priority 2 ranks 2, and every
    // other value ranks 1; importance is mapped the same way.
    group[0] = priority == 2 ? 2 : (priority == 1 ? 0 : 1);
    const std::uint32_t importance = (flags >> 6) & 0x7;
    group[1] = importance == 2 ? 2 : (importance == 1 ? 0 : 1);
    group[2] = (attr->StatusFlags & ITEM_STATUS_UNREAD) != 0 ? 1 : 0;
    group[3] = ((flags >> 12) & 0xF) == 1 ? 1 : 0;
    const std::uint32_t ack = (flags >> 16) & 0xF;
    // Acknowledgement 0 ranks 0, 9 ranks 2, and any other value ranks 1.
    group[4] = ack == 0 ? 0 : (ack == 9 ? 2 : 1);
    const std::uint32_t sensitivity = (flags >> 3) & 0x7;
    // Sensitivity 3 ranks 4, 2 ranks 2, 1 ranks 1, and 0 or 4 to 7 rank 0.
    group[5] = sensitivity == 3 ? 4 : (sensitivity == 2 ? 2 : (sensitivity == 1 ? 1 : 0));
    group[6] = attr->Type == OBJ_REPORT ? 1 : 0;

    std::uint32_t combined = 0;
    for (int kind = 0; kind < SCO_TYPEFLAG_KINDS; ++kind) {
        const int position = tGlobalConfig.IntrayTypeSort[kind];
        if (position < 0 || position >= SCO_TYPEFLAG_KINDS) continue;  // not used
        // Every rank fits in 3 bits. Position 0 lands at bit 21 and is the most significant;
        // position 6 lands at bit 3. For example, priority 2 at position 0 adds 2 << 21 =
        // 0x400000.
        combined |= group[kind] << (21 - 3 * position);
    }
    return combined;
}

int lUwl_ChildCompare(const ChildRecord* a, const ChildRecord* b, SortKey key)
{
    int order = lUwl_KeyCompare(a, b, lUwl_KeyKind(key));
    if (order != 0) return order;
    // A tie on the key falls back to ascending ItemRef, so the two entries compare equal only when
    // their ItemRefs also match.
    return lUwl_Order(a->Attr.ItemRef, b->Attr.ItemRef);
}

// Each wrapper fixes one key behind the two-pointer signature, so lUwl_ChooseComparison can hand
// out a plain function pointer.
int lUwl_SortItemRefAscend(const void* a, const void* b) { return lUwl_Ascend(a, b, SORT_ITEMREF); }
int lUwl_SortItemRefDescend(const void* a, const void* b) { return lUwl_Descend(a, b, SORT_ITEMREF); }
int lUwl_SortSubjectAscend(const void* a, const void* b) { return lUwl_Ascend(a, b, SORT_TITLE); }
int lUwl_SortSubjectDescend(const void* a, const void* b) { return lUwl_Descend(a, b, SORT_TITLE); }
int lUwl_SortCreateDateAscend(const void* a, const void* b) { return lUwl_Ascend(a, b, SORT_CREATED); }
int lUwl_SortCreateDateDescend(const void* a, const void* b) { return lUwl_Descend(a, b, SORT_CREATED); }
int lUwl_SortCreatorAscend(const void* a, const void* b) { return lUwl_Ascend(a, b, SORT_CREATOR); }
int lUwl_SortCreatorDescend(const void* a, const void* b) { return lUwl_Descend(a, b, SORT_CREATOR); }
int lUwl_SortTypeAscend(const void* a, const void* b) { return lUwl_Ascend(a, b, SORT_TYPE); }
int lUwl_SortTypeDescend(const void* a, const void* b) { return lUwl_Descend(a, b, SORT_TYPE); }
int lUwl_SortFlagsAscend(const void* a, const void* b) { return lUwl_Ascend(a, b, SORT_FLAGS); }
int lUwl_SortFlagsDescend(const void* a, const void* b) { return lUwl_Descend(a, b, SORT_FLAGS); }
int lUwl_SortDeferredDateAscend(const void* a, const void* b) { return lUwl_Ascend(a, b, SORT_DEFERRED); }
int lUwl_SortDeferredDateDescend(const void* a, const void* b) { return lUwl_Descend(a, b, SORT_DEFERRED); }

int Uwl_SortList(WindowRecord* win)
{
    UTR_FUNC("Uwl_SortList");
    if (win == nullptr) return 0;
    std::size_t room = UWL_SORT_CHUNK;
    ChildRecord** array = static_cast<ChildRecord**>(gUwlMalloc(room * sizeof(ChildRecord*)));
    if (array == nullptr) {
        Err_SetLowLevel(UWL_ERR_SORTALLOC);
        return 1;
    }
    std::size_t count = 0;
    for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next) {
        // The array grows before the last slot is used: at count 49 with room 50 it grows to 100
        // before the 50th entry is stored.
        if (count + 1 >= room) {
            room += UWL_SORT_CHUNK;
            void* grown = gUwlRealloc(array, room * sizeof(ChildRecord*));
            // On failure the old array is freed, the list stays as it was, and 1 is returned.
            if (grown == nullptr) {
                std::free(array);
                Err_SetLowLevel(UWL_ERR_SORTGROW);
                return 1;
            }
            array = static_cast<ChildRecord**>(grown);
        }
        array[count++] = c;
    }
    // An empty list is left untouched and counts as success.
    if (count == 0) {
        std::free(array);
        return 0;
    }

    // A stable sort with the same comparison: entries the comparison cannot
    // tell apart (same key, same ItemRef) keep their order in the list.
    UwlCompareProc compare = lUwl_ChooseComparison(win->SortOrder);
    // The lambda passes the addresses of its own copies x and y, which lUwl_Deref dereferences
    // just as it would array slots.
    std::stable_sort(array, array + count, [compare](ChildRecord* x, ChildRecord* y) {
        return compare(&x, &y) < 0;
    });

    // The list is rebuilt in array order, with the head's Prev and the tail's Next cleared.
    win->FirstChild = array[0];
    array[0]->Prev = nullptr;
    for (std::size_t i = 1; i < count; ++i) {
        array[i - 1]->Next = array[i];
        array[i]->Prev = array[i - 1];
    }
    array[count - 1]->Next = nullptr;
    win->LastChild = array[count - 1];
    std::free(array);
    return 0;
}

int Uwl_InsertInSortedList(WindowRecord* win, ChildRecord* child)
{
    UTR_FUNC("Uwl_InsertInSortedList");
    if (win == nullptr || child == nullptr) return 0;
    // The child is unlinked first, so it is never compared with itself, and a child already in the
    // list, for example after Uwl_ModifyChild, can be placed anew. Unlinking leaves its links
    // stale, hence the resets that follow.
    lUwl_UnlinkChild(win, child);
    child->Prev = nullptr;
    child->Next = nullptr;

    // Keys that sort by ascending ItemRef (0 and unlisted ones, also
    // negative) walk as ascending ItemRef, so the entry lands where
    // Uwl_SortList would put it.
    SortKey key = win->SortOrder;
    // Unlisted negative keys sort ascending in Uwl_SortList, so without this they would be walked
    // as descending here.
    if (lUwl_KeyKind(key) == SORT_ITEMREF && key != -SORT_ITEMREF) key = SORT_ITEMREF;

    int position = 1;
    for (ChildRecord* c = win->FirstChild; c != nullptr; c = c->Next, ++position) {
        int order = lUwl_ChildCompare(c, child, key);
        // Ascending order stops at the first entry greater than child, and descending order at the
        // first entry not greater. For ItemRefs 2, 5, 9 and a child with 7, the walk stops at 9:
        // the child goes before it and 3 is returned.
        bool stop = key >= 0 ? order > 0 : order <= 0;
        if (stop) {
            child->Prev = c->Prev;
            child->Next = c;
            if (c->Prev != nullptr) {
                c->Prev->Next = child;
            } else {
                win->FirstChild = child;
            }
            c->Prev = child;
            return position;
        }
    }
    // When no entry stops the walk, or the list is empty, the child is appended and 0 is returned
    // rather than its position.
    lUwl_LinkAtEnd(win, child);
    return 0;
}
