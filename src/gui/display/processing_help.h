#pragma once
#include <QString>
#include <QUrl>
#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace ov {

// The help window: the program's HTML user's guide in a text browser (links within the guide
// open in it, web links in the desktop's browser), with "<<" (back), ">>" (forward) and
// "Dismiss" (hide). No close box; the viewer's "Help" button shows and hides it.
class processing_help : public QWidget {
    Q_OBJECT
public:
    // The page is directory + "/" + document (no second separator when the directory ends with
    // one); the title is "Help : " + label. A missing page is said so in the window.
    processing_help(const QString& directory, const QString& document, const QString& label,
                    QWidget* parent = nullptr);

    QString pagePath() const { return page_; }
    bool pageFound() const { return found_; }
    QUrl source() const;
    QString documentTitle() const;
    QString plainText() const;

    // What the user does.
    void followLink(const QString& href);
    void pressBack();
    void pressForward();
    void pressDismiss();
    bool canGoBack() const;
    bool canGoForward() const;

private:
    QString page_;
    bool found_ = false;
    QTextBrowser* browser = nullptr;
    QPushButton* button_back = nullptr;
    QPushButton* button_forward = nullptr;
    QPushButton* button_dismiss = nullptr;
};

}  // namespace ov
