// The program's entry point: locale, message catalogue, toolkit, display, the
// invisible application shell and the X actions; then the start-up sequence
// (Sst_Startup) and the event loop.
#include "wstartup.h"

#include "catalog.h"
#include "isystem.h"
#include "sstartup.h"
#include "utrace.h"
#include "uxruntime.h"
#include "vglobals.h"
#include "sfolder.h"
#include "sintray.h"
#include "stext.h"
#include "sdistl.h"
#include "ssend.h"
#include "wsend.h"
#include "soutray.h"
#include "smesage.h"
#include "wmesage.h"
#include "sconfigauto.h"
#include "sdialogs.h"
#include "wcreate.h"
#include "sdrag.h"
#include "ucontain_move.h"
#include "vdrag.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The message catalogue's descriptor (catd) is kept by the catalogue module
// (catalog.h): Cat_Open fills it, every Cat_Text looks texts up in it.
XtAppContext mg_app_context = nullptr;
char* mg_prog_name = nullptr;
Display* UxDisplay = nullptr;
int UxScreen = 0;

namespace {

constexpr const char* APP_CLASS = "XAmberlinGUI";
constexpr int X_ERRORTEXT_MAX = 1024;

// The program's 14 actions, in the order they are registered.
XtActionsRec gActions[] = {
    {"XandMotifCut", Wgl_XandMotifCut},
    {"XandMotifCopy", Wgl_XandMotifCopy},
    {"XandMotifPaste", Wgl_XandMotifPaste},
    {"DragStart", Vdd_DragStart},
    {"DragStop", Vdd_DragStop},
    {"DragMove", Vdd_DragMove},
    {"MsgMouseClick", Wms_MsgMouseClick},
    {"MsgMouseDoubleClick", Wms_MsgMouseDoubleClick},
    {"ShiftMsgMouseClick", Wms_ShiftMsgMouseClick},
    {"CntrlMsgMouseClick", Wms_CntrlMsgMouseClick},
    {"MsgDeslectAll", Wms_MsgDeslectAll},
    {"MsgSelectPrev", Wms_MsgSelectPrev},
    {"MsgSelectNext", Wms_MsgSelectNext},
    {"MsgOpen", Wms_MsgOpen},
};

// The program's name: what follows the last single-byte "/" of the path it
// was started by (walked one multibyte character at a time), or the whole
// path when there is none.
char* lWst_ProgramName(const char* path)
{
    if (path == nullptr) path = "";
    const char* name = path;
    (void)std::mblen(nullptr, 0);
    for (const char* p = path; *p != '\0';) {
        int length = std::mblen(p, MB_CUR_MAX);
        if (length <= 0) {
            // Not a character of this locale: step over the byte.
            (void)std::mblen(nullptr, 0);
            length = 1;
        }
        if (length == 1 && *p == '/') name = p + 1;
        p += length;
    }
    char* copy = XtNewString(name);
    return copy;
}

}  // namespace

int x_error(Display* display, XErrorEvent* event)
{
    char text[X_ERRORTEXT_MAX];
    text[0] = '\0';
    XGetErrorText(display, event->error_code, text, sizeof text);
    Utr_Msgf("\nX ERROR:-\n%s\n", text);
    return 0;
}

void xt_error(String message)
{
    Utr_Msgf("\nXtoolkit ERROR:-\n%s\n", message != nullptr ? message : "");
}

