/*
 * Builds a top-level help window that shows one local HTML page in a QTextBrowser, with back,
 * forward and dismiss buttons. The back and forward buttons are wired straight to the browser's
 * history, and Dismiss hides the window. The constructor joins the directory and document into the
 * page path and checks once whether that file exists. It then either loads the page or shows an
 * inline message naming the missing path, and found_ records which. The other methods read the
 * browser's state or drive the buttons in code, so a caller gets the same effects as a click.
 */
#include "gui/display/processing_help.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace ov {

// CustomizeWindowHint with only title and min/max hints leaves out the close button, so the window
// is hidden through Dismiss rather than closed.
processing_help::processing_help(const QString& directory, const QString& document,
                                 const QString& label, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint) {
    setWindowTitle(QStringLiteral("Help : ") + label);
    // Joining example: "docs" with "guide.html" gives "docs/guide.html", and "docs/" gives the
    // same path with no doubled separator; an empty directory gives "/guide.html".
    page_ = directory.endsWith(QLatin1Char('/')) ? directory + document
                                                 : directory + QLatin1Char('/') + document;
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    button_back = new QPushButton(QStringLiteral("<<"));
    button_forward = new QPushButton(QStringLiteral(">>"));
    button_dismiss = new QPushButton(QStringLiteral("Dismiss"));
    button_back->setToolTip(QStringLiteral("Back (Alt+Left)"));
    button_forward->setToolTip(QStringLiteral("Forward (Alt+Right)"));
    // The standard Back and Forward sequences follow the platform's history keys; the tool tips
    // name Alt+Left and Alt+Right.
    button_back->setShortcut(QKeySequence::Back);
    button_forward->setShortcut(QKeySequence::Forward);
    button_dismiss->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QPushButton* b : {button_back, button_forward, button_dismiss}) {
        // With autoDefault off, none of the three becomes a default button that Enter would press.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    layout->addLayout(row);
    browser = new QTextBrowser;
    // Links to external URLs go to the desktop's handler instead of replacing the guide in this
    // browser.
    browser->setOpenExternalLinks(true);
    layout->addWidget(browser, 1);
    resize(820, 700);

    connect(button_back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(button_forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(button_dismiss, &QPushButton::clicked, this, &QWidget::hide);
    // Each history button enables itself only while the browser has a page to go back or forward
    // to.
    connect(browser, &QTextBrowser::backwardAvailable, button_back, &QWidget::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, button_forward, &QWidget::setEnabled);
    // They start disabled because the availability signals fire only on a change, and the history
    // is still empty here.
    button_back->setEnabled(false);
    button_forward->setEnabled(false);

    // Checked once, at construction; pageFound() keeps this answer even if the file appears or
    // disappears later.
    found_ = QFileInfo(page_).isFile();
    if (found_) {
        browser->setSource(QUrl::fromLocalFile(page_));
    } else {
        // The path is HTML-escaped so characters such as & or < in it show literally instead of
        // being read as markup.
        browser->setHtml(QStringLiteral("<h2>Help page missing</h2><p>The help page <b>%1</b> was "
                                        "not found. It is installed beside the program; build "
                                        "the program again to put it back.</p>")
                             .arg(page_.toHtmlEscaped()));
    }
}

QUrl processing_help::source() const { return browser->source(); }

QString processing_help::documentTitle() const { return browser->documentTitle(); }

QString processing_help::plainText() const { return browser->toPlainText(); }

// Example: "b.html" while ".../guide/a.html" is shown loads ".../guide/b.html"; an absolute URL
// replaces the source entirely.
void processing_help::followLink(const QString& href) {
    // As a click on the link does: relative to the page shown.
    browser->setSource(browser->source().resolved(QUrl(href)));
}

// Going through click() runs the same connection as a real press, and does nothing while the
// button is disabled.
void processing_help::pressBack() { button_back->click(); }

void processing_help::pressForward() { button_forward->click(); }

// Hides rather than closes, so the widget and its browsing history stay for the next showing.
void processing_help::pressDismiss() { button_dismiss->click(); }

bool processing_help::canGoBack() const { return browser->isBackwardAvailable(); }

bool processing_help::canGoForward() const { return browser->isForwardAvailable(); }

}  // namespace ov
