/*
 * Builds and runs the preview shown before a synchronization. DoSynchPreview runs a planner under
 * a progress window. It then fills DlgSynchConfirm with one checkable HTML line per planned
 * SyncItem, and Items reads the ticks back once the dialog is accepted. Conflict items never end
 * up ticked: they start unticked, onNotify clears any tick put on them, and Items forces them
 * false. An optional one-second timer counts down to accept; a key, click, wheel turn, tick change
 * or link click stops it. Compare and View links reach the caller's callbacks through onLink,
 * which uses the row index last recorded by onNotify.
 */
#include "compare/dlgsynchconfirm.h"

#include "companion/msgbox.h"
#include "companion/progress.h"
#include "companion/sizetext.h"
#include "companion/visiblename.h"
#include "compare/comparecommon.h"
#include "compare/strids.h"
#include "htmlctrl/htmllistctrl.h"
#include "htmlctrl/htmlmarkup.h"
#include "settings/frameopts.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

namespace {

// Command id of the list; onLink matches link commands against this plus kCompareLink or
// kViewLink.
constexpr int kListId = 1000;
// Number of the Compare link, which itemMarkup marks as <a1>.
constexpr int kCompareLink = 1;
// Number of the View link, which itemMarkup marks as <a2>.
constexpr int kViewLink = 2;

QString actionText(SyncAction a)
{
    switch (a) {
    case SyncAction::CreateFile: return DlgSynchConfirm::tr("Create file");
    case SyncAction::CreateFolder: return DlgSynchConfirm::tr("Create folder");
    case SyncAction::UpdateFile: return DlgSynchConfirm::tr("Update (newer)");
    case SyncAction::UpdateSize: return DlgSynchConfirm::tr("Update (same time, other size)");
    case SyncAction::RestoreOlder: return DlgSynchConfirm::tr("Restore older");
    case SyncAction::DeleteFile: return DlgSynchConfirm::tr("Delete orphan");
    case SyncAction::DeleteFolder: return DlgSynchConfirm::tr("Delete orphan folder");
    case SyncAction::Conflict: return DlgSynchConfirm::tr("Conflict: a folder against a file, left as it is");
    case SyncAction::Rewrite: return DlgSynchConfirm::tr("Rewrite in place");
    }
    // Reached only for a value outside the listed cases, which gets an empty label.
    return {};
}

QString factsText(const FileEnumEntry &e)
{
    // mtime is taken in nanoseconds, so dividing by 1000000 gives the milliseconds QDateTime
    // expects. A folder shows only its time; a file shows its size as QLocale formats it, then the
    // time.
    const QString time = QLocale().toString(QDateTime::fromMSecsSinceEpoch(e.mtime / 1000000), QLocale::ShortFormat);
    if (e.kind == FileKind::Folder)
        return DlgSynchConfirm::tr("folder, %1").arg(time);
    return QStringLiteral("%1, %2").arg(QLocale().formattedDataSize(e.size), time);
}

QString itemMarkup(const SyncItem &i, bool viewable)
{
    // Deletes, restoring an older file, conflicts and rewrites are coloured red, and every other
    // action green.
    const bool red = i.action == SyncAction::DeleteFile || i.action == SyncAction::DeleteFolder
        || i.action == SyncAction::RestoreOlder || i.action == SyncAction::Conflict || i.action == SyncAction::Rewrite;
    const QString colour = red ? QStringLiteral("red") : QStringLiteral("green");
    // The action label and the path are both HTML-escaped, so a name holding < or & cannot break
    // the markup; a typical result is "<green>Create file</green> docs/a.txt".
    QString s = QLatin1Char('<') + colour + QLatin1Char('>') + HtmlEscape(actionText(i.action)) + QStringLiteral("</")
        + colour + QStringLiteral("> ") + HtmlEscape(VisibleName(QFile::decodeName(i.relativePath)));
    const QString view = viewable
        ? QStringLiteral(" <a2>") + HtmlEscape(DlgSynchConfirm::tr("View")) + QStringLiteral("</a2>")
        : QString();
    QStringList facts;
    // A rewrite touches one file only, so just its facts follow, with no source or destination
    // prefix and no Compare link.
    if (i.action == SyncAction::Rewrite)
        return s + QStringLiteral("<br>") + HtmlEscape(factsText(i.source)) + view;
    // An empty name means that side has no entry, so its facts are left out: a create lists only
    // the source, a delete only the destination.
    if (!i.source.name.isEmpty())
        facts.append(DlgSynchConfirm::tr("source: %1").arg(factsText(i.source)));
    if (!i.target.name.isEmpty())
        facts.append(DlgSynchConfirm::tr("destination: %1").arg(factsText(i.target)));
    s += QStringLiteral("<br>") + HtmlEscape(facts.join(QStringLiteral("; ")));
    // Compare is offered only when both sides are files and the destination exists, since two
    // files are needed.
    if (i.source.kind == FileKind::File && i.target.kind == FileKind::File && !i.target.name.isEmpty())
        s += QStringLiteral(" <a1>") + HtmlEscape(DlgSynchConfirm::tr("Compare")) + QStringLiteral("</a1>");
    return s + view;
}

bool isFile(const FileEnumEntry &e)
{
    return !e.name.isEmpty() && e.kind == FileKind::File;
}

// Joins with exactly one slash: a root of "/a/" or "/a" with "b/c" both give "/a/b/c".
QByteArray joinedPath(const QString &root, const QByteArray &rel)
{
    const QByteArray r = QFile::encodeName(root);
    return r.endsWith('/') ? QByteArray(r + rel) : QByteArray(r + '/' + rel);
}

} // namespace

