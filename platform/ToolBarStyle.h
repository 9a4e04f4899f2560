#pragma once
// The style of a main window's toolbar: the application's own, except that the Fusion style's toolbar
// panel is drawn in strips. Fusion draws the panel's lines pixel by pixel in alpha, and Qt hands a run
// of more than about 96 pixels to its painting threads and waits for them: a 1024-pixel toolbar took
// 1.5-3 ms a paint. Drawn strip by strip under a clip, the panel gives the same pixels without the wait.
class QObject;
class QStyle;

namespace vemo {

// A style owned by owner (its parent object), for QWidget::setStyle of the toolbar.
QStyle* createToolBarStyle(QObject* owner);

} // namespace vemo
