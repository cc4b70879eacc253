// Diagnostic trace on standard output: entry and exit lines indented by call
// depth, and free-text messages. Callers test GlobalTracingLevel first:
// bit 1 (value 2) for entry and exit lines, bit 0 (value 1) for messages.
#pragma once

#include <cstdio>

extern int GlobalTracingLevel;
extern char szGlobalTraceMsg[2000];

void Utr_InitTrace();
void Utr_TermTrace();
void Utr_TraceFunc(const char* name);
void Utr_ExitFunc(...);
void Utr_TraceMsg(const char* text);
void Utr_TraceMem(const char* text);

// The stream that Utr_InitTrace traces to (NULL: standard output, the
// default). Takes effect at once when tracing is on. Utr_TermTrace never
// closes it: the caller owns it.
void Utr_SetStream(FILE* stream);

constexpr int TRACE_MSGS = 1;
constexpr int TRACE_FUNCS = 2;

// Entry and exit of a traced function on every return path:
//   UTR_FUNC("Isy_CheckPath");
struct UtrScope {
    explicit UtrScope(const char* name) : on_((GlobalTracingLevel & TRACE_FUNCS) != 0)
    {
        if (on_) Utr_TraceFunc(name);
    }
    ~UtrScope()
    {
        if (on_ && (GlobalTracingLevel & TRACE_FUNCS)) Utr_ExitFunc();
    }
    UtrScope(const UtrScope&) = delete;
    UtrScope& operator=(const UtrScope&) = delete;

private:
    bool on_;
};
#define UTR_FUNC(name) UtrScope utrScope_(name)

// A formatted trace message when messages are switched on.
void Utr_Msgf(const char* format, ...) __attribute__((format(printf, 1, 2)));
