// The references the benchmarks measure the client against: a container
// listed, the In Tray opened, and a step of a read, through the protocol
// library alone (the same commands and replies as the program's
// Imi_PrepareList, Imi_ListChildren, Imi_UpdateIntrayList and
// Imi_ReadLines, nothing kept), on the session the client logged in with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "errrec.h"
#include "exuak.h"
#include "iserver.h"

namespace benchsupport {

// One command and its replies through the protocol library alone: the
// number of entries replied, -1 on a failure. The last ItemRef replied
// through *lastRef.
inline long bareCommand(std::initializer_list<UalField> fields, char** reply, unsigned long* lastRef)
{
    UalStatus st{};
    static char buffer[UAL_MSGSIZE];
    if (ual_packcommand(&st, buffer, fields) != 0 || ual_sendcommand(&st, buffer) != 0) return -1;
    long entries = 0;
    for (;;) {
        if (ual_recvreply(&st, buffer) != 0 || ual_unpackreply(&st, buffer, reply, UAL_MAXFIELDS) != 0) return -1;
        const int error = std::atoi(reply[4]);
        const bool more = (std::atol(reply[3]) & 1) != 0;
        if (error == 680) {
            // The end of the list; a further reply announced is read too.
            while (std::atol(reply[3]) & 1)
                if (ual_recvreply(&st, buffer) != 0 || ual_unpackreply(&st, buffer, reply, UAL_MAXFIELDS) != 0)
                    return -1;
            return entries;
        }
        if (error != 0) return -1;
        if (lastRef != nullptr) {
            ++entries;
            *lastRef = std::strtoul(reply[8], nullptr, 10);
            if (std::atoi(reply[7]) != 0 || !more) {
                while (std::atol(reply[3]) & 1)
                    if (ual_recvreply(&st, buffer) != 0 || ual_unpackreply(&st, buffer, reply, UAL_MAXFIELDS) != 0)
                        return -1;
                return entries;
            }
            if (entries >= IMI_LISTBATCH) return entries;
        } else if (!more) {
            return 0;
        }
    }
}

// 120: opens the list of the entry itemRef of parentList, as
// Imi_PrepareList does. The new list's reference, -1 on a failure; its
// number of entries through *count.
inline int bareOpenList(int parentList, std::uint32_t itemRef, int* count)
{
    char* reply[UAL_MAXFIELDS];
    if (bareCommand({{0 | UAL_INT, 120}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {3 | UAL_INT, parentList},
                     {4 | UAL_ULONG, static_cast<unsigned long>(itemRef)}, {5 | UAL_ULONG, 8ul}, {6 | UAL_INT, 1}},
                    reply, nullptr) != 0)
        return -1;
    *count = std::atoi(reply[8]);
    return std::atoi(reply[7]);
}

// 121: one batch of the list's entries from ItemRef first on, as
// Imi_ListChildren asks for them. The entries replied (0 at the end of the
// list), -1 on a failure; the highest ItemRef replied through *highest
// (left as it was when none came).
inline long bareListBatch(int list, unsigned long first, unsigned long* highest)
{
    char* reply[UAL_MAXFIELDS];
    unsigned long last = 0;
    const long got = bareCommand({{0 | UAL_INT, 121}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {3 | UAL_INT, list},
                                  {4 | UAL_ULONG, 0ul}, {5 | UAL_ULONG, first}, {6 | UAL_INT, IMI_LISTBATCH}},
                                 reply, &last);
    if (got > 0) *highest = std::max(*highest, last);
    return got;
}

// A container listed as Imi_PrepareList and Imi_ListChildren list it, batch
// after batch, each after the highest ItemRef held, then released.
inline bool bareListing(int parentList, std::uint32_t itemRef, int n)
{
    int count = -1;
    const int list = bareOpenList(parentList, itemRef, &count);
    if (list < 0 || count != n) return false;
    long listed = 0;
    unsigned long highest = 0;
    while (listed < n) {
        const long got = bareListBatch(list, highest + 1, &highest);
        if (got <= 0) return false;
        listed += got;
    }
    Imi_CancelItem(list);
    return listed == n;
}

// The In Tray's open as the program sends it (lUcc_OpenContainer, then
// Sin_ShowIntrayWindow): 120; 121 from the first entry; 122, the In Tray
// brought up to date; 121 after the highest ItemRef listed, which brings
// nothing new (the end of the list). The list stays open, as the program's
// does while its window is shown: the caller releases it (*list).
inline bool bareIntrayOpen(int parentList, std::uint32_t itemRef, int n, int* list)
{
    char* reply[UAL_MAXFIELDS];
    int count = -1;
    *list = bareOpenList(parentList, itemRef, &count);
    if (*list < 0 || count != n) return false;
    unsigned long highest = 0;
    if (bareListBatch(*list, 1, &highest) != n) return false;
    if (bareCommand({{0 | UAL_INT, 122}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {3 | UAL_INT, *list}}, reply,
                    nullptr) != 0)
        return false;
    return bareListBatch(*list, highest + 1, &highest) == 0;
}

// One step of a read: `lines` lines of the read list `readList` (131), the
// replies asked for one by one, the lines dropped. 0 when the read has more
// to give, 1 when it has ended (the read list is then released, as the
// client releases it), -1 on a failure.
inline int bareReadLines(int readList, int lines)
{
    UalStatus st{};
    static char buffer[UAL_MSGSIZE];
    char* reply[UAL_MAXFIELDS];
    if (ual_packcommand(&st, buffer,
                        {{0 | UAL_INT, 131}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {3 | UAL_INT, readList},
                         {4 | UAL_ULONG, 0ul}, {5 | UAL_INT, 1}, {6 | UAL_INT, lines}}) != 0 ||
        ual_sendcommand(&st, buffer) != 0)
        return -1;
    for (;;) {
        if (ual_recvreply(&st, buffer) != 0 || ual_unpackreply(&st, buffer, reply, UAL_MAXFIELDS) != 0) return -1;
        if (std::atoi(reply[4]) != 0) return -1;
        // 0: another line of this step follows; 1: the step's lines have
        // come; otherwise the read has ended.
        const int marker = std::atoi(reply[7]);
        bool more = (std::atol(reply[3]) & 1) != 0;
        if (marker == 0 && more) continue;
        while (more) {
            if (ual_recvreply(&st, buffer) != 0 || ual_unpackreply(&st, buffer, reply, UAL_MAXFIELDS) != 0) return -1;
            more = (std::atol(reply[3]) & 1) != 0;
        }
        if (marker == 1) return 0;
        return Imi_CancelItem(readList) == 0 ? 1 : -1;
    }
}

}  // namespace benchsupport
