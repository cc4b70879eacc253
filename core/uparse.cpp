// The mail-name codec: typed names to ORNames and back.
//
// Every text is built in a buffer of known size through UpaText, which cuts
// rather than writes past the end; the limits in uparse.h guarantee that
// nothing is cut in practice.
#include "uparse.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "gconfig.h"

namespace {

constexpr std::size_t UPA_TEXTSIZE = UPA_MAXTEXT + 1;
// A free form holds "(", at most UPA_MAXTEXT - 1 characters and ")".
constexpr std::size_t UPA_FREEFORMSIZE = UPA_MAXTEXT + 2;
// Room for the ORName before its trailing separators are removed.
constexpr std::size_t UPA_PARSEWORK = UPA_NAMESIZE + 64;
// Room for the display form before its trailing separators are removed: the
// personal name grows by three, the attribute pairs of a short name add at
// most eight slashes, and " (" and ")".
constexpr std::size_t UPA_FORMATWORK = UPA_MAXFORMATIN + 64;

const char* const kFgnadrTypes[UPA_FAPIECES] = {"FGNADR1", "FGNADR2", "FGNADR3", "FGNADR4"};

// A text being built in a buffer of size bytes; always NUL-terminated.
struct UpaText {
    char* data;
    std::size_t size;
    std::size_t len;
};

UpaText lUpa_Text(char* data, std::size_t size)
{
    data[0] = '\0';
    return UpaText{data, size, 0};
}

void lUpa_Put(UpaText& out, char c)
{
    if (out.len + 1 < out.size) {
        out.data[out.len++] = c;
        out.data[out.len] = '\0';
    }
}

void lUpa_Put(UpaText& out, const char* text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) lUpa_Put(out, text[i]);
}

void lUpa_Put(UpaText& out, const char* text)
{
    lUpa_Put(out, text, std::strlen(text));
}

// Removes every trailing character that is one of chars.
void lUpa_TrimTrailing(UpaText& out, const char* chars)
{
    while (out.len > 0 && out.data[out.len - 1] != '\0' && std::strchr(chars, out.data[out.len - 1]) != nullptr) {
        --out.len;
    }
    out.data[out.len] = '\0';
}

// Splits off the parenthesised free form: everything from the first "(" to
// the last ")" after it (to the end of the text, with a ")" added, when there
// is none) goes to freeForm (UPA_FREEFORMSIZE bytes); the rest of the text,
// with a blank in its place, goes to rest (UPA_TEXTSIZE bytes). text holds at
// most UPA_MAXTEXT characters. 1 when there is a free form.
int lUpa_seperate_fa(const char* text, char* rest, char* freeForm)
{
    UpaText restOut = lUpa_Text(rest, UPA_TEXTSIZE);
    UpaText freeOut = lUpa_Text(freeForm, UPA_FREEFORMSIZE);
    const char* open = std::strchr(text, '(');
    if (open == nullptr) {
        lUpa_Put(restOut, text);
        return 0;
    }
    const char* close = std::strrchr(open, ')');
    lUpa_Put(restOut, text, static_cast<std::size_t>(open - text));
    lUpa_Put(restOut, ' ');
    if (close != nullptr) {
        lUpa_Put(freeOut, open, static_cast<std::size_t>(close - open) + 1);
        lUpa_Put(restOut, close + 1);
    } else {
        lUpa_Put(freeOut, open);
        lUpa_Put(freeOut, ')');
    }
    return 1;
}

// Writes the characters of a word without its "." characters.
void lUpa_PutUndotted(UpaText& out, const char* word, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (word[i] != '.') lUpa_Put(out, word[i]);
    }
}

// One word of the personal part: where it starts and how long it is.
struct UpaWord {
    const char* start = nullptr;  // NULL: not set
    std::size_t len = 0;
};

