// The preview window: building it, its bars, menus and thumbnails, showing,
// waiting and closing (see preview.h). The page view (layout, paging, two
// pages, zoom, scrolling, keys and wheel) is in prevview.cpp.
#include "reports/preview.h"

#include <algorithm>

#include "platform/os/os.h"
#include "platform/runtime/routines.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"

namespace {

// The module's state, one value each for the whole run.
struct Module {
    rt::Value userButtons;     // the user-button action
    int style = -1;            // the bar style: -1 until determined, then 0, 97, 2007 or 2010
    bool themed = false;       // the last preview's variant
    rt::Value btnWidth, btnHeight;
};

Module& module()
{
    static Module m;
    return m;
}

constexpr const char* kCaption = "TARVELON   PREVISTA DE REPORTES";
constexpr gui::RGB kGrey = 12632256;
constexpr gui::RGB kWhite = 16777215;
constexpr gui::RGB kMagenta = 16711935;

// The bar's file name: the report's name with its blanks as "_".
std::string reportFileName() { return rt::strtran(rt::textVar("REPO_CNORE"), " ", "_"); }

gui::FontP buttonFont() { return rt::var("BTN_OFONT").as<gui::TFont>(); }

// The tool bar's pictures in the order of its image list, each with the
// colour that is transparent in it; the word-processor and spreadsheet
// buttons' pictures follow.
struct Listed {
    const char* name;
    gui::RGB mask;
};
constexpr Listed kToolPictures[] = {
    {"top2", kGrey},      {"previous2", kGrey}, {"next2", kGrey},     {"bottom2", kGrey},
    {"zoom2", kMagenta},  {"twopages2", kGrey}, {"printer", kMagenta}, {"pdf", kMagenta},
    {"pdf", kMagenta},    {"exit2", kGrey},     {"onepage2", kGrey},  {"onepage2", kGrey},
    {"word2", kMagenta},  {"excel2", kMagenta},
};
constexpr int kExitPicture = 9, kWordPicture = 12, kExcelPicture = 13;

}  // namespace

// Asked for by the linker of the launcher, so that the routines below are
// registered wherever a report can open its preview.
extern "C" {
extern const int tarvelon_preview_routines;
const int tarvelon_preview_routines = 1;
}

namespace {

const rt::RoutineRegistrar kRPreview("RPREVIEW", [](rt::Args& a) {
    RPREVIEW(a.size() > 0 ? a[0].as<TPrinter>() : nullptr, a.size() > 1 ? a[1].as<TReport>() : nullptr);
    return rt::Value();
});
const rt::RoutineRegistrar kUserButtons("RPREVUSERBTNS", [](rt::Args& a) { return RPREVUSERBTNS(a); });
const rt::RoutineRegistrar kPageBitmap("PAGEBITMAP", [](rt::Args& a) {
    return rt::Value::object(PAGEBITMAP(a.size() > 0 ? a[0].text() : "", a.size() > 1 ? int(a[1].number()) : 0,
                                        a.size() > 2 ? int(a[2].number()) : 0));
});

}  // namespace

// ---- module functions ---------------------------------------------------------------------

void RPREVIEW(const PrinterP& oDevice, const ReportP& oReport)
{
    ROUTINE(oDevice, oReport);
    const PreviewP preview = TPreview::New(oDevice, oReport);
    if (preview->oDevice) preview->oDevice->oPreview = preview;
    preview->Activate();
    // A preview that built no window holds nothing: it is not kept.
    if (!preview->oWnd && preview->oDevice && preview->oDevice->oPreview == preview && !preview->lExit)
        preview->oDevice->oPreview.reset();
}

