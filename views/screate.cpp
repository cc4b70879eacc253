// The item dialogs' logic: create, copy from file, copy to file.
#include "screate.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "ilinked.h"
#include "iserver.h"
#include "isystem.h"
#include "sdialogs.h"
#include "serror.h"
#include "ucontain.h"
#include "utrace.h"
#include "wcreate.h"

#include <X11/Intrinsic.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

WindowRecord* gptCurrentWin = nullptr;

namespace {

constexpr int ERR_NOMEMORY = 3301;
constexpr int ERR_CONTAINER = 3302;
constexpr int ERR_BLANKDL = 3350;
constexpr int ERR_CREATE = 3351;
constexpr int ERR_FOLDER = 3352;
constexpr int ERR_NOTEMPLATE = 3353;
constexpr int ERR_CREATECHOICE = 3354;
constexpr int ERR_IMPORTCHOICE = 3355;
constexpr int ERR_IMPORT = 3356;
constexpr int WARN_UPDATE = 3357;
constexpr int ERR_TEMPLATEACCESS = 3358;

constexpr int TXT_EXPORTTITLE = 2301;
constexpr int TXT_EXPORTSELECTION = 2302;
constexpr int TXT_OVERWRITE = 2303;
constexpr int TXT_YES = 2304;
constexpr int TXT_NO = 2305;
constexpr int TXT_EXPORTOK = 2306;
constexpr int HELP_EXPORT = 5215;

// The built-in choices of the create dialog in list order: the folder, then
// the text and the distribution list unless a linked application serves
// them.
int lScr_BuiltInTypes(int types[3])
{
    int n = 0;
    types[n++] = OBJ_FOLDER;
    if (Ila_CheckLinkedApps(OBJ_TEXT) == 0) types[n++] = OBJ_TEXT;
    if (Ila_CheckLinkedApps(OBJ_DISTLIST) == 0) types[n++] = OBJ_DISTLIST;
    return n;
}

// A title cut to SCR_TITLEMAX characters.
std::string lScr_Title(const char* title)
{
    std::string out = title != nullptr ? title : "";
    out.resize(static_cast<std::size_t>(M_mboffset(out.data(), static_cast<long>(out.size()), SCR_TITLEMAX)));
    return out;
}

void lScr_ClearLowLevel()
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
}

// Shows the message above whatever the failing call left in the low-level
// slot.
void lScr_ShowFailure(int number, const char* argument = nullptr)
{
    if (argument != nullptr) {
        Err_SetUserLevel(number, argument);
    } else {
        Err_SetUserLevel(number);
    }
    Ser_DisplayError();
}

// A new item was made but its container could not be listed again: a
// warning with the listing's reason.
void lScr_WarnNotListed()
{
    Err_SetUserLevel(WARN_UPDATE);
    Ser_DisplayWarning();
}

// A copy of the temporary file's name, "" when none could be made (the
// reason in the low-level slot).
std::string lScr_TemporaryFile()
{
    const char* name = Isy_CreateTmpFile();
    return name != nullptr ? std::string(name) : std::string();
}

}  // namespace

int lScr_AddType(char** names, int* count, std::size_t* size, int type)
{
    const char* name = Sco_GetTypeText(type);
    if (name == nullptr) name = "";
    const std::size_t length = std::strlen(name) + 1;
    char* grown = static_cast<char*>(std::realloc(*names, *size + length));
    if (grown == nullptr) {
        Err_SetLowLevel(ERR_NOMEMORY);
        return 1;
    }
    std::memcpy(grown + *size, name, length);
    *names = grown;
    *size += length;
    ++*count;
    return 0;
}