DlgSynchConfirm::DlgSynchConfirm(FrameOpts &frame, const QString &source, const QString &destination,
                                 QList<SyncItem> items, const QList<QPair<QByteArray, int>> &unreadable,
                                 int autoStartSecs, CompareFiles compare, QWidget *parent)
    : DlgSynchConfirm(frame, source, destination, std::move(items), unreadable, autoStartSecs, std::move(compare), {},
                      parent)
{
}

DlgSynchConfirm::DlgSynchConfirm(FrameOpts &frame, const QString &source, const QString &destination,
                                 QList<SyncItem> items, const QList<QPair<QByteArray, int>> &unreadable,
                                 int autoStartSecs, CompareFiles compare, ViewFile view, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgSynchConfirm, parent)
    , m_source(source)
    , m_destination(destination)
    , m_items(std::move(items))
    , m_compare(std::move(compare))
    , m_view(std::move(view))
{
    setObjectName(QStringLiteral("DlgSynchConfirm"));
    // Modal to the windows it was opened over only: the image viewer a file of the preview is
    // shown in has no owner and must still take input while the preview is up.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Synchronize - Preview"));
    m_head = new QLabel(tr("Make %1 like %2: untick what is not to be done.")
                                .arg(VisibleName(destination), VisibleName(source)), this);
    m_head->setObjectName(QStringLiteral("head"));
    m_head->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_head);
    if (!unreadable.isEmpty()) {
        QStringList names;
        for (const auto &u : unreadable)
            names.append(VisibleName(QFile::decodeName(u.first)));
        auto *warn = new QLabel(tr("Not read, so left out: %1").arg(names.join(QStringLiteral(", "))), this);
        warn->setObjectName(QStringLiteral("unreadable"));
        warn->setWordWrap(true);
        layout->addWidget(warn);
    }
    m_list = new CHTMLListCtrl(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->Create(kListId, HTMLLIST_STYLE_CHECKBOX | HTMLLIST_STYLE_GRIDLINES);
    // Rows are appended in the order of m_items, so a list row index is an m_items index in Items,
    // onNotify and onLink. A conflict starts unticked whatever its checked flag says. A View link
    // appears only when a view callback was given and the item has a file to show.
    for (const SyncItem &i : std::as_const(m_items))
        m_list->InsertItem(itemMarkup(i, m_view && !viewPath(i).isEmpty()), -1, 0,
                           i.checked && i.action != SyncAction::Conflict);
    connect(m_list, &CHTMLListCtrl::notify, this, &DlgSynchConfirm::onNotify);
    connect(m_list, &CHTMLListCtrl::command, this, &DlgSynchConfirm::onLink);
    layout->addWidget(m_list, 1);

    m_countdownLabel = new QLabel(this);
    m_countdownLabel->setObjectName(QStringLiteral("countdown"));
    layout->addWidget(m_countdownLabel);
    auto *buttons = new QDialogButtonBox(this);
    m_start = buttons->addButton(tr("Start"), QDialogButtonBox::AcceptRole);
    m_start->setObjectName(QStringLiteral("ok"));
    m_start->setDefault(true);
    buttons->addButton(MakeHelpButton(this, kHelpSynchronize), QDialogButtonBox::HelpRole);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgSynchConfirm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgSynchConfirm::reject);
    layout->addWidget(buttons);
    resize(640, 420);

    m_countdown.setInterval(1000);
    connect(&m_countdown, &QTimer::timeout, this, &DlgSynchConfirm::tick);
    // A negative autoStartSecs means no countdown: the timer stays stopped and updateCountdownText
    // hides the label.
    if (autoStartSecs >= 0) {
        m_left = autoStartSecs;
        m_countdown.start();
        // Any key or click in the list is a change of mind, and ends the countdown.
        m_list->viewport()->installEventFilter(this);
        // Mouse events arrive at the viewport and key events at the list itself, so both are
        // watched.
        m_list->installEventFilter(this);
    }
    updateCountdownText();
}

