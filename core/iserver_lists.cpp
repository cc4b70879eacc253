// The mail-server interface: lists and reading. Containers are opened and
// listed into the object registry, single entries listed again, lists and
// reads released, and items read as lines of text. A listing and a read are
// the commands that bring many replies: they are received one after the
// other (the library asks for each one the reply before announces) up to the
// reply that marks the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "errrec.h"
#include "exuak.h"
#include "gconfig.h"
#include "iserver.h"
#include "iserver_local.h"
#include "utrace.h"
#include "uwinlist.h"

using imi_local::exchange;
using imi_local::fieldInt;
using imi_local::fieldLong;

namespace {

// The server error that ends a list.
constexpr int IMI_ERR_ENDOFLIST = 680;
// Reply flag (field 3): a further reply follows.
constexpr long IMI_FLAG_MORE = 1;
// Position markers of a line reply (field 7).
constexpr int IMI_MARK_NEXT = 0;      // another line of this call follows
constexpr int IMI_MARK_CALLDONE = 1;  // the lines asked for have come
// Allocation step of the text of Imi_ReadLines.
constexpr size_t IMI_TEXTSTEP = 2000;
// Messages.
constexpr int IMI_MSG_NOMEMORY = 1002;
constexpr int IMI_MSG_ENTRYGONE = 1047;

#define IMI_HEAD(code) {0 | UAL_INT, (code)}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}

// The numbers of a list-entry reply into the attributes (atoi fields as int,
// atol fields as long, then to the width of the attribute).
void fillAttributes(ItemAttributes* a, char** f)
{
    a->ItemRef = static_cast<std::uint32_t>(fieldLong(f[8]));
    a->Type = fieldInt(f[11]);
    a->Created = imi_local::fieldTime(f[12]);
    a->Attached = imi_local::fieldTime(f[13]);
    a->Size = fieldInt(f[14]);  // signed: kept as it comes, cut to its range
    a->Field15 = static_cast<std::uint32_t>(fieldLong(f[15]));
    a->StatusFlags = static_cast<std::uint32_t>(fieldLong(f[16]));
    a->Flags = static_cast<std::uint32_t>(fieldLong(f[18]));
    a->Field20 = fieldInt(f[20]);
    a->Field25 = static_cast<std::uint32_t>(fieldLong(f[25]));
    a->Deferred = imi_local::fieldTime(f[26]);
    a->Field27 = static_cast<std::uint32_t>(fieldLong(f[27]));
}

bool announcesMore(char** fields) { return (fieldLong(fields[3]) & IMI_FLAG_MORE) != 0; }

// Sends the packed command directly (not through the exchange); the latch
// counts as a failure. 0 sent, 1 failed (message written).
int sendDirect(UalStatus* status, char* buffer)
{
    if (fatalUALerror || ual_sendcommand(status, buffer) != 0) {
        lImi_ReportFailure(status);
        return 1;
    }
    return 0;
}

// Receives and splits the next reply directly; the latch counts as a
// failure. 0 received, 1 failed (message written).
int receiveDirect(UalStatus* status, char* buffer, char** fields)
{
    if (fatalUALerror || ual_recvreply(status, buffer) != 0 ||
        ual_unpackreply(status, buffer, fields, UAL_MAXFIELDS) != 0) {
        lImi_ReportFailure(status);
        return 1;
    }
    return 0;
}

// A series of replies that breaks the protocol, reported as a protocol
// failure. When a further reply is still on its way (the last one read
// announced it, and the library has asked for it), the connection is out of
// step: it is closed and counts as lost.
void reportSeriesFault(int code, bool replyOnItsWay)
{
    UalStatus fault{};
    fault.failed = 1;
    fault.errclass = UAL_CLASS_PROTOCOL;
    fault.code = code;
    if (replyOnItsWay) {
        UalStatus scratch{};
        ual_disconnect(&scratch);
        fault.closed = 1;
    }
    lImi_ReportFailure(&fault);
}

// A reply that is not the end of its series but announces no further reply:
// the rest will never come (the connection itself still takes the next
// command).
void reportSeriesCut() { reportSeriesFault(UAL_PE_REPLYPENDING, false); }

// The server goes on past the number of replies asked for.
void reportSeriesTooLong(char** fields) { reportSeriesFault(UAL_PE_REPLYSIZE, announcesMore(fields)); }

// Releases a list after a failure whose message is the one to keep.
void releaseKeepingMessage(int list)
{
    const GlobalErrorRecord saved = tGlobalError;
    Imi_CancelItem(list);
    tGlobalError = saved;
}

}  // namespace

