#pragma once
#include <QString>
#include <QWidget>

#include "model/jpeg2000_segy.h"

class QAction;

namespace ov {

class Chart;
class ChartSeries;
class NavigationStore;
class importNavigation;

// The "Navigation" window of one file: X (longitude or easting) and Y (latitude or northing)
// of every trace against its index, as the navigation store holds them, and the way to the
// navigation import ("Import Nav"). It keeps no data of its own: it redraws from the store when
// it is shown, on "Refresh", and after an import has written new positions. No close box: its
// viewer's "Nav" button shows and hides it.
class cleanNav : public QWidget {
    Q_OBJECT
public:
    cleanNav(JPEG2000_SEGY& record, const QString& path, NavigationStore& store,
             QWidget* parent = nullptr);
    ~cleanNav() override;

    // Refills both charts from the store's nav_x and nav_y.
    void RedrawNav();

    // The menu, as the user chooses it.
    void chooseImportNav();
    void chooseRefresh();
    void chooseMedia();
    // The captions of the menu bar, and of the items under "Process Nav".
    QStringList menuCaptions() const;
    QStringList processNavItems() const;

    importNavigation& importWindow() { return *importWindow_; }
    Chart& eastingChart() { return *upper_; }
    Chart& northingChart() { return *lower_; }
    const ChartSeries& eastingLine() const { return *xLine_; }
    const ChartSeries& northingLine() const { return *yLine_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    NavigationStore& store_;
    importNavigation* importWindow_ = nullptr;
    QAction* action_import = nullptr;
    QAction* action_media = nullptr;
    QAction* action_refresh = nullptr;
    Chart* upper_ = nullptr;
    Chart* lower_ = nullptr;
    ChartSeries* xLine_ = nullptr;
    ChartSeries* yLine_ = nullptr;
};

}  // namespace ov
