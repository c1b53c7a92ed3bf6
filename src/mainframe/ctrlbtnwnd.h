#pragma once

#include <QWidget>

class QToolButton;

namespace korv {

class CMainFrame;

// The caption buttons: Split Vertically (38508) and Split Horizontally (38507) at the right end of
// the window's top edge. The caption itself is the window manager's, and a window cannot be laid
// over it everywhere (Wayland places no windows), so they take the right end of the menu bar, the
// first row the window draws itself; there they go wherever the caption goes (hidden in full
// screen, away with the window when it is iconized).
class CCtrlBtnWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSplitVertically = 38508;
    static constexpr int kSplitHorizontally = 38507;

    explicit CCtrlBtnWnd(CMainFrame &frame);

    // The image size for a screen's dots per inch: 16 up to 96, 24 below 192, 32 from 192 on.
    static int ImageSizeFor(qreal dpi);
    QToolButton *Button(int command) const;

    // Takes its place at the right end of the menu bar, sized for the window's screen, with the
    // buttons enabled as the commands are.
    void Place();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *addButton(int command, const char *iconName, const QString &bundled);
    void refreshStates();

    CMainFrame &m_frame;
    QList<QToolButton *> m_buttons;
};

} // namespace korv