rt::Value RPREVUSERBTNS(const rt::Args& a)
{
    ROUTINE(a);
    Module& m = module();
    const rt::Value before = m.userButtons;
    if (!a.empty()) m.userButtons = a[0];
    if (a.size() > 1) {
        const rt::Value& style = a[1];
        if (style.isNil()) m.style = -1;
        else if (style.isLogical() && style.logical()) m.style = 2007;
        else if (style.isNumber() && (style.number() == 97 || style.number() == 2007 || style.number() == 2010))
            m.style = int(style.number());
    }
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
    return gui::PageBitmap(os::resolve(cPageFile), nWidth, nHeight);
}

// ---- the class ------------------------------------------------------------------------------

TPreview::ClassData& TPreview::Class()
{
    static ClassData data;
    return data;
}

std::shared_ptr<TPreview> TPreview::New(PrinterP oDevice, ReportP oReport)
{
    ROUTINE(oDevice, oReport);
    auto p = std::make_shared<TPreview>();
    if (!oDevice) {
        PRINTBEGIN("Report", false, true, {}, false, false);
        oDevice = PRINTJOB();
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

rt::Value TPreview::self() const
{
    return rt::Value::object(std::const_pointer_cast<TPreview>(shared_from_this()));
}

TPreview& TPreview::CheckStyle()
{
    ROUTINE();
    Module& m = module();
    if (m.style < 0) {
        int style = 0;
        auto main = mainWindow();
        if (!main) {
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
    m.themed = gui::IsAppThemed() && m.style == 0 && m.userButtons.isNil() && m.btnWidth.isNil() &&
               m.btnHeight.isNil();
    return *this;
}

// ---- the window -----------------------------------------------------------------------------

void TPreview::BuildWindow()
{
    ROUTINE();
    if (!oDevice || oDevice->aMeta.empty()) return;
    // A main window that has closed counts as none.
    if (!mainWindow() || !mainWindow()->exists()) Class().oWndMain = gui::WndMain();
    const gui::WindowP main = mainWindow();
    const gui::IconP icon = main ? main->icon() : gui::TIcon::Resource("Print");
    oFont = gui::TFont::New(gui::GetSysFont(), 0, -12);
    CheckStyle();
    const int style = barStyle();

    gui::TWindow::Options o;
    o.caption = kCaption;
    o.menu = BuildMenu();
    o.icon = icon;
    o.vScroll = o.hScroll = true;
    o.coloured = true;
    o.fore = 0;
    o.back = kGrey;
    o.font = oFont;
    oWnd = gui::TWindow::New(o);
    oWnd->oVScroll->SetRange(0, 0);
    oWnd->oHScroll->SetRange(0, 0);

    cPageNum = "Numero de pagina:";
    BuildButtonBar();
    if (themed()) {
        gui::TStatusBar::New(oWnd, "  Prevista");
    } else {
        gui::TMsgBar::Options m;
        m.centred = m.clock = m.date = m.keyboard = true;
        m.l2007 = style == 2007;
        m.l2010 = style == 2010;
        gui::TMsgBar::New(oWnd, "Prevista", m);
    }
    if (!Class().lListViewHide) BuildListView();

    std::weak_ptr<TPreview> weak = shared_from_this();
    oCursor = gui::TCursor::New("SEARCH");
    gui::TMetaFile::Options pane;
    pane.fore = 0;
    pane.back = kWhite;
    pane.pageWidth = oDevice->nHorzRes();
    pane.pageHeight = oDevice->nVertRes();
    pane.file = pageFile(1);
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
    pane.file = "";
    oMeta2 = gui::TMetaFile::New(oWnd, pane);
    oMeta2->SetCursor(oCursor);
    oMeta2->bLDblClick = [weak](int x, int y) {
        if (auto p = weak.lock()) p->SetOrg2(x, y);
    };
    oMeta2->Hide();

    SetFactor();

    // The factor and page controls on the bar, after its last control.
    auto bar = std::dynamic_pointer_cast<gui::TBar>(oBar);
    auto toolBar = std::dynamic_pointer_cast<gui::TToolBar>(oBar);
    const int count = bar ? int(bar->buttons().size()) : toolBar ? toolBar->buttonCount() : 0;
    const int width = bar ? bar->nBtnWidth() : 25;
    const int x = (oBar->controls().empty() ? count * (width + 2) : bar ? bar->lastRight() : 0) + 30;
    const int y = oBar->h() / 2 - 8;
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
        gui::TSay::Options s;
        s.row = y;
        s.col = x;
        s.w = 45;
        s.h = 15;
        s.transparent = true;
        s.font = oFont;
        oSay = gui::TSay::New(oBar, "Factor:", s);
    }
    gui::TComboBox::Options c;
    c.row = y - 4;
    c.col = x + 40;
    c.w = 35;
    c.h = 200;
    c.font = oFont;
    oFactor = gui::TComboBox::New(oBar, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, nZFactor, c);
    oFactor->change = [weak] {
        auto p = weak.lock();
        if (!p) return;
        p->nZFactor = std::max(1, p->oFactor->position());
        p->SetFactor(rt::Value(p->nZFactor));
    };
    if (style < 2007) {
        gui::TSay::Options s;
        s.row = y;
        s.col = x + 100;
        s.w = 180;
        s.h = 15;
        s.transparent = true;
        s.font = oFont;
        oPage = gui::TSay::New(oBar, cPageNum + std::to_string(nPage) + " / " + std::to_string(pages()), s);
    }

    // The scroll thumbs dropped.
    oWnd->oHScroll->bThumbPos = [weak](int pos) {
        if (auto p = weak.lock()) p->HScroll(0, false, pos);
    };
    oWnd->oVScroll->bThumbPos = [weak](int pos) {
        if (auto p = weak.lock()) p->VScroll(0, false, pos);
    };
}

// ---- the bars -----------------------------------------------------------------------------------

void TPreview::BuildButtonBar()
{
    ROUTINE();
    oHand = gui::TCursor::New("HAND");
    std::weak_ptr<TPreview> weak = shared_from_this();
    auto act = [weak](void (TPreview::*method)(bool)) {
        return [weak, method] {
            if (auto p = weak.lock()) ((*p).*method)(false);
        };
    };
    auto page = [weak](void (TPreview::*method)()) {
        return [weak, method] {
            if (auto p = weak.lock()) ((*p).*method)();
        };
    };
    auto print = [weak] {
        auto p = weak.lock();
        if (!p) return;
        if (Class().bPrint.isAction()) Class().bPrint.call({p->self()});
        else p->PrintPage();
    };
    auto pdf = [weak] {
        if (auto p = weak.lock()) p->SaveAs(true, reportFileName());
    };
    auto leave = [weak] {
        if (auto p = weak.lock()) p->closeWindow();
    };
    const int style = barStyle();

    if (themed()) {
        oImageList = gui::TImageList::New(16, 16);
        for (const Listed& l : kToolPictures) oImageList->Add(gui::KitBitmap(l.name), l.mask);
        auto rebar = gui::TReBar::New(oWnd);
        gui::TToolBar::Options t;
        t.btnWidth = t.btnHeight = 25;
        t.images = oImageList;
        auto bar = gui::TToolBar::New(rebar, t);
        oBar = bar;
        bar->AddButton(page(&TPreview::TopPage), "Primera", "Ir a la primera pagina", 0);
        bar->AddButton(page(&TPreview::PrevPage), "Anterior", "Pagina anterior", 1);
        bar->AddButton(page(&TPreview::NextPage), "Siguiente", "Pagina siguiente", 2);
        bar->AddButton(page(&TPreview::BottomPage), "Ultima", "Ir a la ultima pagina", 3);
        bar->AddSeparator();
        bar->AddButton(act(&TPreview::Zoom), "Acercar", "Acercar pagina", 4);
        bar->AddButton(act(&TPreview::TwoPages), "Dos paginas", "Prevista en dos paginas", 5);
        bar->AddSeparator();
        std::weak_ptr<gui::TToolBar> weakBar = bar;
        // The printers' menu is built anew each time it is opened.
        bar->AddButton(print, "Imprimir", "Imprimir pagina actual", 6, [weak, weakBar] {
            auto p = weak.lock();
            auto b = weakBar.lock();
            if (p && b) p->PrintersMenu()->Popup(b.get());
        });
        bar->AddButton([weak] {
            if (auto p = weak.lock()) p->SaveAs(false, reportFileName());
        }, "Guardar como", "Guardar como DOC/PDF", 7, [weak, weakBar] {
            auto p = weak.lock();
            auto b = weakBar.lock();
            if (p && b) p->SaveAsMenu()->Popup(b.get());
        });
        bar->AddButton(pdf, "Exporta a PDF", "Exporta a PDF", 8);
        bar->AddButton([weak] {
            if (auto p = weak.lock()) p->ExportToMSWord();
        }, "Exporta a MS Word", "Exporta a MS Word", kWordPicture);
        bar->AddButton([weak] {
            if (auto p = weak.lock()) p->ExportToMSExcel();
        }, "Exporta a Excel", "Exporta a Excel", kExcelPicture, nullptr, CanExportToExcel());
        bar->AddSeparator();
        bar->AddButton(leave, "Salir", "Salir de prevista", kExitPicture);
        return;
    }

    const Module& m = module();
    gui::TBar::Options b;
    b.btnWidth = m.btnWidth.isNumber() ? int(m.btnWidth.number()) : 26;
    b.btnHeight = m.btnHeight.isNumber() ? int(m.btnHeight.number()) : gui::ScreenDpi() >= 120 ? 30 : 26;
    b.l2007 = style == 2007;
    b.l2010 = style == 2010;
    b.l97 = style == 97;
    auto bar = gui::TBar::New(oWnd, b);
    bar->bRClicked = [](int, int) {};
    oBar = bar;
    auto button = [&](std::function<void()> action, const char* message, const char* toolTip, const char* picture,
                      bool group = false) {
        gui::TBtnBmp::Options o;
        o.message = message;
        o.toolTip = toolTip;
        o.picture = picture;
        o.group = group;
        return gui::TBtnBmp::New(bar, std::move(action), o);
    };
    button(page(&TPreview::TopPage), "Ir a primera primera", "Primera", "top2");
    button(page(&TPreview::PrevPage), "Ir a la anterior pagina", "Pagina anterior", "previous2");
    button(page(&TPreview::NextPage), "Ir a la proxima pagina", "Siguiente", "Next2");
    button(page(&TPreview::BottomPage), "Ir a la ultima pagina", "Ultima", "Bottom2");
    oZoom = button(act(&TPreview::Zoom), "Acercamiento de pagina", "Acercamiento", "Zoom2", true);
    oTwoPages = button(act(&TPreview::TwoPages), "Prevista en dos paginas", "Dos paginas", "TwoPages2");

    // The wide buttons: a caption beside the picture, their own colours, the button font.
    struct Wide {
        const char* message;
        const char* toolTip;
        const char* picture;
        const char* caption;
        int width;
        gui::RGB fore, back, over;
        bool group;
    };
    auto wide = [&](const Wide& w, std::function<void()> action, gui::MenuP popup = nullptr) {
        gui::TBtnBmp::Options o;
        o.message = w.message;
        o.toolTip = w.toolTip;
        o.picture = w.picture;
        o.caption = w.caption;
        o.width = w.width;
        o.group = w.group;
        o.coloured = true;
        o.fore = w.fore;
        o.back = w.back;
        o.backOver = w.over;
        o.font = buttonFont();
        o.popup = std::move(popup);
        return gui::TBtnBmp::New(bar, std::move(action), o);
    };
    // The printers' menu is built once, with the bar.
    wide({"Imprimir pagina actual", "Imprimir", "Printer", "Imprimir", 150, kWhite, 8404992, 16711680, true}, print,
         PrintersMenu());
    if (m.userButtons.isAction()) m.userButtons.call({self(), rt::Value::object(bar)});
    wide({"Exportar a PDF", "Exportar a PDF", "PDF", "Enviar a PDF", 150, kWhite, 9639167, 16711935, false}, pdf);
    wide({"Salir de prevista de reportes", "Salir de prevista de reportes", "", "&Salir", 120, 0, 1340927, 2139391,
          false},
         leave);

    for (const auto& control : bar->controls()) control->SetCursor(oHand);
}

gui::MenuP TPreview::BuildMenu()
{
    ROUTINE();
    aFactor.assign(9, nullptr);
    std::weak_ptr<TPreview> weak = shared_from_this();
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
    oMenuZoom = item(pages, "&Acercamiento", "Acercar pagina", "zoom2", call([](TPreview& p) { p.Zoom(true); }));
    oMenuUnZoom = item(pages, "&Alejar", "Alejar pagina", "onepage2", call([](TPreview& p) { p.Zoom(true); }));
    auto factors = gui::TMenu::New();
    for (int n = 1; n <= 9; ++n) {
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
    const bool landscape = oDevice->nHorzRes() > oDevice->nVertRes();
    const int width = landscape ? 100 : 80, height = landscape ? 80 : 100;
    oImageListPages = gui::TImageList::New(width, height);
    gui::TListView::Options o;
    o.top = std::dynamic_pointer_cast<gui::TBar>(oWnd->oTop) ? 27 : 33;
    o.left = 0;
    o.width = width + 45;
    o.height = gui::ScreenHeight() - topHeight(*oWnd) - bottomHeight(*oWnd) - 38;
    o.images = oImageListPages;
    oLvw = gui::TListView::New(oWnd, o);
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
        const int left = l.x() == 0 ? p->oWnd->clientWidth() - l.w() - 30 : 0;
        p->oLvw->Move(l.y(), left, l.w(), l.h());
    };
}

void TPreview::ResizeListView()
{
    if (!oWnd || !oLvw) return;
    const int height = oWnd->clientHeight() - 2 - topHeight(*oWnd) - bottomHeight(*oWnd);
    oLvw->Move(oLvw->y(), oLvw->x(), oLvw->w(), height);
}

// ---- showing, waiting and closing -----------------------------------------------------------------

void TPreview::Activate()
{
    ROUTINE();
    if (!oWnd) return;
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
    if (!oDevice->lPrvModal) return;
    const gui::WindowP main = mainWindow();
    gui::RunUntil([&] { return lExit || (main && !main->exists()); });
    // The main window gone first: the preview goes with it, its pages too.
    if (!lExit) closeWindow();
}

void TPreview::closeWindow()
{
    const gui::WindowP window = oWnd;   // the close empties oWnd
    if (window) window->End();
}

void TPreview::release()
{
    ROUTINE();
    const PreviewP keep = shared_from_this();
    const gui::WindowP window = oWnd;
    // The icon is the main window's: it stays with it.
    if (window) window->SetIcon(nullptr);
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
    if (oDevice && oDevice->oPreview.get() == this) oDevice->oPreview.reset();
    lExit = true;
}

// ---- the outputs ----------------------------------------------------------------------------------

gui::MenuP TPreview::PrintersMenu()
{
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
    return Class().bExportToWord.isAction() ||
           (WORDAVAILABILITY() != Availability::Missing && WRITERAVAILABILITY() != Availability::Missing);
}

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
    if (menu->items.size() == 2) {
        menu->items[0]->picture = "Word2";
        menu->items[1]->picture = "pdf";
    }
    return menu;
}

rt::Value TPreview::SaveAs(bool lPDF, const std::string& cFile, const rt::Value& lView)
{
    ROUTINE(lPDF, cFile, lView);
    return ::SaveAs(*this, lPDF, cFile, lView);
}

void TPreview::SendEmail() { ::SendEmail(*this); }