int Imi_PrepareList(int parentList, unsigned long itemRef, int* newList, int* itemCount)
{
    UTR_FUNC("Imi_PrepareList");
    Utr_Msgf("ItemRef = %ld, ParentRef = %d", static_cast<long>(itemRef), parentList);
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(120),
                  {3 | UAL_INT, parentList},
                  {4 | UAL_ULONG, itemRef},
                  {5 | UAL_ULONG, 8ul},
                  {6 | UAL_INT, 1}}) != 0)
        return 1;
    const int list = fieldInt(fields[7]);
    const int count = imi_local::fieldCount(fields[8]);
    if (newList != nullptr) *newList = list;
    if (itemCount != nullptr) *itemCount = count;
    Utr_Msgf("New Listref = %d, Item Count = %d", list, count);
    return 0;
}

int Imi_ListChildren(WindowRecord* win, ChildRecord* last)
{
    UTR_FUNC("Imi_ListChildren");
    Utr_Msgf("ListRef = %d", win->ListRef);
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];

    unsigned long first = 1;
    if (last == nullptr)
        Uwl_DeleteAllChildren(win);
    else
        first = static_cast<unsigned long>(last->Attr.ItemRef) + 1;

    auto fail = [win]() {
        Uwl_DeleteAllChildren(win);
        return 1;
    };
    if (ual_packcommand(&status, buffer,
                        {IMI_HEAD(121),
                         {3 | UAL_INT, win->ListRef},
                         {4 | UAL_ULONG, 0ul},
                         {5 | UAL_ULONG, first},
                         {6 | UAL_INT, IMI_LISTBATCH}}) != 0) {
        lImi_ReportFailure(&status);
        return fail();
    }
    if (sendDirect(&status, buffer) != 0) return fail();

    for (int received = 0;;) {
        if (receiveDirect(&status, buffer, fields) != 0) return fail();
        const int error = fieldInt(fields[4]);
        if (error == IMI_ERR_ENDOFLIST) {
            lImi_DrainReplies(fields[3]);
            return 0;
        }
        if (error != 0) {
            lImi_CheckServerErr(fields);
            return fail();
        }
        ChildRecord* child = Uwl_AddChildToWin(win, fields[10], fields[21], fields[22], fields[23], fields[24]);
        if (child == nullptr) {
            // The registry's message stays. The entries still on their way
            // are read and dropped, so that the connection takes the next
            // command.
            if (fieldInt(fields[7]) == 0) lImi_DrainReplies(fields[3]);
            return fail();
        }
        fillAttributes(&child->Attr, fields);
        if (fieldInt(fields[7]) != 0) {
            lImi_DrainReplies(fields[3]);
            return 0;
        }
        // The entries asked for have all come: the listing stops here, and
        // a server that announces more sends more than it was asked for.
        if (++received >= IMI_LISTBATCH) {
            if (!announcesMore(fields)) return 0;
            reportSeriesTooLong(fields);
            return fail();
        }
        if (!announcesMore(fields)) {
            reportSeriesCut();
            return fail();
        }
    }
}

int Imi_ListEntryUpdate(WindowRecord* win, ChildRecord** child)
{
    UTR_FUNC("Imi_ListEntryUpdate");
    ChildRecord* old = *child;
    Utr_Msgf("ParentRef = %d, ItemRef = %ld", win->ListRef, static_cast<long>(old->Attr.ItemRef));
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];

    auto fail = [win]() {
        releaseKeepingMessage(win->ListRef);
        Uwl_DeleteAllChildren(win);
        return 1;
    };
    if (ual_packcommand(&status, buffer,
                        {IMI_HEAD(121),
                         {3 | UAL_INT, win->ListRef},
                         {4 | UAL_ULONG, 0ul},
                         {5 | UAL_INT, static_cast<int>(old->Attr.ItemRef)},
                         {6 | UAL_INT, 1}}) != 0) {
        lImi_ReportFailure(&status);
        return fail();
    }
    if (sendDirect(&status, buffer) != 0) return fail();
    if (receiveDirect(&status, buffer, fields) != 0) return fail();
    if (lImi_CheckServerErr(fields) != 0) return fail();
    if (fieldInt(fields[7]) != 0) {
        // The last entry of the list: the end of the series is read.
        lImi_DrainReplies(fields[3]);
    } else if (announcesMore(fields)) {
        // The one entry asked for has come: a server that announces another
        // sends more than it was asked for.
        reportSeriesTooLong(fields);
        return fail();
    }

    if (static_cast<std::uint32_t>(fieldLong(fields[8])) != old->Attr.ItemRef) {
        // The item asked for is gone and the server listed the next one: the
        // entry must not become another item.
        Err_SetLowLevel(IMI_MSG_ENTRYGONE);
        return 1;
    }
    ChildRecord* fresh =
        Uwl_ModifyChild(win, old, fields[10], fields[21], fields[22], fields[23], fields[24]);
    if (fresh == nullptr) return 1;
    fillAttributes(&fresh->Attr, fields);
    Utr_Msgf("New Child ItemRef = %ld", static_cast<long>(fresh->Attr.ItemRef));
    *child = fresh;
    return 0;
}

