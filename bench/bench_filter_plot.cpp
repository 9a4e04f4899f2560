// The filter plot painted offscreen at 1280 pixels (recompute, frame, three curves over 7 decades), and
// one drag step of the corner line (move, new value, validation, recompute, repaint).
#include "filter/ui/PlotView.h"
#include "filter/ui/TazoView.h"
#include "foundation/GlobalObjects.h"
#include "foundation/GrafUtil.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>

namespace {

void BM_PaintPlot(benchmark::State& state)
{
    TazoView form;
    form.design.Decades = 7;
    form.ShowPhaseDeg = 1;
    form.ShowGroupDelay = 1; // all three curves
    FixedGrafWindow window(QSize(1280, 800));
    GrafUtil graph(&window, nullptr);
    QImage image(1280, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        CDC dc(&painter);
        graph.SetTargetDC(&dc);
        form.RecomputeAndPlot(graph, false);
        graph.SetTargetDC(nullptr);
    }
    state.counters["points"] = form.design.Response.PointCount + 1;
}
BENCHMARK(BM_PaintPlot)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state)
{
    TazoView form;
    form.resize(1280, 800);
    PlotView* plot = form.Plot();
    plot->resize(1280, 800);
    const double sx = plot->width() / 100.0;
    int x = int(form.TemplateCornerLowX * sx);
    QImage image(1280, 800, QImage::Format_RGB32);
    bool right = true;
    for (auto _ : state) {
        // Back and forth across the corner line with the button held.
        QPointF at(right ? x + 3 : x - 3, 400);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        plot->render(&image);
        right = !right;
    }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
