#pragma once

#include <QPixmap>
#include <QSplashScreen>

class QTimer;

namespace korv {

// The splash window: picture 113 with the version, centred, closed by a click or after 5 seconds
// (not while Ctrl was held when it came up). It tells the window it was given about its life with
// the codes the main window knows: 15 created, 17 destroyed, 18 a typed character.
class CSplashWndEx : public QSplashScreen
{
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 5000;
    enum Notice : int { Created = 15, Destroyed = 17, Character = 18 };

    // `modifiers`: the keyboard state at creation (Ctrl keeps the splash up).
    explicit CSplashWndEx(Qt::KeyboardModifiers modifiers);
    ~CSplashWndEx() override;

    // The picture, drawn here rather than shipped: it follows the version and the screen's scale.
    static QPixmap Picture(qreal devicePixelRatio = 1.0);
    // The line drawn at 16 px: the version, or with Shift the build's details.
    static QString VersionText(bool shift);

    QTimer *CloseTimer() const { return m_timer; }

Q_SIGNALS:
    void notice(int code, int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void drawContents(QPainter *painter) override;
    void showEvent(QShowEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    bool m_announced = false;
};

} // namespace korv
