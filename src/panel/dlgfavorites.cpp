/*
 * Provides two favorites dialogs and the folder chooser they share. CDlgEditFavItem edits one
 * FavItem in place: an optional label, a required folder for the active panel (index 1) and an
 * optional one for the passive panel (index 0), writing back only when both boxes check out.
 * DlgOrganizeFav keeps its own copy of the list, runs the edit dialog on a copy of a row for
 * Modify and New, and moves rows with a spin box. The chooser lives in a function-local static
 * that SetFolderChooser replaces. Both dialogs take their size from the main frame's options and
 * store it when closed, provided the panel has a main frame.
 */
#include "panel/dlgfavorites.h"

#include "companion/msgbox.h"
#include "companion/shell/namespace.h"
#include "mainframe/mainframe.h"
#include "panel/dlgplacement.h"
#include "panel/folderchooser.h"
#include "panel/viewframe.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace korv {

namespace {

// Created on first use with ChooseFolder and kept until SetFolderChooser replaces it.
FolderChooser &chooser()
{
    static FolderChooser c = ChooseFolder;
    return c;
}

bool isExistingFolder(const QString &text)
{
    // Only an absolute path to an existing directory counts; "docs" is refused even if it exists
    // below the working directory.
    return !text.isEmpty() && QFileInfo(text).isAbsolute() && QFileInfo(text).isDir();
}

// Without a panel or a main frame the dialog keeps its default size and nothing is stored.
void restoreSize(QDialog &dialog, ViewFrame *panel, int value)
{
    CMainFrame *frame = panel ? panel->MainFrame() : nullptr;
    if (!frame)
        return;
    if (const std::optional<QSize> size = storedSize(frame->Opts().Bin(value)))
        dialog.resize(*size);
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog, frame, value] {
        // Runs on every close, OK or Cancel, with the dialog as context so the connection ends
        // with it.
        frame->Opts().SetBin(value, placementOf(dialog.geometry()));
    });
}

} // namespace

std::optional<PIDL> ChooseFolder(QWidget *parent, const std::optional<PIDL> &start)
{
    // The namespace's chooser, so that a favorite may be a virtual folder too.
    return BrowseForFolder(parent, QObject::tr("Choose the folder:"), start);
}

void SetFolderChooser(FolderChooser c)
{
    // An empty function brings back ChooseFolder.
    chooser() = c ? std::move(c) : FolderChooser(ChooseFolder);
}

// ---- CDlgEditFavItem ----

CDlgEditFavItem::CDlgEditFavItem(FavItem &item, bool create, ViewFrame *panel, QWidget *parent)
    : QDialog(parent)
    , m_item(item)
    , m_panel(panel)
{
    setObjectName(QStringLiteral("EditFavItem"));
    setWindowTitle(create ? tr("Create Favorite Item") : tr("Modify Favorite Item"));
    m_folders[1] = item.first;
    m_folders[0] = item.second;

    auto *form = new QFormLayout;
    // A missing label shows as an empty box; TryAccept turns an empty box back into no label.
    m_label = new QLineEdit(item.label.value_or(QString()), this);
    m_label->setObjectName(QStringLiteral("1310"));
    m_label->setMaxLength(260);
    form->addRow(tr("&Label (optional):"), m_label);
    // Builds a folder box with its browse and clear buttons; `which` is copied into the button
    // handlers, and `form` is captured by reference since the lambda runs only within the
    // constructor.
    auto folderRow = [&](int which, const QString &caption, const char *edit, const char *browse, const char *clear) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(edit));
        auto *b = new QPushButton(tr("..."), this);
        b->setObjectName(QLatin1String(browse));
        auto *x = new QToolButton(this);
        x->setText(QStringLiteral("X"));
        x->setObjectName(QLatin1String(clear));
        connect(b, &QPushButton::clicked, this, [this, which] { Browse(which); });
        connect(x, &QToolButton::clicked, this, [this, which] { Clear(which); });
        auto *row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(b);
        row->addWidget(x);
        form->addRow(caption, row);
        return box;
    };
    m_first = folderRow(1, tr("Folder for the &Active panel:"), "1311", "1312", "1315");
    m_second = folderRow(0, tr("Folder for the &Passive panel (optional):"), "1313", "1314", "1316");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgEditFavItem::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());
    showFolder(1);
    showFolder(0);
    // Called after resize so a stored size overrides the default.
    restoreSize(*this, panel, FrameOpts::EditFavItem);
}

