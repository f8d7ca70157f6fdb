// The preview's page view: laying out the two page panes, paging, the
// two-page view, the zoomed view with its factors, scrolling the zoomed page,
// and the keys and the mouse wheel over the page (see preview.h).
#include <algorithm>
#include <cmath>

#include "platform/runtime/vars.h"
#include "reports/preview.h"

namespace {

int bottomControlHeight(const gui::TWindow& w)
{
    // The message bar's height is used first, then the bottom control's, then 0.
    return w.oMsgBar ? w.oMsgBar->h() : w.oBottom ? w.oBottom->h() : 0;
}

// A view control's state, on the themed tool bar's button or on the classic
// bar's: its picture (a kit picture, or its place in the tool bar's list),
// tooltip and message.
struct ControlState {
    const char* picture;
    int image;
    const char* toolTip;
    const char* message;
};

void show(const gui::ControlP& bar, int button, const gui::BtnBmpP& classic, const ControlState& state)
{
    // On a themed tool bar the state goes to the button at that index. Otherwise it goes to the
    // classic button, and with neither nothing changes.
    if (auto toolBar = std::dynamic_pointer_cast<gui::TToolBar>(bar)) {
        toolBar->SetImage(button, state.image);
        toolBar->SetToolTip(button, state.toolTip);
        toolBar->SetMessage(button, state.message);
    } else if (classic) {
        classic->SetPicture(state.picture);
        classic->SetMessage(state.message);
        classic->SetToolTip(state.toolTip);
    }
}

// These indexes refer to buttons of the themed tool bar.
constexpr int kZoomButton = 5, kTwoPagesButton = 6;
constexpr ControlState kOnePage{"OnePage2", 10, "Una pagina", "Prevista en una pagina"};
constexpr ControlState kTwoPages{"twopages2", 5, "Dos paginas", "Prevista en dos paginas"};
constexpr ControlState kUnZoom{"onepage2", 10, "Normal", "Alejar pagina"};
constexpr ControlState kZoom{"Zoom2", 4, "Acercar", "Acercar pagina"};

}  // namespace

// ---- layout ----------------------------------------------------------------------------------

void TPreview::PaintMeta()
{
    // Nothing is laid out while the window is minimized or before both panes exist.
    if (!oWnd || oWnd->minimized() || !oMeta1 || !oMeta2) return;
    const double width = oWnd->clientWidth();
    const double top = (oBar ? oBar->h() : 0) + 4;
    // The bottom leaves the bottom control plus 9 pixels free.
    const double bottom = oWnd->clientHeight() - (bottomControlHeight(*oWnd) + 4 + 5);
    const double height = std::max(0.0, bottom - top);
    // m is a pane's greatest width: 40% of the window each for two pages, 95% for one. g is half
    // the gap between two panes. With width 1000, two panes of width w sit at 450-w and 550.
    const double m = width * (lTwoPages ? 0.4 : 0.95), g = width * 0.05;
    // r is the page's width over its height. A zero height counts as 1.
    const double r = oDevice->nVertSize() > 0 ? oDevice->nHorzSize() / oDevice->nVertSize() : 1;
    // Zoomed, the pane takes the full greatest width at full height. Otherwise it takes the width
    // that fits the height.
    double w = lZoom ? m : height * r, h = height;
    // A pane too wide is cut to m, with its height taken from r so the page keeps its shape.
    if (w > m) {
        w = m;
        h = w / r;
    }
    // The pane is centred vertically in the space left between the bars.
    const int paneTop = int(top + (height - h) / 2);
    if (lTwoPages) {
        oMeta1->Move(paneTop, int(width / 2 - w - g), int(w), int(h));
        oMeta2->Move(paneTop, int(width / 2 + g), int(w), int(h));
        // The second pane always shows the page after the current one.
        oMeta2->SetFile(pageFile(nPage + 1));
        oMeta1->Show();
        oMeta2->Show();
    } else {
        oMeta1->Move(paneTop, int((width - w) / 2), int(w), int(h));
        oMeta2->Hide();
    }
    oMeta1->Refresh();
    oMeta1->SetFocus();
}

// ---- paging ----------------------------------------------------------------------------------

