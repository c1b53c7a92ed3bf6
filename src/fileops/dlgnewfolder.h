#pragma once

#include "mainframe/resizingdialog.h"

#include <QPoint>

class QLineEdit;

namespace korv {

class CHistComboBox;

// Asks for the name of a folder to make in `current` and makes it. It stays open on every refusal
// (no name, an existing folder, a place outside the panel's root, what the system refuses), so the
// user can correct the name.
class DlgNewFolder : public CResizingDialog
{
    Q_OBJECT

public:
    // `currentText` is shown; `current` (the folder's own bytes) is where relative names go; `root`
    // is the folder the panel is confined to (empty: none).
    DlgNewFolder(FrameOpts &frame, const QString &currentText, const QByteArray &current, const QByteArray &root,
                 QWidget *parent = nullptr);

    // The top-left corner the dialog opens at (none: its saved place).
    void SetPoint(const QPoint &point) { m_point = point; m_hasPoint = true; }
    // After OK: the folder made and the outermost folder that did not exist before.
    QByteArray CreatedPath() const { return m_created; }
    QByteArray TopmostCreated() const { return m_topmost; }

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QByteArray m_current;
    QByteArray m_root;
    CHistComboBox *m_name = nullptr;
    QByteArray m_created;
    QByteArray m_topmost;
    QPoint m_point;
    bool m_hasPoint = false;
};

} // namespace korv
