// The preview window: building it, its bars, menus and thumbnails, showing,
// waiting and closing (see preview.h). The page view (layout, paging, two
// pages, zoom, scrolling, keys and wheel) is in prevview.cpp.
#include "reports/preview.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "launcher/helpers/fuentes.h"
#include "platform/os/os.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "reports/reportvars.h"

namespace {

// The module's state, one value each for the whole run.
struct Module {
    // Set only by RPREVUSERBTNS. buildClassicBar calls it once, right after the print button is
    // made, with the preview and the bar as arguments. Any value here other than nil keeps the
    // preview off the themed tool bar.
    rt::Value userButtons;     // the user-button action
    int style = -1;            // the bar style: -1 until determined, then 0, 97, 2007 or 2010
    bool themed = false;       // the last preview's variant
    // RPREVUSERBTNS sets both together, and only from an array whose first two elements are
    // numbers. While they are nil, the classic bar uses 26 for the width, and 30 or 26 for the
    // height depending on the screen's DPI.
    rt::Value btnWidth, btnHeight;
};

// The function-local static is made on the first call and is then shared by every preview for the
// rest of the run, so a style found once holds for all later previews.
Module& module()
{
    static Module m;
    return m;
}

constexpr const char* kCaption = "TARVELON   PREVISTA DE REPORTES";
constexpr gui::RGB kGrey = 12632256;
constexpr gui::RGB kWhite = 16777215;
constexpr gui::RGB kMagenta = 16711935;

// The tool bar's pictures in the order of its image list, each with the
// colour that is transparent in it; the word-processor and spreadsheet
// buttons' pictures follow.
struct Listed {
    const char* name;
    gui::RGB mask;
};
// The position of each picture in this array is the image index that kTools uses. The duplicate
// "pdf" entries (7 and 8) and "onepage2" entries (10 and 11) keep those positions lined up, so an
// entry added or removed here shifts every index after it.
constexpr Listed kToolPictures[] = {
    {"top2", kGrey},      {"previous2", kGrey}, {"next2", kGrey},     {"bottom2", kGrey},
    {"zoom2", kMagenta},  {"twopages2", kGrey}, {"printer", kMagenta}, {"pdf", kMagenta},
    {"pdf", kMagenta},    {"exit2", kGrey},     {"onepage2", kGrey},  {"onepage2", kGrey},
    {"word2", kMagenta},  {"excel2", kMagenta},
};
// These must match kToolPictures: 9 is "exit2", 12 is "word2" and 13 is "excel2".
constexpr int kExitPicture = 9, kWordPicture = 12, kExcelPicture = 13;

}  // namespace

// Asked for by the linker of the launcher, so that the routines below are
// registered wherever a report can open its preview.
extern "C" {
// A namespace-scope const object has internal linkage unless it is declared extern. This
// declaration gives the definition below external C linkage, so the linker can find it by its
// name.
extern const int tarvelon_preview_routines;
const int tarvelon_preview_routines = 1;
}

namespace {

// A missing argument gives a null device or report. TPreview::New then starts a print job of its
// own when there is no device.
const rt::RoutineRegistrar kRPreview("RPREVIEW", [](rt::Args& a) {
    RPREVIEW(a.size() > 0 ? a[0].as<TPrinter>() : nullptr, a.size() > 1 ? a[1].as<TReport>() : nullptr);
    return rt::Value();
});
const rt::RoutineRegistrar kUserButtons("RPREVUSERBTNS", [](rt::Args& a) { return RPREVUSERBTNS(a); });
// A missing file gives "" and missing sizes give 0. The picture goes back to the caller wrapped as
// an object value.
const rt::RoutineRegistrar kPageBitmap("PAGEBITMAP", [](rt::Args& a) {
    return rt::Value::object(PAGEBITMAP(a.size() > 0 ? a[0].text() : "", a.size() > 1 ? int(a[1].number()) : 0,
                                        a.size() > 2 ? int(a[2].number()) : 0));
});

}  // namespace

// ---- module functions ---------------------------------------------------------------------

void RPREVIEW(const PrinterP& oDevice, const ReportP& oReport)
{
    ROUTINE(oDevice, oReport);
    // New builds the whole window before this link from the device back to the preview is made.
    const PreviewP preview = TPreview::New(oDevice, oReport);
    if (preview->oDevice) preview->oDevice->oPreview = preview;
    // When the device's lPrvModal is set, this returns only after the window has closed. Otherwise
    // it returns once the window is shown.
    preview->Activate();
    // A preview that built no window holds nothing: it is not kept.
    if (!preview->oWnd && preview->oDevice && preview->oDevice->oPreview == preview && !preview->lExit)
        preview->oDevice->oPreview.reset();
}

