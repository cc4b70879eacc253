// The object registry: the client's model of everything it holds open at the
// mail server. Every open object (a listed container, a message being read or
// composed, a text or distribution list being edited, an item handed to a
// linked application, the root) has one WindowRecord; all of them form one
// global list in opening order, so a parent always precedes its children. A
// container's entries hang below its WindowRecord as ChildRecords.
//
// The registry never talks to the server and never touches a widget. Failures
// leave their message in the low-level slot of tGlobalError.
#pragma once

#include <cstddef>
#include <cstdint>

// The value a view's Show function returns for one live window instance; 0
// while no window is shown. The send window's panes use fixed negative ones.
typedef int WindowHandle;

constexpr WindowHandle SPH_RECIPIENTS = -1;  // the send window's recipient list
constexpr WindowHandle SPH_TEXT = -2;        // the send window's text
constexpr WindowHandle SPH_SENDWINDOW = -3;  // the send window and its parts

// The item-type code that decides how an object opens.
typedef int ObjectType;

constexpr ObjectType OBJ_INTRAY = -10;
constexpr ObjectType OBJ_OUTTRAY = -20;
constexpr ObjectType OBJ_PENDING = -30;
constexpr ObjectType OBJ_FILINGCABINET = -40;
constexpr ObjectType OBJ_FOLDER = -101;
constexpr ObjectType OBJ_HIDDENFOLDER = -8;  // listed like a folder, shown in no window
constexpr ObjectType OBJ_MESSAGE = -100;
constexpr ObjectType OBJ_REPORT = -300;
constexpr ObjectType OBJ_DISTLIST = 1166;
constexpr ObjectType OBJ_TEXT = 1167;

// The order of a container's entries. Negative values sort descending; 0 and
// every value not listed sort by ascending ItemRef.
typedef int SortKey;

constexpr SortKey SORT_ITEMREF = 1;
constexpr SortKey SORT_TITLE = 2;
constexpr SortKey SORT_CREATED = 3;
constexpr SortKey SORT_CREATOR = 4;
constexpr SortKey SORT_TYPE = 5;
constexpr SortKey SORT_FLAGS = 6;  // the In Tray's combined flags
constexpr SortKey SORT_DEFERRED = 7;

// Status flags of ItemAttributes.
constexpr std::uint32_t ITEM_STATUS_UNREAD = 0x20000;
constexpr std::uint32_t ITEM_STATUS_OPENASFOLDER = 0x4000;
constexpr std::uint32_t ITEM_STATUS_WASTEBASKET = 0x20000000;

// States of a WindowRecord.
constexpr int UWL_STATE_HALFOPEN = 0;  // open at the server only, no window
constexpr int UWL_STATE_SHOWN = 1;     // its window is shown
constexpr int UWL_STATE_LINKED = 2;    // being edited in a linked application

// What the server lists for one item. The five texts point into the
// allocation of the record that holds the attributes; a NULL text given to
// the registry is stored as "".
struct ItemAttributes {
    std::uint32_t ItemRef;   // reference inside its container (reply field 8)
    std::uint32_t Field15;   // reply field 15, kept unchanged
    char* Title;             // reply field 10; a message's subject
    std::int32_t Type;       // ObjectType (reply field 11)
    std::uint32_t Created;   // creation date, seconds since 1970 (field 12)
    std::uint32_t Attached;  // date put into this container (field 13)
    std::int32_t Size;       // bytes; entries of a container (field 14)
    std::uint32_t StatusFlags; // status flags (field 16) ("Status" is an Xlib macro)
    std::uint32_t Reserved1; // never filled, never read
    std::uint32_t Flags;     // MessageFlagWord (field 18)
    std::uint32_t Reserved2; // never filled, never read
    std::int32_t Field20;    // reply field 20, kept unchanged
    char* Text21;            // reply field 21, kept unchanged
    char* DeferralRef;       // reply field 22, for Imi_CancelDeferred
    char* Text23;            // reply field 23, kept unchanged
    char* Creator;           // creator or sender as an ORName (field 24)
    std::uint32_t Field25;   // reply field 25, kept unchanged
    std::uint32_t Deferred;  // deferred-delivery date, 0 none (field 26)
    std::uint32_t Field27;   // reply field 27, kept unchanged
};

