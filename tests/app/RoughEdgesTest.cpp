// Small things a user meets on the main road, through the real window: the status text after a drop,
// the wait cursor while New asks the board for its chips, generators sharing one cell.
#include "WalkSupport.h"

#include "app/ObjectPlacement.h"
#include "app/SelectionManager.h"
#include "config/CommPorts.h"
#include "config/vtConfigurationIO.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "wiring/CompoundWire.h"
#include "foundation/EditableText.h"
#include "simulation/instruments/sigGen.h"
#include "simulation/ui/SigGenDialog.h"
#include "wiring/WireMeshManager.h"
#include "tests/config/FakeBoard.h"

#include <QScreen>
#include <QStatusBar>

#include <atomic>
#include <map>
#include <set>

using namespace walk;

namespace {

class RoughEdges : public RealWindowFixture
{
protected:
    QWidget* sheet() const { return view->viewport(); }
    // Two CAMs in the chip, the first one's output wired to the second one's input.
    void placeWiredPair(chip* c)
    {
        left = placeCam(c, "Left", 40, 130);
        right = placeCam(c, "Right", 200, 130);
        view->DrawWorkspace();
        ASSERT_NO_THROW(Singleton<WireMeshManager>::Instance()->ConnectContacts(left->FindContactByName("out1"),
                                                                                right->FindContactByName("in1")));
    }
    QPoint centreOf(CAMg* cam) const
    {
        const POINT p = view->GetGrafUtil()->LogicalToDevice(cam->GetLocation(), true);
        return QPoint(int(p.x), int(p.y));
    }
    CAMg* left = nullptr;
    CAMg* right = nullptr;
};

} // namespace

