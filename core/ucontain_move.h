// The object layer's copy and move (ucontain_move.cpp): the merge of a
// dropped item into an open text (1167) or distribution list (1166), which
// only the window module of that kind can do. The module installs its merge
// at start-up; without one such a drop fails with 1298.
#pragma once

#include "ucontain.h"

// Inserts the content of the item sourceItem of the list sourceList (of type
// sourceType) into the open record target. 0, or 1 with its message in the
// low-level slot.
typedef int (*UccMergeHook)(WindowRecord* target, int sourceList, unsigned long sourceItem, ObjectType sourceType);
// Installs the merge of a kind (OBJ_TEXT or OBJ_DISTLIST); NULL removes it.
// Returns the one it replaces.
UccMergeHook Ucc_SetMergeHook(ObjectType type, UccMergeHook hook);
