// Screens from declarations: a screen lists its controls, each with the
// kit's own options, and build() makes them on a dialog in the order listed
// (the order Tab follows), so that a screen reads as the table of what it
// shows:
//     formas::build(dlg, {formas::Say{"Clave", {.row = 11, .col = 10, .font = label}},
//                         formas::Get{initial, {.row = 10, .col = 80, .w = 80, .h = 10}}});
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/guikit/guikit.h"

namespace formas {

struct Say {
    std::string text;
    gui::TSay::Options options;
};
struct Get {
    std::string text;   // the initial edit text, whose width is the field's
    gui::TGet::Options options;
};
struct Combo {
    std::vector<std::string> items;
    int position = 0;
    gui::TComboBox::Options options;
};
// A ribbon button, given the look of a button style (BOTON_CONFIG) unless the
// style is empty.
struct RButton {
    std::string caption;
    std::function<void()> action;
    gui::TRBtn::Options options;
    std::string style;
};
struct Button {
    std::string caption;
    std::function<void()> action;
    gui::TButton::Options options;
};
struct Check {
    std::string caption;
    bool checked = false;
    gui::TCheckBox::Options options;
};
struct Group {
    std::string label;
    gui::TGroup::Options options;
};
struct Bitmap {
    std::string hostPath;
    gui::TBitmap::Options options;
};

using Control = std::variant<Say, Get, Combo, RButton, Button, Check, Group, Bitmap>;

// Makes the controls on the dialog in the order given; returns them in that order.
std::vector<gui::ControlP> build(const gui::DialogP& dialog, const std::vector<Control>& controls);

// The control made for an entry, as its own class (null for another class).
template <class T> std::shared_ptr<T> as(const std::vector<gui::ControlP>& made, std::size_t at)
{
    return at < made.size() ? std::dynamic_pointer_cast<T>(made[at]) : nullptr;
}

}  // namespace formas