QString CDlgEditFavItem::displayText(const PIDL &folder) const
{
    // Without a panel the name comes from the shell.
    return m_panel ? m_panel->DisplayText(folder) : GetShellNameOf(folder, ShellName::Folder);
}

void CDlgEditFavItem::showFolder(int which)
{
    QLineEdit *box = FolderBox(which);
    const std::optional<PIDL> &folder = m_folders[which];
    const QString text = folder ? displayText(*folder) : QString();
    box->setText(text);
    // A virtual folder is shown by its name, which is no path to type over: it can only be
    // replaced by browsing or cleared.
    box->setEnabled(text.isEmpty() || isExistingFolder(text));
}

void CDlgEditFavItem::Browse(int which)
{
    // The chooser starts at the current folder; cancelling leaves it unchanged.
    if (const std::optional<PIDL> chosen = chooser()(this, m_folders[which])) {
        m_folders[which] = *chosen;
        showFolder(which);
    }
}

void CDlgEditFavItem::Clear(int which)
{
    m_folders[which].reset();
    showFolder(which);
}

bool CDlgEditFavItem::TryAccept()
{
    // Checks work on a copy, so a refused OK leaves both m_folders and the item untouched.
    std::optional<PIDL> folders[2] = {m_folders[0], m_folders[1]};
    // The active folder is checked first, so its error is the one reported when both boxes are
    // bad.
    for (const int which : {1, 0}) {
        QLineEdit *box = FolderBox(which);
        if (!box->isEnabled())
            continue;
        const QString text = box->text().trimmed();
        // An empty active box is refused with message 2040; an empty passive box just drops that
        // folder.
        if (text.isEmpty()) {
            if (which == 1) {
                Msg(this, 2040, MB_OK | MB_ICONERROR);
                box->setFocus();
                return false;
            }
            folders[which].reset();
            continue;
        }
        // Typed text must be an existing absolute directory that GetPidlOf resolves; otherwise
        // message 2038 names the text.
        const std::optional<PIDL> pidl = isExistingFolder(text) ? GetPidlOf(text) : std::nullopt;
        if (!pidl) {
            MsgFmt(this, 2038, MB_OK | MB_ICONERROR, {MsgArg(text)});
            box->setFocus();
            return false;
        }
        folders[which] = *pidl;
    }
    const QString label = m_label->text();
    // The item is written only here, once both boxes have passed; an empty label is stored as
    // none.
    m_item.SetData(label.isEmpty() ? std::nullopt : std::optional<QString>(label), folders[1], folders[0]);
    return true;
}

void CDlgEditFavItem::accept()
{
    if (TryAccept())
        QDialog::accept();
}

// ---- DlgOrganizeFav ----

