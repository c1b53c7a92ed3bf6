/*
 * Provides the options of the split/merge dialog. Merge shows only the delete-sources box. Split
 * adds a segment size history box, a unit list, a fraction menu and a read-only result line. Init
 * must run before use, as it sets up the history box and computes the first result. User edits
 * recompute through ComputeSplitResult, which also decides whether OK is enabled. m_setting keeps
 * edits made in code from recomputing, and m_computing stops re-entry.
 */
#include "fileops/splitcontrols.h"

#include "mainframe/histcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace korv {

SplitControls::SplitControls(bool merge, std::function<quint64()> freeBytes, std::function<void(bool)> setOkEnabled,
                             QWidget *parent)
    : QWidget(parent)
    , m_merge(merge)
    , m_freeBytes(std::move(freeBytes))
    , m_setOk(std::move(setOkEnabled))
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    m_deleteSources = new QCheckBox(tr("&Delete source file(s) when done"), this);
    m_deleteSources->setObjectName(QStringLiteral("deleteSources"));
    top->addWidget(m_deleteSources);
    // For merge the split widgets are never made, so Size, Commit and ResultText check for them
    // before use.
    if (merge)
        return;

    auto *grid = new QGridLayout;
    m_size = new CHistComboBox(this);
    m_size->setObjectName(QStringLiteral("segmentSize"));
    auto *sizeLabel = new QLabel(tr("&Segment size:"), this);
    sizeLabel->setBuddy(m_size);
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("unit"));
    // The item order gives each unit its index: 0 bytes up to 3 GB, as used by SegmentSize.
    m_unit->addItems({tr("bytes"), tr("KB"), tr("MB"), tr("GB")});
    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("fractions"));
    m_menu->setText(QStringLiteral("»"));
    m_result = new QLineEdit(this);
    m_result->setObjectName(QStringLiteral("result"));
    m_result->setReadOnly(true);
    grid->addWidget(sizeLabel, 0, 0);
    grid->addWidget(m_size, 0, 1);
    grid->addWidget(m_unit, 0, 2);
    grid->addWidget(m_menu, 0, 3);
    grid->addWidget(new QLabel(tr("Result:"), this), 1, 0);
    grid->addWidget(m_result, 1, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    top->addLayout(grid);

    // Text set in code while m_setting is on does not trigger a recompute.
    connect(m_size, &QComboBox::editTextChanged, this, [this] {
        if (!m_setting)
            computeResult(false);
    });
    // activated fires only on a user choice, not on setCurrentIndex, so setting the unit in code
    // does not convert the size.
    connect(m_unit, &QComboBox::activated, this, &SplitControls::unitChanged);
    connect(m_menu, &QToolButton::clicked, this, [this] {
        // With no known file size there is nothing to divide, so no menu is shown.
        if (m_fileSize == 0)
            return;
        QMenu menu(this);
        // Each entry carries its divisor, 2 to 10, as data.
        for (int n = 2; n <= 10; ++n)
            menu.addAction(tr("1/%1 file size").arg(n))->setData(n);
        const QPoint below = m_menu->mapToGlobal(QPoint(m_menu->width() / 2, m_menu->height()));
        if (QAction *chosen = menu.exec(below))
            ChooseFraction(chosen->data().toInt());
    });
}

void SplitControls::Init(qint32 number, quint32 unit, bool deleteSources, quint64 fileSize)
{
    m_deleteSources->setChecked(deleteSources);
    m_fileSize = fileSize;
    if (m_merge)
        return;
    m_size->Init(QStringLiteral("SplitSizeMRU"), CHistComboBox::OfferClear | CHistComboBox::DeleteRemoves);
    m_setting = true;
    m_size->setEditText(QString::number(number));
    // A stored unit beyond GB falls back to bytes.
    m_unit->setCurrentIndex(unit > quint32(SegmentSize::kGB) ? 0 : int(unit));
    m_setting = false;
    m_menu->setEnabled(fileSize != 0);
    // Passing true lets this first computation query free space and adjust the suggested size.
    computeResult(true);
}

bool SplitControls::DeleteSources() const
{
    return m_deleteSources->isChecked();
}

SegmentSize SplitControls::Size() const
{
    SegmentSize s;
    if (!m_size)
        return s;
    // Text that is not a number gives 0.
    s.number = m_size->currentText().trimmed().toInt();
    s.unit = m_unit->currentIndex();
    return s;
}

void SplitControls::Commit()
{
    if (m_size)
        m_size->Commit();
}

QString SplitControls::ResultText() const
{
    return m_result ? m_result->text() : QString();
}

QStringList SplitControls::unitNames() const
{
    QStringList names;
    for (int i = 0; i < m_unit->count(); ++i)
        names << m_unit->itemText(i);
    return names;
}

void SplitControls::SetBytes(quint64 bytes)
{
    const SegmentSize s = SegmentSize::fromBytes(bytes);
    m_setting = true;
    m_size->setEditText(QString::number(s.number));
    m_unit->setCurrentIndex(s.unit);
    m_setting = false;
}

void SplitControls::ChooseFraction(int n)
{
    // Rounding up, so n segments always cover the file. For example, 10 bytes split by 3 gives (10
    // + 2) / 3 = 4.
    const quint64 bytes = (m_fileSize + quint64(n) - 1) / quint64(n);
    // Only a zero file size yields zero, and the menu is disabled then.
    if (bytes == 0)
        return;
    SetBytes(bytes);
    computeResult(false);
}

void SplitControls::unitChanged(int unit)
{
    // The current byte count is re-expressed for the chosen unit, and inUnit may pick a different
    // unit, which is written back.
    const SegmentSize s = SegmentSize::inUnit(Size().bytes(), unit);
    m_setting = true;
    m_size->setEditText(QString::number(s.number));
    m_unit->setCurrentIndex(s.unit);
    m_setting = false;
    computeResult(false);
}

void SplitControls::computeResult(bool opening)
{
    // Also guards against re-entry, since SetBytes below changes the size box.
    if (m_computing || m_merge)
        return;
    m_computing = true;
    quint64 freeBytes = 0;
    // Free space is queried only on opening with a known file size, under a wait cursor because
    // the query may take a while.
    if (opening && m_fileSize != 0) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        freeBytes = m_freeBytes ? m_freeBytes() : 0;
        QGuiApplication::restoreOverrideCursor();
    }
    const SplitResult r = ComputeSplitResult(m_fileSize, Size().bytes(), opening, freeBytes, unitNames());
    m_result->setText(r.text);
    if (!r.text.isEmpty()) {
        // On opening, a suggested segment size replaces the user's when the segment count stays
        // within the maximum.
        if (opening && r.count >= 1 && r.count <= quint64(kMaxSegments) && Size().bytes() != r.segmentSize)
            SetBytes(r.segmentSize);
        // OK is changed only when a result text was produced.
        if (m_setOk)
            m_setOk(r.okEnabled);
    }
    m_computing = false;
}

} // namespace korv
