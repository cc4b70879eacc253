// Motif calls that take text as char* although they never write to it.
//
// The program defines _CONST_X_STRING, so Xt's String is const char*, but the
// XmCreate* convenience creators, XmTextSetString and a few more still ask for
// char*. This header adds overloads of the same names that take const char*,
// so that a definition file writes
//     exMainForm = XmCreateForm(wexample, "exMainForm", args, n);
// with a string literal and no cast. A char* argument still reaches Motif's
// own function directly. Creators whose name parameter is already String
// (XmCreateFileSelectionDialog, XmCreateBulletinBoardDialog, ...) need none.
#pragma once

#include <Xm/Xm.h>

#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/CutPaste.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/SeparatoG.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#define XMWRAP_CREATOR(creator)                                                        \
    inline Widget creator(Widget parent, const char* name, ArgList args, Cardinal count) \
    {                                                                                  \
        return creator(parent, const_cast<char*>(name), args, count);                  \
    }

XMWRAP_CREATOR(XmCreateCascadeButton)
XMWRAP_CREATOR(XmCreateCascadeButtonGadget)
XMWRAP_CREATOR(XmCreateDialogShell)
XMWRAP_CREATOR(XmCreateErrorDialog)
XMWRAP_CREATOR(XmCreateForm)
XMWRAP_CREATOR(XmCreateFormDialog)
XMWRAP_CREATOR(XmCreateFrame)
XMWRAP_CREATOR(XmCreateInformationDialog)
XMWRAP_CREATOR(XmCreateLabel)
XMWRAP_CREATOR(XmCreateLabelGadget)
XMWRAP_CREATOR(XmCreateList)
XMWRAP_CREATOR(XmCreateMainWindow)
XMWRAP_CREATOR(XmCreateMenuBar)
XMWRAP_CREATOR(XmCreateMessageBox)
XMWRAP_CREATOR(XmCreateMessageDialog)
XMWRAP_CREATOR(XmCreateOptionMenu)
XMWRAP_CREATOR(XmCreatePanedWindow)
XMWRAP_CREATOR(XmCreatePopupMenu)
XMWRAP_CREATOR(XmCreatePulldownMenu)
XMWRAP_CREATOR(XmCreatePushButton)
XMWRAP_CREATOR(XmCreatePushButtonGadget)
XMWRAP_CREATOR(XmCreateQuestionDialog)
XMWRAP_CREATOR(XmCreateRadioBox)
XMWRAP_CREATOR(XmCreateRowColumn)
XMWRAP_CREATOR(XmCreateScrollBar)
XMWRAP_CREATOR(XmCreateScrolledList)
XMWRAP_CREATOR(XmCreateScrolledText)
XMWRAP_CREATOR(XmCreateScrolledWindow)
XMWRAP_CREATOR(XmCreateSeparator)
XMWRAP_CREATOR(XmCreateSeparatorGadget)
XMWRAP_CREATOR(XmCreateText)
XMWRAP_CREATOR(XmCreateTextField)
XMWRAP_CREATOR(XmCreateToggleButton)
XMWRAP_CREATOR(XmCreateToggleButtonGadget)
XMWRAP_CREATOR(XmCreateWarningDialog)

#undef XMWRAP_CREATOR

inline void XmTextSetString(Widget w, const char* value)
{
    XmTextSetString(w, const_cast<char*>(value));
}

inline void XmTextInsert(Widget w, XmTextPosition position, const char* value)
{
    XmTextInsert(w, position, const_cast<char*>(value));
}

inline void XmTextReplace(Widget w, XmTextPosition from, XmTextPosition to, const char* value)
{
    XmTextReplace(w, from, to, const_cast<char*>(value));
}

inline void XmTextFieldSetString(Widget w, const char* value)
{
    XmTextFieldSetString(w, const_cast<char*>(value));
}

inline void XmTextFieldInsert(Widget w, XmTextPosition position, const char* value)
{
    XmTextFieldInsert(w, position, const_cast<char*>(value));
}

// Compound strings in the default character set; with LtoR each "\n" starts
// a new line.
inline XmString XmStringCreateLtoR(const char* text, XmStringCharSet charset)
{
    return XmStringCreateLtoR(const_cast<char*>(text), charset);
}

inline XmString XmStringCreate(const char* text, XmStringCharSet charset)
{
    return XmStringCreate(const_cast<char*>(text), charset);
}

inline XmString XmStringCreateSimple(const char* text)
{
    return XmStringCreateSimple(const_cast<char*>(text));
}

// The Motif clipboard's format names.
inline int XmClipboardCopy(Display* display, Window window, long itemId, const char* format,
                           XtPointer buffer, unsigned long length, long privateId, long* dataId)
{
    return XmClipboardCopy(display, window, itemId, const_cast<char*>(format), buffer, length,
                           privateId, dataId);
}

inline int XmClipboardInquireLength(Display* display, Window window, const char* format,
                                    unsigned long* length)
{
    return XmClipboardInquireLength(display, window, const_cast<char*>(format), length);
}

inline int XmClipboardRetrieve(Display* display, Window window, const char* format,
                               XtPointer buffer, unsigned long length, unsigned long* outLength,
                               long* privateId)
{
    return XmClipboardRetrieve(display, window, const_cast<char*>(format), buffer, length,
                               outLength, privateId);
}
