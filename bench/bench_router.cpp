// Routing 200 wires among 100 obstacles with the right-angle router: a full reroute of that sheet.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>

#include "cam/Contact.h"
#include "foundation/GlobalObjects.h"
#include "foundation/GrafUtil.h"
#include "foundation/SheetHost.h"
#include "foundation/Singleton.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"

namespace {

// A fixed client size stands in for a real window, so the drawing utility can be built without
// one.
struct Window : GrafWindow
{
    QSize ClientSize() const override { return QSize(2000, 1500); }
};
struct Scroll : GrafScrollView
{
    POINT GetScrollPosition() const override { return POINT{}; }
    void ScrollToPosition(POINT) override {}
    void SetScrollSizes(int, int) override {}
};

// The sheet's host: its drawing utility and nothing else.
struct BenchHost : vemo::SheetHost
{
    GrafUtil* gu = nullptr;
    GrafUtil* GetGrafUtil() override { return gu; }
};

// Builds the sheet once and owns all its parts. The wires hold plain pointers to the contacts and
// to the view's obstacle list, so both must outlive the wires.
struct SheetOf200
{
    Window window;
    Scroll scroll;
    std::unique_ptr<GrafUtil> grafUtil;
    BenchHost view;
    std::vector<std::unique_ptr<Drawable>> bodies;
    std::vector<std::unique_ptr<Contact>> contacts;

    SheetOf200()
    {
        grafUtil = std::make_unique<GrafUtil>(&window, &scroll);
        view.gu = grafUtil.get();
        // Set before any drawable, contact or wire is made, and cleared only after the wires are
        // gone.
        vemo::setSheetHost(&view);
        // 100 obstacles on a 10 x 10 grid
        for (int i = 0; i < 100; ++i) {
            bodies.push_back(std::make_unique<Drawable>());
            bodies.back()->SetObjectType(DRAWABLE_CHIP);
            // Obstacles are 3 units square with a 9 unit pitch, which leaves lanes 6 wide.
            // Obstacle 37 covers x from 68 to 71 and y from 32 to 35.
            const double x = 5.0 + (i % 10) * 9.0, y = 5.0 + (i / 10) * 9.0;
            view.obstacleList.push_back(
                AvoidanceObject{DRect(x, y, x + 3.0, y + 3.0), bodies.back()->GetId()});
        }
        // 200 wires between contacts in the lanes between them
        for (int k = 0; k < 200; ++k) {
            // Wire 37 runs from (67, 13.5) to (85, 53.5). The factors 7 and 3 spread the far ends
            // over other columns and rows, so the wires have to cross the grid.
            const double x0 = 4.0 + (k % 10) * 9.0, y0 = 4.5 + (k / 20) * 9.0;
            const double x1 = 4.0 + ((k * 7) % 10) * 9.0, y1 = 4.5 + (((k * 3) / 20) % 10) * 9.0 + 4.0;
            contacts.push_back(std::make_unique<Contact>(grafUtil.get(), x0, y0, 0.2));
            contacts.back()->SetOrientation("right");
            Contact* a = contacts.back().get();
            contacts.push_back(std::make_unique<Contact>(grafUtil.get(), x1, y1, 0.2));
            contacts.back()->SetOrientation("left");
            Contact* b = contacts.back().get();
            auto* w = new CompoundWire(grafUtil.get(), "", &view.obstacleList.get());
            w->SetSideObject(a, 0);
            w->SetSideObject(b, 1);
            view.wireList.push_back(w);
        }
    }
    ~SheetOf200()
    {
        // Nothing here pops the list, so the loop relies on each deleted wire leaving it. Wires go
        // first, while their contacts, the obstacle list and the host are still there.
        while (!view.wireList.empty())
            delete view.wireList.back();
        vemo::setSheetHost(nullptr);
    }
};

// The sheet is built outside the timed loop. routed adds up over all iterations, 200 for each, and
// the rate counter divides that total by the elapsed time.
void BM_RerouteSheet(benchmark::State& state)
{
    SheetOf200 sheet;
    int routed = 0;
    for (auto _ : state) {
        for (CompoundWire* w : sheet.view.wireList) {
            w->Reroute();
            ++routed;
        }
    }
    state.counters["wires_per_second"] = benchmark::Counter(double(routed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RerouteSheet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vemo::runExitSequence();
    return 0;
}
