// The full address logic: the components of the name being edited, the
// field rules and the opening of the three address dialogs.
#include "sextaddr.h"

#include "catalog.h"
#include "errrec.h"
#include "gconfig.h"
#include "isystem.h"
#include "sdialogs.h"
#include "serror.h"
#include "uparse.h"
#include "utrace.h"
#include "vextaddr.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

const AvaField AvaFields[SEX_FIELDS] = {
    {0, "40P"},  {1, "16P"},  {2, "5P"},   {3, "3P"},   {4, "32P"},  {5, "32P"},   {6, "32P"},   {7, "32P"},
    {8, "64P"},  {9, "S"},    {10, "16P"}, {11, "16P"}, {12, "15N"}, {13, "32N"},  {14, "24P"},  {15, "8P"},
    {16, "128X"}, {17, "8P"}, {18, "128X"}, {19, "8P"}, {20, "128X"}, {21, "8P"}, {22, "128X"}, {23, "512F"},
};

char* szNameComponents[SEX_COMPONENTS] = {};

namespace {

// Catalogue numbers.
constexpr int ESX_PRINTABLE = 3801;
constexpr int ESX_NUMERIC = 3802;
constexpr int ESX_CONTROL = 3803;
constexpr int ESX_COUNTRY = 3804;
constexpr int ESX_TOOLONG = 3805;
constexpr int ESX_SURNAME = 3806;
constexpr int ESX_MEMORY = 3807;
constexpr int ESX_NOTCARRIED = 3808;
constexpr int ESX_NAMETOOLONG = 3809;
constexpr int ESX_NOTASTYPED = 3810;
constexpr int TSX_X400PRESENT = 2801;
constexpr int TSX_OK = 2802;
constexpr int TSX_REMOVEX400 = 2803;

constexpr const char* PRINTABLE_SET = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'()0+-/:=?.,";
constexpr const char* NUMERIC_SET = "0123456789 ";
constexpr const char* FOREIGN_TYPE = "FGNADR";
constexpr char ESCAPE = '\x1b';

char gszErrorText[SEX_ERRORSIZE];

// The name of every field in the refusals of OK, as its dialog labels it.
const char* const kFieldNames[SEX_FIELDS] = {
    "Surname",           "Given Name",    "Initials",      "Generation",    "Org Unit 1",    "Org Unit 2",
    "Org Unit 3",        "Org Unit 4",    "Org Name",      "Country",       "Admin Domain",  "Private Domain",
    "X.121 Address",     "UA Unique Address", "Term Id",   "Type 1",        "Value 1",       "Type 2",
    "Value 2",           "Type 3",        "Value 3",       "Type 4",        "Value 4",       "Foreign Address",
};

char lSex_Class(int field)
{
    const char* spec = AvaFields[field].spec;
    const std::size_t n = std::strlen(spec);
    return n > 0 ? spec[n - 1] : 'P';
}

bool lSex_Empty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// Every character's code within low..high.
bool lSex_InRange(const char* text, int low, int high)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        if (*p < low || *p > high) return false;
    }
    return true;
}

// The bytes that would end or split a field of a server command or of a
// name never enter a component.
bool lSex_FramingByte(char c)
{
    return c == '\x02' || c == '\x03' || c == '\x1c' || c == '\x1d';
}

void lSex_ShowOutOfMemory()
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
    Err_SetUserLevel(ESX_MEMORY);
    Ser_DisplayError();
}

// The type field of a value field (16, 18, 20, 22), and the type's default.
int lSex_TypeOf(int valueField)
{
    return valueField - 1;
}

// The four values joined, at most SEX_MAXFOREIGN characters.
void lSex_JoinForeign(char* out)
{
    out[0] = '\0';
    std::size_t len = 0;
    for (int k = 0; k < SEX_PIECES; ++k) {
        const char* value = szNameComponents[16 + 2 * k];
        if (value == nullptr) continue;
        const std::size_t n = std::strlen(value);
        const std::size_t take = len + n > static_cast<std::size_t>(SEX_MAXFOREIGN) ? SEX_MAXFOREIGN - len : n;
        std::memcpy(out + len, value, take);
        len += take;
        out[len] = '\0';
    }
}

void lSex_ReplaceWildcards(char* text, char from, char to)
{
    if (from == '\0' || to == '\0') return;
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == from) *p = to;
    }
}