// One entry of an open container: one heap block holding the links, the
// attributes and the five texts back to back (title, 21, 22, 23, creator).
struct ChildRecord {
    ChildRecord* Prev;  // NULL at the ends
    ChildRecord* Next;
    ItemAttributes Attr;
};

// One object held open at the server: one heap block that also holds its own
// copies of the five texts of its attributes. It never points into a
// ChildRecord.
struct WindowRecord {
    WindowHandle Handle;     // 0 while no window is shown
    int Slot;                // slot among the windows of its kind
    int SendMark;            // 1 composed after New/Reply/Forward, 2 held message reopened
    int RootMark;            // 1 on the root only
    int State;               // UWL_STATE_...
    int ListRef;             // server list reference; -1 for a non-container
    int Special;             // SpecialFileNumber, 0 otherwise
    SortKey SortOrder;       // the order its children are kept in
    WindowRecord* Prev;      // neighbours in the global list
    WindowRecord* Next;
    WindowRecord* Parent;    // the container it was opened from; NULL for the root
    ChildRecord* FirstChild; // NULL when none
    ItemAttributes Attr;     // its own attributes, copied when opened
    // 1 when the server no longer holds the container's list (it was
    // released after a failed entry update and no new one could be had):
    // ListRef names nothing, and the container is listed anew before it is
    // used again.
    int ListLost;
    // The last ChildRecord (NULL when none), kept by every function here that
    // links or unlinks a child, so that appending does not walk the list.
    ChildRecord* LastChild;
};

// Head of the global list (NULL at start) and its length.
extern WindowRecord* gptFirstWindow;
extern int gWindowCount;

// ---- WindowRecords ----

// A new record with copies of the texts at the end of the global list:
// every number 0 but the list reference (-1). NULL and 2601 when memory runs out.
WindowRecord* Uwl_AddNewWin(const char* title, const char* text21, const char* text22,
                            const char* text23, const char* creator);
// Uwl_AddNewWin with the child's texts, then its numbers copied.
WindowRecord* Uwl_CopyChildToNewWin(const ChildRecord* child);
// Unlinks the record, frees its children and the record.
void Uwl_DeleteWin(WindowRecord* win);
WindowRecord* Uwl_GetFirstWindow();

// ---- ChildRecords ----

// A new child with copies of the texts at the end of the record's children;
// the caller fills its numbers. NULL and 2602 when memory runs out.
ChildRecord* Uwl_AddChildToWin(WindowRecord* win, const char* title, const char* text21,
                               const char* text22, const char* text23, const char* creator);
// Replaces the child by one holding the new texts, at the same place in the
// list, keeping its numbers, and returns it (the old address is then no
// longer valid). The texts may point into the old child. NULL and 2603 when
// memory runs out; the old child then stays as it was.
ChildRecord* Uwl_ModifyChild(WindowRecord* win, ChildRecord* child, const char* title,
                             const char* text21, const char* text22, const char* text23,
                             const char* creator);
void Uwl_DeleteAChild(WindowRecord* win, ChildRecord* child);
void Uwl_DeleteAllChildren(WindowRecord* win);
// Cuts the list after child (all of it when child is NULL) and returns the
// first child cut off; the cut-off children keep their links among
// themselves, the first one's Prev is NULL. NULL when nothing follows.
ChildRecord* Uwl_DetachChildrenAfter(WindowRecord* win, ChildRecord* child);
// Puts a child that is in no list (one taken from Uwl_DetachChildrenAfter)
// at the end of the record's children.
void Uwl_AppendChild(WindowRecord* win, ChildRecord* child);

