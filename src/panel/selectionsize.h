#pragma once

#include "panel/panelpart.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korv {

class ShellDataObject;

// The total size of the selected files, for the status bar's two size indicators: the exact text
// ("1,234,567 bytes") and the short one ("1.2 MB"). Both are computed on a thread of their own,
// started from the panel's deferred work while either indicator is on, and cleared by every
// change of selection and every navigation.
//
// Reading sizes can hang for as long as a dead network server keeps a stat call waiting, so the
// panel never waits for a worker: each computation carries a generation, a newer one makes the
// older ones stop at their next file and throw their result away, and a worker still stuck when
// the panel goes finishes on its own without touching it.
class SelectionSizePart : public QObject, public PanelPart
{
    Q_OBJECT

public:
    explicit SelectionSizePart(ViewFrame &panel);
    ~SelectionSizePart() override;

    // Empty while nothing is known: no selected file, a sum of 0, a computation under way or
    // stopped, or both indicators off.
    QString ExactText() const { return m_exact; }
    QString ShortText() const { return m_short; }

    // The exact text for a sum: the digits grouped by the locale, never a fraction, then " bytes",
    // or "b" for compact indicators.
    static QString ExactSizeText(quint64 bytes, bool compact, const QLocale &locale = QLocale());

    // How one object's size is read on the worker: the size of a regular file, nothing for
    // anything else (folders, links, which are not followed, devices). A seam for tests.
    using SizeReader = std::function<std::optional<qint64>(const QByteArray &path)>;
    void SetSizeReader(SizeReader reader) { m_reader = std::move(reader); }
    static std::optional<qint64> FileSize(const QByteArray &path);

    // Workers that have not ended yet, stuck ones included (for tests).
    int RunningWorkers() const;

    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }
    void DeferredWork() override;
    // The indicators or their compact form may have changed: the texts are made again.
    void ApplySettings() override { invalidate(); }

Q_SIGNALS:
    // Either text changed (set by a finished computation, or cleared).
    void sizeTextsChanged();

private:
    struct Channel;

    bool wanted() const;
    // Stops whatever runs, clears the texts and asks for a new computation at deferred time.
    void invalidate();
    void start();
    void onWorkerEnded(quint64 generation, std::optional<quint64> sum);

    std::shared_ptr<Channel> m_channel;
    SizeReader m_reader;
    QString m_exact;
    QString m_short;
    bool m_due = false;
    bool m_waitingForSlot = false;
};

} // namespace korv