namespace {

// The toolkit's error handler may not return (the toolkit declares it so and
// goes on as if it had not): the error is traced like a warning, reported on
// standard error, and the program ends.
__attribute__((noreturn)) void lWst_XtFatalError(String message)
{
    xt_error(message);
    std::fprintf(stderr, "%s: X Toolkit error: %s\n", mg_prog_name != nullptr ? mg_prog_name : "",
                 message != nullptr ? message : "");
    Utr_TermTrace();
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    // The environment's locale, but text in the single-byte set that the
    // server is told (see Isy_SetLocale); traced once the trace is open.
    (void)Isy_SetLocale();
    // A file written past the user's file-size limit fails like a full
    // disk, with a message, instead of ending the program.
    Isy_IgnoreFileSizeSignal();

    XtToolkitInitialize();
    mg_prog_name = lWst_ProgramName(argc > 0 ? argv[0] : nullptr);
    mg_app_context = XtCreateApplicationContext();
    UxDisplay = XtOpenDisplay(mg_app_context, nullptr, mg_prog_name, APP_CLASS, nullptr, 0,
                              &argc, argv);
    if (UxDisplay == nullptr) {
        std::fprintf(stderr, "%s: Unable to open Display.\n", mg_prog_name);
        std::exit(1);
    }

    // The catalogue is opened once the display is: opening the display is
    // where the toolkit settles the locale that the catalogue path names.
    char catalogue[ISY_PATHMAX];
    std::snprintf(catalogue, sizeof catalogue, "%s", CAT_FILENAME);
    lIsy_GetNLSPath(catalogue);
    (void)Cat_Open(catalogue);  // without it every text is its built-in default

    UxScreen = DefaultScreen(UxDisplay);
    Arg args[2];
    Cardinal n = 0;
    XtSetArg(args[n], XtNwidth, DisplayWidth(UxDisplay, UxScreen)); n++;
    XtSetArg(args[n], XtNheight, DisplayHeight(UxDisplay, UxScreen)); n++;
    UxTopLevel = XtAppCreateShell(mg_prog_name, APP_CLASS, applicationShellWidgetClass, UxDisplay,
                                  args, n);
    GlobalCurrentWindow = UxTopLevel;

    XtAppAddActions(mg_app_context, gActions, XtNumber(gActions));
    Wgl_InstallTypedCharacterCheck(mg_app_context);
    // A drag takes the message window's selection and hands its drop to the
    // drop check of the mail views.
    Vdd_SetSelectionSource(Wms_GetCurrentSelections);
    Vdd_SetDropHandler(Sdd_UserDragCommand);

    // The windows of the mail views, reached through the object layer.
    Sin_RegisterIntray();
    Stx_RegisterText();  // text items, the print of an open text and drops on it
    // The auto-forward comments and the auto-reply text are edited in text
    // windows.
    Sco_SetPartEditor(SCO_EDITOR_TEXT,
                      ScoPartEditor{[](WindowRecord* win) { return Stx_ShowTextWindow(win, 0); },
                                    Stx_HideTextWindow, Stx_CloseTextCommand});
    Sdl_RegisterDistList();  // list items, the print of an open list and drops on it
    Sot_RegisterOutray();
    Sfo_RegisterFolders();
    // The send window's list operations for the parts pane the folder logic runs.
    Sfo_SetPaneView(SfoPaneView{Wsd_AddChildrenToFolder, Wsd_DeleteChildFromFolder, Wsd_UpdateChildInFolder,
                                Wsd_ClearFolderChildren, Wsd_ShowFolderChildren, Wsd_RaiseSend});
    Sms_RegisterMessage();
    // The send window and the Reply Options asked before a reply. Its parts
    // pane is run by the folder logic, its recipient pane by the list logic.
    Ssd_RegisterSendWindow();
    {
        SsdPaneLogic panes{};
        panes.ShowParts = Sfo_ShowFolderWindow;
        panes.HideParts = Sfo_HideFolderWindow;
        panes.UpdateParts = Sfo_UpdateFolderDisplay;
        panes.PartsCommand = Sfo_UserCommand;
        panes.PartsHeadings = Sfo_GetFolderHeadings;
        panes.ShowRecipients = Sdl_ShowDLWindow;
        panes.HideRecipients = Sdl_HideDLWindow;
        panes.UploadAndCheckDL = Sdl_UploadAndCheckDL;
        panes.SaveDL = Sdl_SaveDL;
        panes.CloseDL = Sdl_CloseDL;
        panes.RecipientCommand = Sdl_UserCommand;
        Ssd_SetPaneLogic(panes);
    }
    Ucc_SetReplyOptionsHook([](int* addressTo, int* includeText) {
        return Wdg_ShowReplyOpts(addressTo, includeText) == 1 ? 1 : 0;
    });
    // The program's file chooser (Copy To File and every Sdg_GetFile).
    Sdg_SetFileChooserHook(Wdg_ShowExportDialog);

    Sst_Startup();

    XtAppSetErrorHandler(mg_app_context, lWst_XtFatalError);
    XtAppSetWarningHandler(mg_app_context, xt_error);
    XSetErrorHandler(x_error);
    XtAppMainLoop(mg_app_context);
    return 0;
}