// The personal part: surname, given name, initials and generation qualifier,
// each followed by the separator.
void lUpa_parse_p_name(const char* personal, UpaText& out)
{
    char words[UPA_TEXTSIZE];
    std::size_t n = 0;
    for (; personal[n] != '\0' && n < UPA_MAXTEXT; ++n) {
        unsigned char c = static_cast<unsigned char>(personal[n]);
        words[n] = (c < 0x20 || c >= 0x80) ? ' ' : static_cast<char>(c);
    }
    words[n] = '\0';

    UpaWord surname;   // the latest plain word
    UpaWord given;
    UpaWord initials;
    UpaWord pending;   // a dotted word after a plain word
    std::size_t i = 0;
    while (i < n) {
        if (words[i] == ' ') {
            ++i;
            continue;
        }
        UpaWord word{words + i, 0};
        while (i < n && words[i] != ' ') {
            ++word.len;
            ++i;
        }
        bool dotted = word.start[word.len - 1] == '.';
        if (!dotted) {
            if (surname.start != nullptr && given.start == nullptr) given = surname;
            if (initials.start == nullptr && pending.start != nullptr) initials = pending;
            pending = UpaWord{};
            surname = word;
        } else if (surname.start == nullptr) {
            initials = word;
        } else {
            pending = word;
        }
    }
    for (const UpaWord* field : {&surname, &given, &initials, &pending}) {
        lUpa_PutUndotted(out, field->start != nullptr ? field->start : "", field->len);
        lUpa_Put(out, UPA_SEPARATOR);
    }
}

// Writes the fields of text separated by sep, count of them each followed
// by the separator (missing ones empty); text beyond the last is dropped.
void lUpa_PutFields(UpaText& out, const char* text, std::size_t textLen, char sep, int count)
{
    std::size_t pos = 0;
    for (int field = 0; field < count; ++field) {
        std::size_t start = pos;
        while (pos < textLen && text[pos] != sep) ++pos;
        lUpa_Put(out, text + start, pos - start);
        lUpa_Put(out, UPA_SEPARATOR);
        if (pos < textLen) ++pos;  // past the separator
    }
}

// The address part: four organisational units before its first "/", then the
// fields 8 to 14 (with a free form) or 8 to 22 after it.
void lUpa_parse_addr(const char* addr, UpaText& out, int freeForm)
{
    const char* slash = std::strchr(addr, '/');
    std::size_t unitsLen = slash != nullptr ? static_cast<std::size_t>(slash - addr) : std::strlen(addr);
    lUpa_PutFields(out, addr, unitsLen, ',', 4);
    const char* others = slash != nullptr ? slash + 1 : "";
    lUpa_PutFields(out, others, std::strlen(others), '/', freeForm ? 7 : 15);
}

// Undoes the display substitutes in the first count characters of text.
void lUpa_UndoSubstitutes(char* text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        switch (text[i]) {
        case '!': text[i] = '.'; break;
        case ';': text[i] = ','; break;
        case '_': text[i] = ' '; break;
        case '{': text[i] = '('; break;
        case '|': text[i] = '/'; break;
        case '}': text[i] = ')'; break;
        default: break;
        }
    }
}

// The foreign address between the "(" and the last ")" of the free form, as
// attribute pairs "FGNADRn", separator, up to UPA_FAPIECE characters.
void lUpa_parse_fa(const char* freeForm, UpaText& out)
{
    const char* start = freeForm[0] == '(' ? freeForm + 1 : freeForm;
    const char* close = std::strrchr(start, ')');
    std::size_t len = close != nullptr ? static_cast<std::size_t>(close - start) : std::strlen(start);
    const char newLine = tGlobalConfig.NewLineCharacter;

    lUpa_Put(out, kFgnadrTypes[0]);
    lUpa_Put(out, UPA_SEPARATOR);
    for (std::size_t i = 0; i < len && i < static_cast<std::size_t>(UPA_FAPIECE * UPA_FAPIECES); ++i) {
        if (i > 0 && i % UPA_FAPIECE == 0) {
            lUpa_Put(out, UPA_SEPARATOR);
            lUpa_Put(out, kFgnadrTypes[i / UPA_FAPIECE]);
            lUpa_Put(out, UPA_SEPARATOR);
        }
        lUpa_Put(out, start[i] == newLine ? UPA_NEWLINE : start[i]);
    }
}

