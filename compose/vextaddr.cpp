// The bridge between the full address logic and its three dialogs.
#include "vextaddr.h"

#include "dextadr.h"
#include "utrace.h"

#include <cstdlib>
#include <cstring>

// One error text per field number 0 to SEX_FIELDS-1, each a heap copy owned by this array:
// Wex_SetField replaces an entry and lWex_FreeErrorTexts releases them all.
char* gszErrorStrings[SEX_FIELDS] = {};

void lWex_FreeErrorTexts()
{
    // Each pointer is set to NULL after it is freed, so a second call frees nothing twice and
    // Wex_GetErrorText then reports the field as valid.
    for (char*& text : gszErrorStrings) {
        std::free(text);
        text = nullptr;
    }
}

int lWex_ConvertFieldNo(int dialogField, int kind)
{
    switch (kind) {
    // Full address dialog fields 1-8 become fields 0-7, e.g. dialog field 3 gives field 2; 255
    // means no field, and callers check for it before indexing gszErrorStrings.
    case SEX_FULL: return dialogField >= 1 && dialogField <= 8 ? dialogField - 1 : 255;
    // X.400 dialog fields 1-15 become fields 8-22, e.g. dialog field 1 gives field 8 and 15 gives
    // 22.
    case SEX_X400: return dialogField >= 1 && dialogField <= 15 ? dialogField + 7 : 255;
    case SEX_FOREIGNDLG: return dialogField == 1 ? SEX_FOREIGN : 255;
    default: return 255;
    }
}

int Wex_InitAddressWindows()
{
    UTR_FUNC("Wex_InitAddressWindows");
    lWex_FreeErrorTexts();
    (void)Wex_InitAmberlinAddressDlg();
    (void)Wex_InitX400AddressDlg();
    (void)Wex_InitForeignAddressDlg();
    return 0;
}

int Wex_ShowAddressWin(int kind)
{
    UTR_FUNC("Wex_ShowAddressWin");
    // Starts at 2 so that an unknown kind, which runs no dialog, returns 0 like Cancel.
    int result = 2;
    switch (kind) {
    case SEX_FULL:
        result = Wex_ShowAmberlinAddressDlg();
        // Only the full address dialog drops the stored error texts when it ends; the other two
        // keep them.
        lWex_FreeErrorTexts();
        break;
    case SEX_X400: result = Wex_ShowX400AddressDlg(); break;
    case SEX_FOREIGNDLG: result = Wex_ShowForeignAddressDlg(); break;
    default: break;
    }
    return result == 1 ? 1 : 0;
}

int Wex_SetField(int field, const char* text, const char* error)
{
    if (field < 0 || field >= SEX_FIELDS) return -2;
    char* copy = nullptr;
    // The copy is made before the old text is freed, so a failed strdup returns -1 with the
    // previous error text still stored.
    if (error != nullptr) {
        copy = strdup(error);
        if (copy == nullptr) return -1;
    }
    std::free(gszErrorStrings[field]);
    gszErrorStrings[field] = copy;
    const int inError = copy != nullptr ? 1 : 0;
    // Fields 0-7 go to the full address dialog as 1-8; field 10, for example, falls to the next
    // line and is shown as X.400 dialog field 3; any later field is the foreign dialog's only
    // field.
    if (field < 8) return Wex_SetAmberlinAddrField(field + 1, text, inError);
    if (field < SEX_FOREIGN) return Wex_SetX400AddrField(field - 7, text, inError);
    return Wex_SetForeignAddrField(1, text, inError);
}

void Wex_UserFieldChange(int dialogField, int kind, const char* text)
{
    const int field = lWex_ConvertFieldNo(dialogField, kind);
    if (field == 255) return;
    Sex_UserFieldChange(field, text);
}

const char* Wex_GetErrorText(int dialogField, int kind)
{
    const int field = lWex_ConvertFieldNo(dialogField, kind);
    if (field == 255) return nullptr;
    return gszErrorStrings[field];
}
