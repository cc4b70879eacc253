// List-line layout: entry lines, heading lines and column stops.
#include "ulayout.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include "catalog.h"
#include "gconfig.h"
#include "isystem.h"
#include "uparse.h"
#include "utrace.h"

namespace {

char szLine[ULA_LINEMAX];
char szType[ULA_TYPEMAX];

// The widest laid-out line (Vgl_FormatString).
constexpr int ULA_ROWWIDTH = 200;

// Catalogue numbers (set 1) of the type texts.
constexpr int ULA_TXT_OPEN = 1303;
constexpr int ULA_TXT_LISTSEP = 1304;
constexpr int ULA_TXT_CLOSE = 1326;
constexpr int ULA_TXT_HELD = 1327;
constexpr int ULA_TXT_PENDINGACK = 1328;
constexpr int ULA_TXT_DEFERRED = 1329;
constexpr int ULA_TXT_MAILED = 1330;
constexpr int ULA_TXT_COLUMNSEP = 1338;

constexpr std::time_t ULA_SECONDSPERDAY = 86400;

// Appends text to buffer (size bytes), cutting at its end.
void lUla_Append(char* buffer, std::size_t size, const char* text)
{
    std::size_t used = std::strlen(buffer);
    if (text == nullptr || used + 1 >= size) return;
    std::size_t length = std::strlen(text);
    if (length > size - 1 - used) length = size - 1 - used;
    std::memcpy(buffer + used, text, length);
    buffer[used + length] = '\0';
}

// Copies text into buffer (size bytes), cutting at its end.
void lUla_Copy(char* buffer, std::size_t size, const char* text)
{
    buffer[0] = '\0';
    lUla_Append(buffer, size, text);
}

// Sorts four positions ascending, carrying the texts along: three passes over
// neighbouring pairs, exchanging only when the later position is strictly
// smaller, so equal positions keep their order.
void lUla_ExchangeSort(int position[4], const char* text[4])
{
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 3; ++i) {
            if (position[i + 1] < position[i]) {
                std::swap(position[i], position[i + 1]);
                if (text != nullptr) std::swap(text[i], text[i + 1]);
            }
        }
    }
}

// The catalogue number of one In Tray flag kind's piece: the flag's word
// when present (list or column form), the blanks of its width when absent in
// column mode, 0 when nothing is written.
int lUla_FlagPiece(int kind, const ItemAttributes& attr, bool columnMode)
{
    const std::uint32_t flags = attr.Flags;
    int list = 0;     // list form of the present flag, 0 when absent
    int column = 0;   // column form of the present flag
    int absent = 0;   // column form when absent
    switch (kind) {
    case 0: {  // priority
        const std::uint32_t value = flags & 0x7;
        if (value == 2) { list = 1305; column = 1306; }
        if (value == 1) { list = 1322; column = 1323; }
        absent = 1331;
        break;
    }
    case 1: {  // importance
        const std::uint32_t value = (flags >> 6) & 0x7;
        if (value == 2) { list = 1307; column = 1308; }
        if (value == 1) { list = 1324; column = 1325; }
        absent = 1332;
        break;
    }
    case 2:  // new
        if ((attr.StatusFlags & ITEM_STATUS_UNREAD) != 0) list = column = 1309;
        absent = 1333;
        break;
    case 3:  // addressed to the user
        if (((flags >> 12) & 0xF) == 1) list = column = 1310;
        absent = 1334;
        break;
    case 4: {  // acknowledgement
        const std::uint32_t value = (flags >> 16) & 0xF;
        if (value == 9) {
            list = 1320;
            column = 1321;
        } else if (value != 0) {
            list = 1318;
            column = 1319;
        }
        absent = 1337;
        break;
    }
    case 5: {  // sensitivity
        const std::uint32_t value = (flags >> 3) & 0x7;
        if (value == 3) { list = 1312; column = 1313; }
        if (value == 2) { list = 1314; column = 1315; }
        if (value == 1) { list = 1316; column = 1317; }
        absent = 1336;
        break;
    }
    case 6:  // report
        if (attr.Type == OBJ_REPORT) list = column = 1311;
        absent = 1335;
        break;
    default: return 0;
    }
    if (!columnMode) return list;
    return list != 0 ? column : absent;
}

// The In Tray's flag words into szType.
void lUla_FlagWords(const ItemAttributes& attr)
{
    const bool columnMode = tGlobalConfig.IntrayTypeColumns != 0;
    const char* separator = Cat_Text(CAT_SET_UI, columnMode ? ULA_TXT_COLUMNSEP : ULA_TXT_LISTSEP);
    lUla_Copy(szType, sizeof szType, Cat_Text(CAT_SET_UI, ULA_TXT_OPEN));
    bool first = true;
    for (int position = 0; position < SCO_TYPEFLAG_KINDS; ++position) {
        for (int kind = 0; kind < SCO_TYPEFLAG_KINDS; ++kind) {
            if (tGlobalConfig.IntrayTypeDisplay[kind] != position) continue;
            int number = lUla_FlagPiece(kind, attr, columnMode);
            if (number == 0) continue;
            if (!first) lUla_Append(szType, sizeof szType, separator);
            lUla_Append(szType, sizeof szType, Cat_Text(CAT_SET_UI, number));
            first = false;
        }
    }
    lUla_Append(szType, sizeof szType, Cat_Text(CAT_SET_UI, ULA_TXT_CLOSE));
}

