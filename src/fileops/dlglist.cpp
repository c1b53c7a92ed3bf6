/*
 * Turns the rows and columns of a folder view's table into text and sends it to the clipboard or
 * to a file. The widgets never feed the preview directly: each change first writes every widget's
 * value into the ListOpts record through takeOptions, and rebuildPreview then reads the options
 * back from that record and rebuilds the text with ReadListTable and BuildListText. accept follows
 * the same path once more. It stores the options, asks for a path when the output is a file,
 * builds the text again, and copies or saves it. The dialog closes only when that step has not
 * failed.
 */
#include "fileops/dlglist.h"

#include "companion/msgbox.h"
#include "settings/frameopts.h"
#include "settings/listopts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cerrno>

namespace korv {

DlgList::DlgList(FrameOpts &frame, ListOpts &opts, const FolderView &view, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgList, parent)
    , m_opts(opts)
    , m_view(view)
{
    setObjectName(QStringLiteral("DlgList"));
    setWindowTitle(tr("List"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("view-list-text")));

    m_header = new QCheckBox(tr("&Include Header on First Row"), this);
    m_header->setObjectName(QStringLiteral("header"));
    m_qualifier = new QComboBox(this);
    m_qualifier->setObjectName(QStringLiteral("qualifier"));
    m_qualifier->addItems({QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("{none}")});
    m_delimiter = new QComboBox(this);
    m_delimiter->setObjectName(QStringLiteral("delimiter"));
    m_delimiter->addItems({tr("Tab"), tr("Semicolon"), tr("Comma"), tr("Space")});
    m_selected = new QRadioButton(tr("&Selected objects only"), this);
    m_selected->setObjectName(QStringLiteral("selectedOnly"));
    m_all = new QRadioButton(tr("&All objects"), this);
    m_all->setObjectName(QStringLiteral("allObjects"));
    m_clipboard = new QRadioButton(tr("Copy to &Clipboard"), this);
    m_clipboard->setObjectName(QStringLiteral("toClipboard"));
    m_file = new QRadioButton(tr("Save to &File"), this);
    m_file->setObjectName(QStringLiteral("toFile"));
    auto *rows = new QButtonGroup(this);
    rows->addButton(m_selected);
    rows->addButton(m_all);
    auto *output = new QButtonGroup(this);
    output->addButton(m_clipboard);
    output->addButton(m_file);
    m_limitName = new QCheckBox(tr("Limit &Name length to"), this);
    m_limitName->setObjectName(QStringLiteral("limitName"));
    m_nameLimit = new QSpinBox(this);
    m_nameLimit->setObjectName(QStringLiteral("nameLimit"));
    m_nameLimit->setRange(0, 255);
    m_columns = new QListWidget(this);
    m_columns->setObjectName(QStringLiteral("columns"));
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *options = new QGridLayout;
    options->addWidget(m_header, 0, 0, 1, 2);
    auto *qualifierLabel = new QLabel(tr("Text &qualifier:"), this);
    qualifierLabel->setBuddy(m_qualifier);
    auto *delimiterLabel = new QLabel(tr("Field &delimiter:"), this);
    delimiterLabel->setBuddy(m_delimiter);
    options->addWidget(qualifierLabel, 1, 0);
    options->addWidget(m_qualifier, 1, 1);
    options->addWidget(delimiterLabel, 2, 0);
    options->addWidget(m_delimiter, 2, 1);
    options->addWidget(m_selected, 3, 0, 1, 2);
    options->addWidget(m_all, 4, 0, 1, 2);
    auto *limit = new QHBoxLayout;
    limit->addWidget(m_limitName);
    limit->addWidget(m_nameLimit);
    limit->addStretch(1);
    options->addLayout(limit, 5, 0, 1, 2);
    options->addWidget(m_clipboard, 6, 0, 1, 2);
    options->addWidget(m_file, 7, 0, 1, 2);
    auto *columnBox = new QVBoxLayout;
    auto *columnLabel = new QLabel(tr("Include these c&olumns:"), this);
    columnLabel->setBuddy(m_columns);
    columnBox->addWidget(columnLabel);
    columnBox->addWidget(m_columns);
    auto *upper = new QHBoxLayout;
    upper->addLayout(options);
    upper->addLayout(columnBox, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgList::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgList::reject);

    auto *top = new QVBoxLayout(this);
    top->addLayout(upper);
    top->addWidget(new QLabel(tr("Preview:"), this));
    top->addWidget(m_preview, 1);
    top->addWidget(buttons);
    resize(640, 480);

    // The options as stored.
    const ListTextOptions o = ListTextOptions::FromRecord(m_opts);
    m_header->setChecked(o.header);
    // A stored qualifier outside 0..1 selects index 2, the "{none}" entry, so a stored 7 shows as
    // no qualifier. A delimiter outside 0..3 falls back to index 0, the Tab entry.
    m_qualifier->setCurrentIndex(o.qualifier >= 0 && o.qualifier <= 1 ? o.qualifier : 2);
    m_delimiter->setCurrentIndex(o.delimiter >= 0 && o.delimiter <= 3 ? o.delimiter : 0);
    (o.allRows ? m_all : m_selected)->setChecked(true);
    (m_opts.IsOn(19) ? m_clipboard : m_file)->setChecked(true);
    m_limitName->setChecked(o.limitName);
    m_nameLimit->setValue(o.nameLimit);
    m_nameLimit->setEnabled(o.limitName);
    // Only the column titles are used here, so the table is read for the selected rows alone
    // (false), not for every row.
    const ListTable titles = ReadListTable(m_view, false);
    for (int i = 0; i < titles.titles.size(); ++i) {
        auto *item = new QListWidgetItem(titles.titles.at(i), m_columns);
        // Only the first 32 columns have a bit of their own.
        item->setFlags(i < 32 ? (item->flags() | Qt::ItemIsUserCheckable) : (item->flags() & ~Qt::ItemIsEnabled));
        // A column starts checked when its bit is set in the stored mask. Column 3, for example,
        // is checked when bit value 8 is set.
        item->setCheckState(i < 32 && (o.columns & (1u << i)) ? Qt::Checked : Qt::Unchecked);
    }
    // The preview is built before any signal is connected, so setting the widgets above triggers
    // no takeOptions and no extra rebuild.
    rebuildPreview();

    // The order matters: rebuildPreview reads the options from the record, not from the widgets,
    // so they must be stored first.
    const auto changed = [this] {
        takeOptions();
        rebuildPreview();
    };
    connect(m_header, &QCheckBox::toggled, this, changed);
    connect(m_qualifier, &QComboBox::currentIndexChanged, this, changed);
    connect(m_delimiter, &QComboBox::currentIndexChanged, this, changed);
    connect(m_all, &QRadioButton::toggled, this, changed);
    connect(m_limitName, &QCheckBox::toggled, this, [this, changed] {
        m_nameLimit->setEnabled(m_limitName->isChecked());
        changed();
    });
    // The number is taken when the field is left, so typing it is never slowed by the preview.
    connect(m_nameLimit, &QSpinBox::editingFinished, this, changed);
    connect(m_columns, &QListWidget::itemChanged, this, changed);
    // The output choice does not change the text, so it is only stored and the preview is not
    // rebuilt.
    connect(m_clipboard, &QRadioButton::toggled, this, [this] { takeOptions(); });
}

QString DlgList::PreviewText() const
{
    return m_preview->toPlainText();
}

// Copies every widget's value into a ListTextOptions and writes it, together with the clipboard
// flag, into m_opts. Both the preview and accept read from that record.
void DlgList::takeOptions()
{
    ListTextOptions o;
    o.header = m_header->isChecked();
    o.qualifier = m_qualifier->currentIndex();
    o.delimiter = m_delimiter->currentIndex();
    o.allRows = m_all->isChecked();
    o.limitName = m_limitName->isChecked();
    o.nameLimit = m_nameLimit->value();
    // Columns without an item keep their stored bit.
    quint32 columns = m_opts.Num(ListOpts::ListColumns);
    for (int i = 0; i < m_columns->count() && i < 32; ++i) {
        if (m_columns->item(i)->checkState() == Qt::Checked)
            columns |= 1u << i;
        else
            columns &= ~(1u << i);
    }
    o.columns = columns;
    o.ToRecord(m_opts);
    m_opts.Set(BoolOpts::Mask(19), m_clipboard->isChecked());
}

// Rebuilds the whole text from the record. With all rows chosen it reads the full table, so the
// wait cursor stays up from the read until the text is shown.
void DlgList::rebuildPreview()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const ListTextOptions o = ListTextOptions::FromRecord(m_opts);
    const QString text = BuildListText(ReadListTable(m_view, o.allRows), o);
    // The new text is put in place with painting turned off and turned back on once it is set.
    m_preview->setUpdatesEnabled(false);
    // The preview shows each row on a line of its own.
    m_preview->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_preview->setUpdatesEnabled(true);
    // OK is disabled whenever the current options produce no text at all.
    m_ok->setEnabled(!text.isEmpty());
    QGuiApplication::restoreOverrideCursor();
}

