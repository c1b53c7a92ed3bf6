#include "mainframe/dynranges.h"

#include "companion/visiblename.h"

#include <QAction>
#include <QMenu>

namespace korv::dyn {

QString MenuItemText(const QString &name)
{
    // Controls shown as escapes, among them the tab, which would start the key hint.
    QString text = VisibleName(name);
    text.replace(u'&', QStringLiteral("&&"));
    return text;
}

int FillMenu(QMenu *menu, const Range &range, const QStringList &names)
{
    int added = 0;
    for (const QString &name : names) {
        const std::optional<int> id = range.Id(added);
        if (!id)
            break;
        QAction *a = menu->addAction(MenuItemText(name));
        a->setData(*id);
        ++added;
    }
    return added;
}

} // namespace korv::dyn