// Returns the user-button action that was in place before the call. For example, RPREVUSERBTNS(b,
// 2010) stores b, sets the style to 2010 and returns the earlier action. A style value other than
// nil, true, 97, 2007 or 2010 leaves the style as it was.
rt::Value RPREVUSERBTNS(const rt::Args& a)
{
    ROUTINE(a);
    Module& m = module();
    const rt::Value before = m.userButtons;
    // Any first argument replaces the action, nil included, so passing nil clears it.
    if (!a.empty()) m.userButtons = a[0];
    if (a.size() > 1) {
        const rt::Value& style = a[1];
        if (style.isNil()) m.style = -1;
        else if (style.isLogical() && style.logical()) m.style = 2007;
        else if (style.isNumber() && (style.number() == 97 || style.number() == 2007 || style.number() == 2010))
            m.style = int(style.number());
    }
    // Both sizes change, or neither does. An array that is short or holds non-numbers is ignored.
    if (a.size() > 2 && a[2].isArray()) {
        const rt::Array& size = *a[2].array();
        if (size.size() >= 2 && size[0].isNumber() && size[1].isNumber()) {
            m.btnWidth = size[0];
            m.btnHeight = size[1];
        }
    }
    return before;
}

gui::PictureP PAGEBITMAP(const std::string& cPageFile, int nWidth, int nHeight)
{
    ROUTINE(cPageFile, nWidth, nHeight);
    // The page file's name is resolved against the installation paths before the picture is made
    // at the asked size.
    return gui::PageBitmap(os::resolve(cPageFile), nWidth, nHeight);
}

// ---- the class ------------------------------------------------------------------------------

TPreview::ClassData& TPreview::Class()
{
    // One set of class-wide settings (bPrint, bExportToWord, lListViewHide, oWndMain) shared by
    // every preview.
    static ClassData data;
    return data;
}

// The object must already be owned by a shared_ptr before BuildWindow runs, because BuildWindow
// and its helpers call shared_from_this. That is why the window is built here and not in a
// constructor.
std::shared_ptr<TPreview> TPreview::New(PrinterP oDevice, ReportP oReport)
{
    ROUTINE(oDevice, oReport);
    auto p = std::make_shared<TPreview>();
    // With no device, a print job of its own is begun, with one page begun and ended, and that job
    // becomes the device.
    if (!oDevice) {
        PRINTBEGIN("Report", false, true, {}, false, false);
        oDevice = reports::printJob();
        PAGEBEGIN();
        PAGEEND();
    }
    p->oDevice = oDevice;
    p->oReport = oReport;
    p->nPage = 1;
    p->nZFactor = 1;
    p->lTwoPages = p->lZoom = p->lExit = false;
    p->BuildWindow();
    return p;
}

// Pages count from 1. Without a device, or with a page outside 1 to pages(), the result is "". For
// example, with 3 pages, page 4 gives "". Unlike currentPageFile, the name comes back resolved.
std::string TPreview::pageFile(int page) const
{
    if (!oDevice || page < 1 || page > pages()) return "";
    return os::resolve(oDevice->aMeta[std::size_t(page) - 1]);
}

std::string TPreview::currentPageFile() const
{
    return oDevice && nPage >= 1 && nPage <= pages() ? oDevice->aMeta[std::size_t(nPage) - 1] : "";
}

int TPreview::barStyle() const { return std::max(0, module().style); }

bool TPreview::themed() const { return module().themed; }

void TPreview::focusFirstPane()
{
    if (oMeta1) oMeta1->SetFocus();
}

// The preview wrapped as an object value, so that actions such as bPrint and the user-button
// action can receive it. The const cast is needed because shared_from_this in a const method
// yields a pointer to const.
rt::Value TPreview::self() const
{
    return rt::Value::object(std::const_pointer_cast<TPreview>(shared_from_this()));
}

// The style is found only while it is below 0. The main menu's 2010 look wins first. Then the
// message bar gives 2010 or 2007. Then a TBar as the main window's top bar raises the style to at
// least 2007. Without a main window, the style is 0.
TPreview& TPreview::CheckStyle()
{
    ROUTINE();
    Module& m = module();
    if (m.style < 0) {
        int style = 0;
        auto main = mainWindow();
        if (!main) {
            // The class's main window is taken from the program when none is known yet.
            // mainWindow() is then asked again.
            Class().oWndMain = gui::WndMain();
            main = mainWindow();
        }
        if (main) {
            if (main->menu() && main->menu()->l2010) style = 2010;
            if (style < 2010 && main->oMsgBar) {
                if (main->oMsgBar->l2010()) style = 2010;
                else if (main->oMsgBar->l2007()) style = std::max(style, 2007);
            }
            if (style < 2010)
                if (auto bar = std::dynamic_pointer_cast<gui::TBar>(main->oTop))
                    style = std::max(style, bar->l2010() ? 2010 : 2007);
        }
        m.style = style;
    }
    // Themed only when the system theme is on, the style is 0 and nothing about the buttons has
    // been customised. For example, a style of 2007 always gives the classic bar.
    m.themed = gui::IsAppThemed() && m.style == 0 && m.userButtons.isNil() && m.btnWidth.isNil() &&
               m.btnHeight.isNil();
    return *this;
}

