/*
 * Shows the tip-of-the-day dialog: it reads tips from a tips file, steps through them with Next
 * Tip, and keeps the user's place and startup choice in TipState. The constructor loads the state,
 * opens the file and shows the first tip. accept stores the startup choice, and the destructor
 * stores the file position only if the dialog was shown.
 */
#include "welcome/dlgtip.h"

#include "companion/msgbox.h"
#include "settings/frameopts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korv {

CTipDlg::CTipDlg(FrameOpts &frame, const QString &tipsPath, QWidget *parent)
    : CResizingDialog(frame, FrameOpts::DlgTip, parent)
{
    setObjectName(QStringLiteral("910"));
    setWindowTitle(tr("Tip of the Day"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    m_state = TipState::Load();

    auto *header = new QLabel(tr("Did you know?.."), this);
    header->setObjectName(QStringLiteral("1191"));
    QFont font = header->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 2);
    header->setFont(font);
    QPalette pal = header->palette();
    pal.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    header->setPalette(pal);
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("1340"));
    auto *g = new QVBoxLayout(group);
    m_tip = new QLabel(group);
    m_tip->setObjectName(QStringLiteral("1004"));
    m_tip->setWordWrap(true);
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(m_tip);
    m_startup = new QCheckBox(tr("&Show Tips on StartUp"), this);
    // A stored startUp of 0 means tips are shown at startup, so the box is checked for 0.
    m_startup->setChecked(m_state.startUp == 0);
    m_next = new QPushButton(tr("&Next Tip"), this);
    m_next->setObjectName(QStringLiteral("1002"));
    auto *close = new QPushButton(tr("&Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(header, 0, 0, 1, 3);
    grid->addWidget(group, 1, 0, 1, 3);
    grid->addWidget(m_startup, 2, 0);
    grid->addWidget(m_next, 2, 1);
    grid->addWidget(close, 2, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    setMinimumSize(420, 220);
    resize(460, 260);
    connect(m_next, &QPushButton::clicked, this, &CTipDlg::NextTip);
    connect(close, &QPushButton::clicked, this, &CTipDlg::accept);

    const QString path = tipsPath.isEmpty() ? TipsFile::Locate(QCoreApplication::applicationDirPath()) : tipsPath;
    // When the file cannot be opened, the message names the default file if no path was found, and
    // Next Tip stays disabled.
    if (!m_file.Open(path)) {
        const QString name = path.isEmpty() ? QStringLiteral("korvane.tod") : path;
        m_tip->setText(formatMsg(ResStr(39043), {name}));
        m_next->setEnabled(false);
        return;
    }
    // Begin may change the time stamp; the state is stored only when it did.
    const QString before = m_state.timeStamp;
    m_file.Begin(m_state);
    if (m_state.timeStamp != before)
        m_state.Store();
    NextTip();
}

CTipDlg::~CTipDlg()
{
    // The next tip of the next time is the one after the last shown.
    if (m_shown && m_file.IsOpen()) {
        // Reloads the stored state and changes only the position and time stamp, so a startUp
        // written by accept is not overwritten.
        TipState stored = TipState::Load();
        stored.filePos = quint32(m_file.Offset());
        stored.timeStamp = m_state.timeStamp;
        stored.Store();
    }
}

QString CTipDlg::TipText() const
{
    return m_tip->text();
}

void CTipDlg::NextTip()
{
    // When the file yields no further tip, a notice replaces the text and Next Tip is disabled.
    if (const std::optional<QString> tip = m_file.NextTip()) {
        m_tip->setText(*tip);
        return;
    }
    m_tip->setText(tr("The tips file %1 holds no tips.").arg(m_file.Path()));
    m_next->setEnabled(false);
}

void CTipDlg::accept()
{
    // Reloads before writing, so only startUp and the time stamp change in the stored state.
    TipState stored = TipState::Load();
    stored.startUp = m_startup->isChecked() ? 0 : 1;
    stored.timeStamp = m_state.timeStamp;
    stored.Store();
    m_state.startUp = stored.startUp;
    CResizingDialog::accept();
}

// Marks the dialog as shown so the destructor saves the position; a dialog that was never shown
// saves none.
void CTipDlg::showEvent(QShowEvent *event)
{
    m_shown = true;
    CResizingDialog::showEvent(event);
}

} // namespace korv
