// A send window for the view-logic tests that takes every message, list and
// text it is asked to show, marking each record as shown.
#pragma once

#include "ucontain_outray.h"
#include "uwinlist.h"

namespace viewstest {

inline const UccSendWindowOpen kTakingSendWindow = {
    [](WindowRecord* message, int, int) {
        message->Handle = SPH_SENDWINDOW;
        message->State = UWL_STATE_SHOWN;
        return 0;
    },
    [](WindowRecord*, int) { return 0; },
    [](WindowRecord*) {},
    [](WindowRecord* list, int, int) {
        list->State = UWL_STATE_SHOWN;
        return 0;
    },
    [](WindowRecord* list) { list->State = UWL_STATE_HALFOPEN; },
    [](WindowRecord* text, int) {
        text->State = UWL_STATE_SHOWN;
        return 0;
    },
};

}  // namespace viewstest
