// The object layer: copying and moving entries between containers (the drop
// of a drag), and the question that precedes cancelling a deferred message of
// the Pending list.
#include "ucontain_move.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "catalog.h"
#include "errrec.h"
#include "iserver.h"
#include "isystem.h"
#include "sessionlink.h"
#include "utrace.h"

namespace {

constexpr int ERR_NOWINDOW = 1298;
constexpr int ERR_MOVEOPEN = 2214;
constexpr int ERR_COPYMOVE = 2215;
constexpr int ERR_MAILONE = 2216;
constexpr int ERR_MERGEONE = 2217;
constexpr int ERR_NODROP = 2218;
constexpr int ERR_PENDINGTARGET = 2222;
constexpr int ERR_NOUPDATE = 2220;
constexpr int WARN_CANCELLEDNOTDELETED = 2224;
constexpr int WARN_CANCELLEDDELETEUNKNOWN = 2231;
constexpr int WARN_CANCELLEDNOTMOVED = 2225;

constexpr int MSG_CANCELDEFERRED = 1201;
constexpr int MSG_YES = 1202;
constexpr int MSG_NO = 1203;

// The first n bytes of a title, as the messages quote it.
void lUcc_CutTitle(char* out, std::size_t size, const char* title, std::size_t n)
{
    if (title == nullptr) title = "";
    std::size_t len = std::strlen(title);
    if (len > n) len = n;
    if (len >= size) len = size - 1;
    std::memcpy(out, title, len);
    out[len] = '\0';
}

UccMergeHook gTextMerge = nullptr;
UccMergeHook gListMerge = nullptr;

// One resolved entry of a drop: the entry and the container that holds it
// (the source, or the Pending list for a line below the Out Tray's entries).
struct DropEntry {
    ChildRecord* entry;
    WindowRecord* container;
};

// The entry at a source position: the source's own, or for a line below the
// Out Tray's entries the Pending list's. false when there is none.
bool lUcc_ResolveSource(WindowRecord* source, int position, DropEntry* out)
{
    // The Pending list's lines follow the held messages the Out Tray window
    // shows, which may be fewer than the Out Tray holds.
    const int k = lUcc_CheckIfPending(source, position);
    if (k != -1) {
        *out = DropEntry{gptPendingWin != nullptr ? Uwl_FindChildByNo(gptPendingWin, position - k) : nullptr,
                         gptPendingWin};
    } else {
        *out = DropEntry{Uwl_FindChildByNo(source, position), source};
    }
    return out->entry != nullptr;
}

// Whether the drop goes into a message being composed: a message of the Out
// Tray (held, or open in the send window) or anything inside one. With a
// target item the drop goes into that entry of the destination, else into
// the destination itself (the Out Tray's own window forwards instead).
bool lUcc_IntoComposedMessage(const WindowRecord* destination, bool hasTarget)
{
    for (const WindowRecord* r = hasTarget ? destination : destination->Parent; r != nullptr; r = r->Parent) {
        if (r->Attr.Type == OBJ_OUTTRAY) return true;
    }
    return false;
}

}  // namespace

void Ucc_TellDeferralCancelled(const char* title, int moving, int deleteUnknown)
{
    UTR_FUNC("Ucc_TellDeferralCancelled");
    const GlobalErrorRecord failure = tGlobalError;
    char cut[30];
    lUcc_CutTitle(cut, sizeof cut, title, 29);
    Err_SetUserLevel(moving != 0          ? WARN_CANCELLEDNOTMOVED
                     : deleteUnknown != 0 ? WARN_CANCELLEDDELETEUNKNOWN
                                          : WARN_CANCELLEDNOTDELETED,
                     cut);
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
    Csv_DisplayWarning();
    tGlobalError = failure;
}

UccMergeHook Ucc_SetMergeHook(ObjectType type, UccMergeHook hook)
{
    UccMergeHook* slot = type == OBJ_TEXT ? &gTextMerge : type == OBJ_DISTLIST ? &gListMerge : nullptr;
    if (slot == nullptr) return nullptr;
    UccMergeHook previous = *slot;
    *slot = hook;
    return previous;
}

int lUcc_CheckIfPending(WindowRecord* container, int position)
{
    UTR_FUNC("lUcc_CheckIfPending");
    if (container == nullptr || container->Attr.Type != OBJ_OUTTRAY) return -1;
    // The window shows at most the display limit of held messages; the
    // Pending list's lines follow the last one shown.
    const int count = std::min(Uwl_CountChildren(container), Ucc_DisplayLimit(OBJ_OUTTRAY));
    if (position <= count) return -1;
    Utr_Msgf("position %d lies in the Pending list below %d Out Tray entries", position, count);
    return count;
}

int Ucc_DragItemAt(WindowRecord* source, int position, UccDragItem* item)
{
    UTR_FUNC("Ucc_DragItemAt");
    if (source == nullptr || item == nullptr) return 1;
    DropEntry d{};
    if (!lUcc_ResolveSource(source, position, &d)) return 1;
    item->pending = d.container == gptPendingWin && d.container != source ? 1 : 0;
    item->itemRef = d.entry->Attr.ItemRef;
    return 0;
}