// Writes the display substitute of every punctuation character, in place
// (blanks and full stops kept when keepBlanksAndStops is set).
void lUpa_translateChars(char* text, bool keepBlanksAndStops = false)
{
    for (char* p = text; *p != '\0'; ++p) {
        switch (*p) {
        case ' ':
            if (!keepBlanksAndStops) *p = '_';
            break;
        case '(': *p = '{'; break;
        case ')': *p = '}'; break;
        case ',': *p = ';'; break;
        case '.':
            if (!keepBlanksAndStops) *p = '!';
            break;
        case '/': *p = '|'; break;
        default: break;
        }
    }
}

// Appends a field with its substitutes.
void lUpa_PutSubstituted(UpaText& out, const char* field)
{
    std::size_t start = out.len;
    lUpa_Put(out, field);
    lUpa_translateChars(out.data + start);
}

// Appends the first organisational unit. Its blanks and full stops come back
// from parsing as they stand and are written so, as names have always been
// shown and stored; the separators of the address part (",", "/") and the
// parentheses of a foreign address are written as their substitutes, as in
// every other field, so that they cannot cut or shift the name.
void lUpa_PutFirstUnit(UpaText& out, const char* field)
{
    std::size_t start = out.len;
    lUpa_Put(out, field);
    lUpa_translateChars(out.data + start, true);
}

}  // namespace

int Upa_FindUncarried(const char* name, bool* tooLong)
{
    if (tooLong != nullptr) *tooLong = false;
    if (name == nullptr) return -1;
    // The text as Upa_ParseName reads it, and the foreign address in it as
    // lUpa_seperate_fa finds it: after the first "(" up to the last ")"
    // after that, or to the end.
    const std::size_t textLen = strnlen(name, UPA_MAXTEXT);
    std::size_t first = textLen;  // the foreign address: [first, last)
    std::size_t last = textLen;
    if (const void* open = std::memchr(name, '(', textLen); open != nullptr) {
        first = static_cast<std::size_t>(static_cast<const char*>(open) - name) + 1;
        for (std::size_t i = textLen; i > first; --i) {
            if (name[i - 1] == ')') {
                last = i - 1;
                break;
            }
        }
    }
    // The part of it that is carried: its first UPA_FAPIECES pieces.
    const std::size_t carried = std::min<std::size_t>(last - first, UPA_FAPIECE * UPA_FAPIECES);
    const char newLine = tGlobalConfig.NewLineCharacter;
    const char wildCard = tGlobalConfig.WildCardCharacter;
    // A blank that reaches the ORName as a blank (parsing removes those next
    // to a separator), at position i of the foreign address.
    auto isBlank = [&](std::size_t i) {
        const char c = name[first + i];
        return c == ' ' && c != newLine && c != wildCard;
    };

    for (std::size_t at = 0; at < textLen; ++at) {
        const unsigned char c = static_cast<unsigned char>(name[at]);
        if (c >= 0x80) return static_cast<int>(at);
        if (at < first || at >= last) {
            // Outside the foreign address (its parentheses are no
            // characters of it): parsing makes a blank of a control byte.
            if (c < 0x20) return static_cast<int>(at);
            continue;
        }
        // In the foreign address: the bytes that separate the fields of an
        // ORName (0x1D) or frame a server command (0x02, 0x03, 0x1C), and
        // 0x1F, which stands for the wildcard, would not arrive as typed;
        // the newline character travels as the line break.
        if (name[at] != newLine && (c == 0x02 || c == 0x03 || c == 0x1c || c == static_cast<unsigned char>(UPA_SEPARATOR) ||
                                    c == static_cast<unsigned char>(UPA_WILDCARD)))
            return static_cast<int>(at);
        // Blanks at the start of a piece, or at the end of a piece that
        // another one follows, stand next to a separator. The first blank of
        // such a run is found first.
        const std::size_t i = at - first;
        if (i == carried) {
            // Still in the foreign address past what its pieces hold.
            if (tooLong != nullptr) *tooLong = true;
            return static_cast<int>(at);
        }
        if (!isBlank(i)) continue;
        if (i % UPA_FAPIECE == 0) return static_cast<int>(at);
        const std::size_t nextPiece = i - i % UPA_FAPIECE + UPA_FAPIECE;
        bool blanksToTheEnd = nextPiece < carried;
        for (std::size_t k = i; k < nextPiece && blanksToTheEnd; ++k) blanksToTheEnd = isBlank(k);
        if (blanksToTheEnd) return static_cast<int>(at);
    }
    return -1;
}

