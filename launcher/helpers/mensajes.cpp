#include "launcher/helpers/mensajes.h"

#include <algorithm>
#include <memory>

#include "launcher/helpers/fuentes.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace mensajes {

Lines countLines(std::initializer_list<const std::string*> lines)
{
    Lines l;
    for (const auto* s : lines) {
        std::string t = rt::alltrim(*s);
        l.longest = std::max(l.longest, t.size());
        if (!t.empty()) l.shown.push_back(t);
    }
    return l;
}

gui::DialogP messageBox(const std::string& title, const Lines& lines, int minWidth, const gui::WindowP& owner)
{
    auto font = gui::TFont::New("Lucida Console", 0, 13);
    utileria::OFONT.declare(font);
    const int L = int(lines.shown.size()), M = int(lines.longest);
    gui::TDialog::Options o;
    o.title = title;
    o.pixels = true;
    o.bottom = 15 * L + 100;
    o.right = std::max(minWidth, 40 + 10 * M);
    o.titleBar = true;
    o.sizingBorder = true;
    o.systemMenu = false;
    o.closeBox = false;
    o.fore = 0;
    o.back = 16777215;
    o.font = font;
    o.owner = owner;
    auto dlg = gui::TDialog::New(o);
    for (int i = 0; i < L; ++i) {
        gui::TSay::Options s;
        s.row = 10 + 10 * i;
        s.col = 6;
        s.w = std::max(5 * M + 10, 55);
        s.h = 9;
        s.centred = true;
        s.fore = 0;
        s.back = 16777215;
        s.font = font;
        gui::TSay::New(dlg, lines.shown[i], s);
    }
    return dlg;
}

void offscreenGet(const gui::DialogP& dlg, const gui::FontP& font)
{
    gui::TGet::Options g;
    g.row = 10000;
    g.col = 10000;
    g.w = 10;
    g.h = 10;
    g.font = font;
    gui::TGet::New(dlg, "", g);
}

void showInfo(const std::string& line1, const std::string& line2, const std::string& line3, const InfoBox& box)
{
    gui::beep();
    const Lines lines = countLines({&line1, &line2, &line3});
    auto dlg = messageBox("Aviso", lines, 150, box.owner);
    const int L = int(lines.shown.size()), M = int(lines.longest);
    std::weak_ptr<gui::TDialog> weak = dlg;
    std::function<void()> close = [weak] { if (auto d = weak.lock()) d->End(); };
    if (box.onlyEnter) {
        // The box refuses to end but through close.
        auto allowed = std::make_shared<bool>(false);
        close = [weak, allowed] {
            *allowed = true;
            if (auto d = weak.lock()) d->End();
        };
        dlg->valid = [allowed] { return *allowed; };
    }
    gui::TRBtn::Options b;
    b.row = 20 + 10 * L;
    b.col = (std::max(25 + 5 * M, 75) - 55) / 2;
    b.w = 55;
    b.h = 13;
    b.radius = box.radius;
    b.centred = true;
    if (box.buttonFont) b.font = gui::TFont::New("Arial Black", 0, 13);
    auto ok = gui::TRBtn::New(dlg, "Aceptar", close, b);
    if (box.style) box.style(ok);
    offscreenGet(dlg, dlg->font());
    const bool onlyEnter = box.onlyEnter;
    dlg->keyDown = [close, onlyEnter](int key) {
        if (!onlyEnter || key == gui::K_ENTER) close();
    };
    dlg->Activate(true, true);
}

}  // namespace mensajes
