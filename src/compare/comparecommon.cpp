/*
 * Helpers shared by the comparison and synchronization dialogs: folder-field text, Yes/No
 * confirmations, the Help, Preview and Cancel buttons, the form rows, and the selection line. It
 * also builds the synchronization request and cleans up typed paths and tolerance values. The
 * functions keep no state. Helpers that take output pointers (`preview`, `label`, `line`) fill
 * them so the caller can keep the widgets they create, all of which are parented to the given
 * dialog.
 */
#include "compare/comparecommon.h"

#include "companion/fileenum.h"
#include "companion/htmlhelp.h"
#include "companion/msgbox.h"
#include "compare/strids.h"
#include "companion/fileop/fileopdata.h"
#include "companion/fileop/syncrun.h"
#include "companion/visiblename.h"
#include "panel/viewframe.h"

#include <QCoreApplication>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korv {

QString FolderFieldText(const QString &path)
{
    // An empty file system name leaves the bare path. Otherwise "/data" on a file system named
    // "xfs" shows as "/data [xfs]".
    const QString fs = GetFileSysName(path);
    return fs.isEmpty() ? path : QStringLiteral("%1 [%2]").arg(path, fs);
}

bool ConfirmSameFolders(QWidget *owner, const QString &active, const QString &passive, const QString &verb)
{
    // Different folders need no question. Only the same folder on both sides asks, with No as the
    // default button, so pressing Enter declines.
    if (!IsSamePath(active, passive))
        return true;
    return MsgFmt(owner, kMsgSameFolders, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, verb) == IDYES;
}

bool ConfirmFilters(QWidget *owner, const ViewFrame *active, const ViewFrame *passive)
{
    // A null panel counts as unfiltered. Only an active filter on an existing panel triggers the
    // warning.
    const bool filtered = (active && active->IsFilterOn()) || (passive && passive->IsFilterOn());
    return !filtered || Msg(owner, kMsgFilterApplied, MB_YESNO | MB_ICONWARNING) == IDYES;
}

QPushButton *MakeHelpButton(QWidget *dialog, int helpId)
{
    SetHelpId(dialog, helpId);
    auto *help = new QPushButton(QObject::tr("&Help"), dialog);
    help->setObjectName(QStringLiteral("help"));
    // Without this, Enter in the dialog could press Help instead of the default button.
    help->setAutoDefault(false);
    // The button is still created and placed when no help exists, so layouts and object names stay
    // the same; it is just disabled.
    help->setEnabled(HasHelp());
    QObject::connect(help, &QPushButton::clicked, dialog, [dialog, helpId] { CSHtmlHelp(dialog, helpId); });
    return help;
}

QDialogButtonBox *MakePreviewButtons(QDialog *dialog, int helpId, QPushButton **preview)
{
    auto *buttons = new QDialogButtonBox(dialog);
    *preview = buttons->addButton(QObject::tr("Preview..."), QDialogButtonBox::AcceptRole);
    (*preview)->setObjectName(QStringLiteral("ok"));
    (*preview)->setDefault(true);
    buttons->addButton(MakeHelpButton(dialog, helpId), QDialogButtonBox::HelpRole);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void AddSelectionRow(QWidget *dialog, QFormLayout *fields, QLabel **label, QLineEdit **line)
{
    *label = new QLabel(QObject::tr("Selection:"), dialog);
    (*label)->setObjectName(QStringLiteral("c1218"));
    *line = new QLineEdit(dialog);
    (*line)->setObjectName(QStringLiteral("c1297"));
    (*line)->setReadOnly(true);
    fields->addRow(*label, *line);
}

void AddFolderRow(QWidget *dialog, QFormLayout *fields, int id, const QString &label, const QString &path)
{
    auto *edit = new QLineEdit(FolderFieldText(path), dialog);
    edit->setObjectName(QStringLiteral("c%1").arg(id));
    edit->setReadOnly(true);
    edit->setCursorPosition(0);
    fields->addRow(label, edit);
}

void AddSecondsRow(QBoxLayout *layout, QWidget *labelParent, QCheckBox *check, QSpinBox *spin, int max)
{
    spin->setRange(0, max);
    auto *line = new QHBoxLayout;
    line->addWidget(check);
    line->addWidget(spin);
    auto *label = new QLabel(QCoreApplication::translate("DlgSynch", "secs"), labelParent);
    label->setObjectName(spin->objectName() + QStringLiteral("label"));
    line->addWidget(label);
    line->addStretch(1);
    layout->addLayout(line);
}

void ShowSelectionLine(const ViewFrame &active, QLabel *label, QLineEdit *line, QPushButton *preview)
{
    // Every text here is translated in the "DlgSynch" context, shared with the seconds label of
    // `AddSecondsRow`.
    const auto tr = [](const char *text) { return QCoreApplication::translate("DlgSynch", text); };
    const ShellDataObject selection = active.Selection(1);
    if (selection.count() == 1) {
        label->setText(selection.at(0)->isFolder() ? tr("Folder:") : tr("File:"));
        line->setText(VisibleName(selection.at(0)->displayName()));
    } else if (selection.count() > 1) {
        line->setText(tr("%1 objects").arg(selection.count()));
    } else {
        line->setText(tr("Nothing selected!"));
        // With an empty selection there is nothing to synchronize, so Preview cannot be pressed.
        preview->setEnabled(false);
    }
}

std::unique_ptr<FileOpData> NewSyncRequest(ViewFrame &active, const QString &source, const QString &dest,
                                           QList<SyncItem> items)
{
    auto request = std::make_unique<FileOpData>();
    request->operation = FileOp::Synchronize;
    request->owner = &active.View();
    request->verb = QStringLiteral("synchronize");
    request->sourceSpec = source;
    // The destination is stored as encoded bytes, while the source spec stays a `QString`.
    request->destFolder = QFile::encodeName(dest);
    request->previewValue = 0;
    // The job data is shared ownership. The request only seeds it with the confirmed steps, which
    // are moved in rather than copied.
    request->sync = std::make_shared<SyncJobData>();
    request->sync->items = std::move(items);
    return request;
}

QString RemoveWhiteSpacesAndQuotes(const QString &text)
{
    qsizetype from = 0, to = text.size();
    const auto strip = [](QChar c) { return c.isSpace() || c == u'"' || c == u'\''; };
    // Blanks and both quote kinds are stripped in any mix and need not match. `  "abc' ` gives
    // `abc`, and an all-blank or all-quote text gives an empty string.
    while (from < to && strip(text.at(from)))
        ++from;
    while (to > from && strip(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

int ClampToleranceSecs(qint64 value)
{
    // The stored range is 0 to 9 seconds: -5 gives 0, and 42 gives 9.
    return int(qBound(qint64(0), value, qint64(9)));
}

} // namespace korv
