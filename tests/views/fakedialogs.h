// A recording stand-in for the item dialogs' views (wcreate.h, dattrib.h):
// each records what the real dialog would show and, while it is "up", runs
// the test's script, which presses the dialog's buttons by calling the
// logic as the real buttons do.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fakedialogs {

// The type names a create or import dialog was given.
struct TypeList {
    std::vector<std::string> names;
    int count = 0;
};

// The six texts of an attributes dialog.
struct Attributes {
    std::string title, type, creator, created, attached, size;
};

// A file chooser request.
struct FileRequest {
    std::string title, selectionLabel, okLabel;
    int helpContext = 0;
};

extern std::vector<TypeList> gCreateShown;
extern std::vector<TypeList> gImportShown;
extern std::vector<Attributes> gAttributesShown;
extern std::vector<FileRequest> gFileRequests;

// Run while the create or import dialog is up (Scr_UserCreate and
// Scr_UserImport stand for its buttons); nothing when empty.
extern std::function<void()> gWhileCreateUp;
extern std::function<void()> gWhileImportUp;
// The attributes dialog's answer: a title for OK (handed to
// Sas_UserAttributesOK), none for Cancel.
extern std::function<std::optional<std::string>(const Attributes&)> gAttributesAnswer;
// The path the chooser returns; none: cancelled.
extern std::optional<std::string> gChosenPath;

// Forgets everything recorded and every script.
void reset();

}  // namespace fakedialogs
