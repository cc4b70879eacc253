// The standard question, the file chooser and the About box.
#include "sdialogs.h"

#include "catalog.h"
#include "dabout.h"
#include "utrace.h"
#include "vstandrd.h"

static void lSdg_RealAboutBox(const char* message, const char* title)
{
    W_About(message, title);
}

// Never NULL: its setter puts W_Standard back for NULL, so Sdg_StandardDialog calls it unchecked.
// The escape default also compares against W_Standard to tell whether a replacement is installed.
static SdgQuestionHook gQuestionHook = W_Standard;

// The real box with the Escape answer, unless another question hook has
// been installed: that one then answers every question.
static int lSdg_DefaultEscapeQuestion(const char* question, const char* label1, const char* label2,
                                      const char* label3, int escapeAnswer)
{
    // Installing only a question hook then also answers Escape questions. The Escape answer is
    // dropped because the plain hook type has no place for it.
    if (gQuestionHook != W_Standard) return gQuestionHook(question, label1, label2, label3);
    return W_StandardEscape(question, label1, label2, label3, escapeAnswer);
}

// Like the other two boxed hooks, NULL passed to its setter restores this default, so it is always
// callable.
static SdgEscapeQuestionHook gEscapeQuestionHook = lSdg_DefaultEscapeQuestion;
static SdgAboutHook gAboutHook = lSdg_RealAboutBox;
// Unlike the other hooks, NULL is a valid state here, meaning no chooser.
static SdgFileChooserHook gFileChooserHook = nullptr;

SdgQuestionHook Sdg_SetQuestionHook(SdgQuestionHook hook)
{
    SdgQuestionHook previous = gQuestionHook;
    gQuestionHook = hook != nullptr ? hook : W_Standard;
    return previous;
}

SdgEscapeQuestionHook Sdg_SetEscapeQuestionHook(SdgEscapeQuestionHook hook)
{
    SdgEscapeQuestionHook previous = gEscapeQuestionHook;
    gEscapeQuestionHook = hook != nullptr ? hook : lSdg_DefaultEscapeQuestion;
    return previous;
}

SdgAboutHook Sdg_SetAboutHook(SdgAboutHook hook)
{
    SdgAboutHook previous = gAboutHook;
    gAboutHook = hook != nullptr ? hook : lSdg_RealAboutBox;
    return previous;
}

SdgFileChooserHook Sdg_SetFileChooserHook(SdgFileChooserHook hook)
{
    SdgFileChooserHook previous = gFileChooserHook;
    // NULL is stored as is, with no default put back. Sdg_GetFile then returns NULL just as for a
    // cancel.
    gFileChooserHook = hook;
    return previous;
}

int Sdg_StandardDialog(const char* question, const char* label1, const char* label2,
                       const char* label3)
{
    UTR_FUNC("Sdg_StandardDialog");
    // The hook's answer is passed through unchanged. The trace shows it only when message tracing
    // is on.
    const int answer = gQuestionHook(question, label1, label2, label3);
    if (GlobalTracingLevel & TRACE_MSGS) Utr_Msgf("standard dialogbox is returning %d", answer);
    return answer;
}

int Sdg_StandardDialogEscape(const char* question, const char* label1, const char* label2,
                             const char* label3, int escapeAnswer)
{
    UTR_FUNC("Sdg_StandardDialogEscape");
    const int answer = gEscapeQuestionHook(question, label1, label2, label3, escapeAnswer);
    if (GlobalTracingLevel & TRACE_MSGS) Utr_Msgf("standard dialogbox is returning %d", answer);
    return answer;
}

char* Sdg_GetFile(const char* title, const char* selectionLabel, const char* okLabel,
                  int helpContext)
{
    // Without a chooser the caller cannot tell this from a cancel; only the trace tells them
    // apart.
    if (gFileChooserHook == nullptr) {
        if (GlobalTracingLevel & TRACE_MSGS) Utr_Msgf("Sdg_GetFile: no file chooser installed");
        return nullptr;
    }
    return gFileChooserHook(title, selectionLabel, okLabel, helpContext);
}

void Sdg_AboutBox()
{
    UTR_FUNC("Sdg_AboutBox");
    char message[600];
    // The version is formatted into the message before the hook is called, so a replacement About
    // hook receives finished text.
    Cat_Format(message, sizeof message, CAT_SET_UI, 302, SDG_VERSION);
    gAboutHook(message, Cat_Text(CAT_SET_UI, 301));
}
