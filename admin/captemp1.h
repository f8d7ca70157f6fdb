// The company form, opened from the companies list in mode "ALTAS" (a new
// company) or "CAMBIOS" (the selected one).
#pragma once

#include <memory>
#include <string>

#include "platform/guikit/guikit.h"
#include "platform/runtime/vars.h"

// The form's program-wide variables: its values and controls by field number
// (admin/empresa.h), its mode, the fields last left and entered, the number
// of fields that report focus changes, the stored company's number, the
// characters of REPLEG after the representative, the dialog, the folder and
// the logo's picture.
inline constexpr rt::Var<rt::Value> EMP1_V{"EMP1_V"};
inline constexpr rt::Var<rt::Value> EMP1_O{"EMP1_O"};
inline constexpr rt::Var<std::string> EMP1_ENT{"EMP1_ENT"};
inline constexpr rt::Var<int> EMP1_CMP1{"EMP1_CMP1"};
inline constexpr rt::Var<int> EMP1_CMP2{"EMP1_CMP2"};
inline constexpr rt::Var<int> EMP1_CMPS{"EMP1_CMPS"};
inline constexpr rt::Var<std::string> EMP1_CLAVE{"EMP1_CLAVE"};
inline constexpr rt::Var<std::string> EMP1_REPLEGX{"EMP1_REPLEGX"};
inline constexpr rt::Var<gui::DialogP> EMP1_OCAPT{"EMP1_OCAPT"};
inline constexpr rt::Var<std::shared_ptr<gui::TFolder>> EMP1_OFLD{"EMP1_OFLD"};
inline constexpr rt::Var<std::shared_ptr<gui::TBitmap>> EMP1_OBMP{"EMP1_OBMP"};

// Shows the form modally and returns when it closes; the owner is the list's
// dialog (none when opened with Enter).
void CAPTEMP1(const std::string& mode, const std::shared_ptr<gui::TDialog>& owner);

// The dialog's start: focus reports for fields 1 to 31, the first field's focus.
void EMP1NUEVO();
void EMP1GOTFOCUS(int field);
void EMP1LOSFOCUS(int field);
// The number check and the structure check, at most one per focus report.
void EMP1CTRLFOCUS();
// A file chosen for a field (28, 29).
void EMP1_EXAMINAR(int field, const std::string& mask, const std::string& title);
// The logo picture of field 17.
void BUSCARBMP();
void CAPTEMP1_SALIR();
// The close check: the list repainted and focused; closing is always allowed.
bool EMP1SALIR(const std::string& mode);
// Asks and deletes nothing; no control calls it.
void EMP1ELIM();
// Enter moves the focus to field 20; no control calls it.
void COMBOKEY(int key);

namespace emp1 {

// While one lives, the focus moves the program makes itself (a save turning
// the pages, its boxes, the field it gives the focus) report nothing, so they
// start no check. settle() marks the field holding the focus at the end as
// the one both markers name (0 for a control that reports nothing): the next
// move the user makes is judged from there.
class OwnMoves {
public:
    OwnMoves();
    ~OwnMoves();
    OwnMoves(const OwnMoves&) = delete;
    OwnMoves& operator=(const OwnMoves&) = delete;
    void settle() { settle_ = true; }

private:
    bool outer_ = false, settle_ = false;
};

// Every field's edit text into EMP1_V (the lists keep their positions).
void commit();
// The two checks as the focus reports make them, for the save: true when the
// value passes; otherwise the message is shown and the field has the focus.
// stored, when given, tells whether a company has the number.
bool checkNumber(bool* stored = nullptr);
bool checkStructure();

// The number of field 1 as NUMERO holds it: four digits with leading zeros.
std::string number();
// REPLEG from fields 19 to 23 and the characters after them read at opening.
std::string repleg();

}  // namespace emp1