int Ucc_DragItemLine(WindowRecord* source, const UccDragItem& item)
{
    UTR_FUNC("Ucc_DragItemLine");
    if (source == nullptr) return 0;
    WindowRecord* container = source;
    int offset = 0;
    if (item.pending != 0) {
        // Below the held messages the Out Tray window shows.
        if (source->Attr.Type != OBJ_OUTTRAY || gptPendingWin == nullptr) return 0;
        container = gptPendingWin;
        offset = std::min(Uwl_CountChildren(source), Ucc_DisplayLimit(OBJ_OUTTRAY));
    }
    const ChildRecord* entry = Uwl_FindChildByItem(container, item.itemRef);
    const int position = entry != nullptr ? Uwl_FindChildChildNo(container, entry) : 0;
    if (position == 0 || position > Ucc_DisplayLimit(container->Attr.Type)) return 0;
    return offset + position;
}

int Ucc_CheckPendingDelete(int position) { return Ucc_CheckPendingDelete(position, nullptr); }

int Ucc_CheckPendingDelete(int position, ImiOutcome* cancelOutcome)
{
    UTR_FUNC("Ucc_CheckPendingDelete");
    if (cancelOutcome != nullptr) *cancelOutcome = IMI_OUTCOME_NOTSENT;
    ChildRecord* entry = Uwl_FindChildByNo(gptPendingWin, position);
    if (entry == nullptr) return 1;
    const std::uint32_t deferred = entry->Attr.Deferred;
    if (deferred == 0 || static_cast<time_t>(deferred) <= Isy_GetDate()) return 1;

    char title[30];
    lUcc_CutTitle(title, sizeof title, entry->Attr.Title, 29);
    char question[512];
    Cat_Format(question, sizeof question, CAT_SET_UI, MSG_CANCELDEFERRED, title);
    char yes[64];
    char no[64];
    Cat_Format(yes, sizeof yes, CAT_SET_UI, MSG_YES);
    Cat_Format(no, sizeof no, CAT_SET_UI, MSG_NO);
    if (Csv_StandardDialog(question, yes, no, "") != 1) return 0;

    if (Imi_CancelDeferred(entry->Attr.DeferralRef, cancelOutcome) != 0) return -1;
    // The delivery is called off: the entry is no longer deferred, so that a
    // later command on it does not ask again for a cancellation the server
    // would refuse, and its line says so at once, also when the delete or
    // move that follows fails. The line is redrawn where it stands: the
    // caller goes on with the positions of the lines as they are.
    entry->Attr.Deferred = 0;
    if (gptPendingWin->State == UWL_STATE_SHOWN && position <= Ucc_DisplayLimit(OBJ_PENDING) &&
        lUcc_UpdateAWindowPart2(gptPendingWin, entry, position, UCC_UPDATE_CHANGED) != 0) {
        Utr_Msgf("line %d not redrawn: %d %s", position, tGlobalError.lowNumber, tGlobalError.lowText);
        Err_SetUserLevel(ERR_NOUPDATE);
        Csv_DisplayWarning();
    }
    return 1;
}