// ---- the window -----------------------------------------------------------------------------

void TPreview::BuildWindow()
{
    ROUTINE();
    // No device or no pages means no window is built. oWnd stays empty, Activate returns at once,
    // and RPREVIEW drops the preview.
    if (!oDevice || oDevice->aMeta.empty()) return;
    // A main window that has closed counts as none.
    if (!mainWindow() || !mainWindow()->exists()) Class().oWndMain = gui::WndMain();
    const gui::WindowP main = mainWindow();
    // The icon is borrowed from the main window, which is why release sets the window's icon to
    // none before the window goes.
    const gui::IconP icon = main ? main->icon() : gui::TIcon::Resource("Print");
    oFont = gui::TFont::New(gui::GetSysFont(), 0, -12);
    // Must come before BuildMenu, which runs in the window arguments below, and before the bars,
    // because both read barStyle and themed.
    CheckStyle();
    const int style = barStyle();

    oWnd = gui::TWindow::New({.caption = kCaption, .menu = BuildMenu(), .icon = icon, .vScroll = true,
                              .hScroll = true, .coloured = true, .back = kGrey, .font = oFont});
    // Both scroll bars start with an empty range.
    oWnd->oVScroll->SetRange(0, 0);
    oWnd->oHScroll->SetRange(0, 0);

    cPageNum = "Numero de pagina:";
    // The order matters. The button bar and the message or status bar must exist before the list
    // view, whose height subtracts their heights. The labels are placed last, because their
    // position depends on where the bar's last control ends.
    BuildButtonBar();
    if (themed())
        gui::TStatusBar::New(oWnd, "  Prevista");
    else
        gui::TMsgBar::New(oWnd, "Prevista", {.l2007 = style == 2007, .l2010 = style == 2010});
    // A class-wide setting; while it is set, no thumbnails are built.
    if (!Class().lListViewHide) BuildListView();
    buildPanes();
    SetFactor();
    placeBarLabels();

    // The scroll thumbs dropped.
    std::weak_ptr<TPreview> weak = shared_from_this();
    // Every callback holds only a weak pointer, so the window's controls never keep the preview
    // alive. A dropped thumb scrolls to its position, passing type 0.
    oWnd->oHScroll->bThumbPos = [weak](int pos) {
        if (auto p = weak.lock()) p->HScroll(0, false, pos);
    };
    oWnd->oVScroll->bThumbPos = [weak](int pos) {
        if (auto p = weak.lock()) p->VScroll(0, false, pos);
    };
}

// The two page panes under the magnifier: the current page, and the next
// one beside it in the two-page view (hidden until then).
void TPreview::buildPanes()
{
    std::weak_ptr<TPreview> weak = shared_from_this();
    oCursor = gui::TCursor::New("SEARCH");
    // Both panes take the device's resolution as their page size. The first pane starts on page 1.
    gui::TMetaFile::Options pane{.file = pageFile(1), .back = kWhite, .pageWidth = oDevice->nHorzRes(),
                                 .pageHeight = oDevice->nVertRes()};
    oMeta1 = gui::TMetaFile::New(oWnd, pane);
    oMeta1->SetCursor(oCursor);
    oMeta1->bLDblClick = [weak](int x, int y) {
        if (auto p = weak.lock()) p->SetOrg1(x, y);
    };
    oMeta1->bKeyDown = [weak](int key, int flags) {
        if (auto p = weak.lock()) p->CheckKey(key, flags);
    };
    oMeta1->bMouseWheel = [weak](int keys, int delta, int x, int y) {
        if (auto p = weak.lock()) p->CheckMouseWheel(keys, delta, x, y);
    };
    // The second pane reuses the same options but with no file; it stays empty and hidden until
    // the two-page view needs it.
    pane.file = "";
    oMeta2 = gui::TMetaFile::New(oWnd, pane);
    oMeta2->SetCursor(oCursor);
    oMeta2->bLDblClick = [weak](int x, int y) {
        if (auto p = weak.lock()) p->SetOrg2(x, y);
    };
    oMeta2->Hide();
}

