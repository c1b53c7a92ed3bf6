#pragma once

#include <QWidget>

namespace korv {

class DlgImgView;

// The image area: the picture fitted and turned, the status text when there is none, and in
// full screen the on-screen controls, all drawn here at each paint.
class ImageArea : public QWidget
{
    Q_OBJECT

public:
    explicit ImageArea(DlgImgView &view, QWidget *parent = nullptr);

    // The controls' images: icons 236-242 and 282/283, by index of OverlayRects.
    static QIcon OverlayIcon(int index, bool running, bool saveEnabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintOverlay(QPainter &painter);

    DlgImgView &m_view;
};

} // namespace korv
