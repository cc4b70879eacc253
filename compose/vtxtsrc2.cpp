// A small circular list with a cursor (vtxtsrc2.h).
#include "vtxtsrc2.h"

#include <cstdio>
#include <cstdlib>

namespace vtxtsrc2 {

namespace {

void* lVts_Malloc(std::size_t size)
{
    return std::malloc(size);
}

// Plain malloc until SetAllocator installs another.
Allocator gAllocator = lVts_Malloc;

}  // namespace

Allocator SetAllocator(Allocator allocator)
{
    Allocator previous = gAllocator;
    // A NULL argument restores the default, so allocate() never calls through a null pointer.
    gAllocator = allocator != nullptr ? allocator : lVts_Malloc;
    return previous;
}

void* allocate(std::size_t size)
{
    return gAllocator(size);
}

void error(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    // Exit status 2 after the message is flushed; error() never returns to its caller.
    std::exit(2);
}

List* nil()
{
    auto* list = static_cast<List*>(allocate(sizeof(List)));
    auto* sentinel = static_cast<Node*>(allocate(sizeof(Node)));
    // Either allocation failing ends the program here, so a returned list always has its sentinel.
    if (list == nullptr || sentinel == nullptr) error("No space - malloc (nil)");
    sentinel->data = nullptr;
    // The sentinel linked to itself lets insertafter and forward work on an empty list with no
    // null checks: a node inserted after it becomes both first and last.
    sentinel->prev = sentinel;
    sentinel->next = sentinel;
    list->count = 0;
    list->sentinel = sentinel;
    list->cursor = sentinel;
    return list;
}

bool isinlist(const List* list)
{
    return list->cursor != list->sentinel;
}

List* sethead(List* list)
{
    list->cursor = list->sentinel->next;
    return list;
}

List* forward(List* list)
{
    // Stops on the sentinel instead of wrapping round to the head, which is what ends the walk
    // shown in the header.
    if (list->cursor != list->sentinel) list->cursor = list->cursor->next;
    return list;
}

void* content(const List* list)
{
    if (list->cursor == list->sentinel) error("Access Violation (content)");
    return list->cursor->data;
}

List* insertafter(void* data, List* list, int makeCurrent)
{
    auto* node = static_cast<Node*>(allocate(sizeof(Node)));
    if (node == nullptr) error("No space - malloc (insertafter)");
    // The new node is spliced between the cursor and its successor; with the cursor on the
    // sentinel it becomes the new first element.
    Node* before = list->cursor;
    node->data = data;
    node->prev = before;
    node->next = before->next;
    before->next->prev = node;
    before->next = node;
    ++list->count;
    // Any value other than 1 leaves the cursor where it was.
    if (makeCurrent == 1) list->cursor = node;
    return list;
}

}  // namespace vtxtsrc2