DlgSynchConfirm::~DlgSynchConfirm() = default;

QList<SyncItem> DlgSynchConfirm::Items() const
{
    // Copies the items and takes each tick from the list row of the same index; conflicts come
    // back unticked even if the list shows a tick.
    QList<SyncItem> out = m_items;
    for (int i = 0; i < out.size(); ++i)
        out[i].checked = out[i].action != SyncAction::Conflict && m_list->GetCheck(i);
    return out;
}

void DlgSynchConfirm::SetHeadline(const QString &text)
{
    m_head->setText(text);
}

void DlgSynchConfirm::StopCountdown()
{
    m_countdown.stop();
    updateCountdownText();
}

void DlgSynchConfirm::updateCountdownText()
{
    // The label is visible only while the timer runs, so stopping the countdown also hides it.
    m_countdownLabel->setVisible(m_countdown.isActive());
    if (m_countdown.isActive())
        m_countdownLabel->setText(tr("The synchronization starts in %n second(s).", nullptr, m_left));
}

void DlgSynchConfirm::tick()
{
    // Starting from 3, the first two ticks show 2 and 1, and the third brings m_left to 0 and
    // accepts. A start of 0 accepts on the first tick, one second after the dialog opens.
    if (--m_left <= 0) {
        m_countdown.stop();
        accept();
        return;
    }
    updateCountdownText();
}

bool DlgSynchConfirm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    // These events stop the countdown but are not consumed; the base class still sees them, so the
    // click or key still takes effect.
    if (t == QEvent::MouseButtonPress || t == QEvent::KeyPress || t == QEvent::Wheel)
        StopCountdown();
    return CResizingDialog::eventFilter(watched, event);
}

void DlgSynchConfirm::onNotify(int code, int index)
{
    if (code == HTMLLIST_CHECKCHANGED) {
        // Any tick change counts as the user's own choice and ends the countdown. The row index is
        // range-checked before m_items is read.
        StopCountdown();
        // A conflict is only shown; it cannot be ticked.
        if (index >= 0 && index < m_items.size() && m_items[index].action == SyncAction::Conflict && m_list->GetCheck(index))
            m_list->SetCheck(index, false);
    }
    // Link commands carry only a link id, so the row of the latest press or release is kept for
    // onLink to know whose link was clicked.
    if (code == HTMLLIST_LBUTTONUP || code == HTMLLIST_LBUTTONDOWN)
        m_clicked = index;
}