// A CAM dragged to a new place: once dropped, hovering it again shows its hover text, not the text of
// the drag.
TEST_F(RoughEdges, AfterADropTheNextHoverSendsItsText)
{
    startWindow();
    chip* c = chips().front();
    CAMg* cam = placeCam(c, "Gain1", 60, 60);
    view->DrawWorkspace();
    const QPoint from = centreOf(cam);
    QTest::mouseMove(sheet(), from + QPoint(-40, -40));
    QTest::mouseMove(sheet(), from);
    const std::string hoverText = statusText();
    ASSERT_FALSE(hoverText.empty());
    ASSERT_NE(hoverText, "Place selection with mouse.");

    QTest::mousePress(sheet(), Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(60, 40);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(sheet(), from + (to - from) * step / 6);
    EXPECT_EQ(statusText(), "Place selection with mouse.");
    QTest::mouseRelease(sheet(), Qt::LeftButton, {}, to);
    QApplication::processEvents();
    ASSERT_NE(centreOf(cam), from) << "the CAM moved";

    QTest::mouseMove(sheet(), centreOf(cam) + QPoint(2, 1));
    EXPECT_EQ(statusText(), hoverText);
}

// New asks the board on the serial port for its chips; the wait cursor shows while it does.
TEST_F(RoughEdges, NewShowsTheWaitCursorDuringTheBoardQuery)
{
    startWindow();
    vemo::test::FakeBoard board;
    ASSERT_TRUE(board.ok());
    // The board takes the query while the program waits for its answer; it gives none, so the wait
    // runs to its time-out. (The program's thread is blocked in that wait when the cursor is read.)
    std::atomic<int> queries{0}, shape{-1};
    board.start([&](const std::string& frame) {
        if (frame == "T") {
            const QCursor* c = QApplication::overrideCursor();
            shape = c ? int(c->shape()) : -2;
            ++queries;
        }
        return std::string();
    });
    const char* port = "COM7";
    SetCommPortDevice(port, board.slavePath());
    vtConfigurationIO::Timings slowAnswer = vemo::test::FastBoardTimings();
    slowAnswer.queryTimeoutMs = 300;
    auto previousTimings = vtConfigurationIO::SetTimings(slowAnswer);
    view->GetPreferences().serialPage.appliedPort = port;
    view->GetPreferences().serialPage.baudRate = "115200";

    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(answers->settle()) << answers->next();
    QApplication::processEvents();

    vtConfigurationIO::SetTimings(previousTimings);
    board.stop();
    SetCommPortDevice(port, "");
    ASSERT_EQ(queries, 1) << "the board was asked once";
    EXPECT_EQ(shape, int(Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(chips().empty());
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}

namespace {

// What the view's window shows now, as the window system has it (not painted again for the asking).
QImage shownPicture(CVEMOView& view)
{
    QWidget* top = view.window();
    const QPoint at = view.viewport()->mapTo(top, QPoint(0, 0));
    const QSize size = view.viewport()->size();
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), size.width(), size.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// Four single-ended generators on the pads of the multiplexed input cell, with the cell at the sheet's
// left edge (where New puts the chip) and in the middle of the sheet: every symbol lies on the sheet,
// none covers another, and a double-click on each opens that generator's settings. One of them made
// differential in its dialog moves where it must, and the window shows what a full repaint shows.
TEST_F(RoughEdges, GeneratorsOnOneCellCanEachBeReached)
{
    startWindow();
    struct Row
    {
        const char* where;
        DPoint chipCentre; // where a second chip is placed; (0, 0) for the chip of New
    };
    const Row rows[] = {{"the cell at the sheet's left edge", DPoint(0.0, 0.0)},
                        {"the cell in the middle of the sheet", DPoint(36.0, 14.0)}};
    GrafUtil& g = *view->GetGrafUtil();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        chip* c = chips().front();
        if (row.chipCentre.x > 0.0) {
            c = view->InsertChip(chips().front()->GetChipType(), false);
            ChipPlacement(c).PlaceAt(row.chipCentre.x, row.chipCentre.y, false);
        }
        CAMg* cell = c->FindCAM("InputCell4");
        ASSERT_NE(cell, nullptr);
        view->DrawWorkspace();
        std::vector<sProbe*> generators;
        for (const char* pin : {"In_A_pos", "In_B_pos", "In_C_pos", "In_D_pos"}) {
            Contact* contact = cell->FindContactByName(pin);
            ASSERT_NE(contact, nullptr) << pin;
            auto* p = new sProbe(view->GetGrafUtil());
            p->GetGenerator().SetType(sigGen::kSine);
            p->OnContextMenuCommand(sProbe::kCmdToggleOutput); // single-ended
            p->GetGenerator().frequency = 1111.0 * double(generators.size() + 1);
            ASSERT_TRUE(p->AttachToContact(contact));
            view->Model().AddSignalGenerator(p);
            generators.push_back(p);
        }
        view->viewport()->repaint();
        QApplication::processEvents();
        auto expectPlaced = [&] {
            for (size_t i = 0; i < generators.size(); ++i) {
                const RECT a = generators[i]->GetPictureRect();
                const DRect onSheet = g.DeviceToLogicalRect(a.left, a.top, a.right, a.bottom, true);
                EXPECT_TRUE(onSheet.left >= 0.0 && onSheet.top >= 0.0 && onSheet.right <= 100.0 &&
                            onSheet.bottom <= 100.0)
                    << "generator " << i << " at " << onSheet.left << ", " << onSheet.top;
                for (size_t j = i + 1; j < generators.size(); ++j) {
                    const RECT b = generators[j]->GetPictureRect();
                    EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                        << i << " and " << j;
                }
            }
        };
        expectPlaced();
        // Zoomed out and back: the places are kept, whole pictures apart.
        for (const char* zoom : {"Zoom Out", "Zoom In"}) {
            choose({"View", zoom});
            view->viewport()->repaint();
            SCOPED_TRACE(zoom);
            expectPlaced();
        }
        // A double-click on a generator opens its settings; act works the dialog before Done.
        auto openSettings = [&](sProbe* p, std::function<void(SigGenDialog*)> act) {
            const RECT r = p->GetPictureRect();
            const QPoint centre(int(r.left + r.right) / 2, int(r.top + r.bottom) / 2);
            answers->expect<SigGenDialog>("generator settings", [act](SigGenDialog* d) {
                act(d);
                QTest::mouseClick(qobject_cast<QAbstractButton*>(d->Control(SigGenDialog::kDone)),
                                  Qt::LeftButton);
            });
            QTest::mouseMove(sheet(), centre);
            QTest::mouseDClick(sheet(), Qt::LeftButton, {}, centre);
            ASSERT_TRUE(answers->settle()) << answers->next();
        };
        for (sProbe* p : generators) {
            const QString wanted = QString::number(p->GetGenerator().frequency / 1000.0, 'f', 3) + " k";
            bool found = false;
            openSettings(p, [&](SigGenDialog* d) {
                for (QLineEdit* e : d->findChildren<QLineEdit*>())
                    found = found || (e->isVisible() && e->text().trimmed() == wanted);
            });
            EXPECT_TRUE(found) << wanted.toStdString();
        }

        openSettings(generators[1], [](SigGenDialog* d) {
            auto* differential = qobject_cast<QAbstractButton*>(d->Control(SigGenDialog::kDifferential));
            ASSERT_TRUE(differential && differential->isEnabled());
            QTest::mouseClick(differential, Qt::LeftButton);
        });
        QApplication::processEvents();
        EXPECT_TRUE(generators[1]->IsDifferential());
        expectPlaced();
        const QImage shown = shownPicture(*view);
        view->viewport()->repaint();
        EXPECT_EQ(differingPixels(shown, shownPicture(*view)), 0) << "pixels left over from the change";
    }
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}

namespace {

// The view with and without the drag image, compared over the image's rectangle: where the image is
// black the sheet shows through unchanged, elsewhere the image's own pixels show.
struct Overlay
{
    int shownThrough = 0; // sheet pixels, not black, under the image's background
    int objectPixels = 0;
    int wrong = 0;
    QImage with, without;
};

Overlay compareOverlay(CVEMOView& view, const QPoint& mouse)
{
    SelectionManager& selection = *Singleton<SelectionManager>::Instance();
    Overlay o;
    EXPECT_TRUE(selection.IsDragImageVisible());
    const QImage with = o.with = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    selection.HideDragImage();
    const QImage without = o.without = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    selection.ShowDragImage(mouse.x(), mouse.y());
    const QImage& image = selection.GetDragImage();
    const POINT at = selection.GetDragImageTopLeft();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QPoint p(int(at.x) + x, int(at.y) + y);
            if (!with.rect().contains(p))
                continue;
            const QRgb own = image.pixel(x, y) & 0xFFFFFF;
            const QRgb shown = with.pixel(p) & 0xFFFFFF, under = without.pixel(p) & 0xFFFFFF;
            if (own == 0) {
                o.wrong += shown != under;
                o.shownThrough += under != 0;
            } else {
                o.wrong += shown != own;
                ++o.objectPixels;
            }
        }
    return o;
}

// The most frequent colour other than black inside a CAM's rectangle (its body) and a pixel of it.
QPoint bodyPixel(CAMg* cam, const QImage& image)
{
    const RECT r = normalized(cam->GetBoundingRect());
    std::map<QRgb, std::pair<int, QPoint>> counts;
    for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x)
            if (image.rect().contains(x, y))
                if (const QRgb c = image.pixel(x, y) & 0xFFFFFF; c != 0) {
                    auto& e = counts[c];
                    if (e.first++ == 0)
                        e.second = QPoint(x, y);
                }
    QPoint best(-1, -1);
    int most = 0;
    for (const auto& [colour, e] : counts)
        if (e.first > most) {
            most = e.first;
            best = e.second;
        }
    return best;
}

} // namespace

// What is moved or pasted follows the mouse as a picture of its objects; the sheet under the
// picture's background stays as it was.
TEST_F(RoughEdges, MovedAndPastedObjectsShowOverTheSheet)
{
    startWindow();
    chip* c = chips().front();
    placeWiredPair(c);
    if (HasFatalFailure())
        return;
    view->viewport()->repaint();
    SelectionManager& selection = *Singleton<SelectionManager>::Instance();
    const RECT chipRect = normalized(c->GetDeviceRect());

    struct Row
    {
        const char* what;
        std::function<QPoint()> grab; // presses (or pastes) and returns where the mouse holds the objects
        QPoint offset;                // where the mouse goes from there
        CAMg* sample;                 // a CAM whose body colour must show at the mouse's offset
    };
    const QPoint leftCentre = centreOf(left);
    const std::vector<Row> rows = {
        {"a CAM",
         [&] {
             QTest::mouseMove(sheet(), leftCentre);
             QTest::mousePress(sheet(), Qt::LeftButton, {}, leftCentre);
             return leftCentre;
         },
         QPoint(110, 6), left},
        {"the chip",
         [&] {
             const QPoint inside(int(chipRect.left) + 12, int(chipRect.bottom) - 30);
             QTest::mouseMove(sheet(), inside);
             QTest::mousePress(sheet(), Qt::LeftButton, {}, inside);
             return inside;
         },
         QPoint(40, 25), left},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        view->viewport()->repaint();
        const QPoint from = row.grab();
        const QPoint to = from + row.offset;
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(sheet(), from + row.offset * step / 5);
        QApplication::processEvents();
        ASSERT_TRUE(selection.IsDragging());
        const Overlay o = compareOverlay(*view, to);
        EXPECT_EQ(o.wrong, 0);
        EXPECT_GT(o.objectPixels, 0);
        EXPECT_GT(o.shownThrough, 0) << "the picture lies over drawn sheet pixels";
        const QPoint body = bodyPixel(row.sample, o.without);
        ASSERT_TRUE(o.without.rect().contains(body));
        EXPECT_EQ(o.with.pixel(body + row.offset) & 0xFFFFFF, o.without.pixel(body) & 0xFFFFFF)
            << "the CAM's body at the mouse's offset";
        // Dropped back where it came from.
        for (int step = 4; step >= 0; --step)
            QTest::mouseMove(sheet(), from + row.offset * step / 5);
        QTest::mouseRelease(sheet(), Qt::LeftButton, {}, from);
        QApplication::processEvents();
        selection.ClearSelection();
    }

    // A copied CAM pasted: its picture follows the mouse before the click places it.
    QTest::mouseClick(sheet(), Qt::LeftButton, {}, centreOf(left));
    ASSERT_TRUE(selection.IsSelected(left));
    QTest::keyClick(frame.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(frame.get(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    const QPoint hold(int(chipRect.left) + 120, int(chipRect.top) + 60);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(sheet(), hold + QPoint(0, 8 * step));
    QApplication::processEvents();
    const Overlay o = compareOverlay(*view, hold + QPoint(0, 40));
    EXPECT_EQ(o.wrong, 0);
    EXPECT_GT(o.objectPixels, 0);
    EXPECT_GT(o.shownThrough, 0);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(answers->unexpected.empty()) << answers->unexpected.front();
}

// Every kind of selected object is drawn into the picture that follows the mouse: the chip, CAMs,
// cells, a wire with its label, a generator, a probe.
TEST_F(RoughEdges, EverySelectedKindIsInTheDragPicture)
{
    startWindow();
    chip* c = chips().front();
    placeWiredPair(c);
    if (HasFatalFailure())
        return;
    view->DrawWorkspace();
    auto* g = new sProbe(view->GetGrafUtil());
    ASSERT_TRUE(g->AttachToContact(c->FindCAM("InputCell1")->FindContactByName("In_pos")));
    view->Model().AddSignalGenerator(g);
    view->DrawWorkspace();
    ASSERT_NE(view->Model().AttachOscilloscopeProbe(right->FindContactByName("out1")), nullptr);
    view->viewport()->repaint();

    QTest::keyClick(frame.get(), Qt::Key_A, Qt::ControlModifier);
    const QPoint from = centreOf(left);
    QTest::mouseMove(sheet(), from);
    QTest::mousePress(sheet(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(sheet(), from + QPoint(10 * step, 10 * step));
    SelectionManager& selection = *Singleton<SelectionManager>::Instance();
    ASSERT_TRUE(selection.IsDragging());
    const QImage& image = selection.GetDragImage();
    const RECT bounds = selection.GetSelectionBounds(false, false);
    auto rectOf = [](Drawable* d) -> RECT {
        switch (d->GetObjectType()) {
        case DRAWABLE_CHIP:
            return normalized(static_cast<chip*>(d)->GetDeviceRect());
        case DRAWABLE_CAMG:
        case DRAWABLE_IOCELLS:
            return normalized(static_cast<CAMg*>(d)->GetBoundingRect());
        case DRAWABLE_COMPOUNDWIRE:
            return normalized(static_cast<CompoundWire*>(d)->GetBoundingRect());
        case DRAWABLE_SPROBE:
            return normalized(static_cast<sProbe*>(d)->GetPictureRect());
        case DRAWABLE_OPROBE:
            return normalized(static_cast<oProbe*>(d)->GetBitmapRect());
        case DRAWABLE_EDITABLETEXT:
            return normalized(static_cast<EditableText*>(d)->GetRect());
        default:
            return RECT{};
        }
    };
    std::set<int> kinds;
    for (Drawable* d : selection.GetSelection()) {
        const RECT r = rectOf(d);
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        kinds.insert(d->GetObjectType());
        int drawn = 0;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x) {
                const QPoint p(x - int(bounds.left), y - int(bounds.top));
                drawn += image.rect().contains(p) && (image.pixel(p) & 0xFFFFFF) != 0;
            }
        EXPECT_GT(drawn, 0) << "object type " << d->GetObjectType() << " id " << d->GetId();
    }
    for (int kind : {DRAWABLE_CHIP, DRAWABLE_CAMG, DRAWABLE_IOCELLS, DRAWABLE_COMPOUNDWIRE, DRAWABLE_SPROBE,
                     DRAWABLE_OPROBE, DRAWABLE_EDITABLETEXT})
        EXPECT_TRUE(kinds.count(kind)) << "a selected object of type " << kind;
    QTest::keyClick(sheet(), Qt::Key_Escape);
    QTest::mouseRelease(sheet(), Qt::LeftButton, {}, from);
}
