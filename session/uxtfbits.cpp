// The rule file: fetching, reading, rewriting and storing the auto-forward and
// auto-reply rules (see uxtfbits.h for the record layout).
#include "uxtfbits.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "catalog.h"
#include "errrec.h"
#include "iserver.h"
#include "isystem.h"
#include "utrace.h"

int AF_Active, AF_Present, AF_ParseFailed;
int AF_Personal = 1, AF_Private = 1, AF_CoConf = 1, AF_Content, AF_OrigCreator, AF_Delete;
int AR_Active, AR_Present, AR_ParseFailed;
int AR_All = 1, AR_Urgent, AR_ReadReply;

namespace {

constexpr int ERR_FILE = 2701;
// A rule store that failed after some of its files were stored.
constexpr int ERR_FWD_PARTLY = 1271;
constexpr int ERR_FWD_NOTPUTBACK = 1272;
constexpr int ERR_FWD_RULEUNKNOWN = 1273;
constexpr int ERR_REPLY_NOTPUTBACK = 1274;
constexpr int ERR_REPLY_RULEUNKNOWN = 1275;
constexpr int ERR_FWD_LISTUNKNOWN = 1276;
constexpr int ERR_REPLY_TEXTUNKNOWN = 1277;
constexpr int ERR_FWD_COMMENTSUNKNOWN = 1281;
constexpr int ERR_FWD_COMMENTSNOTPUTBACK = 1282;
constexpr int ERR_FWD_COMMENTSNEWLISTUNKNOWN = 1283;
constexpr int ERR_FWD_LISTBACKCOMMENTSUNKNOWN = 1284;
constexpr int ERR_STORE_UNKNOWN = 1285;
constexpr int ERR_CONNECTIONLOST = 1286;
constexpr int TXT_REPLY_TITLE = 1701;
constexpr int ITEM_TEXT = 1167;

// Test attributes, operators and values (the message flag word's fields).
constexpr int ATTR_PRIORITY = 4;
constexpr int ATTR_SENSITIVITY = 6;
constexpr int ATTR_ACKLEVEL = 12;
constexpr int VAL_PERSONAL = 1, VAL_PRIVATE = 2, VAL_COCONF = 3;
constexpr int VAL_URGENT = 2, VAL_ACK_READ = 7;

// Results of a read: a record, the end of the file, a failure.
constexpr int RD_OK = 0, RD_END = 1, RD_FAIL = -1;

// Where a condition stands in its block.
enum class Place { First, InGroup, Other };

int lUxt_Type(TfStatus* status, const TfRecord* record)
{
    return xtf_GetINT32(status, record, 4);
}

int lUxt_Read(TfStatus* status, TfHandle file, TfRecord* record)
{
    const int r = xtf_ReadRecord(status, file, record);
    return r == 0 ? RD_OK : (r == 1 ? RD_END : RD_FAIL);
}

// The records that end the conditions of a block: the block start and the
// action records.
bool lUxt_EndsFilters(int type)
{
    switch (type) {
    case UXT_REC_BLOCK:
    case UXT_REC_ACTION1:
    case UXT_REC_FORWARD:
    case UXT_REC_REPLY:
    case UXT_REC_ACTION2:
    case UXT_REC_ACTION3:
    case UXT_REC_ACTION4:
    case UXT_REC_DELETE:
        return true;
    default:
        return false;
    }
}

bool lUxt_IsOtherCondition(int type)
{
    return type == UXT_REC_COND1 || type == UXT_REC_COND2 || type == UXT_REC_COND3;
}

// Reads on to the next record that ends the conditions and puts it back, or
// to the end. 0, or -1 when a read failed.
int SkipFilters(TfStatus* status, TfHandle file)
{
    TfRecord record;
    for (;;) {
        const int r = lUxt_Read(status, file, &record);
        if (r == RD_END) return 0;
        if (r == RD_FAIL) return -1;
        if (lUxt_EndsFilters(lUxt_Type(status, &record))) return xtf_UnreadRecord(status, file) == 0 ? 0 : -1;
    }
}

// Reads to the end of the group whose start has just been read; nested
// groups are skipped with it (counted, so that no nesting can exhaust the
// stack). 1 at its group end, 0 at a record that ends the conditions (put
// back) or at the end of the file, -1 when a read failed.
int SkipFilterGroup(TfStatus* status, TfHandle file)
{
    TfRecord record;
    long depth = 1;
    for (;;) {
        const int r = lUxt_Read(status, file, &record);
        if (r == RD_END) return 0;
        if (r == RD_FAIL) return -1;
        const int type = lUxt_Type(status, &record);
        if (type == UXT_REC_GROUP) {
            ++depth;
        } else if (type == UXT_REC_GROUPEND) {
            if (--depth == 0) return 1;
        } else if (lUxt_EndsFilters(type)) {
            return xtf_UnreadRecord(status, file) == 0 ? 0 : -1;
        }
    }
}

// Reads on to the next block start and puts it back, or to the end. 0 or -1.
int SkipToNextAA(TfStatus* status, TfHandle file)
{
    TfRecord record;
    for (;;) {
        const int r = lUxt_Read(status, file, &record);
        if (r == RD_END) return 0;
        if (r == RD_FAIL) return -1;
        if (lUxt_Type(status, &record) == UXT_REC_BLOCK) return xtf_UnreadRecord(status, file) == 0 ? 0 : -1;
    }
}

void InitAFSettings()
{
    AF_Personal = AF_Private = AF_CoConf = 1;
    AF_Content = AF_OrigCreator = AF_Delete = 0;
}

void InitARSettings()
{
    AR_All = 1;
    AR_Urgent = AR_ReadReply = 0;
}

// A test of a forward block: only "not of this sensitivity" is understood.
bool ParseAFTest(int negate, int attribute, int op, int value)
{
    if (!negate || attribute != ATTR_SENSITIVITY || op != 1) return false;
    switch (value) {
    case VAL_PERSONAL: AF_Personal = 0; return true;
    case VAL_PRIVATE: AF_Private = 0; return true;
    case VAL_COCONF: AF_CoConf = 0; return true;
    default: return false;
    }
}

// A test of a reply block (not negated): urgent mail or mail asking for an
// acknowledgement; any other test is passed over.
void ParseARTest(int attribute, int op, int value)
{
    if (attribute == ATTR_PRIORITY &&
        ((op == 1 && value == VAL_URGENT) || (op == 4 && value == 1) || (op == 5 && value == VAL_URGENT))) {
        AR_Urgent = 1;
    } else if (op == 5 && value == VAL_ACK_READ && (attribute == ATTR_ACKLEVEL || attribute == ATTR_PRIORITY)) {
        AR_ReadReply = 1;
    }
}

struct TestFields {
    int negate, attribute, op, value;
};

TestFields lUxt_TestOf(TfStatus* status, const TfRecord* record)
{
    return {xtf_GetINT16(status, record, 16) & 1, static_cast<int>(xtf_GetINT32(status, record, 20)),
            xtf_GetINT16(status, record, 24), static_cast<int>(xtf_GetINT32(status, record, 34))};
}

// The conditions and actions of one forward or reply block, up to the next
// block start (put back) or the end. 0, or -1 when a read failed.
int lUxt_ParseBlock(TfStatus* status, TfHandle file, bool forward)
{
    int& present = forward ? AF_Present : AR_Present;
    int& failed = forward ? AF_ParseFailed : AR_ParseFailed;
    Place place = Place::First;
    TfRecord record;
    for (;;) {
        const int r = lUxt_Read(status, file, &record);
        if (r == RD_END) break;
        if (r == RD_FAIL) return -1;
        const int type = lUxt_Type(status, &record);
        if (type == UXT_REC_BLOCK) {
            if (xtf_UnreadRecord(status, file) != 0) return -1;
            break;
        }
        const bool condition = type == UXT_REC_GROUP || type == UXT_REC_GROUPEND || type == UXT_REC_TEST ||
                               lUxt_IsOtherCondition(type);
        if (condition) {
            if (failed) continue;  // the rest of the conditions is not shown
            bool ok = false;
            if (type == UXT_REC_GROUP) {
                if (place == Place::First) {
                    const int negate = xtf_GetINT16(status, &record, 16) & 1;
                    const int combination = xtf_GetINT16(status, &record, 20);
                    ok = negate == 0 && (forward ? combination == 0 : combination != 0);
                    place = Place::InGroup;
                } else if (place == Place::InGroup) {
                    if (SkipFilterGroup(status, file) < 0) return -1;
                    ok = true;
                }
            } else if (type == UXT_REC_GROUPEND) {
                ok = place == Place::InGroup;
                place = Place::Other;
            } else if (type == UXT_REC_TEST) {
                if (place != Place::Other) {
                    const TestFields t = lUxt_TestOf(status, &record);
                    if (forward) {
                        ok = ParseAFTest(t.negate, t.attribute, t.op, t.value);
                    } else {
                        AR_All = 0;
                        ok = !t.negate;
                        if (ok) ParseARTest(t.attribute, t.op, t.value);
                    }
                    if (place == Place::First) place = Place::Other;
                }
            } else {
                if (!forward) AR_All = 0;
                ok = place == Place::InGroup;
            }
            if (!ok) {
                failed = 1;
                if (SkipFilters(status, file) < 0) return -1;
            }
            continue;
        }
        if (lUxt_EndsFilters(type)) place = Place::Other;  // conditions come before actions
        if (forward && type == UXT_REC_FORWARD) {
            present = 1;
            const std::int32_t flags = xtf_GetINT32(status, &record, 20);
            AF_Content = flags & 1;
            AF_OrigCreator = (flags >> 2) & 1;
        } else if (forward && type == UXT_REC_DELETE) {
            AF_Delete = 1;
        } else if (!forward && type == UXT_REC_REPLY) {
            present = 1;
        }
    }
    if (!present || failed) {
        if (forward) {
            InitAFSettings();
        } else {
            InitARSettings();
        }
    }
    return 0;
}

// A forward block and a reply block (see lUxt_ParseBlock).
int ParseAutoForward(TfStatus* status, TfHandle file)
{
    return lUxt_ParseBlock(status, file, true);
}

int ParseAutoReply(TfStatus* status, TfHandle file)
{
    return lUxt_ParseBlock(status, file, false);
}

// Appends a record built by fill. 0 or -1.
template <typename Fill>
int lUxt_Append(TfStatus* status, TfHandle file, int type, Fill fill)
{
    TfRecord record;
    if (xtf_InitRecord(status, &record, type) != 0) return -1;
    if (!fill(record)) return -1;
    return xtf_AppendRecord(status, file, &record) == 0 ? 0 : -1;
}

int lUxt_AppendTest(TfStatus* status, TfHandle file, int negate, int attribute, int op, int value)
{
    return lUxt_Append(status, file, UXT_REC_TEST, [&](TfRecord& r) {
        return xtf_PutINT16(status, &r, 16, negate) == 0 && xtf_PutINT16(status, &r, 18, 0) == 0 &&
               xtf_PutINT32(status, &r, 20, attribute) == 0 && xtf_PutINT16(status, &r, 24, op) == 0 &&
               xtf_PutINT32(status, &r, 34, value) == 0;
    });
}

int lUxt_AppendGroup(TfStatus* status, TfHandle file, int combination)
{
    return lUxt_Append(status, file, UXT_REC_GROUP, [&](TfRecord& r) {
        return xtf_PutINT16(status, &r, 16, 0) == 0 && xtf_PutINT16(status, &r, 18, 0) == 0 &&
               xtf_PutINT16(status, &r, 20, combination) == 0;
    });
}

int lUxt_AppendEmpty(TfStatus* status, TfHandle file, int type)
{
    return lUxt_Append(status, file, type, [](TfRecord&) { return true; });
}

// Appends an inactive block start for the action; its offset, or -1.
long lUxt_AppendBlockStart(TfStatus* status, TfHandle file, int action)
{
    const long position = xtf_MarkNextRecord(status, file);
    if (position < 0) return -1;
    const int r = lUxt_Append(status, file, UXT_REC_BLOCK, [&](TfRecord& rec) {
        return xtf_PutINT32(status, &rec, 16, 1) == 0 && xtf_PutINT32(status, &rec, 20, action) == 0;
    });
    return r == 0 ? position : -1;
}

// Copies one path into a caller's buffer of UXT_PATHSIZE characters.
void lUxt_CopyPath(char* out, const char* path)
{
    std::snprintf(out, UXT_PATHSIZE, "%s", path);
}

// Deletes a temporary file named in buf (if any) and empties buf.
void lUxt_Discard(char* buf)
{
    if (buf[0] != '\0') Isy_DeleteFile(buf);
    buf[0] = '\0';
}

// Makes a temporary file; its path in out. 0, or 1 with the message of
// Isy_CreateTmpFile.
int lUxt_NewTmp(char* out)
{
    const char* tmp = Isy_CreateTmpFile();
    if (tmp == nullptr) {
        out[0] = '\0';
        return 1;
    }
    if (std::strlen(tmp) >= static_cast<std::size_t>(UXT_PATHSIZE)) {  // cannot happen: ISY_PATHMAX is smaller
        Isy_DeleteFile(tmp);
        out[0] = '\0';
        return 1;
    }
    lUxt_CopyPath(out, tmp);
    return 0;
}

// Closes a record file; for a written file a failing flush or sync is a
// failure. 0 or -1.
int lUxt_Close(TfStatus* status, TfHandle* file)
{
    if (*file < 0) return 0;
    const int r = xtf_CloseFile(status, *file);
    *file = -1;
    return r;
}

// Fetches the rule file (algorithm of the Configure Mail dialogs): into a new
// temporary file whose path goes into rulesPath, read into the settings. A
// server without one gets a local file with an inactive block per action.
int lUxt_GetAASettings(char* rulesPath)
{
    UTR_FUNC("lUxt_GetAASettings");
    char path[UXT_PATHSIZE];
    rulesPath[0] = '\0';
    if (lUxt_NewTmp(path) != 0) return 1;
    InitGlobals();
    const int got = Imi_GetFile(IMI_FILE_RULES, path, 0, 0, 0);
    if (got == 0) {
        Isy_DeleteFile(path);
        return 1;
    }
    TfStatus status{};
    TfHandle file = -1;
    bool ok;
    if (got == 1) {
        file = xtf_OpenNamedFile(&status, path, 0);
        ok = file >= 0 && GetAASettings(&status, file) == 1;
        if (lUxt_Close(&status, &file) != 0) ok = false;
        if (!ok) InitGlobals();
    } else {
        file = xtf_CreateNamedFile(&status, path);
        ok = file >= 0 && WriteAAHeader(&status, file) == 0 && WriteNewAF(&status, file, 0, 0, 0, 0, 0, 0) >= 0 &&
             WriteNewAR(&status, file, 0, 0, 0) >= 0;
        if (lUxt_Close(&status, &file) != 0) ok = false;
    }
    if (!ok) {
        lStx_ReportFileError(&status);
        Isy_DeleteFile(path);
        return 1;
    }
    lUxt_CopyPath(rulesPath, path);
    return 0;
}

// Fetches a part file (110, 111 or 112) into a new temporary file. A server
// without it leaves the file empty, or, for the recipient list, holding an
// empty distribution list. 0 or 1.
int lUxt_GetPart(int fileNumber, int action, char* out)
{
    if (lUxt_NewTmp(out) != 0) return 1;
    const int got = Imi_GetFile(fileNumber, out, 0, action, 0);
    if (got == 1) return 0;
    if (got == 2 && (fileNumber != IMI_FILE_FWDLIST || Imi_CreateBlankDL(out) == 0)) return 0;
    lUxt_Discard(out);
    return 1;
}

// Writes the rule file anew from rulesPath and uploads it: with keep, every
// block as it was, the action's blocks switched on or off (keepOn 1 or 0; -1
// leaves them as they are); otherwise with a
// new block for the action, made by writeBlock (returns the block's offset or
// -1), in place of every old one.
template <typename WriteBlock>
int lUxt_StoreRules(const char* rulesPath, int action, int on, bool keep, int keepOn, ImiOutcome* outcome,
                    WriteBlock writeBlock)
{
    *outcome = IMI_OUTCOME_NOTSENT;
    TfStatus status{};
    TfHandle oldFile = xtf_OpenNamedFile(&status, rulesPath, 0);
    if (oldFile < 0) {
        lStx_ReportFileError(&status);
        return 1;
    }
    char newPath[UXT_PATHSIZE];
    if (lUxt_NewTmp(newPath) != 0) {
        lUxt_Close(&status, &oldFile);
        return 1;
    }
    TfHandle newFile = xtf_CreateNamedFile(&status, newPath);
    bool ok = newFile >= 0 && WriteAAHeader(&status, newFile) == 0;
    if (ok && keep) {
        ok = CopyKeepingAA(&status, oldFile, newFile, action, keepOn) == 1;
    } else if (ok) {
        ok = CopyUptoAA(&status, oldFile, newFile, action) == 1;
        if (ok) {
            const long position = writeBlock(&status, newFile);
            ok = position >= 0 && (!on || MakeAAActive(&status, newFile, position) == 0) &&
                 CopyRestofTF(&status, oldFile, newFile, action) == 1;
        }
    }
    TfStatus closing{};
    lUxt_Close(&closing, &oldFile);
    if (lUxt_Close(ok ? &status : &closing, &newFile) != 0) ok = false;
    if (!ok) {
        lStx_ReportFileError(&status);
        Isy_DeleteFile(newPath);
        return 1;
    }
    const int failed = Imi_PutFile(IMI_FILE_RULES, newPath, 0, 0, outcome) != 0;
    Isy_DeleteFile(newPath);
    return failed;
}

// Reads the local copy of the rule file into the settings, as its dialog
// showed them. 0, or 1 with 2701.
int lUxt_ReadShown(const char* rulesPath)
{
    TfStatus status{};
    InitGlobals();
    TfHandle file = xtf_OpenNamedFile(&status, rulesPath, 0);
    bool ok = file >= 0 && GetAASettings(&status, file) == 1;
    if (lUxt_Close(&status, &file) != 0) ok = false;
    if (!ok) {
        lStx_ReportFileError(&status);
        return 1;
    }
    return 0;
}

// One file that goes with a rule (110, 111 or 112): the new content to store,
// and the content the server held before, kept to be put back.
struct RulePart {
    int number;
    int action;
    int flag;
    const char* path;
    char old[UXT_PATHSIZE];
    bool stored;
};

// Fetches what the server holds of the part into part.old (a server without
// it: an empty file, or an empty list for the recipients). 0 or 1.
int lUxt_KeepOld(RulePart& part)
{
    part.stored = false;
    return lUxt_GetPart(part.number, part.action, part.old);
}

// What the server holds of each part and of the rule, by action: the
// message that says so. Every other holding (none that one connection can
// leave) gets ERR_STORE_UNKNOWN, which claims nothing.
struct HeldMessage {
    int action;
    UxtHeld part0, part1, rule;
    int message;
};
constexpr UxtHeld O = UxtHeld::Old, N = UxtHeld::New, E = UxtHeld::Either;
constexpr HeldMessage kHeldMessages[] = {
    // recipient list, comments, rule
    {IMI_ACTION_FORWARD, N, O, O, ERR_FWD_PARTLY},
    {IMI_ACTION_FORWARD, N, N, O, ERR_FWD_NOTPUTBACK},
    {IMI_ACTION_FORWARD, N, N, E, ERR_FWD_RULEUNKNOWN},
    {IMI_ACTION_FORWARD, E, O, O, ERR_FWD_LISTUNKNOWN},
    {IMI_ACTION_FORWARD, N, E, O, ERR_FWD_COMMENTSUNKNOWN},
    {IMI_ACTION_FORWARD, O, N, O, ERR_FWD_COMMENTSNOTPUTBACK},
    {IMI_ACTION_FORWARD, E, N, O, ERR_FWD_COMMENTSNEWLISTUNKNOWN},
    {IMI_ACTION_FORWARD, O, E, O, ERR_FWD_LISTBACKCOMMENTSUNKNOWN},
    // text, -, rule
    {IMI_ACTION_REPLY, N, O, O, ERR_REPLY_NOTPUTBACK},
    {IMI_ACTION_REPLY, N, O, E, ERR_REPLY_RULEUNKNOWN},
    {IMI_ACTION_REPLY, E, O, O, ERR_REPLY_TEXTUNKNOWN},
};

// Stores the parts, then the rule file (storeRules, which sets the outcome
// of its store). A store is done when the server answered it (also when
// only what followed its answer failed). When a store is not done, the
// parts already stored get the server's old content back, so that a refused
// store changes nothing; when that cannot be done, or an answer was lost,
// the low-level slot says what the server now holds (the failure's reason
// follows), and that the connection is lost when it is. 0 or 1.
template <typename StoreRules>
int lUxt_StoreWithRule(int action, RulePart* parts, int count, StoreRules storeRules)
{
    for (int i = 0; i < count; ++i) parts[i].old[0] = '\0';
    auto discardOld = [&]() {
        for (int i = 0; i < count; ++i) lUxt_Discard(parts[i].old);
    };
    for (int i = 0; i < count; ++i) {
        if (lUxt_KeepOld(parts[i]) != 0) {
            discardOld();
            return 1;
        }
    }
    UxtStoreFailure failure{action, -1, IMI_OUTCOME_DONE, {IMI_OUTCOME_NOTSENT, IMI_OUTCOME_NOTSENT}};
    for (int i = 0; i < count && failure.failedStage < 0; ++i) {
        (void)Imi_PutFile(parts[i].number, parts[i].path, parts[i].action, parts[i].flag, &failure.failed);
        if (failure.failed == IMI_OUTCOME_DONE) {
            parts[i].stored = true;
        } else {
            failure.failedStage = i;
        }
    }
    if (failure.failedStage < 0) {
        (void)storeRules(&failure.failed);
        if (failure.failed != IMI_OUTCOME_DONE) failure.failedStage = count;
    }
    if (failure.failedStage < 0) {
        discardOld();
        return 0;
    }
    const GlobalErrorRecord reason = tGlobalError;
    for (int i = 0; i < count; ++i) {
        if (parts[i].stored)
            (void)Imi_PutFile(parts[i].number, parts[i].old, parts[i].action, parts[i].flag, &failure.putBack[i]);
    }
    discardOld();
    tGlobalError = reason;
    const int message = Uxt_StoreFailureMessage(failure);
    std::string told = message != 0 ? Cat_Text(CAT_SET_ERRORS, message) : "";
    if (fatalUALerror != 0) {
        if (!told.empty()) told += "\n";
        told += Cat_Text(CAT_SET_ERRORS, ERR_CONNECTIONLOST);
    }
    if (!told.empty()) {
        // The reason of the failure follows, as far as it fits.
        if (reason.lowText[0] != '\0') told += std::string("\n\n") + reason.lowText;
        tGlobalError.lowNumber = message != 0 ? message : reason.lowNumber;
        if (tGlobalError.lowNumber == 0) tGlobalError.lowNumber = ERR_CONNECTIONLOST;
        std::snprintf(tGlobalError.lowText, sizeof tGlobalError.lowText, "%s", told.c_str());
    }
    return 1;
}

}  // namespace