int Upa_ParseName(const char* name, char* orName)
{
    if (orName == nullptr) return 0;
    char text[UPA_TEXTSIZE];
    std::size_t textLen = name != nullptr ? strnlen(name, UPA_MAXTEXT) : 0;
    if (textLen > 0) std::memcpy(text, name, textLen);
    text[textLen] = '\0';

    char rest[UPA_TEXTSIZE];
    char freeForm[UPA_FREEFORMSIZE];
    int hasFreeForm = lUpa_seperate_fa(text, rest, freeForm);

    // The personal part up to the first "/", the address part after it.
    char* slash = std::strchr(rest, '/');
    const char* addr = "";
    if (slash != nullptr) {
        *slash = '\0';
        addr = slash + 1;
    }

    char work[UPA_PARSEWORK];
    UpaText out = lUpa_Text(work, sizeof work);
    lUpa_parse_p_name(rest, out);
    lUpa_parse_addr(addr, out, hasFreeForm);
    lUpa_UndoSubstitutes(out.data, out.len);
    if (hasFreeForm) lUpa_parse_fa(freeForm, out);

    const char wildCard = tGlobalConfig.WildCardCharacter;
    for (std::size_t i = 0; i < out.len; ++i) {
        if (work[i] == wildCard) work[i] = UPA_WILDCARD;
    }
    lUpa_TrimTrailing(out, "\x1d");

    // No blanks directly before or after a separator.
    char trimmed[UPA_PARSEWORK];
    std::size_t len = 0;
    for (std::size_t i = 0; i < out.len;) {
        if (work[i] != ' ') {
            trimmed[len++] = work[i++];
            continue;
        }
        std::size_t end = i;
        while (end < out.len && work[end] == ' ') ++end;
        bool afterSeparator = i > 0 && work[i - 1] == UPA_SEPARATOR;
        bool beforeSeparator = end < out.len && work[end] == UPA_SEPARATOR;
        if (!afterSeparator && !beforeSeparator) {
            std::memcpy(trimmed + len, work + i, end - i);
            len += end - i;
        }
        i = end;
    }
    // A last field of blanks only has just gone: its separators must not end
    // the name either.
    while (len > 0 && trimmed[len - 1] == UPA_SEPARATOR) --len;
    if (len > static_cast<std::size_t>(UPA_MAXNAME)) len = UPA_MAXNAME;  // never: see UPA_MAXGROWTH
    std::memcpy(orName, trimmed, len);
    orName[len] = '\0';
    return static_cast<int>(len);
}

