// The mail-server interface: item operations. Each is one command or a short
// chain of commands through the exchange, which writes the message of every
// failure.
#include <cstdio>
#include <cstring>

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "iserver_local.h"
#include "isystem.h"
#include "utrace.h"

using imi_local::copyField;
using imi_local::exchange;
using imi_local::fieldInt;
using imi_local::fieldLong;

namespace {

// Item types of a message's parts.
constexpr int IMI_TYPE_DL = 1166;
constexpr int IMI_TYPE_TEXT = 1167;
// Object types of command 150.
constexpr int IMI_NEW_MESSAGE = -100;
constexpr int IMI_NEW_FOLDER = -101;
// The server error of deleting an open item.
constexpr int IMI_ERR_ITEMOPEN = 681;

// The fields every command starts with.
#define IMI_HEAD(code) {0 | UAL_INT, (code)}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}

// Deletes a local file when path names one.
void deleteIfSet(const char* path)
{
    if (path != nullptr && path[0] != '\0') Isy_DeleteFile(path);
}

// A single command through the exchange: 0 or 1, and its outcome.
int single(std::initializer_list<UalField> command, ImiOutcome* outcome = nullptr)
{
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    return exchange(&status, buffer, fields, command, outcome);
}

}  // namespace

int Imi_PasswdChange(const char* newPassword, const char* oldPassword, ImiOutcome* outcome)
{
    UTR_FUNC("Imi_PasswdChange");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    const int result = exchange(&status, buffer, fields,
                                {IMI_HEAD(104),
                                 {4 | UAL_TEXT, oldPassword != nullptr ? oldPassword : ""},
                                 {5 | UAL_TEXT, newPassword != nullptr ? newPassword : ""}},
                                outcome);
    // The buffer held both passwords.
    explicit_bzero(buffer, sizeof buffer);
    return result;
}

int Imi_GetSetUserConfig(int set, int* wasteBasketDays, int* readSize, char* printCommand, ImiOutcome* outcome)
{
    UTR_FUNC("Imi_GetSetUserConfig");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    const int days = wasteBasketDays != nullptr ? *wasteBasketDays : 0;
    const int size = readSize != nullptr ? *readSize : 0;
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(105),
                  {4 | UAL_ULONG, set ? 59ul : 0ul},
                  {6 | UAL_INT, days},
                  {7 | UAL_TEXT, printCommand != nullptr ? printCommand : ""},
                  {9 | UAL_INT, size},
                  {10 | UAL_INT, size},
                  {11 | UAL_INT, 0}},
                 outcome) != 0)
        return 1;
    if (!set) {
        // Read as "%d" reads them, but a number beyond int is cut to its
        // limits instead of being undefined.
        (void)imi_local::fieldIntIfNumber(fields[7], wasteBasketDays);
        (void)imi_local::fieldIntIfNumber(fields[10], readSize);
        if (printCommand != nullptr) copyField(printCommand, IMI_PRINTCOMMANDSIZE, fields[8]);
    }
    return 0;
}

int Imi_PrintItem(int list, unsigned long item)
{
    UTR_FUNC("Imi_PrintItem");
    return single({IMI_HEAD(132),
                   {3 | UAL_INT, list},
                   {4 | UAL_ULONG, item},
                   {5 | UAL_ULONG, tGlobalConfig.ShowX400MsgHeaders ? 4ul : 0ul}});
}

// Releases the list of an item just made and placed (command 125). The
// item is whole at the server by then: a release the server refuses
// changes nothing of it, so it is traced and the making stands (0). Only a
// lost connection fails it (1, its message kept), since then nothing more
// can be done for the user.
static int lImi_ReleaseMade(int list)
{
    if (Imi_CancelItem(list) == 0) return 0;
    if (fatalUALerror) return 1;
    Utr_Msgf("list %d of the new item not released: %d %s", list, tGlobalError.lowNumber, tGlobalError.lowText);
    Err_Clear();
    return 0;
}