int Uxt_HeldAfterFailure(const UxtStoreFailure& failure, UxtHeld held[UXT_MAXPARTS + 1])
{
    const int parts = failure.action == IMI_ACTION_FORWARD ? 2 : 1;
    // A store done leaves the new content, a put-back done the old; an
    // answer lost leaves either; a refusal, or nothing sent, what was there.
    auto ofStore = [](ImiOutcome outcome) {
        if (outcome == IMI_OUTCOME_UNKNOWN) return UxtHeld::Either;
        return outcome == IMI_OUTCOME_DONE ? UxtHeld::New : UxtHeld::Old;
    };
    auto ofPutBack = [](ImiOutcome outcome) {
        if (outcome == IMI_OUTCOME_UNKNOWN) return UxtHeld::Either;
        return outcome == IMI_OUTCOME_DONE ? UxtHeld::Old : UxtHeld::New;
    };
    for (int stage = 0; stage <= parts; ++stage) {
        if (stage < failure.failedStage) {
            held[stage] = stage < parts ? ofPutBack(failure.putBack[stage]) : UxtHeld::New;
        } else if (stage == failure.failedStage) {
            held[stage] = ofStore(failure.failed);
        } else {
            held[stage] = UxtHeld::Old;
        }
    }
    return parts;
}