// Asks the question with the single button "OK".
void lSex_Refuse(int question)
{
    (void)Sdg_StandardDialog(Cat_Text(CAT_SET_UI, question), Cat_Text(CAT_SET_UI, TSX_OK), "", "");
}

// The copies of every component; false (and nothing kept) when one could
// not be allocated.
bool lSex_CopyComponents(char** copies)
{
    for (int f = 0; f < SEX_COMPONENTS; ++f) {
        copies[f] = nullptr;
        if (szNameComponents[f] == nullptr) continue;
        copies[f] = strdup(szNameComponents[f]);
        if (copies[f] == nullptr) {
            for (int g = 0; g < f; ++g) std::free(copies[g]);
            return false;
        }
    }
    return true;
}

// Whether every component is as in copies.
bool lSex_SameComponents(char* const* copies)
{
    for (int f = 0; f < SEX_COMPONENTS; ++f) {
        const char* now = szNameComponents[f] != nullptr ? szNameComponents[f] : "";
        const char* then = copies[f] != nullptr ? copies[f] : "";
        if (std::strcmp(now, then) != 0) return false;
    }
    return true;
}

}  // namespace

// ---- Field rules ----

int lSex_TestFieldContent(const char* text, const char* allowed)
{
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::strchr(allowed, *p) == nullptr) return 0;
    }
    return 1;
}

int lSex_TestCountryField(const char* text)
{
    const std::size_t n = std::strlen(text);
    if (n == 1) return text[0] == ' ' ? 1 : 0;
    if (n == 2) return lSex_TestFieldContent(text, PRINTABLE_SET);
    if (n == 3) return lSex_TestFieldContent(text, NUMERIC_SET);
    return 0;
}

int lSex_CheckFieldLen(const char* text, int field)
{
    if (field < 0 || field >= SEX_FIELDS || lSex_Class(field) == 'S') return 0;
    const char* spec = AvaFields[field].spec;
    int maximum = 0;
    Isy_StringToInt(&maximum, spec, static_cast<int>(std::strlen(spec)));
    return static_cast<int>(M_strlen(text)) > maximum ? ESX_TOOLONG : 0;
}

int lSex_CheckField(const char* text, int field)
{
    if (field < 0 || field >= SEX_FIELDS) return 0;
    if (lSex_Empty(text)) return field == 0 ? ESX_SURNAME : 0;
    const int length = lSex_CheckFieldLen(text, field);
    if (length != 0) return length;
    switch (lSex_Class(field)) {
    case 'P': return lSex_TestFieldContent(text, PRINTABLE_SET) ? 0 : ESX_PRINTABLE;
    case 'N': return lSex_TestFieldContent(text, NUMERIC_SET) ? 0 : ESX_NUMERIC;
    case 'X': return lSex_InRange(text, 32, 127) ? 0 : ESX_CONTROL;
    case 'F': return lSex_InRange(text, 1, 127) ? 0 : ESX_CONTROL;
    case 'S': return lSex_TestCountryField(text) ? 0 : ESX_COUNTRY;
    default: return 0;
    }
}

const char* lSex_GetError(const char* text, int field)
{
    const int number = lSex_CheckField(text, field);
    if (number == 0) return nullptr;
    std::snprintf(gszErrorText, sizeof gszErrorText, "%s", Cat_Text(CAT_SET_ERRORS, number));
    return gszErrorText;
}

// ---- Components ----

int lSex_PutStringInPart(int field, const char* text)
{
    if (field < 0 || field >= SEX_COMPONENTS) return 0;
    std::free(szNameComponents[field]);
    szNameComponents[field] = nullptr;
    if (lSex_Empty(text)) return 0;
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    if (copy == nullptr) return 1;
    char* out = copy;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!lSex_FramingByte(*p)) *out++ = *p;
    }
    *out = '\0';
    if (copy[0] == '\0') {
        std::free(copy);
        return 0;
    }
    szNameComponents[field] = copy;
    return 0;
}

void lSex_FreeComponents()
{
    for (char*& component : szNameComponents) {
        std::free(component);
        component = nullptr;
    }
}

