// A recording stand-in for the send window's view (wsend.h): it keeps what
// the window would show (subject, text, recipient and parts lines, the
// Message Settings dialog's values), records every call and can be told to
// fail, so that the send window's logic runs without X.
#pragma once

#include <string>
#include <vector>

namespace fakewsend {

struct Settings {
    bool shown = false;
    int codes[5] = {0, 0, 0, 0, 0};  // importance, priority, sensitivity, ack, conversion
    std::string date;
    std::string time;
};

struct SendWindow {
    bool shown = false;
    std::string title;
    std::string subject;
    int focus = 0;
    int shownAt[4] = {0, 0, 0, 0};  // x, y, width, height given at show
    std::string entry;              // the recipient entry field
    std::string category;           // the category button's label
    int autoCheck = -1;             // the Auto Name Check toggle (-1 never set)
    bool typedName = false;
    std::string text;
    int wordWrap = 1;
    int columns = 72;               // what Get reports while word wrap is on
    int widthColumns = 0;           // the last Wsd_SetSendWinWidth
    std::vector<std::string> names; // recipient lines
    std::vector<std::string> parts; // parts lines
    Settings settings;
    std::vector<std::string> calls; // "show", "close", "put 1", "settings", "hidesettings", "raise", ...
    bool failShow = false;          // Show returns 0
    int closeX = 11, closeY = 22, closeWidth = 633, closeHeight = 444;  // what Close reports
};

extern SendWindow gSend;

void reset();
// Calls of that name ("show", "put", ...; the first word of each entry).
int count(const std::string& call);

}  // namespace fakewsend
