// The colour styles of action buttons, shared by the launcher's and the
// installer's button styling.
#pragma once

#include <string>

#include "platform/guikit/guikit.h"

namespace estilos {

// Drops the button's cached background, then gives it the resting colour,
// the colour under the mouse and the text colour of the style key (a key
// outside the five styles changes nothing), or, when not enabled, disables it
// with the grey look whatever the style. Sets no font.
void estiloBoton(const gui::RBtnP& button, const std::string& style, bool enabled);

}  // namespace estilos
