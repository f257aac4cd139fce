/*
 * Shows the navigation store's X and Y values for one file in two charts, each plotted against
 * trace index, and gives access to the navigation import window. The charts are refilled from the
 * store on every show, on "Refresh" and when the import window reports an insert, so what is drawn
 * matches the store at that moment.
 */
#include "gui/navigation/clean_nav.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <numeric>
#include <vector>

#include "gui/chart/chart.h"
#include "gui/navigation/import_navigation.h"
#include "navigation/navigation_store.h"

namespace ov {

namespace {

const QColor kNavColour(68, 102, 163);

// Both charts are set up the same way: white back wall, left and bottom axes only, and one fast
// line series titled as the header.
ChartSeries* navChart(Chart& chart, const QString& title) {
    chart.setHeaderText(title);
    chart.setBackWallColor(Qt::white);
    chart.rightAxis().setVisible(false);
    chart.topAxis().setVisible(false);
    ChartSeries* line = chart.addSeries(SeriesKind::FastLine, title);
    line->setColor(kNavColour);
    return line;
}

}  // namespace

cleanNav::cleanNav(JPEG2000_SEGY& record, const QString& path, NavigationStore& store,
                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint),
      store_(store) {
    setWindowTitle(QStringLiteral("Navigation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* menu = new QMenuBar(this);
    action_import = menu->addAction(QStringLiteral("Import Nav"));
    QMenu* process = menu->addMenu(QStringLiteral("Process Nav"));
    // Nothing is connected to this action, so choosing it does nothing.
    action_media = process->addAction(QStringLiteral("Media"));  // no processing yet
    action_refresh = menu->addAction(QStringLiteral("Refresh"));
    action_refresh->setShortcut(QKeySequence::Refresh);
    layout->setMenuBar(menu);

    upper_ = new Chart(this);
    lower_ = new Chart(this);
    xLine_ = navChart(*upper_, QStringLiteral("Easting/Longitude"));
    yLine_ = navChart(*lower_, QStringLiteral("Northing/Latitude"));
    lower_->bottomAxis().setTitle(QStringLiteral("Trace Number"));
    layout->addWidget(upper_, 1);
    layout->addWidget(lower_, 1);
    resize(900, 600);

    // The import window is made once with the window and hidden; "Import Nav" toggles it rather
    // than opening a new one.
    importWindow_ = new importNavigation(record, path, store, this);
    importWindow_->hide();

    connect(action_import, &QAction::triggered, this,
            [this] { importWindow_->setVisible(!importWindow_->isVisible()); });
    connect(action_refresh, &QAction::triggered, this, &cleanNav::RedrawNav);
    // The store was rebuilt from the new headers: show them at once.
    connect(importWindow_, &importNavigation::navigationInserted, this, &cleanNav::RedrawNav);
}

cleanNav::~cleanNav() = default;

void cleanNav::RedrawNav() {
    // The index runs 0, 1, 2 and so on up to the length of nav_x, and serves as the X values of
    // both charts.
    std::vector<double> index(store_.nav_x.size());
    std::iota(index.begin(), index.end(), 0.0);
    xLine_->setData(index, store_.nav_x);
    // The second chart is the last use of the index, so it is moved in.
    yLine_->setData(std::move(index), store_.nav_y);
    upper_->refresh();
    lower_->refresh();
}

void cleanNav::chooseImportNav() { action_import->trigger(); }

void cleanNav::chooseRefresh() { action_refresh->trigger(); }

void cleanNav::chooseMedia() { action_media->trigger(); }

QStringList cleanNav::menuCaptions() const {
    QStringList out;
    // The top-level entries: "Import Nav", "Process Nav" and "Refresh".
    for (QAction* a : findChild<QMenuBar*>()->actions()) out << a->text();
    return out;
}

QStringList cleanNav::processNavItems() const {
    QStringList out;
    // Only entries with a submenu contribute, which here is "Process Nav" with "Media".
    for (QAction* a : findChild<QMenuBar*>()->actions())
        if (a->menu())
            for (QAction* item : a->menu()->actions()) out << item->text();
    return out;
}

void cleanNav::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Redrawing on each show picks up any change to the store made while the window was hidden.
    RedrawNav();
}

}  // namespace ov