int Uxt_StoreFailureMessage(const UxtStoreFailure& failure)
{
    UxtHeld held[UXT_MAXPARTS + 1];
    const int parts = Uxt_HeldAfterFailure(failure, held);
    const UxtHeld part1 = parts > 1 ? held[1] : UxtHeld::Old;
    if (held[0] == UxtHeld::Old && part1 == UxtHeld::Old && held[parts] == UxtHeld::Old) return 0;
    for (const HeldMessage& m : kHeldMessages)
        if (m.action == failure.action && m.part0 == held[0] && m.part1 == part1 && m.rule == held[parts])
            return m.message;
    return ERR_STORE_UNKNOWN;
}

void InitGlobals()
{
    AF_Active = AF_Present = AF_ParseFailed = 0;
    AR_Active = AR_Present = AR_ParseFailed = 0;
    InitAFSettings();
    InitARSettings();
}

int GetAASettings(TfStatus* status, TfHandle file)
{
    // Every block of the file is read, whatever their order; blocks of other
    // actions are passed over with their records. A second block of an action
    // is more than its dialog can show: the choices then show their defaults
    // and the rule counts as on when any of its blocks is active.
    bool forwardSeen = false;
    bool replySeen = false;
    TfRecord record;
    for (;;) {
        const int r = lUxt_Read(status, file, &record);
        if (r == RD_END) break;
        if (r == RD_FAIL) return 0;
        if (lUxt_Type(status, &record) != UXT_REC_BLOCK) continue;
        const int active = (xtf_GetINT32(status, &record, 16) & 1) == 0;
        const std::int32_t action = xtf_GetINT32(status, &record, 20);
        if (action == IMI_ACTION_FORWARD) {
            if (forwardSeen) AF_ParseFailed = 1;
            forwardSeen = true;
            AF_Active = AF_Active || active;
            if (ParseAutoForward(status, file) != 0) return 0;
        } else if (action == IMI_ACTION_REPLY) {
            if (replySeen) AR_ParseFailed = 1;
            replySeen = true;
            AR_Active = AR_Active || active;
            if (ParseAutoReply(status, file) != 0) return 0;
        }
    }
    return xtf_UnreadFile(status, file) == 0 ? 1 : 0;
}

