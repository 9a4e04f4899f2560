#include "platform/ToolBarStyle.h"

#include <QApplication>
#include <QMainWindow>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace {

QImage rendered(QWidget* w)
{
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    w->render(&image);
    return image;
}

// A main window's toolbar drawn in strips is the toolbar the Fusion style draws whole, pixel for pixel:
// across and down, at widths that are and are not whole strips, shorter than one strip, movable or not.
TEST(ToolBarStyle, DrawsTheFusionToolbarPixelForPixel)
{
    if (QApplication::style()->name() != "fusion")
        GTEST_SKIP() << "the application style is not Fusion";
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_TRUE(fusion);
    struct Case
    {
        Qt::ToolBarArea area;
        QSize window;
        bool movable;
    } cases[] = {{Qt::TopToolBarArea, {1024, 300}, true},  {Qt::TopToolBarArea, {1000, 300}, false},
                 {Qt::TopToolBarArea, {50, 300}, true},    {Qt::LeftToolBarArea, {400, 700}, true},
                 {Qt::BottomToolBarArea, {777, 200}, true}};
    for (const Case& c : cases) {
        QMainWindow window;
        window.resize(c.window);
        QToolBar* bar = new QToolBar("Standard", &window);
        window.addToolBar(c.area, bar);
        bar->setMovable(c.movable);
        for (int i = 0; i < 12; ++i)
            bar->addAction(QString::number(i));
        bar->addSeparator();
        bar->addAction("last");
        window.show();
        bar->setStyle(fusion.get());
        const QImage whole = rendered(bar);
        bar->setStyle(vemo::createToolBarStyle(bar));
        const QImage strips = rendered(bar);
        EXPECT_EQ(strips.size(), whole.size());
        EXPECT_TRUE(strips == whole) << "area " << int(c.area) << ", window " << c.window.width() << "x"
                                      << c.window.height();
        bar->setStyle(nullptr);
    }
}

} // namespace