int Imi_CreateFolder(const char* name, int containerList)
{
    UTR_FUNC("Imi_CreateFolder");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(150), {4 | UAL_INT, IMI_NEW_FOLDER}, {7 | UAL_TEXT, name != nullptr ? name : ""}}) != 0)
        return 1;
    const int folderList = fieldInt(fields[7]);
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(160),
                  {3 | UAL_INT, folderList},
                  {4 | UAL_ULONG, 0ul},
                  {5 | UAL_INT, containerList},
                  {6 | UAL_ULONG, 0ul}}) != 0)
        return 1;
    // The folder is made and placed: a release that fails, even with the
    // connection, does not unmake it. A lost connection stays latched, and
    // the caller's next command (the listing of the container) says so.
    if (lImi_ReleaseMade(folderList) != 0)
        Utr_Msgf("folder made, its list %d not released: %d %s", folderList, tGlobalError.lowNumber,
                 tGlobalError.lowText);
    return 0;
}

long lImi_AddTextAndDLToSendMessage(int newList, int blankList, const char* textFile)
{
    UTR_FUNC("lImi_AddTextAndDLToSendMessage");
    // Both files are owned here (copies of the names: the temporary name
    // buffer is overwritten by the next call).
    char dlFile[ISY_PATHMAX] = "";
    char txtFile[ISY_PATHMAX] = "";
    if (textFile != nullptr) copyField(txtFile, sizeof txtFile, textFile);
    auto fail = [&]() {
        deleteIfSet(dlFile);
        deleteIfSet(txtFile);
        return -1L;
    };

    if (blankList) {
        const char* tmp = Isy_CreateTmpFile();
        if (tmp == nullptr) return fail();
        copyField(dlFile, sizeof dlFile, tmp);
        if (Imi_CreateBlankDL(dlFile) != 0 ||
            Imi_UploadNewItem(IMI_TYPE_DL, dlFile, Cat_Text(CAT_SET_UI, 3), newList) != 0)
            return fail();
    }
    if (txtFile[0] == '\0') {
        const char* tmp = Isy_CreateTmpFile();
        if (tmp == nullptr) return fail();
        copyField(txtFile, sizeof txtFile, tmp);
    }
    if (Imi_UploadNewItem(IMI_TYPE_TEXT, txtFile, Cat_Text(CAT_SET_UI, 2), newList) != 0) return fail();

    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(160),
                  {3 | UAL_INT, newList},
                  {4 | UAL_ULONG, 0ul},
                  {5 | UAL_INT, gUserFolderRef},
                  {6 | UAL_ULONG, 2ul}}) != 0)
        return fail();
    const long itemRef = fieldLong(fields[9]);
    if (lImi_ReleaseMade(newList) != 0) return fail();
    deleteIfSet(dlFile);
    deleteIfSet(txtFile);
    return itemRef;
}

long Imi_CreateSendMessage()
{
    UTR_FUNC("Imi_CreateSendMessage");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(150), {4 | UAL_INT, IMI_NEW_MESSAGE}, {7 | UAL_TEXT, Cat_Text(CAT_SET_UI, 1)}}) != 0)
        return -1;
    return lImi_AddTextAndDLToSendMessage(fieldInt(fields[7]), 1, nullptr);
}

long Imi_ReplyMessage(int list, unsigned long item, int replyKind, const char* textFile)
{
    UTR_FUNC("Imi_ReplyMessage");
    // Sender Only is sent as 0, All Recipients as 1, anything else as it is.
    const int kind = replyKind == 1 ? 0 : replyKind == 2 ? 1 : replyKind;
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(151), {3 | UAL_INT, list}, {4 | UAL_ULONG, item}, {8 | UAL_INT, kind}}) != 0) {
        // The quoted text is consumed in every case.
        deleteIfSet(textFile);
        return -1;
    }
    return lImi_AddTextAndDLToSendMessage(fieldInt(fields[7]), 0, textFile);
}