// The factor and page controls on the bar, after its last control; a bar
// of the 2007 and 2010 looks paints the two labels itself.
void TPreview::placeBarLabels()
{
    std::weak_ptr<TPreview> weak = shared_from_this();
    const int style = barStyle();
    auto bar = std::dynamic_pointer_cast<gui::TBar>(oBar);
    auto toolBar = std::dynamic_pointer_cast<gui::TToolBar>(oBar);
    const int count = bar ? int(bar->buttons().size()) : toolBar ? toolBar->buttonCount() : 0;
    const int width = bar ? bar->nBtnWidth() : 25;
    // A bar with no controls yet is measured by its button count. For example, 12 buttons at width
    // 25 give 12 × 27 + 30 = 354. Otherwise the labels start 30 pixels after the classic bar's
    // last control, and y centres a 16-pixel label: a bar 30 high gives y = 7.
    const int x = (oBar->controls().empty() ? count * (width + 2) : bar ? bar->lastRight() : 0) + 30;
    const int y = oBar->h() / 2 - 8;
    // A painted label is drawn anew on every paint with the current nPage and pages(), so it needs
    // no updating. Below 2007, or on the tool bar, fixed TSay controls are used instead.
    if (style >= 2007 && bar) {
        bar->bPainted = [weak, x, y](gui::Painter& painter) {
            auto p = weak.lock();
            if (!p) return;
            painter.drawText(x, y, 45, 15, "Factor:", 0, false, p->oFont);
            painter.drawText(x + 100, y, 200, 15,
                             p->cPageNum + " " + std::to_string(p->nPage) + " / " + std::to_string(p->pages()), 0,
                             false, p->oFont);
        };
    } else {
        oSay = gui::TSay::New(oBar, "Factor:",
                              {.row = y, .col = x, .w = 45, .h = 15, .transparent = true, .font = oFont});
    }
    // The factor list holds 1 to 9 and starts at the preview's current factor.
    oFactor = gui::TComboBox::New(oBar, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, nZFactor,
                                  {.row = y - 4, .col = x + 40, .w = 35, .h = 200, .font = oFont});
    oFactor->change = [weak] {
        auto p = weak.lock();
        if (!p) return;
        // A position below 1, as when nothing is chosen, still gives factor 1.
        p->nZFactor = std::max(1, p->oFactor->position());
        p->SetFactor(rt::Value(p->nZFactor));
    };
    if (style < 2007)
        oPage = gui::TSay::New(oBar, cPageNum + std::to_string(nPage) + " / " + std::to_string(pages()),
                               {.row = y, .col = x + 100, .w = 180, .h = 15, .transparent = true, .font = oFont});
}

// ---- the bars -----------------------------------------------------------------------------------

