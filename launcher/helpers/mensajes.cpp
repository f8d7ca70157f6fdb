/*
 * Build the shared message boxes. countLines trims the lines and measures them, messageBox sizes a
 * white dialog from that measure, offscreenGet adds a hidden field to take the keyboard, and
 * showInfo puts these together with an Aceptar button. How the box may close depends on
 * InfoBox.onlyEnter.
 */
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
        // Lines that trim to nothing add only 0 to longest, so only the shown lines set the width.
        l.longest = std::max(l.longest, t.size());
        if (!t.empty()) l.shown.push_back(t);
    }
    return l;
}

gui::DialogP messageBox(const std::string& title, const Lines& lines, int minWidth, const gui::WindowP& owner)
{
    auto font = gui::TFont::New("Lucida Console", 0, 13);
    // A new font is made on each call and replaces whatever OFONT held.
    utileria::OFONT.declare(font);
    const int L = int(lines.shown.size()), M = int(lines.longest);
    // With 2 lines, the longest 20 characters: bottom 15*2+100=130 and right max(minWidth,
    // 40+10*20=240).
    auto dlg = gui::TDialog::New({.title = title,
                                  .bottom = 15 * L + 100,
                                  .right = std::max(minWidth, 40 + 10 * M),
                                  .sizingBorder = true,
                                  .systemMenu = false,
                                  .closeBox = false,
                                  .back = 16777215,
                                  .font = font,
                                  .owner = owner});
    // Each line is one centred label 10 rows below the last, max(5*M+10, 55) wide.
    for (int i = 0; i < L; ++i)
        gui::TSay::New(dlg, lines.shown[i],
                       {.row = 10 + 10 * i, .col = 6, .w = std::max(5 * M + 10, 55), .h = 9, .centred = true,
                        .font = font});
    return dlg;
}

void offscreenGet(const gui::DialogP& dlg, const gui::FontP& font)
{
    // Row and column 10000 put the field outside the box: never seen, yet it holds the focus.
    gui::TGet::New(dlg, "", {.row = 10000, .col = 10000, .w = 10, .h = 10, .font = font});
}

void showInfo(const std::string& line1, const std::string& line2, const std::string& line3, const InfoBox& box)
{
    gui::beep();
    const Lines lines = countLines({&line1, &line2, &line3});
    auto dlg = messageBox("Aviso", lines, 150, box.owner);
    const int L = int(lines.shown.size()), M = int(lines.longest);
    std::weak_ptr<gui::TDialog> weak = dlg;
    // The close action holds the box weakly, so it only ends a box that still exists.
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
    // The button is centred in max(25+5*M, 75): with M=20 that is (125-55)/2 = column 35.
    auto ok = gui::TRBtn::New(dlg, "Aceptar", close,
                              {.row = 20 + 10 * L,
                               .col = (std::max(25 + 5 * M, 75) - 55) / 2,
                               .w = 55,
                               .h = 13,
                               .radius = box.radius,
                               .font = box.buttonFont ? gui::TFont::New("Arial Black", 0, 13) : nullptr});
    if (box.style) box.style(ok);
    // The hidden field uses the box's own font, which messageBox set from OFONT.
    offscreenGet(dlg, dlg->font());
    const bool onlyEnter = box.onlyEnter;
    dlg->keyDown = [close, onlyEnter](int key) {
        // Without onlyEnter any key closes; with it only Enter does.
        if (!onlyEnter || key == gui::K_ENTER) close();
    };
    dlg->Activate(true, true);
}

}  // namespace mensajes
