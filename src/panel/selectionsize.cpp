#include "panel/selectionsize.h"

#include "companion/shell/dataobject.h"
#include "companion/sizetext.h"
#include "mainframe/appservices.h"
#include "panel/log.h"
#include "panel/viewframe.h"
#include "settings/appopts.h"

#include <QMutex>

#include <atomic>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace korv {

namespace {

// Workers alive at once per panel. One stuck on a dead server must not keep the sizes of the
// next selections from showing, yet a user clicking about on such a mount must not leave a new
// stuck thread behind with every click; beyond this the next computation waits for one to end.
constexpr int kMaxWorkers = 3;

} // namespace

// What the panel and its workers share. It outlives whichever of them ends last.
struct SelectionSizePart::Channel
{
    // The stop flag of every worker: a worker whose generation is no longer this one stops.
    std::atomic<quint64> generation{0};
    std::atomic<int> running{0};
    // Guards `receiver`: a worker posts its result under the lock, and the part clears the
    // pointer under it when it goes, so no result is ever posted to a destroyed part.
    QMutex mutex;
    SelectionSizePart *receiver = nullptr;
};

SelectionSizePart::SelectionSizePart(ViewFrame &panel)
    : PanelPart(panel)
    , m_channel(std::make_shared<Channel>())
    , m_reader(&SelectionSizePart::FileSize)
{
    m_channel->receiver = this;
    connect(&panel.View(), &FolderView::selectionChanged, this, &SelectionSizePart::invalidate);
    connect(&panel, &ViewFrame::folderChanged, this, &SelectionSizePart::invalidate);
}

SelectionSizePart::~SelectionSizePart()
{
    ++m_channel->generation;
    QMutexLocker lock(&m_channel->mutex);
    m_channel->receiver = nullptr;
}

std::optional<qint64> SelectionSizePart::FileSize(const QByteArray &path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return qint64(st.st_size);
}

QString SelectionSizePart::ExactSizeText(quint64 bytes, bool compact, const QLocale &locale)
{
    return GroupedNumber(bytes, locale) + (compact ? QStringLiteral("b") : QStringLiteral(" bytes"));
}

int SelectionSizePart::RunningWorkers() const
{
    return m_channel->running.load();
}

bool SelectionSizePart::wanted() const
{
    const AppOpts &opts = Panel().App().Opts();
    return opts.IsOn(AppOpts::IndicatorAdaptiveSize) || opts.IsOn(AppOpts::IndicatorExactSize);
}

void SelectionSizePart::invalidate()
{
    ++m_channel->generation;
    m_waitingForSlot = false;
    if (!m_exact.isEmpty() || !m_short.isEmpty()) {
        m_exact.clear();
        m_short.clear();
        Q_EMIT sizeTextsChanged();
    }
    m_due = wanted();
    if (m_due)
        Panel().ScheduleDeferredWork();
}

void SelectionSizePart::DeferredWork()
{
    if (!m_due)
        return;
    m_due = false;
    if (wanted())
        start();
}

void SelectionSizePart::start()
{
    const ShellDataObject items = Panel().Selection(1);
    if (items.isEmpty())
        return;
    if (m_channel->running.load() >= kMaxWorkers) {
        m_waitingForSlot = true;
        return;
    }
    const quint64 generation = m_channel->generation.load();
    ++m_channel->running;
    try {
        std::thread([channel = m_channel, generation, items, reader = m_reader] {
            std::optional<quint64> sum = 0;
            const QList<QByteArray> paths = items.nativePaths();
            for (const QByteArray &path : paths) {
                if (channel->generation.load() != generation) {
                    sum.reset();
                    break;
                }
                if (const std::optional<qint64> size = reader(path); size && *size > 0)
                    *sum += quint64(*size);
            }
            --channel->running;
            QMutexLocker lock(&channel->mutex);
            if (SelectionSizePart *part = channel->receiver)
                QMetaObject::invokeMethod(part, [part, generation, sum] { part->onWorkerEnded(generation, sum); },
                                          Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error &e) {
        --m_channel->running;
        qCWarning(lcPanel) << "no thread for the selection size:" << e.what();
    }
}

void SelectionSizePart::onWorkerEnded(quint64 generation, std::optional<quint64> sum)
{
    // A result of an older selection or folder is dropped, as is a stopped or empty sum.
    if (generation == m_channel->generation.load() && sum && *sum > 0 && wanted()) {
        m_exact = ExactSizeText(*sum, Panel().App().Opts().IsOn(AppOpts::CompactIndicators));
        m_short = SizeToStr(*sum);
        Q_EMIT sizeTextsChanged();
    }
    if (m_waitingForSlot && m_channel->running.load() < kMaxWorkers) {
        m_waitingForSlot = false;
        start();
    }
}

} // namespace korv
