// A recording stand-in for the item dialogs' views.
#include "fakedialogs.h"

#include "dattrib.h"
#include "sattrib.h"
#include "screate.h"
#include "wcreate.h"

#include <X11/Intrinsic.h>

#include <cstring>

namespace fakedialogs {

// Each show call appends one record here; the records pile up over calls until reset empties them.
std::vector<TypeList> gCreateShown;
std::vector<TypeList> gImportShown;
std::vector<Attributes> gAttributesShown;
std::vector<FileRequest> gFileRequests;
// Run inside the show call while the dialog is up, so a test can answer it as the user would; when
// null, the dialog gets no answer.
std::function<void()> gWhileCreateUp;
std::function<void()> gWhileImportUp;
std::function<std::optional<std::string>(const Attributes&)> gAttributesAnswer;
std::optional<std::string> gChosenPath;

void reset()
{
    gCreateShown.clear();
    gImportShown.clear();
    gAttributesShown.clear();
    gFileRequests.clear();
    gWhileCreateUp = nullptr;
    gWhileImportUp = nullptr;
    gAttributesAnswer = nullptr;
    gChosenPath.reset();
}

namespace {

// names holds count NUL-terminated strings packed back to back: "Folder\0Text\0" with count 2
// gives Folder and Text.
TypeList typeList(const char* names, int count)
{
    TypeList out;
    out.count = count;
    const char* name = names;
    for (int i = 0; i < count; ++i) {
        out.names.emplace_back(name);
        name += std::strlen(name) + 1;
    }
    return out;
}

}  // namespace

}  // namespace fakedialogs

void Wcr_ShowCreateDialog(const char* names, int count)
{
    fakedialogs::gCreateShown.push_back(fakedialogs::typeList(names, count));
    if (fakedialogs::gWhileCreateUp) fakedialogs::gWhileCreateUp();
}

void Wcr_ShowImportDialog(const char* names, int count)
{
    fakedialogs::gImportShown.push_back(fakedialogs::typeList(names, count));
    if (fakedialogs::gWhileImportUp) fakedialogs::gWhileImportUp();
}

char* Wdg_ShowExportDialog(const char* title, const char* selectionLabel, const char* okLabel, int helpContext)
{
    fakedialogs::gFileRequests.push_back({title, selectionLabel, okLabel, helpContext});
    // With no path chosen the export dialog returns null, as if the user cancelled.
    if (!fakedialogs::gChosenPath) return nullptr;
    // The path is copied onto the Xt heap, and the caller owns the copy.
    return XtNewString(fakedialogs::gChosenPath->c_str());
}

void Was_ShowAttributes(const char* title, const char* type, const char* creator, const char* created,
                        const char* attached, const char* size)
{
    fakedialogs::Attributes shown{title, type, creator, created, attached, size};
    fakedialogs::gAttributesShown.push_back(shown);
    if (!fakedialogs::gAttributesAnswer) return;
    // An answer is passed to the OK handler as the new title; an empty answer leaves the dialog
    // without a reply.
    const std::optional<std::string> answer = fakedialogs::gAttributesAnswer(shown);
    if (answer) Sas_UserAttributesOK(answer->c_str());
}
