// The standard question, the file chooser and the About box, as the logic
// modules ask for them. Each box is reached through a replaceable hook
// whose default is the real dialog; a setter installs another one (NULL puts
// the default back) and returns the one it replaces.
#pragma once

// The question box: question and up to three button labels (an empty label
// hides its button); returns the 1-based number of the button pressed.
// Default: W_Standard.
typedef int (*SdgQuestionHook)(const char* question, const char* label1, const char* label2,
                               const char* label3);
SdgQuestionHook Sdg_SetQuestionHook(SdgQuestionHook hook);

// The question box with the answer that Escape gives chosen by the asker
// (escapeAnswer: the number of a button shown). Default: W_StandardEscape
// while the question hook is the real box; when another question hook is
// installed, that hook answers (without the Escape answer).
typedef int (*SdgEscapeQuestionHook)(const char* question, const char* label1, const char* label2,
                                     const char* label3, int escapeAnswer);
SdgEscapeQuestionHook Sdg_SetEscapeQuestionHook(SdgEscapeQuestionHook hook);

// The About box: message and title; returns when it is dismissed.
// Default: W_About.
typedef void (*SdgAboutHook)(const char* message, const char* title);
SdgAboutHook Sdg_SetAboutHook(SdgAboutHook hook);

// The modal file chooser: title, selection label, OK label, help context;
// returns a newly allocated path (XtMalloc: the caller frees it with XtFree)
// or NULL when the user cancelled. The program's start installs
// Wdg_ShowExportDialog; until then there is none (the default is NULL).
typedef char* (*SdgFileChooserHook)(const char* title, const char* selectionLabel,
                                    const char* okLabel, int helpContext);
SdgFileChooserHook Sdg_SetFileChooserHook(SdgFileChooserHook hook);

// The version shown in the About box.
constexpr const char* SDG_VERSION = "A.01.01.00";

// Asks the question box and returns its answer; traces
// "standard dialogbox is returning %d".
int Sdg_StandardDialog(const char* question, const char* label1, const char* label2,
                       const char* label3);
// The same, with Escape (and a box closed without an answer) giving
// escapeAnswer instead of the last button's answer: for a question whose
// last button does harm. Traces as above.
int Sdg_StandardDialogEscape(const char* question, const char* label1, const char* label2,
                             const char* label3, int escapeAnswer);
// The chosen path or NULL (also when no file chooser is installed).
char* Sdg_GetFile(const char* title, const char* selectionLabel, const char* okLabel,
                  int helpContext);
// Shows the About box (set 1 no. 301 title, no. 302 message with the
// version) and returns when it is dismissed.
void Sdg_AboutBox();
