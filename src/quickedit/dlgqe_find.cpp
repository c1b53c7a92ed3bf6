/*
 * Runs the modeless find-and-replace window of one editor window. The constructor restores the
 * match-case, replace and empty-replacement switches from AppOpts2 and seeds the find box from the
 * editor's selected text. The three button methods then call the editor's QEFinder, and the
 * editor's statusChanged signal keeps the caption in step with the file name. However the dialog
 * ends, done stores the switches, commits the histories and hands the last find and replace texts
 * to the finder. It then activates the editor window again.
 */
#include "quickedit/dlgqe_find.h"

#include "companion/msgbox.h"
#include "mainframe/histcombo.h"
#include "quickedit/dlgquickedit.h"
#include "quickedit/qeditbox.h"
#include "quickedit/qefinder.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

namespace {

// Keeps the text before the first tab, carriage return or line feed. "foo\tbar\nbaz" has its tab
// at 3 and its line feed at 7, so the result is "foo". Text with none of the three is returned
// whole.
QString cutAtLineBreakOrTab(const QString &text)
{
    qsizetype end = text.size();
    for (QChar c : {QChar(u'\t'), QChar(u'\r'), QChar(u'\n')}) {
        const qsizetype at = text.indexOf(c);
        if (at >= 0)
            end = qMin(end, at);
    }
    return text.left(end);
}

} // namespace

DlgQE_Find::DlgQE_Find(DlgQuickEdit &editor)
    : CResizingDialog(editor.Host().Frame(), FrameOpts::DlgQE_Find, &editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("927"));
    // The dialog is modeless and parented to the editor, so the editor stays usable while it is
    // open, and WA_DeleteOnClose destroys it once closed.
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    const AppOpts2 &o2 = editor.Host().Opts().opts2();

    auto *group = new QGroupBox(tr("Fi&nd what:"), this);
    group->setObjectName(QStringLiteral("1264"));
    auto *grid = new QGridLayout(group);
    m_find = new CHistComboBox(group);
    m_find->setObjectName(QStringLiteral("1255"));
    m_find->Init(QStringLiteral("QEFindMRU"), CHistComboBox::DeleteRemoves);
    m_matchCase = new QCheckBox(tr("Match &case"), group);
    m_matchCase->setObjectName(QStringLiteral("1256"));
    m_replaceWith = new QCheckBox(tr("Re&place with:"), group);
    m_replaceWith->setObjectName(QStringLiteral("1260"));
    m_replace = new CHistComboBox(group);
    m_replace->setObjectName(QStringLiteral("1261"));
    m_replace->Init(QStringLiteral("QEReplaceMRU"), CHistComboBox::DeleteRemoves);
    grid->addWidget(m_find, 0, 0);
    grid->addWidget(m_matchCase, 1, 0);
    grid->addWidget(m_replaceWith, 2, 0);
    grid->addWidget(m_replace, 3, 0);

    m_findNext = new QPushButton(tr("&Find Next"), this);
    m_findNext->setObjectName(QStringLiteral("1"));
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("2"));
    auto *help = new QPushButton(tr("&Help"), this);
    help->setObjectName(QStringLiteral("9"));
    // The help pages are not part of the program yet.
    help->setEnabled(false);
    m_replaceButton = new QPushButton(tr("&Replace"), this);
    m_replaceButton->setObjectName(QStringLiteral("1259"));
    m_replaceAll = new QPushButton(tr("Replace &All"), this);
    m_replaceAll->setObjectName(QStringLiteral("1262"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("1263"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_findNext, m_close, help, m_replaceButton, m_replaceAll})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *top = new QGridLayout(this);
    top->addWidget(group, 0, 0);
    top->addLayout(buttons, 0, 1);
    top->addWidget(m_result, 1, 0, 1, 2);
    top->setColumnStretch(0, 1);

    m_findNext->setDefault(true);
    m_matchCase->setChecked(o2.IsOn(AppOpts2::FindMatchCase));
    m_replaceWith->setChecked(o2.IsOn(AppOpts2::FindReplaceWith));
    // This flag is set when the replace box was empty at the last close. Clearing the edit text
    // keeps that empty replacement instead of whatever text the history box starts with.
    if (o2.IsOn(AppOpts2::FindReplaceTextWasEmpty))
        m_replace->setEditText(QString());
    QString selected;
    // The find box is seeded only when the finder reports selected text; otherwise it keeps its
    // own text.
    if (editor.Finder().SelectedLineText(&selected))
        m_find->setEditText(cutAtLineBreakOrTab(selected));

    connect(m_replaceWith, &QCheckBox::toggled, this, &DlgQE_Find::updateReplaceControls);
    connect(m_findNext, &QPushButton::clicked, this, &DlgQE_Find::FindNext);
    connect(m_replaceButton, &QPushButton::clicked, this, &DlgQE_Find::Replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &DlgQE_Find::ReplaceAll);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // statusChanged is emitted on every status update, so a new file name shows in the caption at
    // once.
    connect(&editor, &DlgQuickEdit::statusChanged, this, &DlgQE_Find::UpdateCaption);
    // Called once by hand because toggled fires only on a change, and the checkbox was set before
    // the connection existed.
    updateReplaceControls();
    UpdateCaption();
    // It widens, never grows taller.
    setMaximumHeight(sizeHint().height());
}

