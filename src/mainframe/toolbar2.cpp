/*
 * A QToolBar that shows icons only and sizes them in pixels: setting 0 gives 16, 2 gives 32, and
 * any other value gives 24, which is also the starting size.
 */
#include "mainframe/toolbar2.h"

namespace korv {

CToolBar2::CToolBar2(const QString &title, QWidget *parent)
    : QToolBar(title, parent)
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetImageSize(24);
}

int CToolBar2::ImageSizeFor(quint32 sizeSetting)
{
    switch (sizeSetting) {
    case 0:
        return 16;
    case 2:
        return 32;
    default:
        return 24;
    }
}

void CToolBar2::SetImageSize(int pixels)
{
    setIconSize(QSize(pixels, pixels));
}

} // namespace korv
