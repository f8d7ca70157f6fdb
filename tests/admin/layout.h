// A screen read back as a person sees it: every widget the kit made for a
// dialog, in the order it was made, with its place, size, font, colours,
// texts and state, and the order Tab walks through them. The reading goes to
// the Qt widgets themselves, not to the kit's own bookkeeping, and is
// compared with a stored reading (tests/admin/layouts/<name>.txt), so a
// change of any control of a screen shows as a changed line.
//
// TARVELON_WRITE_LAYOUTS=1 stores the readings instead of comparing them;
// TARVELON_LAYOUT_PNG=<folder> also writes a picture of each page.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/guikit/guikit_p.h"

namespace layouttest {

inline std::string q(const QString& s) { return "\"" + s.toStdString() + "\""; }

inline std::string colour(const QColor& c) { return c.name(QColor::HexArgb).toStdString(); }

inline std::string widgetLine(QWidget* w, QWidget* top)
{
    std::ostringstream o;
    const QRect g(w->mapTo(top, QPoint(0, 0)), w->size());
    o << w->metaObject()->className() << " @" << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
      << (w->isVisibleTo(top) ? "" : " hidden") << (w->isEnabled() ? "" : " disabled");
    const QFont f = w->font();
    o << " font=" << q(f.family()) << "/" << f.pixelSize() << "px/" << f.pointSizeF() << "pt/w" << f.weight()
      << (f.italic() ? "/i" : "") << (f.underline() ? "/u" : "");
    const QPalette p = w->palette();
    o << " pal=" << colour(p.color(QPalette::Window)) << "/" << colour(p.color(QPalette::WindowText)) << "/"
      << colour(p.color(QPalette::Base)) << "/" << colour(p.color(QPalette::Text)) << "/"
      << colour(p.color(QPalette::Button)) << "/" << colour(p.color(QPalette::ButtonText))
      << (w->autoFillBackground() ? " filled" : "") << " focus=" << int(w->focusPolicy());
    if (!w->styleSheet().isEmpty()) o << " style=" << q(w->styleSheet());
    if (!w->toolTip().isEmpty()) o << " tip=" << q(w->toolTip());
    if (auto* l = qobject_cast<QLabel*>(w))
        o << " text=" << q(l->text()) << " align=" << l->alignment().toInt() << (l->pixmap().isNull() ? "" : " pixmap");
    if (auto* e = qobject_cast<QLineEdit*>(w))
        o << " text=" << q(e->text()) << " echo=" << int(e->echoMode()) << (e->isReadOnly() ? " readonly" : "")
          << " align=" << e->alignment().toInt() << " max=" << e->maxLength() << " frame=" << e->hasFrame();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        o << " text=" << q(b->text()) << (b->isCheckable() ? b->isChecked() ? " checked" : " unchecked" : "");
        if (!b->icon().isNull()) o << " icon";
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) o << (b->isDefault() ? " default" : "");
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        o << " at=" << c->currentIndex() << " items=";
        for (int i = 0; i < c->count(); ++i) o << (i ? "|" : "") << c->itemText(i).toStdString();
    }
    if (auto* t = qobject_cast<QTabWidget*>(w)) {
        o << " at=" << t->currentIndex() << " tabs=";
        for (int i = 0; i < t->count(); ++i) o << (i ? "|" : "") << t->tabText(i).toStdString();
    }
    if (auto* g2 = qobject_cast<QGroupBox*>(w)) o << " title=" << q(g2->title());
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
        o << " rows=" << v->model()->rowCount() << " cols=" << v->model()->columnCount() << " headers=";
        for (int c = 0; c < v->model()->columnCount(); ++c)
            o << (c ? "|" : "") << v->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    }
    if (auto* h = qobject_cast<QHeaderView*>(w)) {
        o << " sections=";
        for (int i = 0; i < h->count(); ++i) o << (i ? "|" : "") << h->sectionSize(i);
    }
    return o.str();
}

inline void walk(QWidget* w, QWidget* top, int depth, std::ostringstream& out, std::map<QWidget*, int>& numbers)
{
    numbers[w] = int(numbers.size()) + 1;
    out << numbers[w] << " " << std::string(std::size_t(depth) * 2, ' ') << widgetLine(w, top) << "\n";
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) walk(cw, top, depth + 1, out, numbers);
}

// The dialog's top-level widget: the window of its first control.
inline QWidget* topOf(const gui::TDialog& dialog)
{
    const auto controls = dialog.controls();
    if (controls.empty()) return nullptr;
    QWidget* w = gui::detail::widgetOf(*controls.front());
    return w ? w->window() : nullptr;
}

// The whole reading of a dialog.
inline std::string layoutOf(const gui::TDialog& dialog)
{
    QWidget* top = topOf(dialog);
    if (!top) return "no widget\n";
    std::ostringstream out;
    out << "dialog " << q(top->windowTitle()) << " " << top->width() << "x" << top->height() << " at " << top->x()
        << "," << top->y() << " modal=" << int(top->windowModality()) << "\n";
    std::map<QWidget*, int> numbers;
    walk(top, top, 0, out, numbers);
    // The Tab order: the widgets that take the focus by Tab, by their number.
    out << "tab:";
    QWidget* w = top->nextInFocusChain();
    for (std::size_t guard = 0; w && w != top && guard < 10000; ++guard, w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && numbers.count(w) && w->isVisibleTo(top) && w->isEnabled())
            out << " " << numbers[w];
    out << "\n";
    return out.str();
}

// A picture of every page of every folder of the dialog (or of the dialog).
inline void pictures(const gui::TDialog& dialog, const std::string& name)
{
    const char* folder = std::getenv("TARVELON_LAYOUT_PNG");
    QWidget* top = topOf(dialog);
    if (!folder || !*folder || !top) return;
    std::filesystem::create_directories(folder);
    const auto tabs = top->findChildren<QTabWidget*>();
    if (tabs.isEmpty()) {
        gui::detail::grabWidget(top).save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        return;
    }
    for (QTabWidget* t : tabs) {
        const int was = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            t->setCurrentIndex(i);
            gui::detail::grabWidget(top).save(
                QString::fromStdString(std::string(folder) + "/" + name + "-" + std::to_string(i + 1) + ".png"));
        }
        t->setCurrentIndex(was);
    }
}

// Compares the dialog's reading with the stored one (or stores it).
inline void expectLayout(const gui::TDialog& dialog, const std::string& name)
{
    const std::string now = layoutOf(dialog);
    pictures(dialog, name);
    const std::filesystem::path stored = std::filesystem::path(LAYOUTS_DIR) / (name + ".txt");
    const char* write = std::getenv("TARVELON_WRITE_LAYOUTS");
    if (write && *write) {
        std::filesystem::create_directories(stored.parent_path());
        std::ofstream(stored, std::ios::binary) << now;
        return;
    }
    std::ifstream in(stored, std::ios::binary);
    ASSERT_TRUE(in) << stored;
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(now, expected.str()) << name;
}

}  // namespace layouttest