namespace {

// What a button of either bar does.
enum class Command { Top, Previous, Next, Bottom, Zoom, TwoPages, Print, SaveAs, Pdf, Word, Excel, Leave };

// One action per command, shared by the tool bar and the classic bar.
std::function<void()> commandAction(const std::weak_ptr<TPreview>& weak, Command command)
{
    return [weak, command] {
        auto p = weak.lock();
        if (!p) return;
        switch (command) {
        case Command::Top: p->TopPage(); break;
        case Command::Previous: p->PrevPage(); break;
        case Command::Next: p->NextPage(); break;
        case Command::Bottom: p->BottomPage(); break;
        case Command::Zoom: p->Zoom(false); break;
        case Command::TwoPages: p->TwoPages(false); break;
        case Command::Print:
            // A bPrint action set on the class replaces PrintPage and receives the preview as its
            // argument.
            if (TPreview::Class().bPrint.isAction()) TPreview::Class().bPrint.call({p->self()});
            else p->PrintPage();
            break;
        case Command::SaveAs: p->SaveAs(false, reports::reportFileName()); break;
        case Command::Pdf: p->SaveAs(true, reports::reportFileName()); break;
        case Command::Word: p->ExportToMSWord(); break;
        case Command::Excel: p->ExportToMSExcel(); break;
        case Command::Leave: p->closeWindow(); break;
        }
    };
}

// The themed tool bar's buttons, in order: tooltip, message, picture (an
// index into kToolPictures), a separator before it, and what its arrow opens.
struct Tool {
    Command command;
    const char* toolTip;
    const char* message;
    int image;
    bool separatorBefore;
    enum Menu { None, Printers, SaveAs } menu;
};
// The tool bar's buttons in this order. image is an index into kToolPictures. The Excel button is
// made disabled when the report cannot be exported when the bar is built.
const Tool kTools[] = {
    {Command::Top, "Primera", "Ir a la primera pagina", 0, false, Tool::None},
    {Command::Previous, "Anterior", "Pagina anterior", 1, false, Tool::None},
    {Command::Next, "Siguiente", "Pagina siguiente", 2, false, Tool::None},
    {Command::Bottom, "Ultima", "Ir a la ultima pagina", 3, false, Tool::None},
    {Command::Zoom, "Acercar", "Acercar pagina", 4, true, Tool::None},
    {Command::TwoPages, "Dos paginas", "Prevista en dos paginas", 5, false, Tool::None},
    // The printers' menu is built anew each time it is opened.
    {Command::Print, "Imprimir", "Imprimir pagina actual", 6, true, Tool::Printers},
    {Command::SaveAs, "Guardar como", "Guardar como DOC/PDF", 7, false, Tool::SaveAs},
    {Command::Pdf, "Exporta a PDF", "Exporta a PDF", 8, false, Tool::None},
    {Command::Word, "Exporta a MS Word", "Exporta a MS Word", kWordPicture, false, Tool::None},
    {Command::Excel, "Exporta a Excel", "Exporta a Excel", kExcelPicture, false, Tool::None},
    {Command::Leave, "Salir", "Salir de prevista", kExitPicture, true, Tool::None},
};

// The classic bar's buttons, in order. The wide ones show a caption beside
// the picture in their own colours and the button font; the user's buttons
// follow the print button.
struct Button {
    Command command;
    const char* message;
    const char* toolTip;
    const char* picture;
    bool group = false;
    // When set, the button made is also stored in this member of the preview (oZoom, oTwoPages).
    gui::BtnBmpP TPreview::*keptIn = nullptr;
    bool wide = false;
    const char* caption = "";
    int width = 0;
    gui::RGB fore = 0, back = 0, over = 0;
    bool printersMenu = false;   // built once, with the bar
};
// Only the Print, PDF and Leave buttons are wide. Leave has no picture, only its caption.
const Button kButtons[] = {
    {Command::Top, "Ir a primera primera", "Primera", "top2"},
    {Command::Previous, "Ir a la anterior pagina", "Pagina anterior", "previous2"},
    {Command::Next, "Ir a la proxima pagina", "Siguiente", "Next2"},
    {Command::Bottom, "Ir a la ultima pagina", "Ultima", "Bottom2"},
    {Command::Zoom, "Acercamiento de pagina", "Acercamiento", "Zoom2", true, &TPreview::oZoom},
    {Command::TwoPages, "Prevista en dos paginas", "Dos paginas", "TwoPages2", false, &TPreview::oTwoPages},
    {Command::Print, "Imprimir pagina actual", "Imprimir", "Printer", true, nullptr, true, "Imprimir", 150, kWhite,
     8404992, 16711680, true},
    {Command::Pdf, "Exportar a PDF", "Exportar a PDF", "PDF", false, nullptr, true, "Enviar a PDF", 150, kWhite,
     9639167, 16711935},
    {Command::Leave, "Salir de prevista de reportes", "Salir de prevista de reportes", "", false, nullptr, true,
     "&Salir", 120, 0, 1340927, 2139391},
};

}  // namespace

void TPreview::BuildButtonBar()
{
    ROUTINE();
    // The hand cursor is made for both bars, but only the classic bar puts it on its controls.
    oHand = gui::TCursor::New("HAND");
    if (themed()) buildToolBar();
    else buildClassicBar();
}

void TPreview::buildToolBar()
{
    oImageList = gui::TImageList::New(16, 16);
    for (const Listed& l : kToolPictures) oImageList->Add(gui::KitBitmap(l.name), l.mask);
    // The tool bar sits inside a rebar and draws its pictures from the image list built just
    // above.
    auto bar = gui::TToolBar::New(gui::TReBar::New(oWnd), {.images = oImageList});
    oBar = bar;
    std::weak_ptr<TPreview> weak = shared_from_this();
    std::weak_ptr<gui::TToolBar> weakBar = bar;
    for (const Tool& t : kTools) {
        if (t.separatorBefore) bar->AddSeparator();
        std::function<void()> dropDown;
        if (t.menu != Tool::None)
            dropDown = [weak, weakBar, printers = t.menu == Tool::Printers] {
                auto p = weak.lock();
                auto b = weakBar.lock();
                if (p && b) (printers ? p->PrintersMenu() : p->SaveAsMenu())->Popup(b.get());
            };
        bar->AddButton(commandAction(weak, t.command), t.toolTip, t.message, t.image, std::move(dropDown),
                       t.command != Command::Excel || CanExportToExcel());
    }
}

