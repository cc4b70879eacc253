// The Autoforward Configuration dialog (interface definition "dconfig5") and
// the Autoreply Configuration dialog ("dconfig6"): modeless children of the
// application shell, built anew when opened and destroyed by a successful OK
// or by Cancel.
#pragma once

#include <X11/Intrinsic.h>

// Build a new instance on UxTopLevel, set the toggles from the values and
// show it.
void Wco_ShowConfigAutoForward(int on, int coConf, int privateMail, int personal, int keepSender,
                               int deleteOriginal);
void Wco_ShowConfigAutoReply(int on, int all, int urgent, int withAcks);

// Build one instance on the parent (not shown).
Widget create_dconfig5(Widget parent);
Widget create_dconfig6(Widget parent);

// The live instance of each dialog, NULL when none is open.
Widget Wco_GetAutoForwardDialog();
Widget Wco_GetAutoReplyDialog();