int lSex_SetField(int field)
{
    if (field < 0 || field >= SEX_FIELDS) return 0;
    if (field == SEX_FOREIGN) {
        char joined[SEX_MAXFOREIGN + 1];
        lSex_JoinForeign(joined);
        if (Wex_SetField(field, joined, lSex_GetError(joined, field)) == -1) {
            lSex_ShowOutOfMemory();
            return 1;
        }
        return 0;
    }
    if (field >= 16 && field <= 22 && field % 2 == 0) {
        const int type = lSex_TypeOf(field);
        if (!lSex_Empty(szNameComponents[field]) && lSex_Empty(szNameComponents[type])) {
            char name[8];
            std::snprintf(name, sizeof name, "%s%d", FOREIGN_TYPE, (field - 16) / 2 + 1);
            if (lSex_PutStringInPart(type, name) != 0 || Wex_SetField(type, name, nullptr) == -1) {
                lSex_ShowOutOfMemory();
                return 1;
            }
        }
    }
    const char* text = szNameComponents[field];
    if (Wex_SetField(field, text != nullptr ? text : "", lSex_GetError(text, field)) == -1) {
        lSex_ShowOutOfMemory();
        return 1;
    }
    return 0;
}

void Sex_UserFieldChange(int field, const char* text)
{
    UTR_FUNC("Sex_UserFieldChange");
    if (field < 0 || field >= SEX_FIELDS) return;
    if (field < SEX_COMPONENTS) {
        if (lSex_PutStringInPart(field, text) != 0) {
            lSex_ShowOutOfMemory();
            return;
        }
        (void)lSex_SetField(field);
        return;
    }
    // The foreign address: its bytes as they will be kept, in four values.
    char clean[SEX_MAXFOREIGN + 1];
    int length = 0;
    for (const char* p = text != nullptr ? text : ""; *p != '\0' && length < SEX_MAXFOREIGN; ++p) {
        if (!lSex_FramingByte(*p)) clean[length++] = *p;
    }
    clean[length] = '\0';
    for (int k = 0; k < SEX_PIECES; ++k) {
        char piece[SEX_PIECE + 1];
        const int start = k * SEX_PIECE;
        const int n = length > start ? (length - start < SEX_PIECE ? length - start : SEX_PIECE) : 0;
        std::memcpy(piece, clean + (n > 0 ? start : 0), static_cast<std::size_t>(n));
        piece[n] = '\0';
        if (lSex_PutStringInPart(16 + 2 * k, piece) != 0) {
            lSex_ShowOutOfMemory();
            return;
        }
        if (lSex_SetField(16 + 2 * k) != 0) return;
    }
    (void)lSex_SetField(SEX_FOREIGN);
}

// ---- The name ----

int lSex_ParseORN(const char* orName, int* starts, int* lengths)
{
    int count = 0;
    const char* p = orName;
    while (*p != '\0' && count < SEX_COMPONENTS) {
        const char* end = std::strchr(p, UPA_SEPARATOR);
        const int n = end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
        starts[count] = static_cast<int>(p - orName);
        lengths[count] = n;
        ++count;
        if (end == nullptr) break;
        p = end + 1;
    }
    return count;
}

int lSex_SafeCut(const char* text, int len, int cut)
{
    if (cut >= len) return len;
    if (cut <= 0) return 0;
    // An escape sequence: ESC, intermediate bytes 0x20-0x2F, a final byte
    // 0x30-0x7E. Cut before its ESC when the cut would fall inside it.
    for (int e = cut - 1; e >= 0; --e) {
        const unsigned char c = static_cast<unsigned char>(text[e]);
        if (c == static_cast<unsigned char>(ESCAPE)) {
            int end = e + 1;
            while (end < len && text[end] >= 0x20 && text[end] <= 0x2f) ++end;
            if (end < len && text[end] >= 0x30 && text[end] <= 0x7e) ++end;
            if (end > cut) cut = e;
            break;
        }
        // Only intermediate bytes can stand between an ESC and the cut
        // (and the final byte right before the cut).
        if (!(c >= 0x20 && c <= 0x2f) && e != cut - 1) break;
    }
    // A UTF-8 continuation byte at the cut: back to its lead byte.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    return cut;
}