void TPreview::buildClassicBar()
{
    const Module& m = module();
    const int style = barStyle();
    // The width is 26 unless RPREVUSERBTNS gave one. The height is the user's, or else 30 at 120
    // DPI and above and 26 below.
    auto bar = gui::TBar::New(oWnd, {.btnWidth = m.btnWidth.isNumber() ? int(m.btnWidth.number()) : 26,
                                     .btnHeight = m.btnHeight.isNumber()   ? int(m.btnHeight.number())
                                                  : gui::ScreenDpi() >= 120 ? 30
                                                                            : 26,
                                     .l97 = style == 97, .l2007 = style == 2007, .l2010 = style == 2010});
    // An action that does nothing is set for right clicks on the bar.
    bar->bRClicked = [](int, int) {};
    oBar = bar;
    std::weak_ptr<TPreview> weak = shared_from_this();
    for (const Button& b : kButtons) {
        gui::TBtnBmp::Options o{.picture = b.picture, .group = b.group, .message = b.message, .toolTip = b.toolTip};
        if (b.wide) {
            o.caption = b.caption;
            o.width = b.width;
            o.font = utileria::BTN_OFONT.value().as<gui::TFont>();
            o.coloured = true;
            o.fore = b.fore;
            o.back = b.back;
            o.backOver = b.over;
            // On this bar the printers menu is built once, with the bar, so it lists the printers
            // known at that moment.
            if (b.printersMenu) o.popup = PrintersMenu();
        }
        auto button = gui::TBtnBmp::New(bar, commandAction(weak, b.command), o);
        if (b.keptIn) this->*b.keptIn = button;
        // Running here, before the PDF and Leave buttons are made, lets the user's buttons sit
        // right after the print button.
        if (b.command == Command::Print && m.userButtons.isAction())
            m.userButtons.call({self(), rt::Value::object(bar)});
    }
    // This runs after the user's action, so the buttons it added get the hand cursor too.
    for (const auto& control : bar->controls()) control->SetCursor(oHand);
}

gui::MenuP TPreview::BuildMenu()
{
    ROUTINE();
    // Nine slots, one per factor item; slot n - 1 holds factor n.
    aFactor.assign(9, nullptr);
    std::weak_ptr<TPreview> weak = shared_from_this();
    // Wraps a menu action so that it runs only while the preview is still alive.
    auto call = [weak](std::function<void(TPreview&)> f) {
        return [weak, f] {
            if (auto p = weak.lock()) f(*p);
        };
    };
    auto item = [](const gui::MenuP& menu, const char* prompt, const std::string& message, const char* picture,
                   std::function<void()> action) {
        auto i = menu->Add(prompt, std::move(action));
        i->message = message;
        i->picture = picture;
        return i;
    };
    const int style = barStyle();
    auto menu = gui::TMenu::New();
    menu->l2007 = style == 2007;
    menu->l2010 = style == 2010;

    auto file = gui::TMenu::New();
    item(file, "&Imprimir", "\tImprimir pagina actual", "printer", call([](TPreview& p) {
             if (Class().bPrint.isAction()) Class().bPrint.call({p.self()});
             else p.PrintPage();
         }));
    file->AddSeparator();
    item(file, "&Salir", "Salir del prevista", "Exit2", call([](TPreview& p) { p.closeWindow(); }));
    menu->AddSub("&Archivo", file);

    auto pages = gui::TMenu::New();
    item(pages, "&Primera", "Ir a la primera pagina", "top2", call([](TPreview& p) { p.TopPage(); }));
    item(pages, "&Anterior", "Ir a pagina anterior", "previous2", call([](TPreview& p) { p.PrevPage(); }));
    item(pages, "&Siguiente", "Ir a la pagina siguiente", "next2", call([](TPreview& p) { p.NextPage(); }));
    item(pages, "&Ultima", "Ir a la ultima pagina", "bottom2", call([](TPreview& p) { p.BottomPage(); }));
    pages->AddSeparator();
    // The zoom and unzoom items both call Zoom(true). Which of them is enabled tells the state,
    // and unzoom starts disabled below. The one-page and two-page items work the same way.
    oMenuZoom = item(pages, "&Acercamiento", "Acercar pagina", "zoom2", call([](TPreview& p) { p.Zoom(true); }));
    oMenuUnZoom = item(pages, "&Alejar", "Alejar pagina", "onepage2", call([](TPreview& p) { p.Zoom(true); }));
    auto factors = gui::TMenu::New();
    for (int n = 1; n <= 9; ++n) {
        // n is captured by value, so item n sets the factor list to position n. The list's change
        // action then runs, just as when the user picks n in the list.
        aFactor[std::size_t(n) - 1] = item(factors, ("&" + std::to_string(n)).c_str(), "Factor " + std::to_string(n), "",
                                           call([n](TPreview& p) {
                                               // As a choice in the list: its change action follows.
                                               if (!p.oFactor) return;
                                               p.oFactor->SetPosition(n);
                                               if (p.oFactor->change) p.oFactor->change();
                                           }));
    }
    pages->AddSub("&Factor", factors)->message = "Factor acercar";
    pages->AddSeparator();
    oMenuTwoPages = item(pages, "&Dos paginas", "Prevista en dos paginas", "TwoPages2",
                         call([](TPreview& p) { p.TwoPages(true); }));
    oMenuOnePage = item(pages, "&Una pagina", "Prevista en una pagina", "onepage2",
                        call([](TPreview& p) { p.TwoPages(true); }));
    menu->AddSub("&Pagina", pages);
    oMenuUnZoom->enabled = false;
    oMenuOnePage->enabled = false;
    return menu;
}

