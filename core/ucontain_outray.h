// The object layer: the send window's part in opening a message of the Out
// Tray (Ucc_OpenSendWin in ucontain.h).
//
// Opening a message in the send window shows the window and its three panes:
// the message's parts, its recipient list and its text. Their Show and Hide
// functions take more than the window modules of ucontain.h pass, so the
// send window registers them here at start-up. Until it has registered all
// of them there is no send window: Ucc_OpenSendWin then fails with 1298
// before it opens anything at the server.
#pragma once

#include "uwinlist.h"

struct UccSendWindowOpen {
    // The send window for the message (first focus 1-3, kind 1-4); 0 shown,
    // 1 failed with the reason in tGlobalError.
    int (*ShowSendWindow)(WindowRecord* message, int focus, int kind);
    // The parts pane for the message, editable (open mode 0); 0 or 1.
    int (*ShowParts)(WindowRecord* message, int openMode);
    void (*HideParts)(WindowRecord* message);
    // The recipient pane for the message's distribution list; 0 or 1.
    int (*ShowRecipients)(WindowRecord* list, int openMode, int addSelf);
    void (*HideRecipients)(WindowRecord* list);
    // The text pane for the message's main text; 0 or 1.
    int (*ShowText)(WindowRecord* text, int openMode);
};

// Registers the send window's entry points (all NULL: removes them).
void Ucc_RegisterSendWindowOpen(const UccSendWindowOpen& entryPoints);
