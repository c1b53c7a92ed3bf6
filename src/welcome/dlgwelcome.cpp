/*
 * Pages through the welcome screens: texts of the string table numbered 501 to 598, shown in a
 * modal dialog of fixed width. WelcomeScreens turns a number into a screen's text and searches the
 * range with wrapping. DlgWelcome keeps the last screen shown in AppOpts as LastWelcomeMsg, stored
 * as the number minus 500. Next, Prev and the constructor all search from that stored value, so
 * opening the dialog again moves on past the last screen seen.
 */
#include "welcome/dlgwelcome.h"

#include "companion/strings.h"
#include "settings/appopts.h"
#include "settings/frameopts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace korv {

// Example: "503-Open two folders" gives "Open two folders". Only the first dash splits, so later
// dashes stay in the text, and a text without any dash is not a screen.
std::optional<QString> WelcomeScreens::ScreenText(int number) const
{
    const QString text = textOf ? textOf(number) : QString();
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (text.isEmpty() || text.startsWith(QLatin1Char('#')) || dash < 0)
        return std::nullopt;
    return text.mid(dash + 1);
}

std::optional<int> WelcomeScreens::Find(quint32 last, bool forward) const
{
    const int range = kLast - kFirst + 1;
    // A stored number outside the range is taken as its nearer end, so the search starts inside.
    const int start = int(qMin<quint32>(last, quint32(range))) + (forward ? kFirst : kFirst - 2);
    // For last = 3, forward starts at 504 (the number after 503) and backward at 502. For last =
    // 0, backward starts at 499, which the first wrap turns into 598.
    int n = start;
    // Each step moves by one and wraps into the range, so the 98 tries cover every number in it
    // exactly once.
    for (int tried = 0; tried < range; ++tried, n += forward ? 1 : -1) {
        if (n > kLast)
            n = kFirst;
        else if (n < kFirst)
            n = kLast;
        if (ScreenText(n))
            return n;
    }
    return std::nullopt;
}

DlgWelcome::DlgWelcome(AppOpts &opts, FrameOpts &frame, QWidget *parent, std::function<QString(int)> textOf)
    : CResizingDialog(frame, FrameOpts::DlgWelcome, parent)
    , m_opts(opts)
{
    // Without an injected source, the texts come from ResStr.
    m_screens.textOf = textOf ? std::move(textOf) : [](int id) { return ResStr(id); };
    setObjectName(QStringLiteral("930"));
    setWindowTitle(tr("Introducing Korvane"));
    setWindowIcon(QIcon(QStringLiteral(":/korvane/icons/korvane.svg")));

    auto *header = new QLabel(tr("Welcome!"), this);
    header->setObjectName(QStringLiteral("1237"));
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPointSizeF(this->font().pointSizeF() * 2);
    header->setFont(font);
    QPalette pal = header->palette();
    pal.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    header->setPalette(pal);
    auto *frameBox = new QFrame(this);
    frameBox->setObjectName(QStringLiteral("1341"));
    frameBox->setFrameShape(QFrame::StyledPanel);
    auto *f = new QVBoxLayout(frameBox);
    m_text = new QTextBrowser(frameBox);
    m_text->setObjectName(QStringLiteral("1228"));
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setOpenLinks(false);
    f->addWidget(m_text);
    m_prev = new QPushButton(tr("<<   P&rev"), this);
    m_prev->setObjectName(QStringLiteral("1278"));
    m_next = new QPushButton(tr("&Next   >>"), this);
    m_next->setObjectName(QStringLiteral("1279"));
    m_next->setDefault(true);
    auto *close = new QPushButton(tr("&Close"), this);
    close->setObjectName(QStringLiteral("1276"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_prev);
    buttons->addWidget(m_next);
    buttons->addWidget(close);
    auto *top = new QVBoxLayout(this);
    top->addWidget(header);
    top->addWidget(frameBox, 1);
    top->addLayout(buttons);
    setMinimumHeight(260);
    resize(480, 320);
    // Only the height follows the user.
    setMinimumWidth(480);
    setMaximumWidth(480);
    connect(m_next, &QPushButton::clicked, this, &DlgWelcome::Next);
    connect(m_prev, &QPushButton::clicked, this, &DlgWelcome::Prev);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // This already writes LastWelcomeMsg before the dialog is shown, so constructing it counts as
    // viewing the next screen even if it is never executed.
    showScreen(true);
}

void DlgWelcome::Next()
{
    showScreen(true);
}

void DlgWelcome::Prev()
{
    showScreen(false);
}

QString DlgWelcome::Text() const
{
    return m_text->toPlainText();
}

void DlgWelcome::showScreen(bool forward)
{
    const std::optional<int> found = m_screens.Find(m_opts.Num(AppOpts::LastWelcomeMsg), forward);
    // No number in the range is a screen: both buttons are disabled and the stored value is left
    // unchanged.
    if (!found) {
        m_text->clear();
        m_next->setEnabled(false);
        m_prev->setEnabled(false);
        return;
    }
    // 501 is stored as 1, and Prev is enabled only above 1. So Prev is off on the first screen
    // even though Find could wrap backwards to 598.
    m_opts.SetNum(AppOpts::LastWelcomeMsg, quint32(*found - 500));
    m_text->setPlainText(*m_screens.ScreenText(*found));
    m_prev->setEnabled(m_opts.Num(AppOpts::LastWelcomeMsg) > 1);
}

} // namespace korv
