#include "companion/progress.h"

#include "companion/fileop/fileopstrids.h"
#include "companion/msgbox.h"
#include "companion/sizetext.h"
#include "companion/strings.h"
#include "companion/visiblename.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <limits>

namespace korv {

class ProgressWindow;

struct ProgressState
{
    mutable QMutex mutex;
    QString title;
    QString lines[Progress::kLines];
    std::atomic<qint64> lower{0}, upper{0}, pos{0}, step{1};
    std::atomic_bool cancelled{false};
    std::atomic<qint64> objectsTotal{-1}, bytesTotal{0}, objectsDone{0}, bytesDone{0};
    std::atomic_bool closed{true};
    std::atomic_bool cancellable{true};
    // UI thread only.
    QPointer<ProgressWindow> window;
    QElapsedTimer lastPump;
};

namespace {

bool onGuiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool haveGui()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

class ProgressWindow : public QDialog
{
public:
    ProgressWindow(std::shared_ptr<ProgressState> state, QWidget *parent, int delayMs)
        : QDialog(parent), m_state(std::move(state)), m_delayMs(delayMs)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(this);
        for (auto &label : m_labels) {
            label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            layout->addWidget(label);
        }
        m_bar = new QProgressBar(this);
        m_bar->setTextVisible(false);
        layout->addWidget(m_bar);
        m_amounts = new QLabel(this);
        m_amounts->setObjectName(QStringLiteral("amounts"));
        m_amounts->setTextFormat(Qt::PlainText);
        m_amounts->hide();
        layout->addWidget(m_amounts);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        m_cancel = new QPushButton(ResStr(IDS_FOP_CANCEL), this);
        buttons->addWidget(m_cancel);
        layout->addLayout(buttons);
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
        m_width = fontMetrics().averageCharWidth() * 70;
        m_bar->setFixedWidth(m_width);

        m_modalAtOpen = QApplication::activeModalWidget();
        m_shown.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(100);
        poll();
    }

    void reject() override
    {
        // Closing the window is asking to cancel; the work decides when it has stopped.
        if (m_state->cancellable) {
            m_state->cancelled = true;
            m_cancel->setEnabled(false);
        }
    }

    void poll()
    {
        if (m_state->closed) {
            m_timer.stop();
            hide();
            deleteLater();
            return;
        }
        {
            QMutexLocker lock(&m_state->mutex);
            setWindowTitle(VisibleName(m_state->title));
            for (int i = 0; i < Progress::kLines; ++i) {
                const QString text = VisibleName(m_state->lines[i]);
                // Paths are long; their middle says least about which object it is.
                m_labels[i]->setText(fontMetrics().elidedText(text, Qt::ElideMiddle, m_width));
            }
        }
        const qint64 lower = m_state->lower, upper = qMax<qint64>(m_state->upper, m_state->lower);
        const qint64 pos = qBound<qint64>(lower, m_state->pos, upper);
        // The bar counts in int; large ranges (bytes) are shown in parts per million.
        if (upper - lower > std::numeric_limits<int>::max()) {
            m_bar->setRange(0, 1000000);
            m_bar->setValue(int((pos - lower) * 1000000.0 / double(upper - lower)));
        } else {
            m_bar->setRange(0, int(upper - lower));
            m_bar->setValue(int(pos - lower));
        }
        showAmounts();
        m_cancel->setVisible(m_state->cancellable);
        if (!isVisible() && m_shown.elapsed() >= m_delayMs && !questionUp())
            show();
    }

private:
    // The speed is taken over the last few seconds, so a pause (a question, a slow disk waking
    // up) weighs less and less and the time left settles quickly again.
    void showAmounts()
    {
        const qint64 objectsTotal = m_state->objectsTotal;
        if (objectsTotal < 0)
            return;
        const qint64 bytesDone = m_state->bytesDone;
        const qint64 now = m_shown.elapsed();
        m_samples.append({now, bytesDone});
        while (m_samples.size() > 2 && now - m_samples.at(1).first >= kSpeedWindowMs)
            m_samples.removeFirst();
        double speed = -1;
        const auto &first = m_samples.first();
        if (now - first.first >= 1000)
            speed = double(bytesDone - first.second) * 1000.0 / double(now - first.first);
        m_amounts->setText(ProgressAmountsText(m_state->objectsDone, objectsTotal, bytesDone, m_state->bytesTotal,
                                               speed));
        m_amounts->show();
    }

    static constexpr qint64 kSpeedWindowMs = 5000;

    // A question the work asked since it began (replace, confirm): coming up over it would hide
    // it and take the keys meant for it (Enter would cancel), so the window waits until it is
    // answered.
    bool questionUp() const
    {
        QWidget *modal = QApplication::activeModalWidget();
        return modal && modal != this && modal != m_modalAtOpen;
    }

