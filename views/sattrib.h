// The Attributes dialog: shows an item's title, type, creator, dates and
// size, and renames the item at the server when the user changes the title.
// Logic only; the dialog itself is in dattrib.h.
#pragma once

#include "uwinlist.h"

// Runs the modal dialog for the container's entry at the 1-based position,
// or (position 0) for the record's own item. 0 when it was answered, 1 when
// no entry is at the position (2201 in the low-level slot).
int Sas_AttributesDialog(WindowRecord* win, int position);
// The dialog's OK with the title field's text: renames the item when the
// title changed (cut to 256 characters). Shows its own errors.
void Sas_UserAttributesOK(const char* title);
