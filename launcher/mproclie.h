// The form that sets this PC up as a client of the suite's remote database
// server. It collects nothing and connects to nothing.
#pragma once

// Shows the form, modal, until "&Salir".
void MPROCLIE();

namespace mproclie {
// "&Salir", the form's only way out: CLIE_LEND true and the dialog ended.
void RECUSALIR();
}  // namespace mproclie