int lSex_ComposeName(char* orName)
{
    int length = 0;
    orName[0] = '\0';
    for (int f = 0; f < SEX_COMPONENTS; ++f) {
        const char* component = szNameComponents[f] != nullptr ? szNameComponents[f] : "";
        const int n = static_cast<int>(std::strlen(component));
        if (length + n + 1 > SEX_MAXNAME) {
            const int room = SEX_MAXNAME - length < n ? SEX_MAXNAME - length : n;
            const int take = lSex_SafeCut(component, n, room);
            std::memcpy(orName + length, component, static_cast<std::size_t>(take));
            length += take;
            orName[length] = '\0';
            break;
        }
        std::memcpy(orName + length, component, static_cast<std::size_t>(n));
        length += n;
        orName[length++] = UPA_SEPARATOR;
        orName[length] = '\0';
    }
    // An ORName ends with its last field: empty fields at the end go, so
    // that an empty attribute type does not make a foreign address X.400.
    while (length > 0 && orName[length - 1] == UPA_SEPARATOR) orName[--length] = '\0';
    return length;
}

void lSex_FitDisplay(char* orName, char* display)
{
    char formatted[UPA_DISPLAYSIZE];
    for (;;) {
        Upa_FormatName(orName, formatted);
        if (std::strlen(formatted) <= static_cast<std::size_t>(SEX_MAXNAME)) break;
        int length = static_cast<int>(std::strlen(orName));
        while (length > 0 && orName[length - 1] == UPA_SEPARATOR) --length;
        int boundary = length;
        while (boundary > 0 && orName[boundary - 1] != UPA_SEPARATOR) --boundary;
        if (boundary > 0) {
            // Drop the last field, at its separator.
            length = boundary - 1;
        } else {
            // One field only: one character less, at a safe place.
            length = lSex_SafeCut(orName, length, length - 1);
        }
        orName[length] = '\0';
    }
    std::memcpy(display, formatted, std::strlen(formatted) + 1);
}

void lSex_DescribeChar(const char* text, int at, char* out, std::size_t size)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + at;
    // One character as the character type counts it: a byte in the
    // program's single-byte ISO 8859-1, a whole sequence under a multibyte
    // one (a byte that starts none by itself).
    const long rest = static_cast<long>(std::strlen(text + at));
    int n = static_cast<int>(M_mboffset(text + at, rest, 1));
    if (n < 1) n = 1;
    if (n > MB_LEN_MAX) n = MB_LEN_MAX;
    std::size_t len = 0;
    auto put = [&](const char* piece) {
        const int written = std::snprintf(out + len, size - len, "%s", piece);
        if (written > 0) len += static_cast<std::size_t>(written) < size - len ? static_cast<std::size_t>(written) : size - len - 1;
    };
    out[0] = '\0';
    // A control character is named by its code only.
    if (!(p[0] < 0x20 || p[0] == 0x7f)) {
        char shown[MB_LEN_MAX + 4] = {'"'};
        std::memcpy(shown + 1, p, static_cast<std::size_t>(n));
        shown[n + 1] = '"';
        shown[n + 2] = ' ';
        shown[n + 3] = '\0';
        put(shown);
    }
    put("(");
    for (int k = 0; k < n; ++k) {
        char code[8];
        std::snprintf(code, sizeof code, "%s0x%02X", k > 0 ? " " : "", p[k]);
        put(code);
    }
    put(")");
}

namespace {

// The composed name's fields (with the wildcard as 0x1F), split.
struct SexFields {
    std::string field[SEX_COMPONENTS];
};

SexFields lSex_Split(const char* orName)
{
    SexFields out;
    int index = 0;
    for (const char* p = orName; *p != '\0'; ++p) {
        if (*p == UPA_SEPARATOR) {
            if (++index >= SEX_COMPONENTS) break;
            continue;
        }
        out.field[index] += *p;
    }
    return out;
}

// Whether the name is written as an X.400 address: a field 8 to 14 set or an
// attribute type that is not a foreign-address type (as the codec decides).
bool lSex_IsX400(const SexFields& name)
{
    for (int f = 8; f <= 14; ++f) {
        if (!name.field[f].empty()) return true;
    }
    for (int f = 15; f <= 21; f += 2) {
        if (!name.field[f].empty() && name.field[f].compare(0, 6, FOREIGN_TYPE) != 0) return true;
    }
    return false;
}

std::string lSex_JoinValues(const SexFields& name)
{
    std::string out;
    for (int f = 16; f <= 22; f += 2) out += name.field[f];
    return out;
}

// Refuses OK: the field's text cannot reach the server as typed; at is the
// first character that would be changed or lost (-1 for none known).
int lSex_RefuseField(int field, const std::string& typed, int at)
{
    tGlobalError.lowNumber = 0;
    tGlobalError.lowText[0] = '\0';
    if (at < 0 || at >= static_cast<int>(typed.size())) {
        // Nothing typed was lost: the name took another shape, which only a
        // name without a surname does.
        if (szNameComponents[0] == nullptr) {
            Err_SetUserLevel(ESX_SURNAME);
        } else {
            Err_SetUserLevel(ESX_NOTASTYPED, kFieldNames[field]);
        }
    } else {
        char described[40];
        lSex_DescribeChar(typed.c_str(), at, described, sizeof described);
        Err_SetUserLevel(ESX_NOTCARRIED, kFieldNames[field], described, at + 1);
    }
    Ser_DisplayError();
    return 1;
}

// The first position where two texts differ, -1 when they are equal.
int lSex_FirstDifference(const std::string& a, const std::string& b)
{
    if (a == b) return -1;
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return static_cast<int>(i);
}

}  // namespace

