// The company form, opened from the companies list in mode "ALTAS" (a new
// company) or "CAMBIOS" (the selected one).
#pragma once

#include <memory>
#include <string>

namespace gui { class TDialog; }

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

// While one lives, the focus moves the program makes itself (a save turning
// the pages, its boxes, the field it gives the focus) report nothing, so they
// start no check. settle() marks the field holding the focus at the end as
// the one both markers name (0 for a control that reports nothing): the next
// move the user makes is judged from there.
class EMP1_OWNMOVES {
public:
    EMP1_OWNMOVES();
    ~EMP1_OWNMOVES();
    EMP1_OWNMOVES(const EMP1_OWNMOVES&) = delete;
    EMP1_OWNMOVES& operator=(const EMP1_OWNMOVES&) = delete;
    void settle() { settle_ = true; }

private:
    bool outer_ = false, settle_ = false;
};

// Every field's edit text into EMP1_V (the lists keep their positions).
void EMP1_COMMIT();
// The two checks as the focus reports make them, for the save: true when the
// value passes; otherwise the message is shown and the field has the focus.
// stored, when given, tells whether a company has the number.
bool EMP1_CHECKNUMERO(bool* stored = nullptr);
bool EMP1_CHECKESTRUCTURA();

// The number of field 1 as NUMERO holds it: four digits with leading zeros.
std::string EMP1_NUMERO();
// REPLEG from fields 19 to 23 and the characters after them read at opening.
std::string EMP1_REPLEG();
