// A browse's cells painted as a plain Qt table view paints them: the list is
// grabbed beside a table view of the application's style and item delegate
// over the same rows, placed and sized alike, in the states a user sees
// (current row at the top, the list focused, scrolled to its end, disabled),
// and the two pictures compared pixel for pixel.
#include "platform/guikit/guikit.h"
#include "platform/guikit/guikit_p.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableView>

#include <filesystem>
#include <string>
#include <vector>

using namespace gui;

namespace {

// Names of every kind the list meets: 200 characters that wrap, a long word
// that does not, short, empty, accented (Windows-1252) and blanks only.
std::vector<std::vector<std::string>> rows()
{
    std::vector<std::vector<std::string>> out;
    for (int n = 0; n < 60; ++n) {
        std::string name = "EMPRESA " + std::to_string(n) + " COMERCIALIZADORA DEL NORTE, S.A. DE C.V. ";
        while (name.size() < 200) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[(name.size() + n) % 26];
        switch (n % 6) {
        case 1: name = std::string(120, 'W') + name.substr(120); break;
        case 2: name = "CORTA"; break;
        case 3: name.clear(); break;
        case 4: name = "PAPELER\xCD" "A Y \xD1" "AND\xDA, S.A. " + name.substr(20); break;
        case 5: name = std::string(200, ' '); break;
        default: break;
        }
        out.push_back({std::to_string(1000 + n), name, std::to_string(n * 7), name.substr(0, 30)});
    }
    return out;
}

QImage grabbed(QWidget* w) { return w->grab().toImage(); }

void same(const QImage& browse, const QImage& plain, const std::string& state)
{
    ASSERT_FALSE(browse.isNull()) << state;
    const bool equal = browse.size() == plain.size() && browse.convertToFormat(QImage::Format_ARGB32) ==
                                                           plain.convertToFormat(QImage::Format_ARGB32);
    if (!equal) {
        const std::string base = (std::filesystem::temp_directory_path() / ("browse_paint_" + state)).string();
        browse.save(QString::fromStdString(base + "_browse.png"));
        plain.save(QString::fromStdString(base + "_plain.png"));
    }
    EXPECT_TRUE(equal) << state << ": the pictures differ (see " << std::filesystem::temp_directory_path() << ")";
}

}  // namespace

TEST(BrowsePaint, TheCellsArePaintedAsAPlainTableViewOfTheStylePaintsThem)
{
    init();
    const auto data = rows();
    TDialog::Options d;
    d.title = "Lista";
    d.pixels = true;
    d.bottom = 550;
    d.right = 890;
    auto dlg = TDialog::New(d);
    TBrowse::Options o;
    o.row = 5;
    o.col = 5;
    o.w = 340;
    o.h = 265;
    o.font = TFont::New("Lucida Console", 0, -13, true);
    o.columns = {{"N\xFAmero", 58}, {"Nombre", 100}, {"Cantidad", 40, false, TBrowse::Column::Right},
                 {"Centro", 90, false, TBrowse::Column::Centre}};
    std::shared_ptr<TBrowse> browse;
    browse = TBrowse::New(
        dlg, o, [&](int column) { return data[std::size_t(browse->nAt() - 1)][std::size_t(column - 1)]; },
        int(data.size()));
    auto* view = qobject_cast<QTableView*>(detail::widgetOf(*browse));
    ASSERT_TRUE(view);

    // The plain view: the same rows and selection, as the list is made.
    auto* plain = new QTableView(view->parentWidget());
    plain->setModel(view->model());
    plain->setSelectionModel(view->selectionModel());
    plain->setItemDelegate(new QStyledItemDelegate(plain));
    plain->setSelectionBehavior(QAbstractItemView::SelectRows);
    plain->setSelectionMode(QAbstractItemView::SingleSelection);
    plain->verticalHeader()->hide();
    plain->horizontalHeader()->setStretchLastSection(true);
    plain->setFont(view->font());
    for (int c = 0; c < view->model()->columnCount(); ++c) plain->setColumnWidth(c, view->columnWidth(c));
    plain->setGeometry(view->geometry());
    plain->show();
    // A third control to take the focus when neither list has it.
    auto* elsewhere = new QWidget(view->parentWidget());
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->setGeometry(800, 500, 10, 10);
    elsewhere->show();
    dlg->Activate(false, false);
    QApplication::processEvents();

    // Each list grabbed with the focus on it, or on neither.
    auto compare = [&](const std::string& state) {
        for (bool focus : {false, true}) {
            (focus ? static_cast<QWidget*>(view) : elsewhere)->setFocus();
            QApplication::processEvents();
            const QImage fromBrowse = grabbed(view);
            (focus ? static_cast<QWidget*>(plain) : elsewhere)->setFocus();
            QApplication::processEvents();
            same(fromBrowse, grabbed(plain), state + (focus ? "_focused" : ""));
        }
    };
    compare("opened");
    for (int row : {6, 7, 9, 10, 11, int(data.size())}) {
        browse->Select(row);
        plain->scrollTo(plain->model()->index(row - 1, 0));
        compare("row_" + std::to_string(row));
    }
    view->setEnabled(false);
    plain->setEnabled(false);
    compare("disabled");
    dlg->End();
}
