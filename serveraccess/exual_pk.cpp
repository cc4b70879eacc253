// Building commands from numbered, typed fields.
#include "exual.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kTypeBits = UAL_TEXT | UAL_INT | UAL_UINT | UAL_LONG | UAL_ULONG;
// Wide enough for "-9223372036854775808" and its NUL.
constexpr int kSlotSize = 24;

struct FieldTable {
    const char* text[UAL_MAXFIELDS];
    char slot[UAL_MAXFIELDS][kSlotSize];
};

// The module's table: the texts of the last command built stay valid until
// the next call.
FieldTable lPackTable;
FieldTable lBuildTable;

template <typename T>
T valueAs(const UalField& f)
{
    switch (f.kind) {
    case UalField::Kind::Int: return static_cast<T>(f.i);
    case UalField::Kind::UInt: return static_cast<T>(f.u);
    case UalField::Kind::Long: return static_cast<T>(f.l);
    case UalField::Kind::ULong: return static_cast<T>(f.ul);
    case UalField::Kind::Text: break;
    }
    return T{};
}

bool isNumber(const UalField& f) { return f.kind != UalField::Kind::Text; }

// A text may not carry the protocol's framing bytes: they would split it
// into fields of their own.
bool textIsClean(const char* s)
{
    for (; *s; ++s)
        if (*s == UAL_STX || *s == UAL_ETX || *s == UAL_FS) return false;
    return true;
}

// Fills the table from the pairs; returns 0 or the protocol code of the
// failure. On success *written is the length of the command.
int buildInto(FieldTable& t, char* out, const UalField* fields, std::size_t count, int* written)
{
    for (auto& p : t.text) p = nullptr;
    int highest = 0;  // field 0 is always written, if only empty
    for (std::size_t n = 0; n < count; ++n) {
        const UalField& f = fields[n];
        if (f.spec == UAL_END) break;
        const int index = f.spec & ~kTypeBits;
        if (index < 0 || index >= UAL_MAXFIELDS) return UAL_PE_CMDFIELD;
        char* slot = t.slot[index];
        if (f.spec & UAL_INT) {
            if (!isNumber(f)) return UAL_PE_CMDTYPE;
            std::snprintf(slot, kSlotSize, "%d", valueAs<int>(f));
            t.text[index] = slot;
        } else if (f.spec & UAL_UINT) {
            if (!isNumber(f)) return UAL_PE_CMDTYPE;
            std::snprintf(slot, kSlotSize, "%u", valueAs<unsigned>(f));
            t.text[index] = slot;
        } else if (f.spec & UAL_LONG) {
            if (!isNumber(f)) return UAL_PE_CMDTYPE;
            std::snprintf(slot, kSlotSize, "%ld", valueAs<long>(f));
            t.text[index] = slot;
        } else if (f.spec & UAL_ULONG) {
            if (!isNumber(f)) return UAL_PE_CMDTYPE;
            std::snprintf(slot, kSlotSize, "%lu", valueAs<unsigned long>(f));
            t.text[index] = slot;
        } else if (f.spec & UAL_TEXT) {
            if (isNumber(f)) return UAL_PE_CMDTYPE;
            const char* s = f.s ? f.s : "";
            if (!textIsClean(s)) return UAL_PE_CMDFIELD;
            t.text[index] = s;
        } else {
            return UAL_PE_CMDTYPE;
        }
        if (index > highest) highest = index;
    }

    // Length first, so that nothing is written when the command is too long.
    std::size_t length = 3;  // STX FS ... ETX
    for (int i = 0; i <= highest; ++i) {
        if (t.text[i]) length += std::strlen(t.text[i]);
        length += 1;
    }
    if (length >= static_cast<std::size_t>(UAL_MSGSIZE)) return UAL_PE_CMDFIELD;

    char* p = out;
    *p++ = UAL_STX;
    *p++ = UAL_FS;
    for (int i = 0; i <= highest; ++i) {
        if (t.text[i]) {
            const std::size_t n = std::strlen(t.text[i]);
            std::memcpy(p, t.text[i], n);
            p += n;
        }
        *p++ = UAL_FS;
    }
    *p++ = UAL_ETX;
    *p = '\0';
    *written = static_cast<int>(p - out);
    return 0;
}

}  // namespace

int ual_packcommand(UalStatus* status, char* out, const UalField* fields, std::size_t count)
{
    if (!status) return -2;
    *status = UalStatus{};
    int written = 0;
    const int code = buildInto(lPackTable, out, fields, count, &written);
    if (code != 0) {
        status->failed = 1;
        status->errclass = UAL_CLASS_PROTOCOL;
        status->code = code;
        return -1;
    }
    return 0;
}

int ual_packcommand(UalStatus* status, char* out, std::initializer_list<UalField> fields)
{
    return ual_packcommand(status, out, fields.begin(), fields.size());
}

int ual_buildcommand(char* out, std::initializer_list<UalField> fields)
{
    int written = 0;
    return buildInto(lBuildTable, out, fields.begin(), fields.size(), &written) == 0 ? 1 : 0;
}