int WriteAAHeader(TfStatus* status, TfHandle file)
{
    return lUxt_Append(status, file, UXT_REC_HEADER, [&](TfRecord& r) {
        return xtf_PutINT16(status, &r, 16, 1) == 0 && xtf_PutINT16(status, &r, 18, 0) == 0 &&
               xtf_PutINT16(status, &r, 20, 2) == 0 && xtf_PutINT16(status, &r, 22, 1002) == 0;
    });
}

long WriteNewAF(TfStatus* status, TfHandle file, int personal, int privateMail, int coConf, int deleteOriginal,
                int commentsPresent, int keepSender)
{
    const long position = lUxt_AppendBlockStart(status, file, IMI_ACTION_FORWARD);
    if (position < 0) return -1;
    if (!personal || !privateMail || !coConf) {
        if (lUxt_AppendGroup(status, file, 0) != 0) return -1;
        if (!personal && lUxt_AppendTest(status, file, 1, ATTR_SENSITIVITY, 1, VAL_PERSONAL) != 0) return -1;
        if (!privateMail && lUxt_AppendTest(status, file, 1, ATTR_SENSITIVITY, 1, VAL_PRIVATE) != 0) return -1;
        if (!coConf && lUxt_AppendTest(status, file, 1, ATTR_SENSITIVITY, 1, VAL_COCONF) != 0) return -1;
        if (lUxt_AppendEmpty(status, file, UXT_REC_GROUPEND) != 0) return -1;
    }
    const int flags = (commentsPresent ? 1 : 0) | (keepSender ? 4 : 0);
    if (lUxt_Append(status, file, UXT_REC_FORWARD, [&](TfRecord& r) {
            return xtf_PutINT32(status, &r, 16, 1) == 0 && xtf_PutINT32(status, &r, 20, flags) == 0 &&
                   xtf_PutINT32(status, &r, 24, ITEM_TEXT) == 0;
        }) != 0) {
        return -1;
    }
    if (deleteOriginal && lUxt_AppendEmpty(status, file, UXT_REC_DELETE) != 0) return -1;
    return position;
}

