// What the older catalog screens over DBF work areas share: the delete of
// the current record, the check of a new record's key and the save of a
// form's values into the first fields of a record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/runtime/value.h"
#include "platform/runtime/vars.h"

namespace catadbf {

// The control at a 1-based place of an array variable (IMP1_O, USU1_O), or null.
template <class T> std::shared_ptr<T> controlAt(const rt::Var<rt::Value>& array, std::size_t place);

// The boxes of a delete: the question and its title, then the message and
// title of a delete done and of one refused (the record held by another user).
struct DbfDeleteTexts {
    std::string question, questionTitle, done, doneTitle, refused, refusedTitle;
};
// Asks; on yes deletes the area's current record under a record lock, goes
// to the first record and shows the list there with the focus.
void dbfDeleteCurrent(const std::string& alias, const DbfDeleteTexts& texts, const gui::BrowseP& list);

// A new record's key against the area's current order: blank, taken (a
// record's key begins with the key's first `length` characters) or free.
// The area's record is left where it was.
enum class DbfKey { Blank, Taken, Free };
DbfKey dbfKeyState(const std::string& alias, const std::string& key, std::size_t length);

// Writes the values into the first fields of a record of the area, in
// order, under a record lock: a record appended now, or the record recno.
// False, with nothing appended and nothing written, when the append or the
// lock was refused (another user holds it).
bool dbfSaveRecord(const std::string& alias, bool append, long recno, const std::vector<rt::Value>& values);

// The list screen of an older catalog, over the main window: 24 text rows
// by 78 columns, the list at (5, 5), 230 by 170, with its columns read on
// the area's records, and the buttons at column 250: "&Cambiar" (the form
// in "CAMBIOS", the default button), "&Agregar" (in "ALTAS"), "&Eliminar"
// and "Salir".
struct DbfListScreen {
    std::string title;
    gui::FontP font;
    int area = 0;
    std::vector<gui::TBrowse::Column> columns;
    std::function<std::string(int column)> cell;
    std::function<void(int key)> keys;
    std::function<void(const std::string& mode)> form;
    std::function<void()> erase;
    int buttonHeight = 10;
};
struct DbfListDialog {
    gui::DialogP dialog;
    gui::BrowseP list;
};
DbfListDialog dbfListScreen(const DbfListScreen& screen);

// A form of an older catalog over the first fields of a work area, by its
// program-wide variables.
struct DbfForm {
    const char* alias;                // the work area
    rt::Var<gui::DialogP> dialog;     // the form's dialog
    rt::Var<rt::Value> values;        // its values, one per data control
    rt::Var<rt::Value> controls;      // its data controls: gets and check boxes, the key first
    rt::Var<std::string> mode;        // "ALTAS" (a new record) or "CAMBIOS"
    rt::Var<int> left;                // the number of the control last left
    rt::Var<int> entered;             // the number of the control last entered
    int count;                // data controls
    std::size_t keyLength;    // a new key may not share this many first characters with a record's
    const char* blank;        // the messages of a blank key and of a key taken (title "AVISO")
    const char* taken;
    bool backToOne;           // a refused key puts both control numbers back to 1
};
// Every data control reports its entry and its exit by number.
void dbfFormHooks(const DbfForm& form, void (*entered)(int), void (*left)(int));
// A control entered or left: its number kept, then the key check.
void dbfFormFocus(const DbfForm& form, bool entering, int control);
// The key check when the key field (1) is left for another control: a
// blank key, or a new record's key that is taken, shows its message and
// puts the user back into the key field; a free key is taken and the focus
// goes to the second control.
void dbfFormKeyCheck(const DbfForm& form);
// "&Aceptar": a new record's key checked again (a click passes no control's
// hook), the controls' contents into the values, and the values written
// into a new record or into the record recno; a message either way, and the
// form closed when it was written.
void dbfFormSave(const DbfForm& form, long recno);

// ---- templates ------------------------------------------------------------------

template <class T> std::shared_ptr<T> controlAt(const rt::Var<rt::Value>& array, std::size_t place)
{
    const rt::Value* v = array.find();
    if (!v || !v->isArray() || place < 1 || place > v->len()) return nullptr;
    return v->at(place).as<T>();
}

}  // namespace catadbf