// The Pending list's state into szType.
void lUla_PendingState(const ItemAttributes& attr)
{
    if (attr.Deferred == 0) {
        lUla_Copy(szType, sizeof szType, Cat_Text(CAT_SET_UI, ULA_TXT_PENDINGACK));
        return;
    }
    const std::time_t deferred = static_cast<std::time_t>(attr.Deferred);
    const std::time_t now = Isy_GetDate();
    const bool sameDay = deferred / ULA_SECONDSPERDAY == now / ULA_SECONDSPERDAY;
    char date[ULA_TYPEMAX];
    lUla_Copy(date, sizeof date, Isy_TextDate(deferred, sameDay ? ISY_DATE_TIME : ISY_DATE_SHORT));
    Cat_Format(szType, sizeof szType, CAT_SET_UI, deferred < now ? ULA_TXT_MAILED : ULA_TXT_DEFERRED,
               date);
}

}  // namespace

const char* lUla_TypeString(const ItemAttributes* attr, int kind)
{
    UTR_FUNC("lUla_TypeString");
    szType[0] = '\0';
    if (attr == nullptr) return szType;
    switch (kind) {
    case ULA_KIND_INTRAY: lUla_FlagWords(*attr); break;
    case ULA_KIND_HELD: lUla_Copy(szType, sizeof szType, Cat_Text(CAT_SET_UI, ULA_TXT_HELD)); break;
    case ULA_KIND_PENDING: lUla_PendingState(*attr); break;
    default: lUla_Copy(szType, sizeof szType, Sco_GetTypeText(attr->Type)); break;
    }
    return szType;
}

const char* lUla_DateString(const ItemAttributes* attr, int kind)
{
    UTR_FUNC("lUla_DateString");
    if (attr == nullptr) return "";
    const bool attachDate = kind == ULA_KIND_INTRAY || kind == ULA_KIND_HELD || kind == ULA_KIND_PENDING;
    const std::time_t when = static_cast<std::time_t>(attachDate ? attr->Attached : attr->Created);
    return Isy_TextDate(when, ISY_DATE_FULL);
}

const char* Ula_FormatChildString(const ItemAttributes* attr, const int* layout, int kind)
{
    UTR_FUNC("Ula_FormatChildString");
    if (attr == nullptr || layout == nullptr) {
        szLine[0] = '\0';
        return szLine;
    }
    char date[ULA_TYPEMAX];  // the type text may use the date buffer again
    lUla_Copy(date, sizeof date, lUla_DateString(attr, kind));
    char creator[UPA_DISPLAYSIZE];
    Upa_FormatName(attr->Creator != nullptr ? attr->Creator : "", creator);
    creator[UPA_DISPLAYSIZE - 1] = '\0';
    const char* type = lUla_TypeString(attr, kind);
    return Ula_FormatStrings(attr->Title, creator, type, date, layout);
}

const char* Ula_FormatStrings(const char* title, const char* creator, const char* type,
                              const char* date, const int* layout)
{
    UTR_FUNC("Ula_FormatStrings");
    szLine[0] = '\0';
    if (layout == nullptr) return szLine;
    int position[4] = {layout[0], layout[1], layout[2], layout[3]};
    const char* text[4] = {title, creator, type, date};
    for (const char*& t : text) {
        if (t == nullptr) t = "";
    }
    lUla_ExchangeSort(position, text);

    // The visible texts in order, each with the number of characters taken.
    int count = 0;
    int start[4];
    const char* shown[4];
    std::size_t take[4];
    std::size_t total = 0;
    for (int i = 0; i < 4; ++i) {
        if (position[i] < 0) continue;
        start[count] = position[i];
        shown[count] = text[i];
        take[count] = std::strlen(text[i]);
        total += take[count] + (count > 0 ? 1 : 0);
        ++count;
    }

    if (total > ULA_LINEMAX - 1) {
        // Too long to join whole: cut each text to what its column can show
        // plus one character, enough for Vgl_FormatString to see that it is
        // too long. A column ends where the next starts; the row ends at the
        // first later position below 1 or at 200, and later columns show
        // nothing.
        bool rowEnded = false;
        for (int k = 0; k < count; ++k) {
            if (rowEnded) {
                take[k] = 0;
                continue;
            }
            int end = ULA_ROWWIDTH;
            if (k + 1 < count && start[k + 1] >= 1) {
                end = start[k + 1];
            } else {
                rowEnded = true;
            }
            int width = end - start[k];
            std::size_t room = static_cast<std::size_t>(width > 0 ? width : 0) + 1;
            if (take[k] > room) take[k] = room;
        }
    }

    std::size_t used = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0 && used < ULA_LINEMAX - 1) szLine[used++] = '\t';
        std::size_t length = take[k];
        if (length > ULA_LINEMAX - 1 - used) length = ULA_LINEMAX - 1 - used;
        // A control character of a field would move the later columns (a
        // tab) or make the line two rows high (a newline): it shows as a
        // blank.
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(shown[k][i]);
            szLine[used + i] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
        }
        used += length;
    }
    szLine[used] = '\0';
    return szLine;
}

void Ula_SortLayoutColumns(const int* layout, ColumnStops stops)
{
    UTR_FUNC("Ula_SortLayoutColumns");
    if (stops == nullptr) return;
    for (int i = 0; i < 5; ++i) stops[i] = -1;
    if (layout == nullptr) return;
    int position[4] = {layout[0], layout[1], layout[2], layout[3]};
    lUla_ExchangeSort(position, nullptr);
    int next = 0;
    for (int i = 0; i < 4; ++i) {
        if (position[i] >= 0) stops[next++] = position[i];
    }
}
