// The print dialog and the print set-up dialog: kit dialogs over the active
// window, so that the test hook sees and answers them like any other.
#include "platform/guikit/guikit_p.h"
#include "platform/guikit/printing_p.h"

#include <algorithm>

#include "platform/os/printers.h"
#include "platform/runtime/text.h"

namespace gui {

namespace {

struct Paper {
    int code;
    const char* name;
};
const Paper kPapers[] = {{1, "Carta"}, {5, "Oficio"}, {9, "A4"}};

// Rows in control units: a line of the dialog is a list or a field 12 high,
// the next one starts 16 below it; the buttons follow the last line.
constexpr int kLine = 12;
constexpr int kRow = 16;
constexpr int kFirstRow = 8;
int rowOf(int line) { return kFirstRow + line * kRow; }

int positionOf(const std::vector<std::string>& items, const std::string& item)
{
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? 0 : int(it - items.begin()) + 1;
}

DialogP newDialog(const std::string& title, int height)
{
    TDialog::Options o;
    o.title = title;
    o.pixels = true;
    o.bottom = height;
    o.right = 380;
    return TDialog::New(o);
}

void label(const DialogP& dlg, int row, const std::string& text)
{
    TSay::Options s;
    s.row = row + 2;
    s.col = 8;
    s.w = 50;
    s.h = 10;
    TSay::New(dlg, text, s);
}

std::shared_ptr<TComboBox> labelledCombo(const DialogP& dlg, int row, const std::string& text,
                                         const std::vector<std::string>& items, int position)
{
    label(dlg, row, text);
    TComboBox::Options c;
    c.row = row;
    c.col = 60;
    c.w = 120;
    // One line tall, as a closed list is drawn; the open list drops below it.
    c.h = kLine;
    c.listHeight = 60;
    return TComboBox::New(dlg, items, position, c);
}

// Aceptar and Cancelar; true when the dialog was accepted.
bool runWithButtons(const DialogP& dlg, int row)
{
    auto accepted = std::make_shared<bool>(false);
    std::weak_ptr<TDialog> weak = dlg;
    TButton::Options b;
    b.row = row;
    b.w = 50;
    b.h = 13;
    b.col = 70;
    TButton::New(dlg, "Aceptar", [weak, accepted] {
        *accepted = true;
        if (auto d = weak.lock()) d->End();
    }, b);
    b.col = 128;
    TButton::New(dlg, "Cancelar", [weak] { if (auto d = weak.lock()) d->End(); }, b);
    dlg->Activate(true, true);
    return *accepted;
}

// The printers a dialog offers; none: the dialog is not shown and reports why.
bool printersToOffer(std::vector<std::string>& printers)
{
    detail::ensureApp();
    printers = os::printerNames();
    detail::setDialogError(printers.empty() ? PDERR_NODEFAULTPRN : 0);
    return !printers.empty();
}

std::shared_ptr<TComboBox> printerCombo(const DialogP& dlg, const std::vector<std::string>& printers)
{
    return labelledCombo(dlg, rowOf(0), "Impresora:", printers, std::max(1, positionOf(printers, os::printSetup().printer)));
}

}  // namespace

bool PrintDialog(bool selection)
{
    std::vector<std::string> printers;
    if (!printersToOffer(printers)) return false;
    os::PrintSetup& setup = os::printSetup();
    auto dlg = newDialog("Imprimir", selection ? 150 : 125);
    auto printer = printerCombo(dlg, printers);
    label(dlg, rowOf(1), "Copias:");
    TGet::Options g;
    g.row = rowOf(1);
    g.col = 60;
    g.w = 30;
    g.h = kLine;
    g.picture = "999";
    auto copies = TGet::New(dlg, std::to_string(std::max(1, setup.copies)), g);
    int lines = 2;
    if (selection) labelledCombo(dlg, rowOf(lines++), "Intervalo:", {"Todo", rt::W("Selección")}, 1);
    if (!runWithButtons(dlg, rowOf(lines) + 2)) return false;
    if (printer->position() > 0) setup.printer = printers[std::size_t(printer->position() - 1)];
    setup.copies = std::max(1, int(copies->value()));
    return true;
}

bool PrintSetupDialog()
{
    std::vector<std::string> printers;
    if (!printersToOffer(printers)) return false;
    os::PrintSetup& setup = os::printSetup();
    auto dlg = newDialog(rt::W("Configurar impresión"), 150);
    auto printer = printerCombo(dlg, printers);
    auto orientation =
        labelledCombo(dlg, rowOf(1), rt::W("Orientación:"), {"Vertical", "Horizontal"}, setup.orientation == 2 ? 2 : 1);
    std::vector<std::string> papers;
    int paper = 0;
    for (const auto& p : kPapers) {
        papers.emplace_back(p.name);
        if (p.code == setup.paper) paper = int(papers.size());
    }
    auto size = labelledCombo(dlg, rowOf(2), "Papel:", papers, paper);
    if (!runWithButtons(dlg, rowOf(3) + 2)) return false;
    if (printer->position() > 0) setup.printer = printers[std::size_t(printer->position() - 1)];
    setup.orientation = orientation->position() == 2 ? 2 : 1;
    if (size->position() > 0) {
        setup.paper = kPapers[size->position() - 1].code;
        setup.paperWidth = setup.paperLength = 0;
    }
    return true;
}

}  // namespace gui
