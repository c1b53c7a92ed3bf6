#pragma once

#include "panel/panelpart.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

namespace korv {

class FileOps;
class PIDL;

// New Folder and New Junction Point in a panel's folder, and the selection of what they made
// once the panel hears of it.
class NewObjectPart : public QObject, public PanelPart
{
    Q_OBJECT

public:
    NewObjectPart(ViewFrame &panel, FileOps &ops);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // The New Folder dialog at `point`; true when a folder was made.
    bool RunNewFolder(const QPoint &point);
    bool RunJunctionPoint();

private:
    // With the keyboard in the folder tree, the command works in the tree's folder: the panel goes
    // there first. False (after a beep) when that is no folder one can make anything in.
    bool treeStep();
    void onNotice(quint32 event, const PIDL &first);

    QPointer<FileOps> m_ops;
    // The folder New Folder made, selected when our own notice of it arrives.
    QByteArray m_pendingFolder;
};

} // namespace korv