long WriteNewAR(TfStatus* status, TfHandle file, int all, int urgent, int withAcks)
{
    const long position = lUxt_AppendBlockStart(status, file, IMI_ACTION_REPLY);
    if (position < 0) return -1;
    if (!all) {
        const bool both = urgent && withAcks;
        if (both && lUxt_AppendGroup(status, file, 1) != 0) return -1;
        if (urgent && lUxt_AppendTest(status, file, 0, ATTR_PRIORITY, 5, VAL_URGENT) != 0) return -1;
        if (withAcks && lUxt_AppendTest(status, file, 0, ATTR_ACKLEVEL, 5, VAL_ACK_READ) != 0) return -1;
        if (both && lUxt_AppendEmpty(status, file, UXT_REC_GROUPEND) != 0) return -1;
    }
    const char* title = Cat_Text(1, TXT_REPLY_TITLE);
    if (lUxt_Append(status, file, UXT_REC_REPLY, [&](TfRecord& r) {
            int next = 0;
            return xtf_PutINT32(status, &r, 16, 0) == 0 && xtf_PutINT32(status, &r, 20, 1) == 0 &&
                   xtf_PutINT32(status, &r, 24, ITEM_TEXT) == 0 && xtf_PutINT32(status, &r, 32, 0) == 0 &&
                   xtf_PutString(status, &r, 36, &next, "") == 0 && xtf_PutString(status, &r, next, &next, "") == 0 &&
                   xtf_PutString(status, &r, next, &next, title) == 0;
        }) != 0) {
        return -1;
    }
    return position;
}

