#pragma once

#include "companion/shell/dataobject.h"
#include "panel/panelpart.h"

#include <QObject>
#include <QPointer>

namespace korv {

class FileOps;

// The file operations a panel's view asks for: its Delete (with the follow-up that focuses the
// next item), its Paste, and its Undo (Ctrl+Z in the list, or the view's Undo command), which
// undoes the last journalled rename.
class FileOpPanelPart : public QObject, public PanelPart
{
    Q_OBJECT

public:
    // The view's own Undo command.
    static constexpr int kViewUndo = 0x701B;

    FileOpPanelPart(ViewFrame &panel, FileOps &ops);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // The view's Delete of `items`, to the Trash or for good.
    void DeleteRequested(const ShellDataObject &items, bool toTrash);
    // The view's Paste of files (cut or copied elsewhere) into `destination`.
    void PasteRequested(const ClipboardFiles &files, const PIDL &destination);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<FileOps> m_ops;
};

} // namespace korv