void TPreview::setPageLabel(bool blankAfterColon)
{
    // The label exists only for bar styles below 2007. It reads cPageNum, an optional blank, then
    // "page / total", such as "3 / 12".
    if (barStyle() < 2007 && oPage)
        oPage->SetText(cPageNum + (blankAfterColon ? " " : "") + std::to_string(nPage) + " / " + std::to_string(pages()));
}

void TPreview::showPage(bool blankAfterColon, bool toTheBottom)
{
    if (!oMeta1) return;
    oMeta1->SetFile(pageFile(nPage));
    setPageLabel(blankAfterColon);
    if (oBar) oBar->Refresh();
    oMeta1->Refresh();
    if (lTwoPages && oMeta2) {
        // After a jump to the last page the second pane is blank, because no page follows.
        oMeta2->SetFile(toTheBottom ? "" : pageFile(nPage + 1));
        oMeta2->Refresh();
    }
    oMeta1->SetFocus();
}

void TPreview::NextPage()
{
    // At the last page the move only beeps.
    if (nPage >= pages()) return gui::beep();
    ++nPage;
    showPage(false);
}

void TPreview::PrevPage()
{
    if (nPage <= 1) return gui::beep();
    --nPage;
    showPage(false);
}

void TPreview::TopPage()
{
    if (nPage <= 1) return gui::beep();
    nPage = 1;
    showPage(true);
}

void TPreview::BottomPage()
{
    if (nPage >= pages()) return gui::beep();
    nPage = pages();
    showPage(true, true);
}

bool TPreview::GoPage(int page)
{
    ROUTINE(page);
    // Out-of-range pages beep and leave the current page as it is.
    if (page < 1 || page > pages()) {
        gui::beep();
        return false;
    }
    nPage = page;
    showPage(true);
    return true;
}

// ---- two pages -------------------------------------------------------------------------------

void TPreview::TwoPages(bool lMenu)
{
    ROUTINE(lMenu);
    // The flag is toggled first and turned back if two pages are refused.
    lTwoPages = !lTwoPages;
    const bool toolBar = themed();
    if (lTwoPages) {
        // Refused for a single page, or when the page is not taller than it is wide.
        if (pages() == 1 || oDevice->nHorzSize() >= oDevice->nVertSize()) {
            gui::beep();
            lTwoPages = false;
            return;
        }
        // Zoom is left first; its unzoom branch does not come back here.
        if (lZoom) Zoom(true);
        show(oBar, kTwoPagesButton, oTwoPages, kOnePage);
        oMenuTwoPages->Disable();
        oMenuOnePage->Enable();
        if (oLvw) oLvw->Hide();
    } else {
        show(oBar, kTwoPagesButton, oTwoPages, kTwoPages);
        oMenuTwoPages->Enable();
        oMenuOnePage->Disable();
        // The list returns only if the class does not keep it hidden.
        if (oLvw && !Class().lListViewHide) oLvw->Show();
    }
    // Only a classic button needs its own refresh when the change came from the menu.
    if (lMenu && oTwoPages && !toolBar) oTwoPages->Refresh();
    if (oWnd) oWnd->Refresh();
    PaintMeta();
}

// ---- zoom ------------------------------------------------------------------------------------

void TPreview::toggleListView()
{
    if (!oLvw) return;
    if (oLvw->visible()) oLvw->Hide();
    else oLvw->Show();
}

void TPreview::setScrollRanges()
{
    if (!oWnd) return;
    // The vertical range is 1..20×factor; the horizontal one is the same only above factor 1.
    // Factor 3 gives 1..60 on both, and factor 1 gives vertical 1..20 with no horizontal range.
    oWnd->oVScroll->SetRange(1, 20 * nZFactor);
    if (nZFactor > 1) oWnd->oHScroll->SetRange(1, 20 * nZFactor);
    else oWnd->oHScroll->SetRange(0, 0);
}