int MakeAAActive(TfStatus* status, TfHandle file, long position)
{
    TfRecord record;
    if (xtf_GotoRecord(status, file, position) != 0) return -1;
    if (xtf_ReadRecord(status, file, &record) != 0) {
        // A block start written just before cannot be missing; the end of
        // the file here is as much a failure as a bad record.
        return -1;
    }
    if (xtf_GetINT32(status, &record, 4) != UXT_REC_BLOCK) {
        *status = {1, TF_SRC_FILE, TF_ERR_MISMATCH};
        return -1;
    }
    if (xtf_PutINT32(status, &record, 16, 0) != 0) return -1;
    return xtf_OverwriteRecord(status, file, &record) == 0 ? 0 : -1;
}

int CopyUptoAA(TfStatus* status, TfHandle oldFile, TfHandle newFile, int action)
{
    // Where the new block goes: in place of the first block of this action;
    // in a file without one, before the first block of a higher action, or
    // at the end. The file is looked through first, then read again from
    // its first record.
    bool hasBlock = false;
    TfRecord record;
    for (;;) {
        const int r = lUxt_Read(status, oldFile, &record);
        if (r == RD_END) break;
        if (r == RD_FAIL) return 0;
        if (lUxt_Type(status, &record) == UXT_REC_BLOCK && xtf_GetINT32(status, &record, 20) == action) {
            hasBlock = true;
            break;
        }
    }
    if (xtf_UnreadFile(status, oldFile) != 0) return 0;
    for (;;) {
        const int r = lUxt_Read(status, oldFile, &record);
        if (r == RD_END) return 1;
        if (r == RD_FAIL) return 0;
        const int type = lUxt_Type(status, &record);
        if (type == UXT_REC_HEADER) continue;  // the new file has its own
        if (type == UXT_REC_BLOCK) {
            const std::int32_t blockAction = xtf_GetINT32(status, &record, 20);
            if (blockAction == action) return SkipToNextAA(status, oldFile) == 0 ? 1 : 0;
            if (!hasBlock && blockAction > action) return xtf_UnreadRecord(status, oldFile) == 0 ? 1 : 0;
        }
        if (xtf_AppendRecord(status, newFile, &record) != 0) return 0;
    }
}