// ---- the thumbnails ------------------------------------------------------------------------------

namespace {

int topHeight(const gui::TWindow& w)
{
    // With a button bar, its height minus 2; else the top control's height; else 0.
    return w.oBar ? w.oBar->h() - 2 : w.oTop ? w.oTop->h() : 0;
}

int bottomHeight(const gui::TWindow& w)
{
    return w.oMsgBar ? w.oMsgBar->h() : w.oBottom ? w.oBottom->h() : 0;
}

}  // namespace

void TPreview::BuildListView()
{
    ROUTINE();
    // Thumbnails are 100 by 80 for a landscape page and 80 by 100 for a portrait one. The list is
    // the thumbnail width plus 45 wide.
    const bool landscape = oDevice->nHorzRes() > oDevice->nVertRes();
    const int width = landscape ? 100 : 80, height = landscape ? 80 : 100;
    oImageListPages = gui::TImageList::New(width, height);
    // The height fills the screen below the bar and above the message bar, less 38.
    oLvw = gui::TListView::New(oWnd, {.top = std::dynamic_pointer_cast<gui::TBar>(oWnd->oTop) ? 27 : 33,
                                      .left = 0,
                                      .width = width + 45,
                                      .height = gui::ScreenHeight() - topHeight(*oWnd) - bottomHeight(*oWnd) - 38,
                                      .images = oImageListPages});
    // One thumbnail per page, made from its page file and labelled with the page number from 1.
    for (int n = 1; n <= pages(); ++n) {
        const int image = oImageListPages->Add(PAGEBITMAP(oDevice->aMeta[std::size_t(n) - 1], width, height));
        oLvw->Add(std::to_string(n), image);
    }
    std::weak_ptr<TPreview> weak = shared_from_this();
    oLvw->bClick = [weak](int item) {
        if (auto p = weak.lock()) p->GoPage(item);
    };
    // A right click moves the list to the other edge of the window.
    oLvw->bRClicked = [weak](int, int) {
        auto p = weak.lock();
        if (!p || !p->oLvw || !p->oWnd) return;
        const auto& l = *p->oLvw;
        // From the left edge, the list moves to 30 pixels short of the right edge. From anywhere
        // else it moves back to 0.
        const int left = l.x() == 0 ? p->oWnd->clientWidth() - l.w() - 30 : 0;
        p->oLvw->Move(l.y(), left, l.w(), l.h());
    };
}

void TPreview::ResizeListView()
{
    if (!oWnd || !oLvw) return;
    // Only the height follows the window; the list keeps its place and width.
    const int height = oWnd->clientHeight() - 2 - topHeight(*oWnd) - bottomHeight(*oWnd);
    oLvw->Move(oLvw->y(), oLvw->x(), oLvw->w(), height);
}

// ---- showing, waiting and closing -----------------------------------------------------------------

void TPreview::Activate()
{
    ROUTINE();
    if (!oWnd) return;
    // Holding this local shared pointer keeps the preview alive through the wait, even when its
    // caller or the device drops the preview meanwhile.
    const PreviewP keep = shared_from_this();   // alive while it waits, whoever lets it go
    std::weak_ptr<TPreview> weak = keep;
    oWnd->resized = [weak] {
        if (auto p = weak.lock()) {
            p->PaintMeta();
            p->ResizeListView();
        }
    };
    auto scroll = [weak](bool vertical, int type, bool page) {
        return [weak, vertical, type, page] {
            auto p = weak.lock();
            if (!p) return;
            if (vertical) p->VScroll(type, page);
            else p->HScroll(type, page);
        };
    };
    for (bool vertical : {true, false}) {
        const gui::ScrollBarP& bar = vertical ? oWnd->oVScroll : oWnd->oHScroll;
        // Type 1 scrolls up or left and type 2 down or right; the flag tells a page step from a
        // line step.
        bar->bGoUp = scroll(vertical, 1, false);
        bar->bGoDown = scroll(vertical, 2, false);
        bar->bPageUp = scroll(vertical, 1, true);
        bar->bPageDown = scroll(vertical, 2, true);
    }
    // Every road out of the window comes here, and it always lets it close.
    oWnd->closeCheck = [weak] {
        if (auto p = weak.lock()) p->release();
        return true;
    };
    oWnd->Maximize();
    oWnd->Show("MAXIMIZED");
    PaintMeta();
    ResizeListView();
    // A preview that is not modal returns here with the window open. release later frees it when
    // the window closes.
    if (!oDevice->lPrvModal) return;
    const gui::WindowP main = mainWindow();
    // The wait ends when release sets lExit, or when the main window no longer exists.
    gui::RunUntil([&] { return lExit || (main && !main->exists()); });
    // The main window gone first: the preview goes with it, its pages too.
    if (!lExit) closeWindow();
}