void TPreview::Zoom(bool lMenu)
{
    ROUTINE(lMenu);
    lZoom = !lZoom;
    const bool toolBar = themed();
    if (lZoom) {
        // Two pages are left first, so that the list ends hidden while zoomed.
        if (lTwoPages) TwoPages(true);
        // Toggling shows or hides the list as it was, so zoom in and out should stay paired.
        toggleListView();
        show(oBar, kZoomButton, oZoom, kUnZoom);
        oMenuZoom->Disable();
        oMenuUnZoom->Enable();
        setScrollRanges();
        // The pane's origin follows wherever the thumbs already are.
        followThumbs();
        if (oMeta1) oMeta1->ZoomIn();
    } else {
        toggleListView();
        show(oBar, kZoomButton, oZoom, kZoom);
        oMenuZoom->Enable();
        oMenuUnZoom->Disable();
        if (oWnd) {
            oWnd->oVScroll->SetRange(0, 0);
            oWnd->oHScroll->SetRange(0, 0);
        }
        if (oMeta1) oMeta1->ZoomOut();
        // Unzooming always resets the factor to 1, checks the first factor item and resets the
        // factor control.
        nZFactor = 1;
        for (std::size_t i = 0; i < aFactor.size(); ++i)
            if (aFactor[i]) aFactor[i]->SetCheck(i == 0);
        if (oFactor) oFactor->SetPosition(1);
        if (oMeta1) oMeta1->SetZoomFactor(1, 2);
    }
    if (lMenu && oZoom && !toolBar) oZoom->Refresh();
    if (oWnd) oWnd->Refresh();
    PaintMeta();
}

void TPreview::SetFactor(const rt::Value& nFactor)
{
    ROUTINE(nFactor);
    // A nil factor is the first call. It numbers the factor items 1..n by helpId and keeps the
    // current factor.
    const bool first = nFactor.isNil();
    if (first) {
        for (std::size_t i = 0; i < aFactor.size(); ++i)
            if (aFactor[i]) aFactor[i]->helpId = int(i) + 1;
    } else {
        // The factor is held to 1..9, so 12 becomes 9 and 0 becomes 1.
        nZFactor = std::clamp(int(nFactor.number()), 1, 9);
    }
    for (std::size_t i = 0; i < aFactor.size(); ++i)
        if (aFactor[i]) aFactor[i]->SetCheck(int(i) + 1 == nZFactor);
    if (oMeta1) oMeta1->SetZoomFactor(nZFactor, 2 * nZFactor);
    // Choosing a factor while unzoomed zooms in as well.
    if (!lZoom && !first) Zoom(true);
    if (lZoom) {
        setScrollRanges();
        followThumbs();
    }
    if (oMeta1) oMeta1->SetFocus();
}

void TPreview::SetOrg1(int nX, int nY)
{
    ROUTINE(nX, nY);
    // A click on the first pane toggles zoom; its coordinates are not used.
    Zoom(true);
}

void TPreview::SetOrg2(int nX, int nY)
{
    ROUTINE(nX, nY);
    // A blank second pane, as on the last page, ignores the click.
    if (!oMeta2 || oMeta2->file().empty()) return;
    if (lZoom) return Zoom(true);
    // The second page moves into the first pane and becomes the current page. Zooming then leaves
    // the two-page view.
    oMeta1->SetFile(oMeta2->file());
    ++nPage;
    setPageLabel(false);
    if (oBar) oBar->Refresh();
    Zoom(true);
}

// ---- scrolling ----------------------------------------------------------------------------------

namespace {

// The thumb's place in its range as the pane's origin: 0 at the minimum
// (the top or left edge), 10 at the maximum (the bottom or right end).
double originOf(const gui::TScrollBar& bar)
{
    // For range 1..60 with the thumb at 31, the origin is 30/59×10 ≈ 5.08. A bar without a range
    // gives 0.
    return bar.nMax() > bar.nMin() ? double(bar.GetPos() - bar.nMin()) / (bar.nMax() - bar.nMin()) * 10 : 0;
}

// Moves the thumb as nType and lPage ask: false when the move changes nothing.
bool moveThumb(gui::TScrollBar& bar, int nType, bool lPage, int nPos)
{
    // A bar without a range (0 to 0, as across at factor 1) does not scroll.
    if (bar.nMax() <= bar.nMin()) return false;
    // nType 1 moves back and 2 forward; at their end of the range nothing moves.
    if ((nType == 1 && bar.GetPos() <= bar.nMin()) || (nType == 2 && bar.GetPos() >= bar.nMax())) return false;
    // A page step is a tenth of the maximum, at least 1: 60 gives 6, and 5 gives 1.
    const int step = lPage ? std::max(1, bar.nMax() / 10) : 1;
    // Any other nType sets the thumb to nPos.
    const int pos = nType == 1 ? bar.GetPos() - step : nType == 2 ? bar.GetPos() + step : nPos;
    bar.SetPos(pos);
    return true;
}

}  // namespace

