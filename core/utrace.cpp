// Diagnostic trace: entry and exit lines indented by call depth, and messages.
#include "utrace.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

int GlobalTracingLevel = 0;
char szGlobalTraceMsg[2000];

namespace {

constexpr int UTR_STACKSLOTS = 20;  // names kept for depths 0..19
constexpr int UTR_NAMEMAX = 22;     // characters of a kept name
constexpr int UTR_INDENTMAX = 23;   // blanks of the deepest indentation

FILE* fpTrace = nullptr;      // none before Utr_InitTrace, after Utr_TermTrace
FILE* fpChosen = nullptr;     // Utr_SetStream's choice; NULL: standard output
int gLevel = 0;               // entries without their exit
char szFuncs[UTR_STACKSLOTS][UTR_NAMEMAX + 1];

// Writes the indentation for the current depth: one blank per level, at most
// UTR_INDENTMAX of them.
void lUtr_PrintIndent()
{
    char blanks[UTR_INDENTMAX + 1];
    int count = gLevel < UTR_INDENTMAX ? gLevel : UTR_INDENTMAX;
    if (count < 0) count = 0;
    std::memset(blanks, ' ', static_cast<size_t>(count));
    blanks[count] = '\0';
    std::fputs(blanks, fpTrace);
}

// One indented line "<prefix><text>\n", flushed. errno is kept as it was, so
// that a traced function's exit line never hides the cause of its failure.
void lUtr_WriteLine(const char* prefix, const char* text)
{
    if (fpTrace == nullptr) return;
    int savedErrno = errno;
    lUtr_PrintIndent();
    std::fputs(prefix, fpTrace);
    std::fputs(text != nullptr ? text : "", fpTrace);
    std::fputc('\n', fpTrace);
    std::fflush(fpTrace);
    errno = savedErrno;
}

}  // namespace

void Utr_InitTrace()
{
    fpTrace = fpChosen != nullptr ? fpChosen : stdout;
    gLevel = 0;
}

void Utr_TermTrace()
{
    if (fpTrace == nullptr) return;
    int savedErrno = errno;
    std::fflush(fpTrace);
    errno = savedErrno;
    fpTrace = nullptr;
}

void Utr_SetStream(FILE* stream)
{
    fpChosen = stream;
    if (fpTrace != nullptr) fpTrace = fpChosen != nullptr ? fpChosen : stdout;
}

void Utr_TraceFunc(const char* name)
{
    if (fpTrace == nullptr) return;
    if (name == nullptr) name = "";
    lUtr_WriteLine("--> ", name);
    if (gLevel < UTR_STACKSLOTS) {
        std::strncpy(szFuncs[gLevel], name, UTR_NAMEMAX);
        szFuncs[gLevel][UTR_NAMEMAX] = '\0';
    }
    ++gLevel;
}

void Utr_ExitFunc(...)
{
    if (fpTrace == nullptr || gLevel <= 0) return;
    --gLevel;
    if (gLevel >= UTR_STACKSLOTS) {
        lUtr_WriteLine("<--", "");
    } else {
        lUtr_WriteLine("<-- ", szFuncs[gLevel]);
    }
}

void Utr_TraceMsg(const char* text)
{
    lUtr_WriteLine("Msg: ", text);
}

void Utr_TraceMem(const char* text)
{
    lUtr_WriteLine("Mem: ", text);
}

void Utr_Msgf(const char* format, ...)
{
    if ((GlobalTracingLevel & TRACE_MSGS) == 0 || format == nullptr) return;
    int savedErrno = errno;
    va_list args;
    va_start(args, format);
    std::vsnprintf(szGlobalTraceMsg, sizeof szGlobalTraceMsg, format, args);
    va_end(args);
    errno = savedErrno;
    Utr_TraceMsg(szGlobalTraceMsg);
}