void TPreview::closeWindow()
{
    // The local copy keeps the window alive while End runs release, which empties oWnd.
    const gui::WindowP window = oWnd;   // the close empties oWnd
    if (window) window->End();
}

void TPreview::release()
{
    ROUTINE();
    // Clearing the device's oPreview below may drop the last owner, so this copy keeps the object
    // alive until release returns.
    const PreviewP keep = shared_from_this();
    const gui::WindowP window = oWnd;
    // The icon is the main window's: it stays with it.
    if (window) window->SetIcon(nullptr);
    // The device, the fonts, the cursor and the image lists are ended here, with the panes hidden
    // and let go.
    if (oFont) oFont->End();
    for (gui::MetaFileP* pane : {&oMeta1, &oMeta2})
        if (*pane) {
            (*pane)->Hide();
            pane->reset();
        }
    if (oDevice) oDevice->End();
    if (oHand) oHand->End();
    if (oImageList) {
        oImageList->End();
        oImageList.reset();
    }
    if (oImageListPages) oImageListPages->End();
    oWnd.reset();
    // The device's link is cleared only when it still points at this preview, so a newer preview
    // on the same device stays linked.
    if (oDevice && oDevice->oPreview.get() == this) oDevice->oPreview.reset();
    // Setting this ends the modal wait in Activate and tells RPREVIEW that the preview has
    // finished.
    lExit = true;
}

// ---- the outputs ----------------------------------------------------------------------------------

gui::MenuP TPreview::PrintersMenu()
{
    // The menu is built by the shared function and then given the bar's look.
    gui::MenuP menu = ::PrintersMenu(*this);
    menu->l2007 = barStyle() == 2007;
    menu->l2010 = barStyle() == 2010;
    return menu;
}

void TPreview::SelPrinter(const std::string& cPrinter)
{
    ROUTINE(cPrinter);
    ::SelPrinter(*this, cPrinter);
}
void TPreview::PrintPage() { ::PrintPage(*this); }
void TPreview::PrintPrv(const gui::DialogP& oDlg, int nOption, int nFirst, int nLast)
{
    ROUTINE(oDlg, nOption, nFirst, nLast);
    ::PrintPrv(*this, oDlg, nOption, nFirst, nLast);
}

bool TPreview::CanExportToWord() const
{
    // Possible with a class-wide bExportToWord action, or else when neither the word processor nor
    // the writer is reported missing.
    return Class().bExportToWord.isAction() ||
           (reports::wordAvailability() != reports::Availability::Missing &&
            reports::writerAvailability() != reports::Availability::Missing);
}

// Only a report with a start action (bInit) or a bToExcel action can be exported.
bool TPreview::CanExportToExcel() const { return oReport && (!oReport->bInit.isNil() || !oReport->bToExcel.isNil()); }

TPreview& TPreview::ExportToMSWord()
{
    ::ExportToMSWord(*this);
    return *this;
}

void TPreview::ExportToMSExcel()
{
    ROUTINE();
    if (CanExportToExcel()) oReport->ToExcel();
    else gui::MsgInfo("Exportar a Excel solo si esta disponible\r\nPara Reportes con ::bInit definido", "Informacion");
}

gui::MenuP TPreview::SaveAsMenu()
{
    gui::MenuP menu = ::SaveAsMenu(*this);
    menu->l2007 = barStyle() == 2007;
    menu->l2010 = barStyle() == 2010;
    // Pictures are set only when the menu holds exactly two items: the first gets the Word
    // picture, the second the PDF one.
    if (menu->items.size() == 2) {
        menu->items[0]->picture = "Word2";
        menu->items[1]->picture = "pdf";
    }
    return menu;
}

rt::Value TPreview::SaveAs(bool lPDF, const std::string& cFile, const rt::Value& lView)
{
    ROUTINE(lPDF, cFile, lView);
    // lPDF chooses PDF over the word-processor format; cFile and lView are passed on unchanged.
    return ::SaveAs(*this, lPDF, cFile, lView);
}

void TPreview::SendEmail() { ::SendEmail(*this); }
