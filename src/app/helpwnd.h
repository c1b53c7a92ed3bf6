#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace korv {

// The help window: the pages compiled into the program, one window for all requests, with back
// and contents. Links lead only to other pages of the guide.
class CHelpWnd : public QWidget
{
    Q_OBJECT

public:
    explicit CHelpWnd(QWidget *parent = nullptr);

    // Shows `page` ("users-guide_dlg-copy.htm"); false when the guide has no such page.
    bool ShowPage(const QString &page);
    QString CurrentPage() const;
    QTextBrowser *Browser() const { return m_browser; }

    static bool PageExists(const QString &page);

private:
    void follow(const QUrl &link);

    QTextBrowser *m_browser = nullptr;
    QToolButton *m_back = nullptr;
};

} // namespace korv