// ---- Counting and finding ----

int Uwl_CountChildren(const WindowRecord* win);
// The number of WindowRecords whose parent is win.
int Uwl_CountOpenChildren(const WindowRecord* win);
// The child at the 1-based position; NULL below 1 or beyond the last.
ChildRecord* Uwl_FindChildByNo(const WindowRecord* win, int position);
// The first child with that ItemRef, or NULL.
ChildRecord* Uwl_FindChildByItem(const WindowRecord* win, std::uint32_t itemRef);
// The 1-based position of the child, 0 when it is not in the list.
int Uwl_FindChildChildNo(const WindowRecord* win, const ChildRecord* child);
// The entry of win's parent with win's own ItemRef: its position and the entry
// through child (when not NULL); 0 and NULL without parent or entry.
int Uwl_FindChildNo(const WindowRecord* win, ChildRecord** child);
// The child with the highest ItemRef (the first of equal ones), NULL when none.
ChildRecord* Uwl_FindLastChildRef(const WindowRecord* win);
// The last child in list order, NULL when none.
ChildRecord* Uwl_FindLastChildNo(const WindowRecord* win);
// The first record opened from parent with that ItemRef, whatever its state.
WindowRecord* Uwl_FindOpenWindow(const WindowRecord* parent, std::uint32_t itemRef);
// The first record with a shown window (state 1) with that handle.
WindowRecord* Uwl_FindWinByWHandle(WindowHandle handle);
// The first record with a shown window (state 1) with that special number.
WindowRecord* Uwl_FindWinBySpecial(int special);

// ---- Order ----

// Sorts the children by the record's sort key. 0, or 1 with 2604 or 2605 when
// memory runs out (the old order then stays).
int Uwl_SortList(WindowRecord* win);
// Takes the child out and puts it back at its place in the record's sort
// order. Returns the 1-based position of the child it now stands before, 0
// when it went to the end.
int Uwl_InsertInSortedList(WindowRecord* win, ChildRecord* child);
// The combined In Tray flags of sort key 6, grouped by IntrayTypeSort.
std::uint32_t lUwl_CalcCombinedFlags(const ItemAttributes* attr);
// Compares a with b in ascending sense for the absolute value of key (ties by
// ascending ItemRef; unlisted keys by ItemRef): below, equal or above 0.
int lUwl_ChildCompare(const ChildRecord* a, const ChildRecord* b, SortKey key);

// Comparisons over pointers to ChildRecord pointers (qsort form).
int lUwl_SortItemRefAscend(const void* a, const void* b);
int lUwl_SortItemRefDescend(const void* a, const void* b);
int lUwl_SortSubjectAscend(const void* a, const void* b);
int lUwl_SortSubjectDescend(const void* a, const void* b);
int lUwl_SortCreateDateAscend(const void* a, const void* b);
int lUwl_SortCreateDateDescend(const void* a, const void* b);
int lUwl_SortCreatorAscend(const void* a, const void* b);
int lUwl_SortCreatorDescend(const void* a, const void* b);
int lUwl_SortTypeAscend(const void* a, const void* b);
int lUwl_SortTypeDescend(const void* a, const void* b);
int lUwl_SortFlagsAscend(const void* a, const void* b);
int lUwl_SortFlagsDescend(const void* a, const void* b);
int lUwl_SortDeferredDateAscend(const void* a, const void* b);
int lUwl_SortDeferredDateDescend(const void* a, const void* b);

// ---- Allocation seam ----

// The registry takes its memory through these (default malloc and realloc;
// blocks are released with free). A test installs failing ones to reach the
// out-of-memory paths; NULL puts the default back.
typedef void* (*UwlMallocProc)(std::size_t size);
typedef void* (*UwlReallocProc)(void* block, std::size_t size);
void Uwl_SetAllocator(UwlMallocProc mallocProc, UwlReallocProc reallocProc);
