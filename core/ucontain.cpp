// The object layer.
#include "ucontain.h"

#include "errrec.h"
#include "utrace.h"

namespace {

constexpr int ERR_NOCONTROLPANEL = 1299;

}  // namespace

int Ucc_OpenFirstObject(int rootRef)
{
    UTR_FUNC("Ucc_OpenFirstObject");
    Utr_Msgf("root list reference %d: no control panel in this version", rootRef);
    Err_SetLowLevel(ERR_NOCONTROLPANEL);
    return 1;
}
