// Help: the logic of the help window (module shelp). A topic is asked for by
// its number, a HelpContext; the topics come from the help index
// (amlinhelp.idx) and the help text (amlinhelp.txt) on the catalogue path.
//
// Index records, back to back: topic number (32-bit big-endian, signed),
// offset of the topic's text in the text file (32-bit big-endian), the title
// up to and including a NUL byte. A record with topic number 0 ends the list;
// its offset is where the text of the record before it ends. The text of a
// record runs from its offset up to the offset of the record after it.
//
// The index comes from a file, so nothing in it is trusted: a record cut
// short (also a title without its NUL) is reported as a damaged index (1609),
// and a text whose offsets are negative, run backwards or reach past the end
// of the text file as bad offsets (1608); neither is ever read.
#pragma once

#include <cstdio>

// Topic numbers the program asks for.
constexpr int SHP_HELP_ABOUT = 5001;   // the About box, not a topic
constexpr int SHP_HELP_INDEX = 5002;   // the window with an empty text
constexpr int SHP_HELP_USING = 5003;

// Titles keep at most this many characters; longer ones are cut.
constexpr int SHP_TITLEMAX = 199;
// Limits of one batch of titles handed to the view.
constexpr int SHP_BATCH_BYTES = 2000;
constexpr int SHP_BATCH_TITLES = 100;

// Commands of the help window.
constexpr int SHP_CMD_CLOSE = 1;
constexpr int SHP_CMD_SELECT = 2;

// The two paths, set when the index is loaded.
extern char gszHelpIdxName[1024];
extern char gszHelpTextFileName[1024];
// 1 once the index list has been filled.
extern int gHelpWinIntialised;

// Shows a topic: 5001 the About box, 5002 the window with the index and an
// empty text, any other the topic's text. Returns 0 shown, 1 failed (the
// window closed and "Unable to display help." shown with the reason).
int Shp_ShowHelp(int helpContext, int hideIndex);
// The help window's commands: 1 Close (geometry into HelpPos), 2 the topic
// at the 1-based position of the index list.
void Shp_UserCommand(int code, int position);

// What the logic asks of the help window. The default is the real window
// (whelp); a test installs another view, NULL puts the default back. The
// previous view is returned.
struct ShpView {
    void (*show)(int x, int y, int width, int height, int hideIndex);
    void (*close)(int* x, int* y, int* width, int* height);
    void (*updateText)(const char* text, const char* title);
    void (*addTopics)(int count, const char* titles);
};
const ShpView* Shp_SetView(const ShpView* view);

// Forgets the loaded index (the list is filled again at the next request);
// for tests that start over.
void Shp_ResetIndex();

// ---- File access (private to the logic; declared for the tests) ----

// Loads the index into the view's list. 0 done, 1 failed (low-level error
// set).
int lShp_InitHelpIndex();
// Reads one record from the stream. The title buffer holds SHP_TITLEMAX + 1
// bytes. Returns 1 when the whole record was read, 0 when the stream ended
// before the record's first byte, -1 on a read error (1603) or a record cut
// short (1609).
int lShp_ReadIndexRecord(std::FILE* file, int* topic, int* offset, char* title);
// The text and title of the topic at a 1-based position of the index, or of
// a topic number. 0 found (the caller frees *text with std::free), 1 not
// (low-level error set; *text NULL).
int lShp_GetHelpTextByItem(int position, char** text, char* title);
int lShp_GetHelpTextByContext(int helpContext, char** text, char* title);
// Reads the bytes from start up to end of the help text file into a new
// NUL-terminated buffer. 0 done, 1 failed (low-level error set).
int lShp_ReadHelpText(int start, int end, char** text);

// The same on streams already open (the functions above open the files by
// their paths and hand them over; an index stream is read from its start by
// each call, so one open index serves any number of look-ups). The paths
// only name the files in messages.
int lShp_LoadIndex(std::FILE* index);
// The text of a topic number, or of a 1-based position, runs from *start up
// to *end of the help text. 0 found, 1 not (low-level error set).
int lShp_FindTopic(std::FILE* index, int helpContext, int* start, int* end, char* title);
int lShp_FindItem(std::FILE* index, int position, int* start, int* end, char* title);
int lShp_ReadTextFrom(std::FILE* text, int start, int end, char** out);
