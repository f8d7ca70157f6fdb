// The form that sets this PC up as the suite's remote database server: the
// kind of remote connection and the database user. It collects entries on
// screen only; nothing is stored or connected.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/guikit/guikit.h"
#include "platform/runtime/vars.h"

// Flushes the tables and, when the administrator table has a row, asks for
// the administrator's login first (a failed or abandoned login opens
// nothing); then shows the form, modal, until "&Salir".
void MPROSERV();

namespace mproserv {

// "&Salir", the form's only way out: SERV_LEND true and the dialog ended.
void RECUSALIR();

// A text field's width in the remote forms: the field table's width (20 at
// the least) and 35 more.
int remoteFieldWidth(int tableWidth);
// The two buttons the remote forms end with, side by side on the row: the
// form's action in "AMBAR", which does nothing, and "&Salir" in "VERDE".
std::vector<gui::RBtnP> remoteFormButtons(const gui::DialogP& dlg, int row, const std::string& caption,
                                          std::function<void()> leave, const gui::FontP& font);
// "&Salir" of a remote form: its end flag (SERV_LEND, CLIE_LEND) true and
// the dialog its variable holds ended.
void remoteFormLeave(const rt::Var<bool>& endFlag, const rt::Var<gui::DialogP>& dialog);
// A remote form's close check: the close is allowed once its end flag is true.
bool remoteFormMayClose(const rt::Var<bool>& endFlag);

}  // namespace mproserv
