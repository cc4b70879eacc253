// A small circular list with a cursor: the table in which the search
// dialogs are kept (dtxtsrch.h). It holds data pointers that it does not
// own. The list and its nodes are never freed.
//
// A walk over the list:
//     sethead(list);
//     while (isinlist(list)) { ... content(list) ...; forward(list); }
// leaves the cursor on the element where it stopped.
//
// Running out of memory or asking for the content of the sentinel ends the
// program with exit status 2 after a message on standard error. Nothing
// here traces.
#pragma once

#include <cstddef>

namespace vtxtsrc2 {

struct Node {
    void* data;   // NULL for the sentinel
    Node* prev;
    Node* next;
};

struct List {
    int count;        // elements inserted (never lowered)
    Node* sentinel;
    Node* cursor;     // on the sentinel when the list has no current element
};

// A new empty list: count 0, the sentinel linked to itself, the cursor on it.
List* nil();
// True when the cursor is on an element.
bool isinlist(const List* list);
// The cursor on the first element (the sentinel when the list is empty).
List* sethead(List* list);
// The cursor on the next node, unless it is on the sentinel.
List* forward(List* list);
// The data under the cursor.
void* content(const List* list);
// A new node after the cursor, holding data; with makeCurrent 1 the cursor
// moves to it.
List* insertafter(void* data, List* list, int makeCurrent);
// Writes "message\n" to standard error and exits with status 2.
[[noreturn]] void error(const char* message);

// The memory of the list and of what its users keep in it. The allocator
// gives NULL when there is no memory; allocate() passes that on (the list's
// own operations end the program instead). Tests put in an allocator that
// fails; the previous one is returned.
using Allocator = void* (*)(std::size_t size);
Allocator SetAllocator(Allocator allocator);
void* allocate(std::size_t size);

}  // namespace vtxtsrc2