int lSex_CheckName()
{
    // The components as they will travel: the wildcard as 0x1F.
    SexFields typed;
    const char wildCard = tGlobalConfig.WildCardCharacter;
    int lastSet = -1;
    for (int f = 0; f < SEX_COMPONENTS; ++f) {
        std::string text = szNameComponents[f] != nullptr ? szNameComponents[f] : "";
        for (char& c : text) {
            if (wildCard != '\0' && c == wildCard) c = UPA_WILDCARD;
        }
        typed.field[f] = text;
        if (!text.empty()) lastSet = f;
    }
    const bool isX400 = lSex_IsX400(typed);
    auto shownField = [&](int f) { return !isX400 && f >= 15 ? SEX_FOREIGN : f; };

    // 1. Characters no ORName carries: bytes from 0x80 up anywhere, control
    // bytes in the personal name (parsing makes blanks of them).
    for (int f = 0; f < SEX_COMPONENTS; ++f) {
        const std::string& text = typed.field[f];
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 0x80 || (f <= 3 && c < 0x20 && c != static_cast<unsigned char>(UPA_WILDCARD))) {
                if (shownField(f) == SEX_FOREIGN) {
                    const std::string joined = lSex_JoinValues(typed);
                    int at = static_cast<int>(i);
                    for (int g = 16; g < f; g += 2) at += static_cast<int>(typed.field[g].size());
                    return lSex_RefuseField(SEX_FOREIGN, joined, at);
                }
                return lSex_RefuseField(f, text, static_cast<int>(i));
            }
        }
    }

    // 2. The length: the composed name and its display form must fit.
    std::string composed;
    for (int f = 0; f <= lastSet; ++f) {
        if (f > 0) composed += UPA_SEPARATOR;
        composed += typed.field[f];
        if (composed.size() > static_cast<std::size_t>(SEX_MAXNAME)) {
            tGlobalError.lowNumber = 0;
            tGlobalError.lowText[0] = '\0';
            Err_SetUserLevel(ESX_NAMETOOLONG, SEX_MAXNAME, kFieldNames[shownField(f)]);
            Ser_DisplayError();
            return 1;
        }
    }
    char display[UPA_DISPLAYSIZE];
    Upa_FormatName(composed.c_str(), display);
    if (std::strlen(display) > static_cast<std::size_t>(SEX_MAXNAME)) {
        tGlobalError.lowNumber = 0;
        tGlobalError.lowText[0] = '\0';
        // Only a few characters over (the display form is at most three
        // longer): the longest field is the one to shorten.
        int longest = 0;
        for (int f = 1; f < SEX_COMPONENTS; ++f) {
            if (typed.field[f].size() > typed.field[longest].size()) longest = f;
        }
        Err_SetUserLevel(ESX_NAMETOOLONG, SEX_MAXNAME, kFieldNames[shownField(longest)]);
        Ser_DisplayError();
        return 1;
    }

    // 3. The display form parsed again must give every field back.
    char again[UPA_NAMESIZE];
    (void)Upa_ParseName(display, again);
    const SexFields back = lSex_Split(again);
    const int personalAndX400 = isX400 ? SEX_COMPONENTS : 15;
    for (int f = 0; f < personalAndX400; ++f) {
        const int at = lSex_FirstDifference(typed.field[f], back.field[f]);
        if (at >= 0) return lSex_RefuseField(f, typed.field[f], at);
    }
    if (!isX400) {
        // A foreign address travels as the values joined, in pieces of 128
        // characters, whatever pieces it was typed in.
        const std::string joined = lSex_JoinValues(typed);
        const int at = lSex_FirstDifference(joined, lSex_JoinValues(back));
        if (at >= 0) return lSex_RefuseField(SEX_FOREIGN, joined, at);
    }
    return 0;
}

