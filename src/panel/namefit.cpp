#include "panel/namefit.h"

#include "mainframe/appservices.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QEvent>
#include <QListView>
#include <QTreeView>

namespace korv {

int FittedNameWidth(int columnWidth, int recordedWidth, int listWidth)
{
    const int fitted = columnWidth + (listWidth - recordedWidth);
    return fitted < kMinNameWidth ? columnWidth : fitted;
}

NameColumnFit::NameColumnFit(ViewFrame &panel, AppServices &app)
    : PanelPart(panel)
    , m_app(app)
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &NameColumnFit::FitNow);
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(panel.View().detailsView()),
                                 static_cast<QAbstractItemView *>(panel.View().listView())})
        v->viewport()->installEventFilter(this);
}

bool NameColumnFit::enabled() const
{
    return m_app.Opts().pane().IsOn(PaneOpts::AutoSizeColumns);
}

int NameColumnFit::listWidth() const
{
    const QAbstractItemView *view = Panel().View().currentView();
    return view && view->isVisible() ? view->viewport()->width() : 0;
}

bool NameColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == Panel().View().currentView()->viewport())
        m_pending.start();
    return QObject::eventFilter(watched, event);
}

void NameColumnFit::FitNow()
{
    m_pending.stop();
    const int width = listWidth();
    if (width <= 0)
        return;
    if (m_recorded == 0 || !enabled()) {
        // Followed while the option is off, so that switching it on later does not apply all the
        // changes made in between at once.
        m_recorded = width;
        return;
    }
    // The other modes have no columns to fit; their changes are taken up when details come back.
    FolderView &view = Panel().View();
    if (view.viewMode() != FolderView::Details || width == m_recorded)
        return;
    view.setColumnWidth(0, FittedNameWidth(view.columnWidth(0), m_recorded, width));
    m_recorded = width;
}

} // namespace korv
