#pragma once

#include <QDialog>
#include <QPointer>

namespace korv {

class FrameOpts;

// A dialog that the user may resize and that comes back with the size and position it had last
// time, kept as a 44-byte placement value of the main window's record under its own value name.
class CResizingDialog : public QDialog
{
    Q_OBJECT

public:
    // `placementValue` is the index of the value in FrameOpts (FrameOpts::DlgFileOp, ...).
    CResizingDialog(FrameOpts &frame, int placementValue, QWidget *parent = nullptr);

    // Where the dialog is to appear: centred over `widget` (the active panel) when set, else at
    // its saved place.
    void SetCentreOver(QWidget *widget) { m_centreOver = widget; }

    // The 44-byte form of a placement: length, flags, show command, the minimized and maximized
    // positions (unused here) and the normal rectangle (left, top, right, bottom), little-endian.
    static QByteArray EncodePlacement(const QRect &normal);
    // The normal rectangle, or an invalid one when `data` is not a placement.
    static QRect DecodePlacement(const QByteArray &data);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void restorePlacement();
    void storePlacement();

    FrameOpts &m_frame;
    int m_value;
    QPointer<QWidget> m_centreOver;
    bool m_placed = false;
};

} // namespace korv
