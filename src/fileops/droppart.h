#pragma once

#include "fileops/dropdecision.h"
#include "panel/panelpart.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QDropEvent;
class QMenu;

namespace korv {

class FileOps;
struct ClipboardFiles;

// The drop menu: the commands (the first one the default) with the object's text, a separator and
// Cancel. The caller owns it.
QMenu *BuildDropMenu(QWidget *parent, const QList<int> &commands, const QString &objectText);

// Drops onto a panel's list, as the DragAndDrop setting says: decided by folders, file systems
// and keys, perhaps asked with a menu, and carried out by the file-operation engine once the
// drag has ended. Only local files are taken (never fetched from elsewhere); a drop onto the
// Trash moves the objects to it.
class DropPart : public QObject, public PanelPart
{
    Q_OBJECT

public:
    DropPart(ViewFrame &panel, FileOps &ops);

    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CmdState &) override { return false; }

    // Test seam: who answers the drop menu (the commands in order, the object text); null shows it.
    using MenuChooser = std::function<int(const QList<int> &commands, const QString &objectText)>;
    void SetMenuChooser(MenuChooser chooser) { m_chooser = std::move(chooser); }

    // What a drop of `files` at `pos` of `view` would be, as the drag over it shows it.
    DropFacts Facts(QAbstractItemView *view, const QPoint &pos, const ClipboardFiles &files, QObject *source,
                    bool rightButton, QByteArray *destination) const;
    // Carries a drop out: 291 move, 292 copy, 293 a link (one object) into `destination`.
    void Perform(int command, const QList<QByteArray> &paths, const QByteArray &destination);
    bool HasPendingDrop() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *viewOf(QObject *viewport) const;
    bool handleDrop(QAbstractItemView *view, QDropEvent *event);
    int askMenu(int defaultCommand, const QList<QByteArray> &paths);
    QByteArray panelDestination() const;

    QPointer<FileOps> m_ops;
    MenuChooser m_chooser;
    bool m_pending = false;
    bool m_rightButton = false;
};

} // namespace korv