int CopyRestofTF(TfStatus* status, TfHandle oldFile, TfHandle newFile, int action)
{
    TfRecord record;
    for (;;) {
        const int r = lUxt_Read(status, oldFile, &record);
        if (r == RD_END) return 1;
        if (r == RD_FAIL) return 0;
        const int type = lUxt_Type(status, &record);
        if (type == UXT_REC_HEADER) continue;  // exactly one header per file
        if (action != 0 && type == UXT_REC_BLOCK && xtf_GetINT32(status, &record, 20) == action) {
            // A further block of the action replaced: it goes with the first.
            if (SkipToNextAA(status, oldFile) != 0) return 0;
            continue;
        }
        if (xtf_AppendRecord(status, newFile, &record) != 0) return 0;
    }
}

int CopyKeepingAA(TfStatus* status, TfHandle oldFile, TfHandle newFile, int action, int on)
{
    TfRecord record;
    for (;;) {
        const int r = lUxt_Read(status, oldFile, &record);
        if (r == RD_END) return 1;
        if (r == RD_FAIL) return 0;
        const int type = lUxt_Type(status, &record);
        if (type == UXT_REC_HEADER) continue;
        if (on >= 0 && type == UXT_REC_BLOCK && xtf_GetINT32(status, &record, 20) == action) {
            const std::int32_t flags = xtf_GetINT32(status, &record, 16);
            const std::int32_t wanted = on ? (flags & ~1) : (flags | 1);
            if (wanted != flags && xtf_PutINT32(status, &record, 16, wanted) != 0) return 0;
        }
        if (xtf_AppendRecord(status, newFile, &record) != 0) return 0;
    }
}

