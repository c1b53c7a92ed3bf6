#include "compare/comparecommon.h"

#include "companion/fileenum.h"
#include "companion/htmlhelp.h"
#include "companion/msgbox.h"
#include "compare/strids.h"
#include "panel/viewframe.h"

#include <QPushButton>

namespace korv {

QString FolderFieldText(const QString &path)
{
    const QString fs = GetFileSysName(path);
    return fs.isEmpty() ? path : QStringLiteral("%1 [%2]").arg(path, fs);
}

bool ConfirmSameFolders(QWidget *owner, const QString &active, const QString &passive, const QString &verb)
{
    if (!IsSamePath(active, passive))
        return true;
    return MsgFmt(owner, kMsgSameFolders, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, verb) == IDYES;
}

bool ConfirmFilters(QWidget *owner, const ViewFrame *active, const ViewFrame *passive)
{
    const bool filtered = (active && active->IsFilterOn()) || (passive && passive->IsFilterOn());
    return !filtered || Msg(owner, kMsgFilterApplied, MB_YESNO | MB_ICONWARNING) == IDYES;
}

QPushButton *MakeHelpButton(QWidget *dialog, int helpId)
{
    SetHelpId(dialog, helpId);
    auto *help = new QPushButton(QObject::tr("&Help"), dialog);
    help->setObjectName(QStringLiteral("help"));
    help->setAutoDefault(false);
    help->setEnabled(HasHelp());
    QObject::connect(help, &QPushButton::clicked, dialog, [dialog, helpId] { CSHtmlHelp(dialog, helpId); });
    return help;
}

QString RemoveWhiteSpacesAndQuotes(const QString &text)
{
    qsizetype from = 0, to = text.size();
    const auto strip = [](QChar c) { return c.isSpace() || c == u'"' || c == u'\''; };
    while (from < to && strip(text.at(from)))
        ++from;
    while (to > from && strip(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

int ClampToleranceSecs(qint64 value)
{
    return int(qBound(qint64(0), value, qint64(9)));
}

} // namespace korv
