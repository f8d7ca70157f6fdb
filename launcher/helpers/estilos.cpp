/*
 * Colour action buttons from a fixed table of five keyed styles. A disabled button always gets the
 * grey pair, whatever key it is given.
 */
#include "launcher/helpers/estilos.h"

#include "platform/runtime/vars.h"

namespace {

struct Style {
    const char* key;
    gui::RGB resting, over, text;
};
const Style kStyles[] = {
    {"ROJO", 128, 255, 16777215},
    {"AMBAR", 2282461, 2095855, 0},
    {"VERDE", 2975797, 1173284, 16777215},
    {"MAGEN", 8404992, 16711680, 16777215},
    {"SALIR", 1340927, 2139391, 0},
};
constexpr gui::RGB kDisabledBack = 8421504, kDisabledText = 12632256;

}  // namespace

void estilos::estiloBoton(const gui::RBtnP& button, const std::string& style, bool enabled)
{
    ROUTINE(button, style, enabled);
    // The cached brush goes first, even when the key turns out to be unknown.
    if (button->hasBrush()) button->DeleteBrush();
    if (!enabled) {
        button->Disable();
        button->SetColors(kDisabledBack, kDisabledBack, kDisabledText);
        return;
    }
    for (const auto& s : kStyles) {
        // Keys must match exactly; an unknown key leaves the button's enabled state and colours as
        // they were.
        if (style == s.key) {
            button->Enable();
            button->SetColors(s.resting, s.over, s.text);
            return;
        }
    }
}