void lStx_ReportFileError(const TfStatus* status)
{
    UTR_FUNC("lSdl_ReportFileError");
    if (GlobalTracingLevel & TRACE_MSGS) Utr_Msgf("dl file error is %d-%d", status->source, status->code);
    Err_SetLowLevel(ERR_FILE, status->source, status->code);
}

int Uxt_GetAutoForwardSettings(int* on, int* coConf, int* privateMail, int* personal, int* keepSender,
                               int* deleteOriginal, char* commentsPath, char* recipientsPath, char* rulesPath)
{
    UTR_FUNC("Uxt_GetAutoForwardSettings");
    commentsPath[0] = recipientsPath[0] = '\0';
    if (lUxt_GetAASettings(rulesPath) != 0) return 1;
    if (lUxt_GetPart(IMI_FILE_FWDLIST, IMI_ACTION_FORWARD, recipientsPath) != 0 ||
        lUxt_GetPart(IMI_FILE_FWDCOMMENTS, IMI_ACTION_FORWARD, commentsPath) != 0) {
        // Nothing that was fetched stays behind, the rule file's copy included.
        lUxt_Discard(recipientsPath);
        lUxt_Discard(commentsPath);
        lUxt_Discard(rulesPath);
        return 1;
    }
    *on = AF_Active;
    *coConf = AF_CoConf;
    *privateMail = AF_Private;
    *personal = AF_Personal;
    *keepSender = AF_OrigCreator;
    *deleteOriginal = AF_Delete;
    return 0;
}

int Uxt_GetAutoReplySettings(int* on, int* all, int* urgent, int* withAcks, char* textPath, char* rulesPath)
{
    UTR_FUNC("Uxt_GetAutoReplySettings");
    textPath[0] = '\0';
    if (lUxt_GetAASettings(rulesPath) != 0) return 1;
    if (lUxt_GetPart(IMI_FILE_AUTOREPLY, IMI_ACTION_REPLY, textPath) != 0) {
        lUxt_Discard(rulesPath);
        return 1;
    }
    *on = AR_Active;
    *all = AR_All;
    *urgent = AR_Urgent;
    *withAcks = AR_ReadReply;
    return 0;
}

int Uxt_SetAutoForwardSettings(int on, int coConf, int privateMail, int personal, int keepSender,
                               int deleteOriginal, const char* commentsPath, const char* recipientsPath,
                               const char* rulesPath)
{
    UTR_FUNC("Uxt_SetAutoForwardSettings");
    // A rule that holds more than the dialog can show keeps its blocks when
    // none of the choices it shows was changed.
    if (lUxt_ReadShown(rulesPath) != 0) return 1;
    const bool keep = AF_ParseFailed && coConf == AF_CoConf && privateMail == AF_Private &&
                      personal == AF_Personal && keepSender == AF_OrigCreator && deleteOriginal == AF_Delete;
    std::FILE* comments = std::fopen(commentsPath, "rbe");
    if (comments == nullptr) return 1;
    long size = -1;
    if (std::fseek(comments, 0, SEEK_END) == 0) size = std::ftell(comments);
    std::fclose(comments);
    if (size < 0) return 1;
    const int commentsPresent = size > 0;
    RulePart parts[2] = {{IMI_FILE_FWDLIST, IMI_ACTION_FORWARD, 0, recipientsPath, {}, false},
                         {IMI_FILE_FWDCOMMENTS, IMI_ACTION_FORWARD, 1, commentsPath, {}, false}};
    return lUxt_StoreWithRule(IMI_ACTION_FORWARD, parts, 2,
                              [&](ImiOutcome* outcome) {
                                  return lUxt_StoreRules(rulesPath, IMI_ACTION_FORWARD, on, keep,
                                                         on == AF_Active ? -1 : on, outcome,
                                                         [&](TfStatus* status, TfHandle file) {
                                                             return WriteNewAF(status, file, personal, privateMail,
                                                                               coConf, deleteOriginal,
                                                                               commentsPresent, keepSender);
                                                         });
                              });
}

int Uxt_SetAutoReplySettings(int on, int all, int urgent, int withAcks, const char* textPath, const char* rulesPath)
{
    UTR_FUNC("Uxt_SetAutoReplySettings");
    if (lUxt_ReadShown(rulesPath) != 0) return 1;
    const bool keep = AR_ParseFailed && all == AR_All && urgent == AR_Urgent && withAcks == AR_ReadReply;
    RulePart parts[1] = {{IMI_FILE_AUTOREPLY, IMI_ACTION_REPLY, 1, textPath, {}, false}};
    return lUxt_StoreWithRule(IMI_ACTION_REPLY, parts, 1, [&](ImiOutcome* outcome) {
        return lUxt_StoreRules(rulesPath, IMI_ACTION_REPLY, on, keep, on == AR_Active ? -1 : on, outcome,
                               [&](TfStatus* status, TfHandle file) {
            return WriteNewAR(status, file, all, urgent, withAcks);
        });
    });
}
