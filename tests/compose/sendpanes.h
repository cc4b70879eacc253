// Stand-ins for the logic of the send window's parts and recipient panes,
// recording their calls. The recipient stand-in can put a hand-built
// recipient list into the message at the server when Mail checks the list,
// as the list logic would.
#pragma once

#include <string>
#include <vector>

#include "errrec.h"
#include "extf.h"
#include "iserver.h"
#include "isystem.h"
#include "ssend.h"
#include "ucontain.h"
#include "ucontain_outray.h"

namespace sendtest {

// The pane stand-ins.
struct Panes {
    std::vector<std::string> calls;
    WindowRecord* list = nullptr;     // the recipient pane's record while shown
    int addSelf = -1;                 // what the last ShowRecipients was given
    std::vector<std::string> names;   // TO names Mail's check puts into the message
    int checkResult = 0;              // what the check returns
    int ackCount = 0;                 // recipients with their own acknowledgement
    int defaultAck = -1;              // the default acknowledgement the check got
    bool failShowRecipients = false;
    bool failCloseDL = false;
};
inline Panes gPanes;

// A distribution-list record file with the TO names.
inline bool writeDL(const std::string& path, const std::vector<std::string>& names)
{
    TfStatus status{};
    const TfHandle handle = xtf_CreateNamedFile(&status, path.c_str());
    if (handle < 0) return false;
    TfRecord record;
    bool ok = xtf_InitRecord(&status, &record, 1100) == 0 && xtf_PutINT16(&status, &record, 16, 1) == 0 &&
              xtf_PutINT16(&status, &record, 20, 2) == 0 && xtf_PutINT16(&status, &record, 22, 1000) == 0 &&
              xtf_PutINT32(&status, &record, 32, 0) == 0 && xtf_AppendRecord(&status, handle, &record) == 0;
    ok = ok && xtf_InitRecord(&status, &record, 20010) == 0 && xtf_PutINT32(&status, &record, 16, 0) == 0 &&
         xtf_PutINT16(&status, &record, 20, static_cast<int>(names.size())) == 0 &&
         xtf_PutINT16(&status, &record, 24, static_cast<int>(names.size())) == 0 &&
         xtf_PutINT32(&status, &record, 32, 0) == 0 && xtf_AppendRecord(&status, handle, &record) == 0;
    for (const auto& name : names) {
        int next = 0;
        ok = ok && xtf_InitRecord(&status, &record, 22100) == 0 &&
             xtf_PutString(&status, &record, 24, &next, name.c_str()) == 0 &&
             xtf_AppendRecord(&status, handle, &record) == 0;
    }
    if (xtf_CloseFile(&status, handle) != 0) ok = false;
    return ok;
}

inline int paneShowParts(WindowRecord*, int)
{
    gPanes.calls.push_back("showparts");
    return 0;
}
inline void paneHideParts(WindowRecord*) { gPanes.calls.push_back("hideparts"); }
inline int paneShowRecipients(WindowRecord* list, int, int addSelf)
{
    gPanes.calls.push_back("showdl");
    gPanes.addSelf = addSelf;
    if (gPanes.failShowRecipients) {
        Err_SetLowLevel(1401);
        return 1;
    }
    list->Handle = -1;
    list->State = UWL_STATE_SHOWN;
    gPanes.list = list;
    return 0;
}
inline void paneHideRecipients(WindowRecord* list)
{
    gPanes.calls.push_back("hidedl");
    list->Handle = 0;
    gPanes.list = nullptr;
}
inline int paneCheck(int* ackCount, int defaultAck)
{
    gPanes.calls.push_back("checkdl");
    gPanes.defaultAck = defaultAck;
    *ackCount = gPanes.ackCount;
    if (!gPanes.names.empty() && gPanes.list != nullptr) {
        const char* tmp = Isy_CreateTmpFile();
        if (tmp == nullptr) return -1;
        const std::string path = tmp;
        const bool done = writeDL(path, gPanes.names) &&
                          Imi_UploadReplacementItem(gPanes.list->Parent->ListRef, gPanes.list->Attr.ItemRef,
                                                    OBJ_DISTLIST, path.c_str()) == 0;
        Isy_DeleteFile(path.c_str());
        if (!done) return -1;
    }
    return gPanes.checkResult;
}
inline int paneSave()
{
    gPanes.calls.push_back("savedl");
    return 0;
}
inline int paneClose()
{
    gPanes.calls.push_back("closedl");
    if (gPanes.failCloseDL) return 1;
    if (gPanes.list == nullptr) return 1;
    WindowRecord* list = gPanes.list;
    gPanes.list = nullptr;
    return Ucc_CloseObject(list, 0) != 0 ? 1 : 0;
}

inline void panePartsCommand(WindowHandle handle, int code, const int*, int count)
{
    gPanes.calls.push_back("partscmd " + std::to_string(handle) + " " + std::to_string(code) + " " +
                           std::to_string(count));
}
inline void paneRecipientCommand(WindowHandle handle, int code, const int*, int count, const char* entry)
{
    gPanes.calls.push_back("dlcmd " + std::to_string(handle) + " " + std::to_string(code) + " " +
                           std::to_string(count) + " " + entry);
}

// Takes back the window modules and the send window's hooks: no send window
// opens, nothing is checked, included or asked, no pane logic, no text print.
inline void clearSendHooks()
{
    Ucc_ClearWindowModules();
    Ucc_RegisterSendWindowOpen(UccSendWindowOpen{});
    Ucc_SetSendWindowCheck(nullptr);
    Ucc_SetIncludeTextHook(nullptr);
    Ucc_SetReplyOptionsHook(nullptr);
    Ssd_SetPaneLogic(SsdPaneLogic{});
    Ucc_SetOpenPrintHook(OBJ_TEXT, nullptr);
}

inline SsdPaneLogic paneLogic()
{
    SsdPaneLogic p{};
    p.ShowParts = paneShowParts;
    p.HideParts = paneHideParts;
    p.ShowRecipients = paneShowRecipients;
    p.HideRecipients = paneHideRecipients;
    p.UploadAndCheckDL = paneCheck;
    p.SaveDL = paneSave;
    p.CloseDL = paneClose;
    p.PartsCommand = panePartsCommand;
    p.RecipientCommand = paneRecipientCommand;
    return p;
}

}  // namespace sendtest
