// The Attributes dialog's logic.
#include "sattrib.h"

#include "catalog.h"
#include "dattrib.h"
#include "errrec.h"
#include "gconfig.h"
#include "iserver.h"
#include "isystem.h"
#include "serror.h"
#include "sfolder.h"
#include "ucontain.h"
#include "uparse.h"
#include "utrace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int ERR_NOENTRY = 2201;  // "Internal Error: unable to find object"
constexpr int ERR_OPENITEM = 3701;
constexpr int ERR_RENAME = 3702;
constexpr int TXT_ITEMS = 2701;
constexpr int TXT_BYTES = 2702;
constexpr int TITLEMAX = 256;
constexpr int TEXTSIZE = 100;

// The record the dialog was opened for, the entry shown (NULL: the record's
// own item), its position and its ItemRef.
WindowRecord* gptCurrentWin = nullptr;
ChildRecord* gptChild = nullptr;
int gChildNo = 0;
std::uint32_t gChildRef = 0;

void lSas_ShowFailure(int number)
{
    Err_SetUserLevel(number);
    Ser_DisplayError();
}

// The entry shown, looked up again: the registry may have replaced the
// record of it while the dialog ran. NULL when it is no longer there.
ChildRecord* lSas_Entry()
{
    ChildRecord* entry = Uwl_FindChildByNo(gptCurrentWin, gChildNo);
    if (entry == nullptr || entry->Attr.ItemRef != gChildRef) entry = Uwl_FindChildByItem(gptCurrentWin, gChildRef);
    return entry;
}

// Renames the container entry through a list of its own, released again in
// every case. 0 or 1 (the server's message in the low-level slot).
int lSas_RenameContainer(const ChildRecord* entry, const char* title)
{
    int list = -1;
    int count = 0;
    if (Imi_PrepareList(gptCurrentWin->ListRef, entry->Attr.ItemRef, &list, &count) != 0) return 1;
    const int failed = Imi_ModifyItem(list, 0, title, entry->Attr.Flags, entry->Attr.StatusFlags,
                                      entry->Attr.Deferred);
    // The rename's own message stays; a failed release is only traced.
    const GlobalErrorRecord kept = tGlobalError;
    if (Imi_CancelItem(list) != 0) Ser_DiscardError();
    tGlobalError = kept;
    return failed;
}

}  // namespace

int Sas_AttributesDialog(WindowRecord* win, int position)
{
    UTR_FUNC("Sas_AttributesDialog");
    // No entry to show: the caller's message stands above this reason (the
    // In Tray shows it alone).
    ChildRecord* child = win != nullptr && position != 0 ? Uwl_FindChildByNo(win, position) : nullptr;
    if (win == nullptr || (position != 0 && child == nullptr)) {
        Utr_Msgf("no entry at position %d for the attributes", position);
        Err_SetLowLevel(ERR_NOENTRY);
        return 1;
    }
    const ItemAttributes* attr = child != nullptr ? &child->Attr : &win->Attr;
    gptCurrentWin = win;
    gptChild = child;
    gChildNo = child != nullptr ? position : 0;
    gChildRef = child != nullptr ? child->Attr.ItemRef : 0;

    // Copies: the record may change while the dialog runs.
    const std::string title = attr->Title != nullptr ? attr->Title : "";
    const std::string type = Sco_GetTypeText(attr->Type);
    // The display form of a creator is held whole, however long.
    char creator[UPA_DISPLAYSIZE];
    Upa_FormatName(attr->Creator, creator);
    char created[TEXTSIZE];
    char attached[TEXTSIZE];
    std::snprintf(created, sizeof created, "%s", Isy_TextDate(static_cast<time_t>(attr->Created), ISY_DATE_FULL));
    std::snprintf(attached, sizeof attached, "%s", Isy_TextDate(static_cast<time_t>(attr->Attached), ISY_DATE_FULL));
    char size[TEXTSIZE];
    Cat_Format(size, sizeof size, CAT_SET_UI, attr->Type < 0 ? TXT_ITEMS : TXT_BYTES, static_cast<long>(attr->Size));

    Was_ShowAttributes(title.c_str(), type.c_str(), creator, created, attached, size);
    gptCurrentWin = nullptr;
    gptChild = nullptr;
    gChildNo = 0;
    return 0;
}

void Sas_UserAttributesOK(const char* title)
{
    UTR_FUNC("Sas_UserAttributesOK");
    if (gptCurrentWin == nullptr) return;
    std::string name = title != nullptr ? title : "";
    name.resize(static_cast<std::size_t>(M_mboffset(name.data(), static_cast<long>(name.size()), TITLEMAX)));

    if (gptChild == nullptr) {
        const char* own = gptCurrentWin->Attr.Title != nullptr ? gptCurrentWin->Attr.Title : "";
        if (name != own) {
            tGlobalError.lowNumber = 0;
            tGlobalError.lowText[0] = '\0';
            lSas_ShowFailure(ERR_OPENITEM);
        }
        return;
    }
    ChildRecord* entry = lSas_Entry();
    if (entry == nullptr) {
        Utr_Msgf("the entry to rename has gone");
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        lSas_ShowFailure(ERR_RENAME);
        return;
    }
    gptChild = entry;
    if (name == (entry->Attr.Title != nullptr ? entry->Attr.Title : "")) return;
    // Refused before anything is sent: an open item (its window would keep
    // the old title) and an item of a read-only folder.
    const int refusal = Uwl_FindOpenWindow(gptCurrentWin, entry->Attr.ItemRef) != nullptr ? ERR_OPENITEM
                        : Sfo_IsReadOnly(gptCurrentWin)                                  ? SFO_ERR_READONLY
                                                                                          : 0;
    if (refusal != 0) {
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        lSas_ShowFailure(refusal);
        return;
    }
    int failed = 0;
    if (entry->Attr.Type < 0) {
        failed = lSas_RenameContainer(entry, name.c_str());
    } else {
        failed = Imi_ModifyItem(gptCurrentWin->ListRef, entry->Attr.ItemRef, name.c_str(), entry->Attr.Flags,
                                entry->Attr.StatusFlags, entry->Attr.Deferred);
    }
    if (failed != 0) {
        lSas_ShowFailure(ERR_RENAME);
        return;
    }
    const int position = Uwl_FindChildChildNo(gptCurrentWin, entry);
    gptChild = nullptr;  // the listing replaces the entry's record
    Ucc_NotifyChildChange(gptCurrentWin, position);
    // A line that could not be listed again keeps its old text; the rename
    // itself is done.
    if (tGlobalError.lowNumber != 0 || tGlobalError.userNumber != 0) Ser_DiscardError();
    gptChild = Uwl_FindChildByItem(gptCurrentWin, gChildRef);
}
