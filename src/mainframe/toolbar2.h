#pragma once

#include <QToolBar>

namespace korv {

// The program's tool bars share one look: square buttons a little larger than their images, at the
// image size the settings choose for the bar's place (main window or panel).
class CToolBar2 : public QToolBar
{
    Q_OBJECT

public:
    explicit CToolBar2(const QString &title, QWidget *parent = nullptr);

    // The image size of a `ToolbarSize`/`PanelToolbarSize` setting: 0 small, 2 large, else medium.
    static int ImageSizeFor(quint32 sizeSetting);
    // The square button side for an image size: room for the frame and the pressed shift.
    static int ButtonSideFor(int imageSize) { return imageSize + 7; }

    void SetImageSize(int pixels);
    int ImageSize() const { return iconSize().width(); }
    int ButtonSide() const { return ButtonSideFor(ImageSize()); }
};

} // namespace korv