// Writes the text as the bytes ListFileBytes gives for it. It reports any failure over the dialog
// and returns false, which keeps the dialog open.
bool DlgList::save(const QString &path, const QString &text)
{
    // Written beside the old file and put in its place only when complete: a failed save keeps it.
    QSaveFile file(path);
    const QByteArray bytes = ListFileBytes(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // An errno of zero falls back to EIO, so the message always names some error code.
        const int e = errno ? errno : EIO;
        MsgLastError(this, e, path);
        return false;
    }
    return true;
}

// takeOptions runs first because the spin box stores its value only when editing finishes. Without
// this call, a number still being typed would be missed.
void DlgList::accept()
{
    takeOptions();
    QString path;
    if (!m_clipboard->isChecked()) {
        const QString start = m_opts.Str(ListOpts::ListSavePath);
        // m_choose, when set, replaces the file dialog. Either one returns an empty path for
        // Cancel.
        path = m_choose ? m_choose(start)
                        : QFileDialog::getSaveFileName(this, tr("Save to File"), start, QString(), nullptr);
        // On Cancel the dialog stays open and the stored save path is left unchanged.
        if (path.isEmpty())
            return;
        // The chosen path is stored so the next save dialog starts there.
        m_opts.SetStr(ListOpts::ListSavePath, path);
    }
    const ListTextOptions o = ListTextOptions::FromRecord(m_opts);
    const QString text = BuildListText(ReadListTable(m_view, o.allRows), o);
    // Empty text writes nothing and copies nothing, but the dialog is still accepted.
    if (!text.isEmpty()) {
        if (m_clipboard->isChecked()) {
            QGuiApplication::clipboard()->setText(text);
        } else if (!save(path, text)) {
            return;
        }
    }
    CResizingDialog::accept();
}

} // namespace korv