void Upa_FormatName(const char* orName, char* display)
{
    if (display == nullptr) return;
    char name[UPA_MAXFORMATIN + 1];
    std::size_t nameLen = orName != nullptr ? strnlen(orName, UPA_MAXFORMATIN) : 0;
    if (nameLen > 0) std::memcpy(name, orName, nameLen);
    name[nameLen] = '\0';

    // Split into fields in place; the fields after the 23rd are ignored.
    const char* fields[UPA_FIELDS];
    int fieldCount = 1;
    fields[0] = name;
    for (std::size_t i = 0; i < nameLen && fieldCount < UPA_FIELDS; ++i) {
        if (name[i] == UPA_SEPARATOR) {
            name[i] = '\0';
            fields[fieldCount++] = name + i + 1;
        }
    }
    for (char* p = name; p < name + nameLen; ++p) {
        if (*p == UPA_SEPARATOR) *p = '\0';  // ends the 23rd field
    }
    auto field = [&](int index) { return index < fieldCount ? fields[index] : ""; };

    char work[UPA_FORMATWORK];
    UpaText out = lUpa_Text(work, sizeof work);
    bool x400 = false;
    for (int index = 1; index < fieldCount; ++index) {
        const char* f = fields[index];
        if (index == 1) {
            if (*f != '\0') {
                lUpa_PutSubstituted(out, f);
                lUpa_Put(out, ' ');
            }
        } else if (index == 2) {
            if (*f != '\0') {
                lUpa_PutSubstituted(out, f);
                lUpa_Put(out, ". ");
            }
        } else if (index == 3) {
            if (*fields[0] != '\0') {
                lUpa_PutSubstituted(out, fields[0]);
                lUpa_Put(out, ' ');
            }
            if (*f != '\0') {
                lUpa_PutSubstituted(out, f);
                lUpa_Put(out, ". ");
            }
        } else if (index == 4) {
            lUpa_Put(out, '/');
            lUpa_PutFirstUnit(out, f);
        } else if (index <= 7) {
            lUpa_Put(out, ',');
            lUpa_PutSubstituted(out, f);
        } else if (index <= 14) {
            if (index == 8) lUpa_TrimTrailing(out, ",");
            lUpa_Put(out, '/');
            lUpa_PutSubstituted(out, f);
            if (*f != '\0') x400 = true;
        } else if (index % 2 == 1) {
            // An attribute type; the pairs are written after the loop.
            if (std::strncmp(f, "FGNADR", 6) != 0) x400 = true;
        }
    }

    if (x400) {
        for (int pair = 0; pair < UPA_FAPIECES; ++pair) {
            lUpa_Put(out, '/');
            lUpa_PutSubstituted(out, field(15 + 2 * pair));
            lUpa_Put(out, '/');
            lUpa_PutSubstituted(out, field(16 + 2 * pair));
        }
    } else {
        lUpa_TrimTrailing(out, "/,");
        lUpa_Put(out, " (");
        bool appended = false;
        const char newLine = tGlobalConfig.NewLineCharacter;
        for (int pair = 0; pair < UPA_FAPIECES; ++pair) {
            for (const char* p = field(16 + 2 * pair); *p != '\0'; ++p) {
                lUpa_Put(out, *p == UPA_NEWLINE && newLine != '\0' ? newLine : *p);
                appended = true;
            }
        }
        if (!appended) {
            if (out.len > 1) {
                out.len -= 2;
                out.data[out.len] = '\0';
            }
        } else {
            lUpa_Put(out, ')');
        }
    }

    if (fieldCount < 4 && *fields[0] != '\0') {
        lUpa_PutSubstituted(out, fields[0]);
        lUpa_Put(out, ' ');
    }
    lUpa_TrimTrailing(out, "/,");
    const char wildCard = tGlobalConfig.WildCardCharacter;
    if (wildCard != '\0') {
        for (std::size_t i = 0; i < out.len; ++i) {
            if (work[i] == UPA_WILDCARD) work[i] = wildCard;
        }
    }

    std::size_t len = out.len < static_cast<std::size_t>(UPA_MAXDISPLAY) ? out.len : UPA_MAXDISPLAY;
    std::memcpy(display, work, len);
    display[len] = '\0';
}