long Imi_ForwardMessage(int list, unsigned long item)
{
    UTR_FUNC("Imi_ForwardMessage");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields, {IMI_HEAD(152), {3 | UAL_INT, list}, {4 | UAL_ULONG, item}}) != 0)
        return -1;
    return lImi_AddTextAndDLToSendMessage(fieldInt(fields[7]), 1, nullptr);
}

int Imi_ModifyItem(int list, unsigned long item, const char* title, unsigned long messageFlagWord,
                   unsigned long companionWord, unsigned long deferredDate)
{
    UTR_FUNC("Imi_ModifyItem");
    Utr_Msgf("Modifying message to have deffered date of %lx, flags of %lx", deferredDate, messageFlagWord);
    return single({IMI_HEAD(164),
                   {3 | UAL_INT, list},
                   {4 | UAL_ULONG, item},
                   {6 | UAL_ULONG, 1068ul},
                   {9 | UAL_TEXT, title != nullptr ? title : ""},
                   {10 | UAL_ULONG, companionWord},
                   {12 | UAL_ULONG, messageFlagWord},
                   {17 | UAL_ULONG, deferredDate}});
}

int Imi_ReplaceDLItem(int list, unsigned long item)
{
    UTR_FUNC("Imi_ReplaceDLItem");
    return single({IMI_HEAD(164),
                   {3 | UAL_INT, list},
                   {4 | UAL_ULONG, item},
                   {5 | UAL_ULONG, 2ul},
                   {6 | UAL_ULONG, 2ul},
                   {7 | UAL_INT, IMI_TYPE_DL},
                   {8 | UAL_TEXT, static_cast<const char*>(gszLastDLCheck)}});
}

int Imi_Mail(int list, unsigned long item, int flag, ImiOutcome* outcome)
{
    UTR_FUNC("Imi_Mail");
    return single({IMI_HEAD(155), {3 | UAL_INT, list}, {4 | UAL_ULONG, item}, {5 | UAL_ULONG, flag ? 4ul : 0ul}},
                  outcome);
}

int Imi_CancelDeferred(const char* deferralRef, ImiOutcome* outcome)
{
    UTR_FUNC("Imi_CancelDeferred");
    return single({IMI_HEAD(157), {4 | UAL_TEXT, deferralRef != nullptr ? deferralRef : ""}}, outcome);
}

int Imi_CopyItem(int sourceList, unsigned long sourceItem, int destList, unsigned long destItem)
{
    UTR_FUNC("Imi_CopyItem");
    return single({IMI_HEAD(161),
                   {3 | UAL_INT, sourceList},
                   {4 | UAL_ULONG, sourceItem},
                   {5 | UAL_INT, destList},
                   {6 | UAL_ULONG, destItem},
                   {7 | UAL_ULONG, 0ul}});
}

int Imi_MoveItem(int sourceList, unsigned long sourceItem, int destList, unsigned long destItem)
{
    UTR_FUNC("Imi_MoveItem");
    return single({IMI_HEAD(162),
                   {3 | UAL_INT, sourceList},
                   {4 | UAL_ULONG, sourceItem},
                   {5 | UAL_INT, destList},
                   {6 | UAL_ULONG, destItem},
                   {7 | UAL_ULONG, 0ul}});
}

int Imi_DeleteItem(int list, unsigned long item, ImiOutcome* outcome)
{
    UTR_FUNC("Imi_DeleteItem");
    Utr_Msgf("ParentRef = %d, ItemRef = %ld", list, static_cast<long>(item));
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (exchange(&status, buffer, fields,
                 {IMI_HEAD(165), {3 | UAL_INT, list}, {4 | UAL_ULONG, item}, {5 | UAL_ULONG, 16ul}},
                 outcome) == 0)
        return 0;
    // A reply that never came leaves every field empty: the item counts as
    // not deleted (1) with the transport's message.
    if (fieldInt(fields[4]) == IMI_ERR_ITEMOPEN) Err_SetLowLevel(1018);
    return 1;
}
