/*
 * Holds the code the older catalog screens share over a DBF work area. dbfListScreen builds a list
 * with its four buttons. The form functions work through a DbfForm of program-wide variables:
 * dbfFormHooks makes each data control report its number, dbfFormFocus keeps that number and calls
 * dbfFormKeyCheck, and dbfFormSave checks a new key again, gathers the controls' contents and
 * writes them with dbfSaveRecord. dbfKeyState seeks a key and puts the record back, and
 * dbfDeleteCurrent deletes under a record lock.
 */
#include "admin/catadbf.h"

#include "launcher/helpers/formas.h"
#include "launcher/helpers/utileria.h"
#include "platform/runtime/text.h"
#include "platform/runtime/workarea.h"

namespace catadbf {

void dbfDeleteCurrent(const std::string& alias, const DbfDeleteTexts& texts, const gui::BrowseP& list)
{
    ROUTINE(alias, texts, list);
    if (!gui::MsgYesNo(texts.question, texts.questionTitle)) return;
    rt::dbSelectArea(alias);
    // Without the record lock nothing is deleted, and only the refusal message is shown.
    if (!rt::dbRLock()) {
        gui::MsgInfo(texts.refused, texts.refusedTitle);
        return;
    }
    rt::dbDelete();
    rt::dbUnlock();
    gui::MsgInfo(texts.done, texts.doneTitle);
    rt::dbSelectArea(alias);
    // Once the current record is deleted, the list goes back to the first record.
    rt::dbGoTop();
    if (list) {
        list->Refresh();
        list->SetFocus();
    }
}

DbfKey dbfKeyState(const std::string& alias, const std::string& key, std::size_t length)
{
    ROUTINE(alias, key, length);
    // A key of spaces only, such as "     ", is blank and is never sought.
    if (rt::alltrim(key).empty()) return DbfKey::Blank;
    rt::dbSelectArea(alias);
    const long at = rt::dbRecNo();
    // Example with a length of 4: the key "AB12Z" is sought as "AB12". The record number is
    // restored afterwards so the form's record stays where it was.
    const bool found = rt::dbSeek(rt::Value(rt::left(key, length)), false);
    rt::dbGoto(at);
    return found ? DbfKey::Taken : DbfKey::Free;
}

bool dbfSaveRecord(const std::string& alias, bool append, long recno, const std::vector<rt::Value>& values)
{
    ROUTINE(alias, append, recno, values);
    rt::dbSelectArea(alias);
    if (append) {
        // The new record comes locked; a refused header lock appends nothing.
        if (!rt::dbAppend()) return false;
    } else {
        // A refused lock releases the area's locks and writes nothing.
        rt::dbGoto(recno);
        if (!rt::dbRLock()) {
            rt::dbUnlock();
            return false;
        }
    }
    // values[0] goes to field 1, values[1] to field 2, and so on; the commit comes before the
    // unlock.
    for (std::size_t i = 0; i < values.size(); ++i) rt::dbFieldPut(int(i + 1), values[i]);
    rt::dbCommit();
    rt::dbUnlock();
    return true;
}

DbfListDialog dbfListScreen(const DbfListScreen& screen)
{
    auto dlg = gui::TDialog::New({.title = screen.title,
                                  .pixels = false,
                                  .bottom = 24,
                                  .right = 78,
                                  .font = screen.font,
                                  .owner = OWTARVE()});
    auto list = gui::TBrowse::NewOnArea(
        dlg, {.row = 5, .col = 5, .w = 230, .h = 170, .font = screen.font, .columns = screen.columns},
        screen.cell, screen.area);
    list->keyDown = screen.keys;
    std::weak_ptr<gui::TDialog> weak = dlg;
    // The form function is copied into the buttons' actions, which outlive the screen description;
    // at borrows the description only while the buttons are built.
    auto form = screen.form;
    const auto at = [&screen](int row) {
        return gui::TButton::Options{.row = row, .col = 250, .w = 50, .h = screen.buttonHeight};
    };
    // The buttons are 14 rows apart, at rows 5, 19, 33 and 47.
    gui::TButton::Options first = at(5);
    first.isDefault = true;   // Enter in the dialog changes the selected record
    formas::build(dlg, {
                           formas::Button{"&Cambiar", [form] { form("CAMBIOS"); }, first},
                           formas::Button{"&Agregar", [form] { form("ALTAS"); }, at(19)},
                           formas::Button{"&Eliminar", screen.erase, at(33)},
                           formas::Button{"Salir", [weak] { if (auto d = weak.lock()) d->End(); }, at(47)},
                       });
    // The dialog is returned without being shown; the caller sets its close check and activates
    // it.
    return {dlg, list};
}

namespace {

bool adding(const DbfForm& form) { return form.mode.get() == "ALTAS"; }

gui::GetP getOf(const DbfForm& form, int n) { return controlAt<gui::TGet>(form.controls, std::size_t(n)); }

// The messages of a key that is blank or, for a new record, taken; then
// back into the key field, its text selected. False for such a key.
bool keyAccepted(const DbfForm& form, DbfKey state)
{
    // In "CAMBIOS" a taken key is the record's own key and is accepted.
    if (state == DbfKey::Blank) gui::MsgInfo(form.blank, "AVISO");
    else if (state == DbfKey::Taken && adding(form)) gui::MsgInfo(form.taken, "AVISO");
    else return true;
    if (form.backToOne) {
        form.left.declare(1);
        form.entered.declare(1);
    }
    if (auto key = getOf(form, 1)) {
        key->SelectAll();
        key->SetFocus();
    }
    return false;
}

DbfKey keyState(const DbfForm& form)
{
    auto key = getOf(form, 1);
    // A missing key control counts as a blank key.
    return dbfKeyState(form.alias, key ? key->text() : "", form.keyLength);
}

}  // namespace

void dbfFormHooks(const DbfForm& form, void (*entered)(int), void (*left)(int))
{
    // Places 1 to count are hooked: a get first, a check box otherwise, and any other kind of
    // control gets no hook.
    for (int i = 1; i <= form.count; ++i) {
        if (auto get = getOf(form, i)) {
            get->gotFocus = [entered, i] { entered(i); };
            get->lostFocus = [left, i] { left(i); };
        } else if (auto box = controlAt<gui::TCheckBox>(form.controls, std::size_t(i))) {
            box->gotFocus = [entered, i] { entered(i); };
            box->lostFocus = [left, i] { left(i); };
        }
    }
}

void dbfFormFocus(const DbfForm& form, bool entering, int control)
{
    (entering ? form.entered : form.left).declare(control);
    dbfFormKeyCheck(form);
}

void dbfFormKeyCheck(const DbfForm& form)
{
    // Example: leaving the key for the name first records left 1 while entered is still 1, so
    // nothing happens; entering the name then records entered 2, and the check runs at that point.
    ROUTINE(form);
    // Only a move from the key field to another control.
    if (form.left.get() != 1 || form.entered.get() == 1) return;
    auto key = getOf(form, 1);
    if (!key) return;
    const DbfKey state = keyState(form);
    // A taken key in "CAMBIOS" passes keyAccepted but is not free, so it is neither stored nor
    // moved past.
    if (!keyAccepted(form, state) || state != DbfKey::Free) return;
    form.values.value().at(1) = rt::Value(key->text());
    if (auto next = getOf(form, 2)) next->SetFocus();
}

void dbfFormSave(const DbfForm& form, long recno)
{
    ROUTINE(form, recno);
    rt::dbSelectArea(form.alias);
    const bool add = adding(form);
    // A click on "&Aceptar" passes through no focus hook, so a new key is checked again here.
    if (add && !keyAccepted(form, keyState(form))) return;
    rt::Value& values = form.values.value();
    std::vector<rt::Value> record;
    for (int i = 1; i <= form.count; ++i) {
        // Each control's current contents replace its value before the record is built.
        if (auto get = getOf(form, i)) values.at(std::size_t(i)) = rt::Value(get->text());
        else if (auto box = controlAt<gui::TCheckBox>(form.controls, std::size_t(i)))
            values.at(std::size_t(i)) = rt::Value(box->checked());
        record.push_back(values.at(std::size_t(i)));
    }
    if (!dbfSaveRecord(form.alias, add, recno, record)) {
        // On failure the form stays open with its contents.
        gui::MsgInfo("El registro no pudo ser grabado.", "AVISO");
        return;
    }
    gui::MsgInfo("El registro ha sido grabado.", "AVISO");
    if (auto dlg = form.dialog.get()) dlg->End();
}

}  // namespace catadbf