int Imi_UpdateIntrayList(int intrayList)
{
    UTR_FUNC("Imi_UpdateIntrayList");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    return exchange(&status, buffer, fields, {IMI_HEAD(122), {3 | UAL_INT, intrayList}}) != 0 ? 1 : 0;
}

int Imi_CancelItem(int list)
{
    UTR_FUNC("Imi_CancelItem");
    Utr_Msgf("ListRef = %d", list);
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    return exchange(&status, buffer, fields, {IMI_HEAD(125), {3 | UAL_INT, list}, {4 | UAL_ULONG, 0ul}}) != 0
               ? 1
               : 0;
}

unsigned long lImi_ReadMode(int wholeMessage, int pending, int plain)
{
    unsigned long first = 0;
    if (wholeMessage)
        first = tGlobalConfig.ShowX400MsgHeaders ? 0x24 : 0x20;
    else
        first = plain ? 0 : 0x10;
    unsigned long second = 0;
    if (pending)
        second = 0x100;
    else
        second = plain ? 0 : 0x80;
    return first | second;
}

int Imi_StartRead(int parentList, unsigned long itemRef, int wholeMessage, int pending, int plain)
{
    UTR_FUNC("Imi_StartRead");
    Utr_Msgf("ItemRef = %ld, ParentRef = %d", static_cast<long>(itemRef), parentList);
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    int read = -1;
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(130),
                  {3 | UAL_INT, parentList},
                  {4 | UAL_ULONG, itemRef},
                  {5 | UAL_ULONG, lImi_ReadMode(wholeMessage, pending, plain)}}) == 0)
        read = fieldInt(fields[7]);
    Utr_Msgf("New List Ref = %d", read);
    return read;
}

int Imi_ReadLines(int readList, int lines, char** text)
{
    UTR_FUNC("Imi_ReadLines");
    Utr_Msgf("ListRef = %d", readList);
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    char* out = nullptr;

    auto fail = [&out, readList]() {
        std::free(out);
        releaseKeepingMessage(readList);
        return -1;
    };
    // The text is allocated before the command goes out, so that running
    // out of memory leaves no replies on their way.
    size_t allocated = IMI_TEXTSTEP;
    size_t length = 0;
    out = static_cast<char*>(std::malloc(allocated));
    if (out == nullptr) {
        Err_SetLowLevel(IMI_MSG_NOMEMORY);
        return fail();
    }
    out[0] = '\0';
    if (ual_packcommand(&status, buffer,
                        {IMI_HEAD(131),
                         {3 | UAL_INT, readList},
                         {4 | UAL_ULONG, 0ul},
                         {5 | UAL_INT, 1},
                         {6 | UAL_INT, lines}}) != 0) {
        lImi_ReportFailure(&status);
        return fail();
    }
    if (sendDirect(&status, buffer) != 0) return fail();

    // A server answers at least one line, also when fewer are asked for.
    const int asked = lines > 0 ? lines : 1;
    for (int received = 0;;) {
        if (receiveDirect(&status, buffer, fields) != 0) return fail();
        if (lImi_CheckServerErr(fields) != 0) return fail();
        const char* line = fields[9];
        const size_t lineLength = strnlen(line, IMI_LINEMAX);
        while (length + lineLength + 4 >= allocated) {
            char* grown = static_cast<char*>(std::realloc(out, allocated + IMI_TEXTSTEP));
            if (grown == nullptr) {
                lImi_DrainReplies(fields[3]);
                Err_SetLowLevel(IMI_MSG_NOMEMORY);
                return fail();
            }
            out = grown;
            allocated += IMI_TEXTSTEP;
        }
        out[length++] = ' ';
        out[length++] = ' ';
        std::memcpy(out + length, line, lineLength);
        length += lineLength;
        out[length++] = '\n';
        out[length] = '\0';

        const int marker = fieldInt(fields[7]);
        if (marker == IMI_MARK_NEXT) {
            // Another line after the last one asked for: the text would
            // grow with whatever the server sends.
            if (++received >= asked) {
                reportSeriesTooLong(fields);
                return fail();
            }
            if (!announcesMore(fields)) {
                reportSeriesCut();
                return fail();
            }
            continue;
        }
        lImi_DrainReplies(fields[3]);
        if (marker == IMI_MARK_CALLDONE) {
            *text = out;
            return 0;
        }
        releaseKeepingMessage(readList);
        *text = out;
        return 1;
    }
}
