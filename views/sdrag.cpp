// The drop check: a finished drag is checked here and handed to the object
// layer's copy and move.
#include "sdrag.h"

#include "errrec.h"
#include "globals.h"
#include "serror.h"
#include "sfolder.h"
#include "ucontain.h"
#include "utrace.h"
#include "vglobals.h"

namespace {

constexpr int ERR_COPYMOVE = 3250;
constexpr int ERR_NODESTINATION = 3251;
constexpr int ERR_NOSOURCE = 3252;
constexpr int ERR_INTOITSELF = 3253;

// A refused drop: the message alone, without anything a lower level left.
void lSdd_Refuse(int number)
{
    Err_SetUserLevel(number);
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
    Ser_DisplayError();
}

}  // namespace

void Sdd_UserDragCommand(int source, const int* positions, int count, int destination,
                         int* destinationPosition, int onLine, int copy)
{
    UTR_FUNC("Sdd_UserDragCommand");
    if (GlobalInCallbackLoop != 0) {
        Utr_Msgf("a command runs: the drop is ignored");
        Wgl_ShowModalBoxes();
        return;
    }
    Utr_Msgf("drop of %d items of window %d on window %d (on line %d, copy %d)", count, source,
             destination, onLine, copy);

    WindowRecord* from = source != 0 ? Uwl_FindWinByWHandle(source) : nullptr;
    if (from == nullptr) {
        lSdd_Refuse(ERR_NOSOURCE);
        return;
    }
    WindowRecord* to = destination != 0 ? Uwl_FindWinByWHandle(destination) : nullptr;
    if (to == nullptr) {
        lSdd_Refuse(ERR_NODESTINATION);
        return;
    }

    const int position = onLine != 0 && destinationPosition != nullptr ? *destinationPosition : 0;
    if (from == to && position != 0) {
        for (int i = 0; i < count; ++i) {
            if (positions[i] == position) {
                lSdd_Refuse(ERR_INTOITSELF);
                return;
            }
        }
    }

    // Items of a read-only folder do not move out of it (nor into one of its
    // folders); a copy leaves them as they are.
    if (copy == 0 && Sfo_IsReadOnly(from) && (from != to || position != 0)) {
        lSdd_Refuse(SFO_ERR_READONLY);
        return;
    }

    // The drop holds the busy guard like a command, boxes included: a
    // question of the copy or move (a deferred message's cancellation, the
    // send window of a forward) must not let the windows whose records it
    // holds be closed under it.
    GlobalInCallbackLoop = 1;
    if (Ucc_CopyMove(from, to, positions, count, position, copy) != 0) {
        Err_SetUserLevel(ERR_COPYMOVE);
        Ser_DisplayError();
    }
    if (GlobalInCallbackLoop == 1) GlobalInCallbackLoop = 0;
}
