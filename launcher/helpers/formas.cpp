/*
 * Turn a list of control declarations into real controls on a dialog. A variant visitor picks the
 * kit constructor for each kind, and the results keep the declaration order.
 */
#include "launcher/helpers/formas.h"

#include "launcher/helpers/utileria.h"

namespace formas {

namespace {

// std::visit needs an overload for every Control alternative, so a new kind of control needs one
// here too.
struct Maker {
    const gui::DialogP& dialog;
    gui::ControlP operator()(const Say& c) const { return gui::TSay::New(dialog, c.text, c.options); }
    gui::ControlP operator()(const Get& c) const { return gui::TGet::New(dialog, c.text, c.options); }
    gui::ControlP operator()(const Combo& c) const
    {
        return gui::TComboBox::New(dialog, c.items, c.position, c.options);
    }
    gui::ControlP operator()(const RButton& c) const
    {
        auto b = gui::TRBtn::New(dialog, c.caption, c.action, c.options);
        // A non-empty style is always applied in its enabled form; an empty one leaves the kit's
        // default look.
        if (!c.style.empty()) BOTON_CONFIG(b, c.style, true);
        return b;
    }
    gui::ControlP operator()(const Button& c) const { return gui::TButton::New(dialog, c.caption, c.action, c.options); }
    gui::ControlP operator()(const Check& c) const { return gui::TCheckBox::New(dialog, c.caption, c.checked, c.options); }
    gui::ControlP operator()(const Group& c) const { return gui::TGroup::New(dialog, c.label, c.options); }
    gui::ControlP operator()(const Bitmap& c) const { return gui::TBitmap::New(dialog, c.hostPath, c.options); }
};

}  // namespace

std::vector<gui::ControlP> build(const gui::DialogP& dialog, const std::vector<Control>& controls)
{
    std::vector<gui::ControlP> made;
    made.reserve(controls.size());
    // Result i belongs to entry i, which formas::as relies on when it looks a control up by index.
    for (const Control& c : controls) made.push_back(std::visit(Maker{dialog}, c));
    return made;
}

}  // namespace formas
