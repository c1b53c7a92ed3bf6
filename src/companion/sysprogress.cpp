#include "companion/sysprogress.h"

#include "companion/log.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace korv {

class SysProgressWindow : public QWidget
{
public:
    explicit SysProgressWindow(QWidget *parent)
        : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setWindowTitle(QStringLiteral("Korvane"));
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAttribute(Qt::WA_ShowWithoutActivating);

        auto *layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        for (auto &label : m_labels) {
            label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            layout->addWidget(label);
        }
        // A range of 0..0 makes the bar a busy indicator: there is nothing to count.
        auto *busy = new QProgressBar(this);
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        layout->addSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
        layout->addWidget(busy);
        m_width = fontMetrics().averageCharWidth() * 60;
        busy->setFixedWidth(m_width);
    }

    void setLines(const QStringList &lines)
    {
        for (int i = 0; i < SysProgress::MaxLines; ++i) {
            const QString text = lines.value(i);
            // Folder paths can be long; the middle of a path says least about which folder it is.
            m_labels[i]->setText(fontMetrics().elidedText(text, Qt::ElideMiddle, m_width));
            m_labels[i]->setToolTip(text);
            m_labels[i]->setVisible(!text.isEmpty());
        }
        if (lines.size() > SysProgress::MaxLines)
            qCWarning(lcCompanion) << "please-wait window shows only" << SysProgress::MaxLines << "lines";
    }

private:
    QLabel *m_labels[SysProgress::MaxLines] = {};
    int m_width = 0;
};

SysProgress::SysProgress() = default;

SysProgress::~SysProgress()
{
    close();
}

bool SysProgress::open(const QStringList &lines, QWidget *parent)
{
    if (m_window)
        return false;
    m_window = new SysProgressWindow(parent);
    m_window->setLines(lines);
    m_window->show();
    m_window->raise();
    // At start-up and exit no event loop runs yet (or any more); without this the window would
    // appear only once the work it announces is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

void SysProgress::setLines(const QStringList &lines)
{
    if (m_window)
        m_window->setLines(lines);
}

void SysProgress::close()
{
    if (!m_window)
        return;
    m_window->hide();
    delete m_window.data();
}

bool SysProgress::isOpen() const
{
    return !m_window.isNull();
}

QWidget *SysProgress::window() const
{
    return m_window.data();
}

} // namespace korv