DlgOrganizeFav::DlgOrganizeFav(const QList<FavItem> &favorites, TextOf textOf, ViewFrame *panel, QWidget *parent)
    : QDialog(parent)
    , m_rows(favorites)
    , m_textOf(std::move(textOf))
    , m_panel(panel)
{
    setObjectName(QStringLiteral("DlgOrganizeFav"));
    setWindowTitle(tr("Organize Favorites"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1151"));
    m_modify = new QPushButton(tr("&Modify..."), this);
    m_delete = new QPushButton(tr("&Delete"), this);
    m_deleteAll = new QPushButton(tr("Delete &All"), this);
    auto *add = new QPushButton(tr("&New..."), this);
    m_spin = new QSpinBox(this);
    m_spin->setObjectName(QStringLiteral("1153"));
    // The range -1..1 plus the reset to 0 below turns each arrow click into one step: up gives 1
    // and moves the row up.
    m_spin->setRange(-1, 1);
    m_spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_spin->setToolTip(tr("Move the selected favorite up or down"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *side = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(add), static_cast<QWidget *>(m_modify), static_cast<QWidget *>(m_delete),
                       static_cast<QWidget *>(m_deleteAll), static_cast<QWidget *>(m_spin)})
        side->addWidget(w);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);
    resize(520, 360);

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { Modify(); });
    connect(m_modify, &QPushButton::clicked, this, &DlgOrganizeFav::Modify);
    connect(m_delete, &QPushButton::clicked, this, &DlgOrganizeFav::Delete);
    connect(m_deleteAll, &QPushButton::clicked, this, &DlgOrganizeFav::DeleteAll);
    connect(add, &QPushButton::clicked, this, &DlgOrganizeFav::New);
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != 0)
            Move(value > 0);
        // Blocked so the reset to 0 does not come back into this handler.
        const QSignalBlocker block(m_spin);
        m_spin->setValue(0);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first row is selected if there is one.
    refresh(m_rows.isEmpty() ? -1 : 0);
    m_list->setFocus();
    restoreSize(*this, panel, FrameOpts::DlgOrganizeFav);
}

void DlgOrganizeFav::refresh(int select)
{
    // Blocks currentRowChanged while rows are rebuilt; the buttons are updated once at the end.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const FavItem &item : std::as_const(m_rows))
        m_list->addItem(m_textOf(item));
    m_list->setCurrentRow(select);
    updateButtons();
}

void DlgOrganizeFav::updateButtons()
{
    const bool selected = m_list->currentRow() >= 0;
    m_modify->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_spin->setEnabled(selected);
    // Delete All depends on there being rows, not on a selection.
    m_deleteAll->setEnabled(!m_rows.isEmpty());
}

int DlgOrganizeFav::runEdit(FavItem &item, bool create)
{
    CDlgEditFavItem dialog(item, create, m_panel, this);
    // The edit dialog lives on the stack and is gone when this returns; the runner only decides
    // how it is run.
    return m_runEdit ? m_runEdit(dialog) : dialog.exec();
}

void DlgOrganizeFav::Modify()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    // The edit runs on a copy, so Cancel leaves the row as it was.
    FavItem copy = m_rows.at(row);
    if (runEdit(copy, false) != QDialog::Accepted)
        return;
    m_rows[row] = copy;
    refresh(row);
}

void DlgOrganizeFav::Delete()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.removeAt(row);
    // The row that moved into the gap is selected, or the new last one: deleting index 4 of 5
    // selects index 3.
    refresh(m_rows.isEmpty() ? -1 : qMin(row, int(m_rows.size()) - 1));
}

void DlgOrganizeFav::DeleteAll()
{
    m_rows.clear();
    refresh(-1);
}

void DlgOrganizeFav::Move(bool up)
{
    const int row = m_list->currentRow();
    // Up moves toward index 0; the check below refuses a move past either end or with no row
    // selected.
    const int to = up ? row - 1 : row + 1;
    if (row < 0 || to < 0 || to >= m_rows.size())
        return;
    m_rows.swapItemsAt(row, to);
    refresh(to);
}

void DlgOrganizeFav::New()
{
    const int row = m_list->currentRow();
    // The new item goes before the selected row, or at the end when none is selected.
    const int at = row < 0 ? int(m_rows.size()) : row;
    FavItem item;
    // A placeholder with the desktop as its active folder is listed and selected while the edit
    // dialog is open.
    item.SetData(tr("New item"), PIDL::desktop(), std::nullopt);
    m_rows.insert(at, item);
    refresh(at);
    FavItem edited = item;
    // On Cancel the placeholder is removed and the selection is set as after Delete.
    if (runEdit(edited, true) != QDialog::Accepted) {
        m_rows.removeAt(at);
        refresh(m_rows.isEmpty() ? -1 : qMin(at, int(m_rows.size()) - 1));
        return;
    }
    m_rows[at] = edited;
    refresh(at);
}

} // namespace korv
