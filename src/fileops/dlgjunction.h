#pragma once

#include "mainframe/resizingdialog.h"

class QLineEdit;

namespace korv {

// Names and makes a junction point: a symbolic link in `folder` that leads to `target` by its
// absolute path (folders take no hard links here). The name is a single folder entry, never one
// that exists (nothing is replaced), and the target must lie under `root` when the panel is
// confined to one.
class DlgJunctionPoint : public CResizingDialog
{
    Q_OBJECT

public:
    DlgJunctionPoint(FrameOpts &frame, const QByteArray &folder, const QByteArray &target, const QByteArray &root,
                     QWidget *parent = nullptr);

    // The name of the link made, after OK.
    QString Name() const { return m_made; }

    void accept() override;

private:
    QByteArray m_folder;
    QByteArray m_target;
    QByteArray m_root;
    QLineEdit *m_name = nullptr;
    QString m_made;
};

// Runs the dialog over `owner`; true when a junction point was made, its name in `name`. A target
// without a path (empty) is refused before anything opens.
bool DoDlgJunctionPoint(QWidget *owner, FrameOpts &frame, const QByteArray &folder, const QByteArray &target,
                        const QByteArray &root, QString *name);

} // namespace korv
