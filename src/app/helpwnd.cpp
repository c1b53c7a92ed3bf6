/*
 * Shows the guide's HTML pages, stored as Qt resources under one help root, in a single window
 * with a browser and back and contents buttons. The browser opens no link by itself; follow
 * resolves each clicked link against the current page and loads it only when it stays under the
 * help root and names an existing page. ShowPage checks a bare page name through PageExists before
 * loading it, and CurrentPage gets the name back from the browser's source path. The back button
 * is enabled and disabled by the browser's history signal.
 */
#include "app/helpwnd.h"

#include "app/helppages.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace korv {

namespace {

constexpr char kHelpRoot[] = "/korvane/help/";

// Builds "qrc:" plus the help root plus the page, e.g. "users-guide_dlg-copy.htm" gives
// qrc:/korvane/help/users-guide_dlg-copy.htm.
QUrl pageUrl(const QString &page)
{
    QUrl url;
    url.setScheme(QStringLiteral("qrc"));
    url.setPath(QLatin1String(kHelpRoot) + page);
    return url;
}

} // namespace

CHelpWnd::CHelpWnd(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CHelpWnd"));
    setWindowTitle(tr("Korvane User's Guide"));
    // Closing destroys the window, so anything that keeps a pointer to it must be able to see it
    // become null.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *top = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setText(tr("&Back"));
    m_back->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *index = new QToolButton(this);
    index->setObjectName(QStringLiteral("index"));
    index->setText(tr("&Contents"));
    index->setIcon(QIcon::fromTheme(QStringLiteral("go-home")));
    index->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(m_back);
    bar->addWidget(index);
    bar->addStretch();
    top->addLayout(bar);
    m_browser = new QTextBrowser(this);
    // Every link is checked here: the guide never opens anything outside itself.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    top->addWidget(m_browser);
    // A fresh browser has no history, so back starts disabled; backwardAvailable turns it on and
    // off from then on.
    m_back->setEnabled(false);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    // Contents goes through ShowPage, so the index page gets the same existence check as any other
    // request.
    connect(index, &QToolButton::clicked, this, [this] { ShowPage(QLatin1String(kHelpIndexPage)); });
    connect(m_browser, &QTextBrowser::anchorClicked, this, &CHelpWnd::follow);
    resize(640, 560);
}

bool CHelpWnd::PageExists(const QString &page)
{
    // A page is a bare file name. Any '/' rejects it, so "a/b.htm" is false even if that resource
    // exists. The check uses the ":" resource prefix, not the qrc URL.
    return !page.isEmpty() && !page.contains(QLatin1Char('/')) && QFile::exists(QLatin1Char(':') + QLatin1String(kHelpRoot) + page);
}

bool CHelpWnd::ShowPage(const QString &page)
{
    if (!PageExists(page))
        return false;
    m_browser->setSource(pageUrl(page), QTextDocument::HtmlResource);
    return true;
}

QString CHelpWnd::CurrentPage() const
{
    const QString path = m_browser->source().path();
    // With no source loaded the path is empty, lastIndexOf gives -1 and mid(0) returns an empty
    // name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void CHelpWnd::follow(const QUrl &link)
{
    // A relative link "x.htm" clicked on qrc:/korvane/help/a.htm resolves to
    // qrc:/korvane/help/x.htm. A bare "#part" resolves to the same page.
    const QUrl target = m_browser->source().resolved(link);
    if (target.scheme() != QLatin1String("qrc") || !target.path().startsWith(QLatin1String(kHelpRoot)))
        return;
    // The remainder after the root must pass PageExists, so a target in a subfolder or a missing
    // page is silently ignored.
    const QString page = target.path().mid(qsizetype(qstrlen(kHelpRoot)));
    if (PageExists(page))
        m_browser->setSource(target, QTextDocument::HtmlResource);
}

} // namespace korv
