// One frame of the design sheet: 2,000 objects drawn into the memory bitmap at zoom 1, 1920 x 1080.
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdlib>

#include "foundation/GlobalObjects.h"
#include "foundation/GrafUtil.h"

namespace {

// Reports the same 1920 x 1080 that OnSize and the screen image get in BM_SheetFrame; keep the
// three equal.
struct Window : GrafWindow
{
    QSize ClientSize() const override { return QSize(1920, 1080); }
};

struct Scroll : GrafScrollView
{
    POINT GetScrollPosition() const override { return POINT{}; }
    void ScrollToPosition(POINT) override {}
    void SetScrollSizes(int, int) override {}
};

void drawFrame(GrafUtil& gu, const QImage& sprite)
{
    for (int i = 0; i < 2000; ++i) {
        // Spreads objects over 0 to 94.9 by 0 to 69.9 without random numbers, so every frame draws
        // the same picture. For i = 30, 1110 % 950 = 160 gives x = 16.0 and 1590 % 700 = 190 gives
        // y = 19.0.
        const double x = (i * 37 % 950) / 10.0, y = (i * 53 % 700) / 10.0;
        const DPoint at(x, y);
        gu.SetPen(gdi::RGB(i * 7 & 0xFF, i * 13 & 0xFF, 200), 1 + i % 3, gdi::PS_SOLID);
        gu.SetBrushColor(gdi::RGB(40, i & 0xFF, 90));
        // Per frame this makes 400 lines, 400 rectangles, 600 texts, 200 stroke texts and 400
        // bitmaps.
        switch (i % 10) {
        case 0:
        case 1:
            gu.DrawLineLogical(at, DPoint(x + 4.0, y + 2.5));
            break;
        case 2:
        case 3:
            gu.DrawRectLogical(DRect(x, y, x + 3.0, y + 2.0), 4);
            break;
        case 4:
            gu.DrawText(at, "Gain 1.000", 1.0, 1, i % 20 == 4, false);
            break;
        case 5:
            gu.DrawText(at, "Clock A", 1.0, 2, i % 20 == 5, false);
            break;
        case 6:
            gu.DrawText(at, "Integrator", 1.0, 3, true, true);
            break;
        case 7:
            gu.DrawStrokeText(at, "OUT1", 0.8, 2, false);
            break;
        case 8:
            gu.DrawBitmap(&sprite, at, DPoint(0, 0), false, 4);
            break;
        default:
            gu.DrawBitmap(&sprite, at, DPoint(0, 0), true, 4);
            break;
        }
    }
}

void BM_SheetFrame(benchmark::State& state)
{
    Window window;
    Scroll scroll;
    GrafUtil gu(&window, &scroll);
    gu.OnSize(0, 1920, 1080);
    QImage screen(1920, 1080, QImage::Format_RGB32);
    QImage sprite(50, 50, QImage::Format_RGB32);
    sprite.fill(Qt::black);
    for (int yy = 10; yy < 40; ++yy)
        for (int xx = 5; xx < 45; ++xx)
            sprite.setPixel(xx, yy, qRgb(200, 40 + yy, 60));
    CDC target(&screen);
    for (auto _ : state) {
        // Built and destroyed inside the loop, so the cost of setting up and finishing the memory
        // bitmap counts towards each frame.
        CMemDC mem(&target, &gu);
        drawFrame(gu, sprite);
    }
    // kIsRate divides the iteration count by elapsed time, which UseRealTime makes wall clock
    // time.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SheetFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must precede QGuiApplication, which picks its platform on construction; the final 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // Comes after the application object because Qt sets the process locale from the environment
    // on Unix, which could change the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