void DlgQE_Find::UpdateCaption()
{
    const QString caption = tr("Find text in %1").arg(m_editor.DisplayName());
    // The comparison skips the title reset on most status updates, which follow every caret move.
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void DlgQE_Find::updateReplaceControls()
{
    const bool on = m_replaceWith->isChecked();
    m_replace->setEnabled(on);
    m_replaceButton->setEnabled(on);
    m_replaceAll->setEnabled(on);
}

bool DlgQE_Find::event(QEvent *event)
{
    // A focused push button in a dialog can take over the default role, so each reactivation gives
    // Enter back to Find Next.
    if (event->type() == QEvent::WindowActivate)
        m_findNext->setDefault(true);
    return CResizingDialog::event(event);
}

void DlgQE_Find::FindNext()
{
    m_result->clear();
    const QString text = m_find->currentText();
    // An empty search text never reaches the finder, and both it and a failed search beep. With
    // replacing on, a hit moves focus to Replace, so the next Enter replaces it.
    if (!text.isEmpty() && m_editor.Finder().Find(text, m_matchCase->isChecked(), -1)) {
        if (m_replaceWith->isChecked())
            m_replaceButton->setFocus();
    } else {
        QApplication::beep();
    }
}

void DlgQE_Find::Replace()
{
    m_result->clear();
    CQEditBox *box = m_editor.Box();
    if (!box->HasSelection()) {
        // The first press only finds: the occurrence is selected once this command is over.
        FindNext();
        if (!box->HasSelection())
            return;
    }
    // The replacement acts on whatever is selected. The next occurrence is then searched at once,
    // so repeated presses walk through the text.
    m_editor.Finder().ReplaceSelection(m_replace->currentText());
    FindNext();
    m_replaceButton->setFocus();
}

void DlgQE_Find::ReplaceAll()
{
    m_result->clear();
    const int count = m_editor.Finder().ReplaceAll(m_find->currentText(), m_matchCase->isChecked(),
                                                   m_replace->currentText());
    // With nothing replaced and no selection, the result label stays empty; otherwise the count is
    // reported, even when it is 0.
    if (count > 0 || m_editor.Box()->HasSelection())
        m_result->setText(tr("%1 occurrence(s) have been replaced.").arg(count));
    m_close->setFocus();
}

void DlgQE_Find::storeOptions()
{
    // Called from done for every result, including Close, so the switches are kept however the
    // dialog ends.
    AppOpts2 &o2 = m_editor.Host().Opts().opts2();
    o2.Set(BoolOpts::Mask(AppOpts2::FindMatchCase), m_matchCase->isChecked());
    o2.Set(BoolOpts::Mask(AppOpts2::FindReplaceWith), m_replaceWith->isChecked());
    o2.Set(BoolOpts::Mask(AppOpts2::FindReplaceTextWasEmpty), m_replace->currentText().isEmpty());
    m_find->Commit();
    m_replace->Commit();
    // F3 and F7 go on with what the dialog last held.
    if (!m_find->currentText().isEmpty())
        m_editor.Finder().SetLastFind(m_find->currentText(), m_matchCase->isChecked());
    // Unlike the find text, the replacement is handed over even when empty.
    m_editor.Finder().SetLastReplace(m_replace->currentText());
}

void DlgQE_Find::done(int result)
{
    storeOptions();
    CResizingDialog::done(result);
    // Gives the keyboard back to the editor window once the dialog has closed.
    m_editor.activateWindow();
}

} // namespace korv