int Ucc_CopyMove(WindowRecord* source, WindowRecord* destination, const int* positions, int count,
                 int destinationPosition, int copy)
{
    UTR_FUNC("Ucc_CopyMove");
    if (source == nullptr || destination == nullptr || (count > 0 && positions == nullptr)) {
        Err_SetLowLevel(ERR_COPYMOVE);
        return 1;
    }
    Utr_Msgf("%s of %d items, destination position %d", copy != 0 ? "copy" : "move", count,
             destinationPosition);

    // The target: the destination container itself, or the entry dropped on.
    bool hasTarget = false;
    std::uint32_t targetItem = 0;
    ObjectType targetType = destination->Attr.Type;
    if (destinationPosition != 0) {
        if (lUcc_CheckIfPending(destination, destinationPosition) != -1) {
            Err_SetLowLevel(ERR_PENDINGTARGET);
            return 1;
        }
        ChildRecord* target = Uwl_FindChildByNo(destination, destinationPosition);
        if (target == nullptr) {
            Err_SetLowLevel(ERR_COPYMOVE);
            return 1;
        }
        targetItem = target->Attr.ItemRef;
        targetType = target->Attr.Type;
        hasTarget = true;
        WindowRecord* open = Uwl_FindOpenWindow(destination, targetItem);
        if (open != nullptr) {
            Utr_Msgf("the target is open: dropping into its open record");
            destination = open;
            hasTarget = false;
            targetItem = 0;
        }
    }

    if (destination == source && copy == 0 && !hasTarget) {
        Utr_Msgf("move into its own container: nothing to do");
        return 0;
    }

    // What goes into a message being composed is copied into it, as an
    // attachment is: Cancel or Mail of the message must not take the user's
    // item away with it. Moves within one container stay moves.
    if (copy == 0 && destination != source && lUcc_IntoComposedMessage(destination, hasTarget)) {
        Utr_Msgf("into a message being composed: copied");
        copy = 1;
    }

    if (targetType > 0) {
        if (targetType == OBJ_DISTLIST || targetType == OBJ_TEXT) {
            if (hasTarget || count != 1) {
                Err_SetLowLevel(ERR_MERGEONE);
                return 1;
            }
            DropEntry dropped{};
            if (!lUcc_ResolveSource(source, positions[0], &dropped)) {
                Err_SetLowLevel(ERR_COPYMOVE);
                return 1;
            }
            UccMergeHook merge = targetType == OBJ_TEXT ? gTextMerge : gListMerge;
            if (merge == nullptr) {
                Utr_Msgf("no window of type %d to merge into in this version", targetType);
                Err_SetLowLevel(ERR_NOWINDOW);
                return 1;
            }
            return merge(destination, dropped.container->ListRef, dropped.entry->Attr.ItemRef,
                         dropped.entry->Attr.Type) != 0
                       ? 1
                       : 0;
        }
        Err_SetLowLevel(ERR_NODROP);
        return 1;
    }

    if (targetType == OBJ_OUTTRAY) {
        if (count != 1) {
            Err_SetLowLevel(ERR_MAILONE);
            return 1;
        }
        // A line of the Pending list shown below the Out Tray's messages is
        // forwarded from the Pending list, as every other step finds it.
        DropEntry dropped{};
        if (!lUcc_ResolveSource(source, positions[0], &dropped)) {
            Err_SetLowLevel(ERR_COPYMOVE);
            return 1;
        }
        const int position = Uwl_FindChildChildNo(dropped.container, dropped.entry);
        return Ucc_MailMessage(UCC_MAIL_FORWARD, dropped.container, position) != 0 ? 1 : 0;
    }

    // Every entry is found before anything is done.
    std::vector<DropEntry> entries;
    entries.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        DropEntry d{};
        if (!lUcc_ResolveSource(source, positions[i], &d)) {
            Utr_Msgf("no entry at position %d of the drop", positions[i]);
            Err_SetLowLevel(ERR_COPYMOVE);
            return 1;
        }
        // A position given twice is one entry: a move must not take it out
        // of its container (and free it) twice.
        bool twice = false;
        for (const DropEntry& e : entries) twice = twice || e.entry == d.entry;
        if (twice) {
            Utr_Msgf("position %d given twice", positions[i]);
            continue;
        }
        entries.push_back(d);
    }

    for (const DropEntry& d : entries) {
        ChildRecord* entry = d.entry;
        WindowRecord* container = d.container;
        const std::uint32_t item = entry->Attr.ItemRef;
        // Whether this entry's deferred delivery was called off for the move:
        // it stays so when the move then fails, and the user is told.
        bool cancelled = false;
        if (copy == 0 && container == gptPendingWin) {
            const bool deferred = entry->Attr.Deferred != 0;
            const int check = Ucc_CheckPendingDelete(Uwl_FindChildChildNo(container, entry));
            cancelled = check == 1 && deferred && entry->Attr.Deferred == 0;
            if (check == 0) {
                Utr_Msgf("deferred message kept: the drop ends here");
                return 0;
            }
            if (check == -1) {
                // The move goes on; the failed cancellation's message must not
                // be taken for the reason of a later failure.
                Utr_Msgf("deferral not cancelled: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
                Err_Clear();
            }
        }

        if (copy == 0) {
            WindowRecord* open = Uwl_FindOpenWindow(container, item);
            if (open != nullptr) {
                char title[30];
                lUcc_CutTitle(title, sizeof title, open->Attr.Title, 29);
                Err_SetLowLevel(ERR_MOVEOPEN, title);
                if (cancelled) Ucc_TellDeferralCancelled(entry->Attr.Title, 1);
                return 1;
            }
            if (Imi_MoveItem(container->ListRef, item, destination->ListRef, targetItem) != 0) {
                if (cancelled) Ucc_TellDeferralCancelled(entry->Attr.Title, 1);
                return 1;
            }
        } else {
            if (Imi_CopyItem(container->ListRef, item, destination->ListRef, targetItem) != 0) return 1;
        }

        if (!hasTarget && Ucc_UpdateWinNewItems(destination) != 0) {
            // The copy or move is made; only the destination's listing
            // failed, and its window now shows what its registry holds. The
            // drop goes on, and the user is told that the window is behind.
            Utr_Msgf("destination not listed: %d %s", tGlobalError.lowNumber, tGlobalError.lowText);
            Err_SetUserLevel(ERR_NOUPDATE);
            Csv_DisplayWarning();
        }

        if (copy == 0) {
            const int position = Uwl_FindChildChildNo(container, entry);
            if (position == 0) {
                Err_SetLowLevel(ERR_COPYMOVE);
                return 1;
            }
            Uwl_DeleteAChild(container, entry);
            lUcc_UpdateAWindow(container, nullptr, position, UCC_UPDATE_DELETED);
        }
    }
    return 0;
}
