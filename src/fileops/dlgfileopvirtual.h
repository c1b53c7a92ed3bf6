#pragma once

#include "mainframe/resizingdialog.h"

#include <QPointer>

class QLineEdit;
class QPushButton;

namespace korv {

class FileOps;
class ViewFrame;

// Copy, Move and Delete in a folder that is not a file-system folder (Computer, the Trash, ...):
// layouts 939 and 934. It shows what is to happen and then drives the view's own Cut, Copy,
// Paste and Delete.
class DlgFileOpVirtual : public CResizingDialog
{
    Q_OBJECT

public:
    DlgFileOpVirtual(FileOps &ops, int command, ViewFrame &active, ViewFrame *passive, QWidget *parent = nullptr);

    void accept() override;

private:
    // The clipboard note; false when the user did not answer Yes.
    bool confirmClipboard();

    FileOps &m_ops;
    int m_command;
    QPointer<ViewFrame> m_active;
    QPointer<ViewFrame> m_passive;
    bool m_dontShowAgain = false;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace korv