int Sex_OpenAddresWin(char* text, int kind)
{
    UTR_FUNC("Sex_OpenAddresWin");
    char parsed[UPA_NAMESIZE] = {};
    (void)Upa_ParseName(text, parsed);
    int starts[SEX_COMPONENTS] = {};
    int lengths[SEX_COMPONENTS] = {};
    const int count = lSex_ParseORN(parsed, starts, lengths);
    lSex_ReplaceWildcards(parsed, UPA_WILDCARD, tGlobalConfig.WildCardCharacter);
    (void)Wex_InitAddressWindows();

    bool failed = false;
    for (int f = 0; f < SEX_COMPONENTS && !failed; ++f) {
        std::free(szNameComponents[f]);
        szNameComponents[f] = nullptr;
        if (f < count && lengths[f] > 0) {
            parsed[starts[f] + lengths[f]] = '\0';
            if (lSex_PutStringInPart(f, parsed + starts[f]) != 0) {
                lSex_ShowOutOfMemory();
                failed = true;
                break;
            }
            if (lSex_SetField(f) != 0) failed = true;
        } else if (f == 0) {
            if (lSex_SetField(f) != 0) failed = true;
        }
    }
    if (failed) {
        lSex_FreeComponents();
        lWex_FreeErrorTexts();
        return 1;
    }

    // The name as it came: OK without an edit leaves the caller's text as
    // it is, whatever form it was typed in.
    char* opened[SEX_COMPONENTS];
    if (!lSex_CopyComponents(opened)) {
        lSex_ShowOutOfMemory();
        lSex_FreeComponents();
        lWex_FreeErrorTexts();
        return 1;
    }
    int result = 0;
    for (;;) {
        if (Wex_ShowAddressWin(kind) != 1) break;
        if (lSex_SameComponents(opened)) break;
        // A name that would not reach the server as its fields hold it is
        // refused (the reason has been shown) and the dialog shown again.
        if (lSex_CheckName() == 0) {
            char composed[SEX_NAMEBUFFER];
            (void)lSex_ComposeName(composed);
            lSex_ReplaceWildcards(composed, tGlobalConfig.WildCardCharacter, UPA_WILDCARD);
            char display[SEX_NAMEBUFFER];
            lSex_FitDisplay(composed, display);
            std::memcpy(text, display, std::strlen(display) + 1);
            break;
        }
        bool shown = true;
        for (int f = 0; f < SEX_FIELDS && shown; ++f) shown = lSex_SetField(f) == 0;
        if (!shown) {
            result = 1;
            break;
        }
    }
    for (char* copy : opened) std::free(copy);
    lSex_FreeComponents();
    lWex_FreeErrorTexts();
    return result;
}

int Sex_OpenSubWindow(int kind)
{
    UTR_FUNC("Sex_OpenSubWindow");
    if (kind != SEX_X400 && kind != SEX_FOREIGNDLG) return -1;
    if (kind == SEX_FOREIGNDLG) {
        for (int f = 8; f <= 14; ++f) {
            if (!lSex_Empty(szNameComponents[f])) {
                lSex_Refuse(TSX_X400PRESENT);
                return -1;
            }
        }
        for (int f = 15; f <= 21; f += 2) {
            const char* type = szNameComponents[f];
            if (!lSex_Empty(type) && strncasecmp(type, FOREIGN_TYPE, std::strlen(FOREIGN_TYPE)) != 0) {
                lSex_Refuse(TSX_REMOVEX400);
                return -1;
            }
        }
        if (lSex_SetField(SEX_FOREIGN) != 0) return -1;
    }
    char* copies[SEX_COMPONENTS];
    if (!lSex_CopyComponents(copies)) {
        lSex_ShowOutOfMemory();
        return -1;
    }
    if (Wex_ShowAddressWin(kind) == 1) {
        for (char* copy : copies) std::free(copy);
        return 1;
    }
    // Cancel: every component as it was, and the dialogs showing it again.
    for (int f = 0; f < SEX_COMPONENTS; ++f) {
        std::free(szNameComponents[f]);
        szNameComponents[f] = copies[f];
    }
    for (int f = 8; f < SEX_FIELDS; ++f) {
        if (lSex_SetField(f) != 0) break;
    }
    return 0;
}