QString DlgSynchConfirm::viewPath(const SyncItem &item) const
{
    // The source side is preferred. An update therefore shows the new file, and a delete, which
    // has no source, shows the destination's.
    if (isFile(item.source))
        return QFile::decodeName(joinedPath(m_source, item.relativePath));
    if (isFile(item.target))
        return QFile::decodeName(joinedPath(m_destination, item.relativePath));
    return {};
}

void DlgSynchConfirm::onLink(int id)
{
    // A link click also ends the countdown. With no row clicked yet, m_clicked is -1 and nothing
    // opens.
    StopCountdown();
    if (m_clicked < 0 || m_clicked >= m_items.size())
        return;
    const SyncItem &i = m_items[m_clicked];
    // Compare always gets the source path first and the destination path second, both for the same
    // relative path.
    if (id == kListId + kCompareLink && m_compare) {
        m_compare(this, QFile::decodeName(joinedPath(m_source, i.relativePath)),
                  QFile::decodeName(joinedPath(m_destination, i.relativePath)));
    } else if (id == kListId + kViewLink && m_view) {
        // The modifiers are read at the moment of the link command and passed to the view
        // callback.
        const QString path = viewPath(i);
        if (!path.isEmpty())
            m_view(this, path, QGuiApplication::keyboardModifiers());
    }
}

bool DoSynchDlg(QWidget *parent, FrameOpts &frame, const QString &source, const QString &destination,
                const SyncOptions &options, int autoStartSecs, const DlgSynchConfirm::CompareFiles &compare,
                QList<SyncItem> *confirmed, const DlgSynchConfirm::ViewFile &view)
{
    // Captures by reference. This holds because DoSynchPreview calls the planner before it
    // returns.
    const SyncPlanner planner = [&](Progress *progress) {
        return PlanSync(QFile::encodeName(source), QFile::encodeName(destination), options, progress);
    };
    // An empty headline keeps the dialog's default "Make ... like ..." text.
    return DoSynchPreview(parent, frame, DlgSynchConfirm::tr("Synchronize"), QString(), source, destination, planner,
                          autoStartSecs, compare, confirmed, view);
}

bool DoSynchPreview(QWidget *parent, FrameOpts &frame, const QString &title, const QString &headline,
                    const QString &source, const QString &destination, const SyncPlanner &planner, int autoStartSecs,
                    const DlgSynchConfirm::CompareFiles &compare, QList<SyncItem> *confirmed,
                    const DlgSynchConfirm::ViewFile &view)
{
    SyncPlan plan;
    {
        // The wait cursor and progress window last only while the planner runs, and are gone
        // before any message or dialog appears.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        Progress progress;
        progress.open(parent, title, 3000);
        progress.setLine(0, DlgSynchConfirm::tr("Planning..."));
        plan = planner(&progress);
        progress.close();
        QGuiApplication::restoreOverrideCursor();
    }
    // A cancelled plan ends quietly, without the nothing-to-do message.
    if (plan.cancelled)
        return false;
    // A plan with no steps but some unreadable entries still opens the preview, so the user sees
    // what was left out.
    if (plan.items.isEmpty() && plan.unreadable.isEmpty()) {
        Msg(parent, kMsgNothingToDo, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    DlgSynchConfirm dlg(frame, source, destination, plan.items, plan.unreadable, autoStartSecs, compare, view, parent);
    dlg.setWindowTitle(DlgSynchConfirm::tr("%1 - Preview").arg(title));
    if (!headline.isEmpty())
        dlg.SetHeadline(headline);
    // confirmed is written only on acceptance, by Start or by the countdown. On cancel it keeps
    // whatever it held.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *confirmed = dlg.Items();
    return true;
}

} // namespace korv