void TPreview::followThumbs()
{
    if (!oWnd || !oMeta1) return;
    oMeta1->SetOrg(originOf(*oWnd->oHScroll), originOf(*oWnd->oVScroll));
}

void TPreview::VScroll(int nType, bool lPage, int nPos)
{
    ROUTINE(nType, lPage, nPos);
    if (!oWnd || !oMeta1 || !moveThumb(*oWnd->oVScroll, nType, lPage, nPos)) return;
    // Only the vertical origin changes; the horizontal one is kept from the pane.
    oMeta1->SetOrg(oMeta1->nXorig(), originOf(*oWnd->oVScroll));
    oMeta1->Refresh();
}

void TPreview::HScroll(int nType, bool lPage, int nPos)
{
    ROUTINE(nType, lPage, nPos);
    if (!oWnd || !oMeta1 || !moveThumb(*oWnd->oHScroll, nType, lPage, nPos)) return;
    oMeta1->SetOrg(originOf(*oWnd->oHScroll), oMeta1->nYorig());
    oMeta1->Refresh();
}

// ---- keys and the wheel -------------------------------------------------------------------------

void TPreview::CheckKey(int nKey, int nFlags)
{
    ROUTINE(nKey, nFlags);
    if (!oWnd) return;
    gui::TScrollBar& v = *oWnd->oVScroll;
    gui::TScrollBar& h = *oWnd->oHScroll;
    // Unzoomed, only Home, End, Page Up and Page Down act, and they turn pages.
    if (!lZoom) {
        switch (nKey) {
        case gui::VK_HOME: return TopPage();
        case gui::VK_END: return BottomPage();
        case gui::VK_PRIOR: return PrevPage();
        case gui::VK_NEXT: return NextPage();
        default: return;
        }
    }
    switch (nKey) {
    case gui::VK_UP: return v.GoUp();
    case gui::VK_PRIOR: return v.PageUp();
    case gui::VK_DOWN: return v.GoDown();
    case gui::VK_NEXT: return v.PageDown();
    case gui::VK_LEFT: return h.GoUp();
    case gui::VK_RIGHT:
        // Right moves only when the horizontal bar has a range, which is above factor 1.
        if (h.nMax() > 0) h.GoDown();
        return;
    case gui::VK_HOME:
        // Home puts both thumbs at their minimum and the page at origin 0,0.
        v.SetPos(v.nMin());
        h.SetPos(h.nMin());
        if (oMeta1) {
            oMeta1->SetOrg(0, 0);
            oMeta1->Refresh();
        }
        return;
    case gui::VK_END:
        // End goes through both scroll handlers. A horizontal bar without a range returns early,
        // while the vertical one still moves to its end.
        HScroll(0, false, h.nMax());
        VScroll(0, false, v.nMax());
        return;
    default: return;
    }
}

void TPreview::CheckMouseWheel(int nKeys, int nDelta, int nX, int nY)
{
    ROUTINE(nKeys, nDelta, nX, nY);
    if (!oWnd) return;
    const bool middle = (nKeys & gui::MK_MBUTTON) != 0;
    if (!lZoom) {
        // Unzoomed, the wheel turns pages: up goes back, down goes forward. With the middle button
        // held, it jumps to the first or last page.
        if (middle) nDelta > 0 ? TopPage() : BottomPage();
        else nDelta > 0 ? PrevPage() : NextPage();
        return;
    }
    gui::TScrollBar& v = *oWnd->oVScroll;
    if (nDelta > 0) {
        // Zoomed, the wheel scrolls vertically, by a page while the middle button is held. It
        // stops at either end of the range.
        if (v.GetPos() > v.nMin()) middle ? v.PageUp() : v.GoUp();
    } else if (v.GetPos() < v.nMax()) {
        middle ? v.PageDown() : v.GoDown();
    }
}