int lScr_UpDialog(WindowRecord* container, int create)
{
    UTR_FUNC("lScr_UpDialog");
    gptCurrentWin = container;
    char* names = nullptr;
    int count = 0;
    std::size_t size = 0;
    int failed = 0;
    if (create != 0) {
        int builtIn[3];
        const int n = lScr_BuiltInTypes(builtIn);
        for (int i = 0; i < n && failed == 0; ++i) failed = lScr_AddType(&names, &count, &size, builtIn[i]);
        for (int i = 0; i < tGlobalConfig.LinkedAppCount && failed == 0; ++i) {
            failed = lScr_AddType(&names, &count, &size, tGlobalConfig.LinkedApps[i].type);
        }
    } else {
        for (int i = 0; i < tGlobalConfig.FileTypeCount && failed == 0; ++i) {
            if (tGlobalConfig.FileTypes[i].type >= 0) {
                failed = lScr_AddType(&names, &count, &size, tGlobalConfig.FileTypes[i].type);
            }
        }
    }
    if (failed != 0) {
        std::free(names);
        return 1;
    }
    if (create != 0) {
        Wcr_ShowCreateDialog(names != nullptr ? names : "", count);
    } else {
        Wcr_ShowImportDialog(names != nullptr ? names : "", count);
    }
    std::free(names);
    return 0;
}

int Scr_CreateNewDialog(WindowRecord* container)
{
    UTR_FUNC("Scr_CreateNewDialog");
    return lScr_UpDialog(container, 1);
}

int Scr_ImportDialog(WindowRecord* container)
{
    UTR_FUNC("Scr_ImportDialog");
    return lScr_UpDialog(container, 0);
}

void Scr_UserCreate(int choice, const char* title)
{
    UTR_FUNC("Scr_UserCreate");
    if (gptCurrentWin == nullptr) {
        Utr_Msgf("no container for the new item");
        return;
    }
    const std::string name = lScr_Title(title);
    const int list = gptCurrentWin->ListRef;
    int builtIn[3];
    const int n = lScr_BuiltInTypes(builtIn);

    if (choice == 1) {
        if (Imi_CreateFolder(name.c_str(), list) != 0) {
            lScr_ShowFailure(ERR_FOLDER);
            return;
        }
    } else {
        int type = 0;
        std::string temporary;  // made here, deleted in every case
        std::string file;
        int failure = 0;
        const char* failureArgument = nullptr;
        if (choice >= 2 && choice <= n) {
            type = builtIn[choice - 1];
            temporary = lScr_TemporaryFile();
            if (temporary.empty()) {
                failure = ERR_CREATE;
            } else if (type == OBJ_DISTLIST && Imi_CreateBlankDL(temporary.c_str()) != 0) {
                failure = ERR_BLANKDL;
            }
            file = temporary;
        } else if (choice > n && choice - n <= tGlobalConfig.LinkedAppCount) {
            type = tGlobalConfig.LinkedApps[choice - n - 1].type;
            file = Ila_GetLinkedAppTemplateFile(type);
            if (file.empty()) {
                lScr_ClearLowLevel();
                failure = ERR_NOTEMPLATE;
                failureArgument = Sco_GetTypeText(type);
            } else if (Isy_CheckPath(file.c_str(), 0) == 0) {
                failure = ERR_TEMPLATEACCESS;
                failureArgument = Sco_GetTypeText(type);
            }
        } else {
            lScr_ClearLowLevel();
            lScr_ShowFailure(ERR_CREATECHOICE);
            return;
        }
        if (failure == 0 && Imi_UploadNewItem(type, file.c_str(), name.c_str(), list) != 0) failure = ERR_CREATE;
        if (!temporary.empty() && Isy_DeleteFile(temporary.c_str()) != 0) {
            Utr_Msgf("temporary file %s not deleted", temporary.c_str());
        }
        if (failure != 0) {
            lScr_ShowFailure(failure, failureArgument);
            return;
        }
    }
    // The item is made: a failed listing is not its failure. The window has
    // been refilled from what the registry still holds, and the user is
    // warned that it is behind.
    if (Ucc_UpdateWinNewItems(gptCurrentWin) != 0) lScr_WarnNotListed();
}

