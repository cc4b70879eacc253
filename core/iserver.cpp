// The mail-server interface: session, exchange, server errors, transport
// failures, the connection-lost latch and the server-shutdown warning.
#include "iserver.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "catalog.h"
#include "errrec.h"
#include "exuak.h"
#include "gconfig.h"
#include "isystem.h"
#include "sessionlink.h"
#include "uparse.h"
#include "utrace.h"

// Module state.
int gUARef = 0;
int gUserFolderRef = 0;
char gszHostWorkFile[IMI_HOSTFILESIZE] = "";
char gszLastDLCheck[IMI_HOSTFILESIZE] = "";
int fatalUALerror = 0;

char szGlobalFullUserName[IMI_FULLNAMESIZE] = "";
// Whether the pending shutdown has been announced in its two stages.
char gWarnedBelow300 = 0;
char gWarnedBelow60 = 0;

namespace {

// Reply flags (field 3).
constexpr long IMI_FLAG_MORE = 1;
constexpr long IMI_FLAG_SHUTDOWN = 4;

// Transport type of the connection.
constexpr int IMI_TRANSPORT = 7;

// Server errors that the table handles specially.
constexpr int IMI_ERR_CONNECTIONLOST = 5003;

// Further replies drained at most; a server that announces more leaves the
// connection unusable.
constexpr int IMI_MAXDRAIN = 100000;

// What every field pointer reads after a failed exchange.
char gEmptyField[1] = "";

void clearFields(char** fields)
{
    for (int i = 0; i < UAL_MAXFIELDS; ++i) fields[i] = gEmptyField;
}

// A reply field as a number (0 for an empty or non-numeric text); values
// beyond the range of the type are cut to its limits. The library reads the
// flags the same way.
long fieldLong(const char* field) { return ual_fieldnumber(field); }

int fieldInt(const char* field)
{
    const long value = fieldLong(field);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Copies a reply field into a fixed buffer of size bytes, cut to fit.
void copyField(char* to, int size, const char* field)
{
    if (to == nullptr || size <= 0) return;
    if (field == nullptr) field = "";
    const size_t n = strnlen(field, static_cast<size_t>(size) - 1);
    std::memcpy(to, field, n);
    to[n] = '\0';
}

// Server error -> message; the table of lImi_CheckServerErr.
struct ServerErrorEntry {
    int error;
    int message;
    bool userName;  // the text takes UserName
};

constexpr ServerErrorEntry kServerErrors[] = {
    {556, 1003, false},  {569, 1024, false},  {573, 1044, false},  {602, 1004, false},
    {650, 1005, true},   {651, 1005, true},   {652, 1005, true},   {653, 1005, true},
    {654, 1025, true},   {655, 1006, false},  {656, 1006, false},  {657, 1006, false},
    {658, 1007, false},  {801, 1026, false},  {1503, 1026, false}, {2404, 1026, false},
    {2501, 1026, false}, {2704, 1026, false}, {1301, 1031, false}, {1302, 1031, false},
    {1751, 1008, false}, {1752, 1008, false}, {2402, 1028, false}, {2403, 1027, false},
    {2701, 1029, false}, {2702, 1029, false},
};

const ServerErrorEntry* findServerError(long error)
{
    for (const ServerErrorEntry& e : kServerErrors)
        if (e.error == error) return &e;
    return nullptr;
}

// Network step -> message and whether the connection counts as lost; the
// table of lImi_ReportFailure for class 3. A connection that the server had
// ended before a command went out (UAL_STEP_ENDED) is told as lost, like every
// command after the loss: nothing was sent.
struct NetworkStepEntry {
    int step;
    int message;
    bool latch;
};

constexpr NetworkStepEntry kNetworkSteps[] = {
    {1, 1032, true}, {2, 1033, true}, {3, 1034, false}, {4, 1035, true},  {5, 1036, true},
    {6, 1037, true}, {7, 1038, true}, {8, 1039, true},  {9, 1040, true},  {10, 1041, true},
    {UAL_STEP_ENDED, 1043, true},
};

// The file system error of a full disk.
constexpr int IMI_ENOSPC = 28;

// A failure that is not reported still counts when the library closed the
// connection on it: the connection is lost.
void lImi_NoteClosed(const UalStatus* status)
{
    if (status->closed) fatalUALerror = 1;
}

// Appends the server's report on error (command 180) to the low-level
// message. Uses its own status, buffer and fields, so the reply that the
// caller still reads is left alone. Any failure is ignored.
void lImi_FetchReport(int error, int qualifier5, int qualifier6)
{
    UTR_FUNC("lImi_FetchReport");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    clearFields(fields);
    if (ual_packcommand(&status, buffer,
                        {{0 | UAL_INT, 180},
                         {1 | UAL_INT, gUARef},
                         {2 | UAL_INT, 0},
                         {3 | UAL_INT, 0},
                         {4 | UAL_INT, error},
                         {5 | UAL_INT, qualifier5},
                         {6 | UAL_INT, qualifier6}}) != 0)
        return;
    if (ual_sendcommand(&status, buffer) != 0 || ual_recvreply(&status, buffer) != 0 ||
        ual_unpackreply(&status, buffer, fields, UAL_MAXFIELDS) != 0) {
        lImi_NoteClosed(&status);
        return;
    }
    const size_t used = std::strlen(tGlobalError.lowText);
    if (used < sizeof tGlobalError.lowText - 1)
        std::snprintf(tGlobalError.lowText + used, sizeof tGlobalError.lowText - used, "\n%s\n%s", fields[7],
                      fields[8]);
    lImi_DrainReplies(fields[3]);
}

// Adds to the low-level message that the request went out and no whole
// reply came, so that its outcome is not known.
void lImi_NoteOutcomeUnknown()
{
    const size_t used = std::strlen(tGlobalError.lowText);
    if (used < sizeof tGlobalError.lowText - 1)
        std::snprintf(tGlobalError.lowText + used, sizeof tGlobalError.lowText - used, "\n%s",
                      Cat_Text(CAT_SET_ERRORS, 1048));
}

// The module's claim to a session, given up when a login fails.
void forgetSession()
{
    gUARef = 0;
    gUserFolderRef = 0;
    gszHostWorkFile[0] = '\0';
    gszLastDLCheck[0] = '\0';
    szGlobalFullUserName[0] = '\0';
}

// Ends a login that failed: closes the connection when connected, ends the
// library's use of the transport, clears the latch and the session.
void lImi_AbandonLogin(bool connected)
{
    UTR_FUNC("lImi_AbandonLogin");
    UalStatus status{};
    if (connected) ual_disconnect(&status);
    ual_terminate(&status);
    fatalUALerror = 0;
    forgetSession();
}

// Wipes a buffer on every way out of a scope.
class WipeOnExit {
public:
    WipeOnExit(void* area, size_t size) : area_(area), size_(size) {}
    ~WipeOnExit() { explicit_bzero(area_, size_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* area_;
    size_t size_;
};

// Exchanges a command whose caller reads only one reply: the exchange, then
// the further replies it might announce are dropped. 0 or 1 as the exchange.
int lImi_SingleReply(UalStatus* status, char* buffer, char** fields)
{
    UTR_FUNC("lImi_SingleReply");
    if (lImi_SendAndCheck(status, buffer, fields) != 0) return 1;
    if (lImi_DrainReplies(fields[3]) != 0) {
        Err_SetLowLevel(1043);
        clearFields(fields);
        return 1;
    }
    return 0;
}

// Sends a command whose reply is read and not examined (the further replies
// it might announce are dropped).
void lImi_SendUnexamined(char* buffer)
{
    UTR_FUNC("lImi_SendUnexamined");
    UalStatus status{};
    char* fields[UAL_MAXFIELDS];
    if (ual_sendcommand(&status, buffer) != 0 || ual_recvreply(&status, buffer) != 0 ||
        ual_unpackreply(&status, buffer, fields, UAL_MAXFIELDS) != 0)
        return;
    lImi_DrainReplies(fields[3]);
}

}  // namespace

int lImi_DrainReplies(const char* flags)
{
    if ((fieldLong(flags) & IMI_FLAG_MORE) == 0) return 0;
    UTR_FUNC("lImi_DrainReplies");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    for (int drained = 0; drained < IMI_MAXDRAIN; ++drained) {
        if (ual_recvreply(&status, buffer) != 0 ||
            ual_unpackreply(&status, buffer, fields, UAL_MAXFIELDS) != 0)
            break;
        if ((fieldLong(fields[3]) & IMI_FLAG_MORE) == 0) return 0;
    }
    Utr_Msgf("further replies not read: connection lost");
    fatalUALerror = 1;
    return 1;
}

int lImi_SendAndCheck(UalStatus* status, char* buffer, char** fields, ImiOutcome* outcome)
{
    UTR_FUNC("lImi_SendAndCheck");
    clearFields(fields);
    ImiOutcome unasked = IMI_OUTCOME_NOTSENT;
    ImiOutcome& result = outcome != nullptr ? *outcome : unasked;
    result = IMI_OUTCOME_NOTSENT;
    if (fatalUALerror) {
        Err_SetLowLevel(1043);
        return 1;
    }
    if (ual_sendcommand(status, buffer) != 0) {
        clearFields(fields);
        lImi_ReportFailure(status);
        return 1;
    }
    // A reply that could not be read whole, for whatever reason (the
    // connection failed, the reply or a block of it was malformed, too long
    // or refused by the library), has no verdict: nothing of the buffer is
    // read after a failure, and what the server did is not known. A lost
    // reply is no refusal: the user is told that the server may have carried
    // the request out. No later command may read what is left of this one's
    // reply, so the connection counts as lost.
    if (ual_recvreply(status, buffer) != 0 || ual_unpackreply(status, buffer, fields, UAL_MAXFIELDS) != 0) {
        clearFields(fields);
        lImi_ReportFailure(status);
        fatalUALerror = 1;
        result = IMI_OUTCOME_UNKNOWN;
        lImi_NoteOutcomeUnknown();
        return 1;
    }
    if (lImi_CheckServerErr(fields) != 0) {
        result = IMI_OUTCOME_REFUSED;
        return 1;
    }
    result = IMI_OUTCOME_DONE;
    if (fieldLong(fields[3]) & IMI_FLAG_SHUTDOWN) lImi_WarnAboutShutdown();
    return 0;
}

int lImi_CheckServerErr(char** fields)
{
    const int error = fieldInt(fields[4]);
    if (error == 0) return 0;
    const int qualifier5 = fieldInt(fields[5]);
    const int qualifier6 = fieldInt(fields[6]);

    bool fetchReport = false;
    if (error == IMI_ERR_CONNECTIONLOST) {
        Err_SetLowLevel(1042, error);
        fatalUALerror = 1;
        fetchReport = true;
    } else if (const ServerErrorEntry* entry = findServerError(error)) {
        if (entry->userName)
            Err_SetLowLevel(entry->message, tGlobalConfig.UserName);
        else
            Err_SetLowLevel(entry->message);
    } else {
        Err_SetLowLevel(1009, error);
        fetchReport = !fatalUALerror;
    }
    // The client reads no further reply to a command that failed: the ones
    // announced are dropped now, so that the connection takes the next
    // command. When that fails the connection is lost (latch set) and no
    // report can be asked for.
    if (lImi_DrainReplies(fields[3]) != 0) fetchReport = false;
    if (fetchReport) lImi_FetchReport(error, qualifier5, qualifier6);
    Utr_Msgf("lImi_CheckServerError returns %d", error);
    return error;
}

void lImi_ReportFailure(const UalStatus* status)
{
    UTR_FUNC("lImi_ReportFailure");
    if (fatalUALerror) {
        Err_SetLowLevel(1043);
        return;
    }
    const int errclass = status->errclass;
    const int code = status->code;
    switch (errclass) {
    case UAL_CLASS_FILE:
        if (code == IMI_ENOSPC) {
            fatalUALerror = 1;
            Err_SetLowLevel(1045);
            Csv_DisplayError();
        } else {
            Err_SetLowLevel(1046, errclass, code);
        }
        break;
    case UAL_CLASS_NETWORK: {
        const int step = status->detail;
        const NetworkStepEntry* entry = nullptr;
        for (const NetworkStepEntry& e : kNetworkSteps)
            if (e.step == step) entry = &e;
        if (entry != nullptr) {
            Err_SetLowLevel(entry->message);
            if (entry->latch) fatalUALerror = 1;
        } else {
            Err_SetLowLevel(1010, step);
            fatalUALerror = 1;
        }
        break;
    }
    case UAL_CLASS_PROTOCOL: Err_SetLowLevel(1011, errclass, code); break;
    case 5: Err_SetLowLevel(1012, errclass, code); break;
    default: Err_SetLowLevel(1013, errclass, code); break;
    }
    // The library gave up a connection that was out of step (a refused
    // block or reply): nothing more can be exchanged on it.
    if (status->closed) fatalUALerror = 1;
    Utr_Msgf("error is %d-%d", errclass, code);
}

void lImi_WarnAboutShutdown()
{
    UTR_FUNC("lImi_WarnAboutShutdown");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    clearFields(fields);
    if (ual_packcommand(&status, buffer,
                        {{0 | UAL_INT, 111}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 0ul}}) != 0)
        return;
    if (fatalUALerror) return;

    // Done directly, so that the reply's own flags cannot start another
    // warning, and silently: the message slot is left as it was.
    const GlobalErrorRecord saved = tGlobalError;
    auto quietly = [&saved]() {
        tGlobalError.lowNumber = saved.lowNumber;
        std::memcpy(tGlobalError.lowText, saved.lowText, sizeof tGlobalError.lowText);
    };
    if (ual_sendcommand(&status, buffer) != 0 || ual_recvreply(&status, buffer) != 0 ||
        ual_unpackreply(&status, buffer, fields, UAL_MAXFIELDS) != 0) {
        lImi_NoteClosed(&status);
        return;
    }
    if (lImi_CheckServerErr(fields) != 0) {
        quietly();
        return;
    }
    const long shutdownTime = fieldLong(fields[7]);
    const long secondsLeft = fieldLong(fields[8]);
    if (lImi_DrainReplies(fields[3]) != 0) return;

    if (shutdownTime == 0) {
        gWarnedBelow300 = 0;
        gWarnedBelow60 = 0;
        return;
    }
    // The server's numbers are taken as they come, but nothing computed
    // from them may overflow: seconds left below 0 (the time has passed)
    // count as none, and the difference saturates.
    const long left = secondsLeft < 0 ? 0 : secondsLeft;
    long d = 0;
    if (__builtin_sub_overflow(left, static_cast<long>(tGlobalConfig.IntrayPollInterval), &d))
        d = tGlobalConfig.IntrayPollInterval < 0 ? LONG_MAX : LONG_MIN;
    if (d < 60 && !gWarnedBelow60) {
        gWarnedBelow60 = 1;
    } else if (d >= 60 && d < 300 && !gWarnedBelow300) {
        gWarnedBelow300 = 1;
    } else {
        return;
    }
    long minutes = left / 60;
    if (minutes > INT_MAX) minutes = INT_MAX;
    char text[512];
    Cat_Format(text, sizeof text, CAT_SET_UI, 4, static_cast<int>(minutes),
               Isy_TextDate(static_cast<time_t>(shutdownTime), ISY_DATE_TIME));
    Csv_StandardDialog(text, Cat_Text(CAT_SET_UI, 5), "", "");
}

int Imi_Login(const char* password, int* fileTypesStamp)
{
    UTR_FUNC("Imi_Login");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    // The buffer holds the password once command 102 is packed.
    WipeOnExit wipe(buffer, sizeof buffer);
    clearFields(fields);
    forgetSession();

    if (ual_initialise(&status) != 0) {
        lImi_ReportFailure(&status);
        lImi_AbandonLogin(false);
        return -1;
    }
    if (ual_connect(&status, IMI_TRANSPORT, tGlobalConfig.ServerName) != 0) {
        lImi_ReportFailure(&status);
        lImi_AbandonLogin(false);
        return -1;
    }

    char orName[UPA_NAMESIZE];
    orName[0] = '\0';
    Upa_ParseName(tGlobalConfig.UserName, orName);
    char version[64];
    std::snprintf(version, sizeof version, "Motif Client Version %s", IMI_CLIENTVERSION);
    if (ual_packcommand(&status, buffer,
                        {{0 | UAL_INT, 100},
                         {1 | UAL_INT, 0},
                         {2 | UAL_INT, 0},
                         {3 | UAL_ULONG, 16ul},
                         {5 | UAL_TEXT, version},
                         {6 | UAL_INT, 1},
                         {7 | UAL_TEXT, tGlobalConfig.LocalCharSet},
                         {8 | UAL_INT, tGlobalConfig.HostTraceLevel},
                         {10 | UAL_TEXT, orName}}) != 0) {
        lImi_ReportFailure(&status);
        lImi_AbandonLogin(true);
        return -1;
    }
    if (lImi_SingleReply(&status, buffer, fields) != 0) {
        lImi_AbandonLogin(true);
        return -1;
    }
    copyField(gszHostWorkFile, sizeof gszHostWorkFile, fields[11]);
    gUARef = fieldInt(fields[1]);
    const int stamp = fieldInt(fields[13]);

    if (ual_packcommand(&status, buffer,
                        {{0 | UAL_INT, 102},
                         {1 | UAL_INT, gUARef},
                         {2 | UAL_INT, 0},
                         {3 | UAL_ULONG, 1ul},
                         {4 | UAL_TEXT, orName},
                         {5 | UAL_TEXT, password != nullptr ? password : ""},
                         {6 | UAL_INT, -1},
                         {7 | UAL_TEXT, ""},
                         {8 | UAL_TEXT, ""},
                         {9 | UAL_LONG, 0l}}) != 0) {
        lImi_ReportFailure(&status);
        lImi_AbandonLogin(true);
        return -1;
    }
    if (lImi_SingleReply(&status, buffer, fields) != 0) {
        lImi_AbandonLogin(true);
        return -1;
    }
    // -1 is this function's failure: a logon reply that names it as the
    // user folder would have the caller count the session as not held
    // while it is. The reply is refused as a bad one.
    const int folder = fieldInt(fields[8]);
    if (folder == -1) {
        UalStatus bad{};
        bad.failed = 1;
        bad.errclass = UAL_CLASS_PROTOCOL;
        bad.code = UAL_PE_REPLYSIZE;
        lImi_ReportFailure(&bad);
        lImi_AbandonLogin(true);
        return -1;
    }
    copyField(szGlobalFullUserName, sizeof szGlobalFullUserName, fields[7]);
    gUserFolderRef = folder;
    if (fileTypesStamp != nullptr) *fileTypesStamp = stamp;
    return gUserFolderRef;
}

int Imi_Disconnect()
{
    UTR_FUNC("Imi_Disconnect");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    if (!fatalUALerror &&
        ual_packcommand(&status, buffer,
                        {{0 | UAL_INT, 103}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 1ul}}) == 0)
        lImi_SendUnexamined(buffer);
    if (!fatalUALerror &&
        ual_packcommand(&status, buffer,
                        {{0 | UAL_INT, 101}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 0ul}}) == 0)
        lImi_SendUnexamined(buffer);
    ual_disconnect(&status);
    ual_terminate(&status);
    fatalUALerror = 0;
    return 0;
}

int Imi_NewMessageCount()
{
    UTR_FUNC("Imi_NewMessageCount");
    UalStatus status{};
    char buffer[UAL_MSGSIZE];
    char* fields[UAL_MAXFIELDS];
    if (ual_packcommand(&status, buffer,
                        {{0 | UAL_INT, 110}, {1 | UAL_INT, gUARef}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 0ul}}) != 0) {
        lImi_ReportFailure(&status);
        return -1;
    }
    // A count below 0 is none (-1 would read as a failed poll).
    const int count = lImi_SingleReply(&status, buffer, fields) == 0 ? std::max(0, fieldInt(fields[8])) : -1;
    Utr_Msgf("New intray msgs is %d", count);
    return count;
}
