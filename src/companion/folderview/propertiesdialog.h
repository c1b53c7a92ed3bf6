#pragma once

#include "companion/shell/dataobject.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;

namespace korv {

// Properties of items (or of the folder itself when none is given): what they are, where, their
// size (a folder's totalled on a worker, links not followed), times, owner and permissions. The
// permissions can be changed by the owner.
class PropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PropertiesDialog(const ShellDataObject &items, QWidget *parent = nullptr);
    ~PropertiesDialog() override;

    // Totals of a tree without following links; stops early when `cancel` is set.
    struct Totals
    {
        qint64 bytes = 0;
        qint64 files = 0;
        qint64 folders = 0;
    };
    static Totals measure(const QList<QByteArray> &paths, const std::atomic<bool> &cancel);

private:
    void startMeasuring(const QList<QByteArray> &paths);
    void showTotals(const Totals &totals, bool done);
    void applyPermissions();

    QLabel *m_size = nullptr;
    QLabel *m_contains = nullptr;
    QByteArray m_permPath;
    quint32 m_mode = 0;
    std::array<QCheckBox *, 9> m_bits{};
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace korv
