// The stand-in for the three address dialogs.
#include "fakedextadr.h"

#include "dextadr.h"
#include "vextaddr.h"

Widget GlobalX400Win = nullptr;
Widget GlobalForeignWin = nullptr;

namespace fakedextadr {

Dialogs gAddr;

namespace {

// The number of fields per dialog kind; index 0 is unused, and kinds 1 to 3 are the Amberlin,
// X.400 and foreign dialogs, going by the Wex_ functions below.
constexpr int kFieldCount[4] = {0, 8, 15, 1};

// Each init counts one more build and resets the fields to blank, so any text set before a rebuild
// is lost.
void build(int kind)
{
    Dialog& d = gAddr.dialogs[kind];
    d.builds++;
    d.fields.assign(static_cast<std::size_t>(kFieldCount[kind]), Field{});
}

// It logs the showing and a copy of the fields as they stood. With no script left it answers 2
// (Cancel) and changes nothing. Edits are handed on one by one, as a field losing the focus would,
// and `during` may open a nested dialog that runs its own kind's next script. Cancel then returns
// 2, and OK returns 1.
int run(int kind)
{
    gAddr.shown.push_back(kind);
    gAddr.seen[kind].push_back(gAddr.dialogs[kind].fields);
    if (gAddr.scripts[kind].empty()) return 2;
    Showing showing = gAddr.scripts[kind].front();
    gAddr.scripts[kind].pop_front();
    for (const auto& [field, value] : showing.edits) {
        gAddr.dialogs[kind].fields[static_cast<std::size_t>(field - 1)].text = value;
        Wex_UserFieldChange(field, kind, value.c_str());
    }
    if (showing.during) showing.during();
    if (!showing.ok) return 2;
    // The text is copied first, so a handler that rewrites this field through set() cannot change
    // the text it was passed.
    for (int k = 1; k <= kFieldCount[kind]; ++k) {
        const std::string value = gAddr.dialogs[kind].fields[static_cast<std::size_t>(k - 1)].text;
        Wex_UserFieldChange(k, kind, value.c_str());
    }
    return 1;
}

// An out-of-range field number is ignored, and 0 is returned either way. A null text becomes
// empty, and a nonzero inError marks the field.
int set(int kind, int dialogField, const char* value, int inError)
{
    Dialog& d = gAddr.dialogs[kind];
    if (dialogField < 1 || dialogField > static_cast<int>(d.fields.size())) return 0;
    d.fields[static_cast<std::size_t>(dialogField - 1)] = Field{value != nullptr ? value : "", inError != 0};
    return 0;
}

}  // namespace

void reset()
{
    gAddr = Dialogs{};
}

Dialog& dialog(int kind)
{
    return gAddr.dialogs[kind];
}

// Uses at(), so a field number outside the dialog throws std::out_of_range.
std::string text(int kind, int dialogField)
{
    return gAddr.dialogs[kind].fields.at(static_cast<std::size_t>(dialogField - 1)).text;
}

bool marked(int kind, int dialogField)
{
    return gAddr.dialogs[kind].fields.at(static_cast<std::size_t>(dialogField - 1)).marked;
}

}  // namespace fakedextadr

int Wex_InitAmberlinAddressDlg()
{
    fakedextadr::build(1);
    return 0;
}

int Wex_InitX400AddressDlg()
{
    fakedextadr::build(2);
    return 0;
}

int Wex_InitForeignAddressDlg()
{
    fakedextadr::build(3);
    return 0;
}

int Wex_ShowAmberlinAddressDlg()
{
    return fakedextadr::run(1);
}

int Wex_ShowX400AddressDlg()
{
    return fakedextadr::run(2);
}

int Wex_ShowForeignAddressDlg()
{
    return fakedextadr::run(3);
}

int Wex_SetAmberlinAddrField(int dialogField, const char* text, int inError)
{
    return fakedextadr::set(1, dialogField, text, inError);
}

int Wex_SetX400AddrField(int dialogField, const char* text, int inError)
{
    return fakedextadr::set(2, dialogField, text, inError);
}

int Wex_SetForeignAddrField(int dialogField, const char* text, int inError)
{
    return fakedextadr::set(3, dialogField, text, inError);
}
