// The folder windows' slots and what their open mode allows. Apart from the
// folder logic, so that the drop check asks it without the folder windows.
#include "sfolder.h"

int gFoldersInUse[SFO_SLOTS] = {};

bool Sfo_IsReadOnly(const WindowRecord* win)
{
    // The send window's parts pane (a record with a send mark) has no slot.
    if (win == nullptr || win->State != UWL_STATE_SHOWN || win->SendMark != 0) return false;
    if (win->Attr.Type != OBJ_FOLDER && win->Attr.Type != OBJ_FILINGCABINET) return false;
    return win->Slot >= 0 && win->Slot < SFO_PANESLOT && gFoldersInUse[win->Slot] >= 2;
}