    std::shared_ptr<ProgressState> m_state;
    QPointer<QWidget> m_modalAtOpen;
    int m_delayMs;
    QLabel *m_labels[Progress::kLines] = {};
    QProgressBar *m_bar = nullptr;
    QLabel *m_amounts = nullptr;
    QList<QPair<qint64, qint64>> m_samples; // (ms since the start, bytes done)
    QPushButton *m_cancel = nullptr;
    QTimer m_timer;
    QElapsedTimer m_shown;
    int m_width = 0;
};

Progress::Progress()
    : m_state(std::make_shared<ProgressState>())
{
}

Progress::~Progress()
{
    close();
}

void Progress::open(QWidget *owner, const QString &title, int delayMs, bool cancellable)
{
    setTitle(title);
    m_state->cancelled = false;
    m_state->cancellable = cancellable;
    m_state->closed = false;
    if (!haveGui())
        return;
    const bool uiWork = onGuiThread();
    QPointer<QWidget> parent(owner);
    auto create = [state = m_state, parent, delayMs, uiWork] {
        if (state->closed || state->window)
            return;
        state->window = new ProgressWindow(state, parent, delayMs);
        // Work that runs on the UI thread lets events through while the window is up; only the
        // window may take input then, or a click elsewhere could start other work inside it.
        state->window->setWindowModality(uiWork ? Qt::ApplicationModal : Qt::NonModal);
        state->lastPump.start();
    };
    if (uiWork)
        create();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), create, Qt::QueuedConnection);
}

void Progress::close()
{
    if (m_state->closed.exchange(true))
        return;
    if (onGuiThread() && m_state->window) {
        m_state->window->hide();
        m_state->window->deleteLater();
    }
}

void Progress::setTitle(const QString &title)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->title = title;
}

void Progress::setLine(int line, const QString &text)
{
    if (line < 0 || line >= kLines)
        return;
    QMutexLocker lock(&m_state->mutex);
    m_state->lines[line] = text;
}

void Progress::setRange(qint64 lower, qint64 upper)
{
    m_state->lower = lower;
    m_state->upper = upper;
}

void Progress::setPos(qint64 pos)
{
    m_state->pos = pos;
}

void Progress::setStep(qint64 step)
{
    m_state->step = step;
}

void Progress::step()
{
    m_state->pos += m_state->step.load();
}

void Progress::stepBy(qint64 by)
{
    m_state->pos += by;
}

void Progress::setTotals(qint64 objects, qint64 bytes)
{
    m_state->bytesTotal = bytes;
    m_state->objectsTotal = objects;
}

void Progress::setDone(qint64 objects, qint64 bytes)
{
    m_state->objectsDone = objects;
    m_state->bytesDone = bytes;
}

void Progress::addDone(qint64 objects, qint64 bytes)
{
    m_state->objectsDone += objects;
    m_state->bytesDone += bytes;
}

bool Progress::isCancelled() const
{
    // Work on the UI thread would otherwise keep the window from appearing and Cancel from
    // being pressed; a few times a second is enough for both.
    // The window pointer belongs to the UI thread, so a worker must not even look at it.
    if (!m_state->closed && onGuiThread() && m_state->window
        && (!m_state->lastPump.isValid() || m_state->lastPump.elapsed() >= 50)) {
        m_state->lastPump.start();
        QCoreApplication::processEvents();
    }
    return m_state->cancelled;
}

void Progress::cancel()
{
    m_state->cancelled = true;
}

Progress::Snapshot Progress::snapshot() const
{
    Snapshot s;
    {
        QMutexLocker lock(&m_state->mutex);
        s.title = m_state->title;
        for (int i = 0; i < kLines; ++i)
            s.lines[i] = m_state->lines[i];
    }
    s.lower = m_state->lower;
    s.upper = m_state->upper;
    s.pos = m_state->pos;
    s.cancelled = m_state->cancelled;
    s.objectsTotal = m_state->objectsTotal;
    s.bytesTotal = m_state->bytesTotal;
    s.objectsDone = m_state->objectsDone;
    s.bytesDone = m_state->bytesDone;
    return s;
}

QWidget *Progress::window() const
{
    return m_state->window;
}

QString ProgressAmountsText(qint64 objectsDone, qint64 objectsTotal, qint64 bytesDone, qint64 bytesTotal,
                            double bytesPerSecond)
{
    // Objects met beyond the count made beforehand (a folder that grew meanwhile) do not make
    // the line say more were done than there are.
    objectsTotal = qMax(objectsTotal, objectsDone);
    bytesTotal = qMax(bytesTotal, bytesDone);
    QString text = formatMsg(ResStr(IDS_FOP_OBJECTS_DONE), {GroupedNumber(quint64(qMax<qint64>(objectsDone, 0))),
                                                             GroupedNumber(quint64(qMax<qint64>(objectsTotal, 0)))});
    if (bytesTotal > 0)
        text += QStringLiteral(", ")
            + formatMsg(ResStr(IDS_FOP_BYTES_DONE), {SizeToStr(quint64(qMax<qint64>(bytesDone, 0))),
                                                     SizeToStr(quint64(bytesTotal))});
    if (bytesTotal > 0 && bytesPerSecond >= 0) {
        text += QStringLiteral(" \u2013 ") + formatMsg(ResStr(IDS_FOP_SPEED), {SizeToStr(quint64(bytesPerSecond))});
        if (bytesPerSecond > 0) {
            const qint64 seconds = qint64(double(bytesTotal - bytesDone) / bytesPerSecond + 0.5);
            const QString time = seconds >= 3600
                ? QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
            text += QStringLiteral(" \u2013 ") + formatMsg(ResStr(IDS_FOP_TIME_LEFT), {time});
        }
    }
    return text;
}

} // namespace korv