void Scr_UserImport(int choice, const char* title, const char* path)
{
    UTR_FUNC("Scr_UserImport");
    if (gptCurrentWin == nullptr) {
        Utr_Msgf("no container for the new item");
        return;
    }
    int type = 0;
    int found = 0;
    for (int i = 0; i < tGlobalConfig.FileTypeCount && choice >= 1; ++i) {
        if (tGlobalConfig.FileTypes[i].type >= 0 && ++found == choice) {
            type = tGlobalConfig.FileTypes[i].type;
            break;
        }
    }
    if (choice < 1 || found != choice) {
        lScr_ClearLowLevel();
        lScr_ShowFailure(ERR_IMPORTCHOICE);
        return;
    }
    if (path == nullptr) path = "";
    std::string name = title != nullptr ? title : "";
    if (name.empty()) {
        const char* slash = std::strrchr(path, '/');
        name = slash != nullptr ? slash + 1 : path;
    }
    name = lScr_Title(name.c_str());
    if (Isy_CheckPath(path, 0) == 0 ||
        Imi_UploadNewItem(type, path, name.c_str(), gptCurrentWin->ListRef) != 0) {
        lScr_ShowFailure(ERR_IMPORT);
        return;
    }
    if (Ucc_UpdateWinNewItems(gptCurrentWin) != 0) lScr_WarnNotListed();
}

int Scr_ExportDialog(WindowRecord* container, int position)
{
    UTR_FUNC("Scr_ExportDialog");
    const ChildRecord* entry = container != nullptr ? Uwl_FindChildByNo(container, position) : nullptr;
    if (entry == nullptr) {
        Utr_Msgf("Internal error .. lost child to export");
        return 1;
    }
    if (entry->Attr.Type < 0) {
        Err_SetLowLevel(ERR_CONTAINER);
        return 1;
    }
    // Kept before the chooser runs: the entry is not looked at again.
    const unsigned long itemRef = entry->Attr.ItemRef;
    const int type = entry->Attr.Type;
    const int list = container->ListRef;

    char* chosen = Sdg_GetFile(Cat_Text(CAT_SET_UI, TXT_EXPORTTITLE), Cat_Text(CAT_SET_UI, TXT_EXPORTSELECTION),
                               Cat_Text(CAT_SET_UI, TXT_EXPORTOK), HELP_EXPORT);
    if (chosen == nullptr) return 0;
    const std::string path = chosen;
    XtFree(chosen);

    IsyFileId checked;
    const int check = Isy_CheckPath(path.c_str(), 1, &checked);
    if (check == 0) return 1;
    if (check == 2) {
        char question[ISY_PATHMAX + 100];
        Cat_Format(question, sizeof question, CAT_SET_UI, TXT_OVERWRITE, path.c_str());
        // Escape (or a box closed without an answer) keeps the file: it
        // answers "No", not the last button.
        const int answer = Sdg_StandardDialogEscape(question, Cat_Text(CAT_SET_UI, TXT_NO),
                                                    Cat_Text(CAT_SET_UI, TXT_YES), "", 1);
        if (answer != 2) return 0;
    } else if (check != 1) {
        return 0;
    }

    // The item comes into a new file of its own and replaces the chosen one
    // (the file a link names, for a link) only once it is complete, so that
    // a failed transfer or a full disk leaves an existing file as it was.
    IsyReplace replace;
    int result = 0;
    int committed = 0;
    if (Isy_BeginReplace(path.c_str(), S_IRUSR | S_IWUSR, &replace, &checked) != 0) {
        result = 1;
    } else {
        const bool closed = close(replace.fd) == 0;
        replace.fd = -1;
        const char* received = closed ? Isy_ReplaceFileName(&replace) : nullptr;
        if (!closed) {
            Isy_ReportFileError(replace.target);
            Isy_AbandonReplace(&replace);
            result = 1;
        } else if (received == nullptr) {
            Isy_AbandonReplace(&replace);
            result = 1;
        } else if (Imi_DownloadItem(list, itemRef, type, received) < 0) {
            Isy_AbandonReplace(&replace);
            result = 1;
        } else if ((committed = Isy_CommitReplace(&replace)) != 0) {
            result = 1;
        }
    }
    // A file the check made goes again after a failure: that file only,
    // whatever the chosen name leads to by now. One that the box calls
    // damaged stays, as the box says.
    Isy_EndCheck(&checked, result != 0 && committed != ISY_REPLACE_DAMAGED);
    return result;
}
