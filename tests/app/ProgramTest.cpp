// The program's window side: the main frame with its menus and placement, the design view drawing a
// design, its zoom and scrolling, the modes' dispatch, the automatic placement and its validations,
// the command line and the recovery renaming.
#include "TestFolders.h"
#include "ViewFixture.h"
#include "app/AppResources.h"
#include "app/CommandIds.h"
#include "app/DocManager.h"
#include "app/EditState.h"
#include "app/MainFrame.h"
#include "app/ObjectPlacement.h"
#include "app/SelectionManager.h"
#include "app/VEMOApp.h"
#include "app/VEMOView.h"
#include "app/VEMOViewModel.h"
#include "app/ViewState.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "cam/Contact.h"
#include "cam/Netlist.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"
#include "foundation/VMMsgBox.h"
#include "foundation/core/MessageHook.h"
#include "platform/BCMenu.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "tests/common/CamLookup.h"
#include "wiring/CompoundWire.h"
#include "wiring/WireMeshManager.h"
#include "wiring/WiringOperations.h"

#include <optional>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QWheelEvent>
#include <array>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

using vemo::test::designSample;

// A pixel counts as black while all three channels stay below 40, so slightly lifted dark tones
// still pass: (39, 39, 39) is black, (40, 0, 0) is lit. The drawing tests use the negation to ask
// whether something was painted.
bool isBlack(QRgb c)
{
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}

// Private folders and registry, captured messages, and a main frame with its design view.
class ProgramFixture : public viewtest::ViewFixture
{
protected:
    // repaint() paints at once where update() would queue, so the returned picture shows the
    // design as it stands at the call, without running the event loop.
    QImage grabSheet()
    {
        view->viewport()->repaint();
        return view->viewport()->grab().toImage();
    }
};

using camlookup::camNamed;

} // namespace

// ---- the view draws a design

TEST_F(ProgramFixture, SampleDesignOpensAndIsDrawn)
{
    start();
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), designSample("OneChip.vmo")));
    EXPECT_FALSE(frame->GetDocument().IsModified());
    // chips()[0] is read further down, so a wrong count has to stop the test here and not merely
    // be recorded.
    ASSERT_EQ(chips().size(), 1u);
    QImage img = grabSheet();
    ASSERT_FALSE(img.isNull());
    // Setting VEMO_SAVE_GRAB to a file name keeps the picture for looking at; the checks do not
    // depend on it.
    if (getenv("VEMO_SAVE_GRAB"))
        img.save(getenv("VEMO_SAVE_GRAB"));

    // The chip's outline: its left edge is drawn (not the black sheet) half-way down.
    RECT r = normalized(chips()[0]->GetDeviceRect());
    // QImage::pixel() needs a point inside the image. These two asserts stop the test when the
    // left edge or the vertical middle of the chip lies beyond the right or bottom border of the
    // grab.
    ASSERT_LT(r.left, img.width());
    ASSERT_LT((r.top + r.bottom) / 2, img.height());
    EXPECT_FALSE(isBlack(img.pixel(r.left, (r.top + r.bottom) / 2)));
    // For a chip from x 100 to 300 with its top at 50 the sample is (203, 58): a little right of
    // the centre column and eight rows below the outline.
    EXPECT_TRUE(isBlack(img.pixel((r.left + r.right) / 2 + 3, r.top + 8))) << "inside the chip stays dark";

    // Each CAM's symbol puts something inside its extent.
    GrafUtil* gu = view->GetGrafUtil();
    for (const char* name : {"Gain_1", "Gain_2", "Gain_3"}) {
        CAMg* cam = camNamed(name);
        ASSERT_NE(cam, nullptr) << name;
        // The counting loops run upwards from top and left, so a rectangle with swapped edges
        // would count nothing; it is put in order first.
        RECT e = normalized(gu->LogicalToDeviceRect(cam->GetExtentRect(), true));
        int lit = 0;
        // The extent is cut to the image, so a symbol partly outside is judged by its visible
        // part. One wholly outside runs no iteration, leaves lit at 0 and fails the limit below.
        for (int y = std::max(0, e.top); y < std::min(img.height(), e.bottom); ++y)
            for (int x = std::max(0, e.left); x < std::min(img.width(), e.right); ++x)
                lit += !isBlack(img.pixel(x, y));
        EXPECT_GT(lit, 10) << name;
    }

    // Every wire's segments are drawn: the middle of each long segment is lit.
    ASSERT_FALSE(view->Model().wireList.empty());
    int checked = 0;
    for (CompoundWire* w : view->Model().wireList) {
        const auto& pts = w->Points();
        for (size_t i = 1; i < pts.size(); ++i) {
            POINT a = gu->LogicalToDevice(pts[i - 1], true), b = gu->LogicalToDevice(pts[i], true);
            // Segments whose horizontal and vertical lengths add up to less than 12 device pixels
            // are passed over: (10,10) to (18,13) gives 8 + 3 = 11 and is skipped.
            if (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 12)
                continue;
            int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            // A midpoint outside the grabbed window has no pixel to read, so the segment is
            // skipped, not failed.
            if (mx < 0 || my < 0 || mx >= img.width() || my >= img.height())
                continue;
            bool lit = false;
            // Three pixels on a diagonal are tried: (mx-1, my-1), (mx, my) and (mx+1, my+1). A
            // horizontal or vertical line that rounding moved by one pixel still crosses one of
            // them. The clamp keeps the neighbours inside the image when the midpoint lies on its
            // border.
            for (int d = -1; d <= 1 && !lit; ++d)
                lit = !isBlack(img.pixel(std::clamp(mx + d, 0, img.width() - 1),
                                         std::clamp(my + d, 0, img.height() - 1)));
            EXPECT_TRUE(lit) << "segment " << i << " at " << mx << "," << my;
            ++checked;
        }
    }
    // Both skips above could pass over every segment; this makes sure that at least one was really
    // looked at.
    EXPECT_GT(checked, 0);
}

TEST_F(ProgramFixture, SampleDesignSavesAndOpensAgain)
{
    start();
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), designSample("TwoChips.vmo")));
    // The counts are taken before the save, because opening the copy replaces the contents of the
    // same manager and the same model.
    const int cams = Singleton<CAMManager>::Instance()->GetCount();
    const size_t wires = view->Model().wireList.size();
    std::string copy = root + "copy.vmo";
    ASSERT_TRUE(frame->SaveAs(frame->GetDocument(), copy));
    EXPECT_EQ(frame->GetDocument().GetPathName(), copy);
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), copy));
    EXPECT_EQ(chips().size(), 2u);
    EXPECT_EQ(Singleton<CAMManager>::Instance()->GetCount(), cams);
    EXPECT_EQ(view->Model().wireList.size(), wires);
    // Saving and reopening under the new name must leave the copy as the newest entry of the
    // recent list.
    EXPECT_EQ(frame->GetRecentFiles().Files().front(), copy);
}

// An open writes the registry once, at its end: what it changed is in the file, read as it is stored.
TEST_F(ProgramFixture, AnOpenWritesWhatItChangedToTheRegistryFile)
{
    start();
    const std::string registry = root + "registry.conf";
    // The stored list is compared text for text, so the expected path is brought into its absolute
    // form here and that same text is opened.
    const std::string good =
        QFileInfo(QString::fromStdString(designSample("OneChip.vmo"))).absoluteFilePath().toStdString();
    const std::string damaged = root + "damaged.vmo";
    {
        // The block ends the life of the QFile, which closes it and flushes the text before the
        // file is opened as a design.
        QFile f(QString::fromStdString(damaged));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a design\n");
    }
    struct Case
    {
        std::string path;
        bool opens;
        std::vector<std::string> recent;
    };
    // The cases run in this order on one frame: the second expects the list the first one left
    // behind.
    const Case cases[] = {
        {good, true, {good}},
        // a design that does not load leaves the list as it was
        {damaged, false, {good}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(frame->OpenDocumentFile(frame->GetDocument(), c.path), c.opens);
        QSettings stored(QString::fromStdString(registry), QSettings::IniFormat);
        stored.beginGroup("Recent File List");
        // The expected lists hold a single entry, so the order in which childKeys() returns the
        // keys plays no part in the comparison.
        std::vector<std::string> recent;
        for (const QString& key : stored.childKeys())
            recent.push_back(stored.value(key).toString().toStdString());
        // The group has to be closed before the next lookup; otherwise "App Paths/..." would be
        // searched beneath "Recent File List".
        stored.endGroup();
        EXPECT_EQ(recent, c.recent);
        EXPECT_EQ(stored.value("App Paths/QuorlexFilter.exe").toString().toStdString(),
                  std::string(VEMO_BIN_DIR) + "/QuorlexFilter");
    }
}

TEST_F(ProgramFixture, WrongExtensionStartsAnEmptyDesign)
{
    start();
    // The contents are those of a design that opens in other tests, so the refusal can come only
    // from the name, whose extension is in capitals.
    std::string path = root + "design.VMO";
    QFile::copy(QString::fromStdString(designSample("OneChip.vmo")), QString::fromStdString(path));
    EXPECT_FALSE(frame->OpenDocumentFile(frame->GetDocument(), path));
    // back() on an empty vector is undefined, so the test stops here if no message box was shown.
    ASSERT_FALSE(boxTexts.empty());
    EXPECT_NE(boxTexts.back().find("Invalid file type."), std::string::npos);
    // The new design is there at once, and nothing waits to start another.
    EXPECT_TRUE(frame->GetDocument().GetPathName().empty());
    EXPECT_EQ(chips().size(), 1u);
    QApplication::processEvents();
    EXPECT_EQ(chips().size(), 1u);
}

// ---- a new design and the automatic placement

TEST_F(ProgramFixture, NewDesignPlacesTheDefaultChip)
{
    start();
    ASSERT_EQ(chips().size(), 1u);
    chip* c = chips()[0];
    EXPECT_EQ(c->GetChipType(), 2);
    EXPECT_FALSE(frame->GetDocument().IsModified());
    // Placed at the first free position of the scan: the spot itself is free, one step up is not.
    GrafUtil* gu = view->GetGrafUtil();
    RECT r = normalized(c->GetDeviceRect());
    DPoint corner = gu->DeviceToLogical(r.left, r.top, true);
    EXPECT_GE(corner.x, 0.0);
    EXPECT_GE(corner.y, 0.0);
    // An empty text means the placement is valid. The offsets 0, 0 test the chip where it stands,
    // so the check must not count a chip as an obstacle to itself.
    EXPECT_EQ(Singleton<SelectionManager>::Instance()->ValidateChipPlacement(c, 0, 0, false), "");
    ChipPlacement p(c);
    // Searching again for the chip already placed must lead back to its own corner. The corner
    // went through whole device pixels on its way, hence the rounding and the tolerance of one
    // unit.
    DPoint first = p.FindFreePosition();
    EXPECT_NEAR(first.x, std::round(corner.x), 1.0);
    EXPECT_NEAR(first.y, std::round(corner.y), 1.0);
}

TEST_F(ProgramFixture, ChipValidationNamesWhatIsInTheWay)
{
    start();
    chip* a = chips()[0];
    a->SetChipName("Alpha");
    chip* b = view->InsertChip(1, false);
    ASSERT_NE(b, nullptr);
    b->SetChipName("Beta");
    // Built again after the second chip came in, so that whatever reads the obstacle list finds
    // both chips in it.
    view->GetViewState()->BuildObstacleList();
    SelectionManager& s = *Singleton<SelectionManager>::Instance();
    RECT ra = normalized(a->GetDeviceRect()), rb = normalized(b->GetDeviceRect());
    // The two numbers are offsets in device pixels, not a position. With Alpha's left edge at 40
    // and Beta's at 300 the x offset is -260, which lays Beta's corner exactly on Alpha's.
    EXPECT_EQ(s.ValidateChipPlacement(b, ra.left - rb.left, ra.top - rb.top, false),
              "Cannot place chip 'Beta' on another chip.");
    EXPECT_EQ(s.ValidateChipPlacement(b, -100000, 0, false),
              "Must place chip 'Beta' within available workspace.");
    // A null chip is answered with a text of its own and must not be dereferenced.
    EXPECT_EQ(s.ValidateChipPlacement(nullptr, 0, 0, false), "Unable to perform validation.");
    ChipPlacement p(b);
    // The last argument chooses how a point beyond the bounds is reported: with false the answer
    // is a plain false, with true, as below, the reason is thrown as a std::string.
    EXPECT_FALSE(p.IsPositionFree(-1.0, 10.0, false));
    try {
        p.IsPositionFree(101.0, 10.0, true);
        FAIL() << "no throw";
    } catch (const std::string& m) {
        EXPECT_EQ(m, "Chip location is out of bounds.");
    }
}

TEST_F(ProgramFixture, ChipsFillTheSheetThenPlacementFails)
{
    start();
    std::string failure;
    // Starts at 1 for the default chip that a new design already holds.
    int placed = 1;
    // The limit of 40 ends the loop even if placement never fails; failure then stays empty and
    // the check below reports it.
    for (int i = 0; i < 40 && failure.empty(); ++i) {
        try {
            view->InsertChip(0, false);
            // Counted after the insertion, so the attempt that throws does not add to the number
            // of chips expected on the sheet.
            ++placed;
        } catch (const std::string& m) {
            failure = m;
        }
    }
    EXPECT_EQ(failure, "No available space for chip placement.");
    // The chip that found no place is gone again; the others do not overlap.
    EXPECT_EQ(int(chips().size()), placed);
    for (chip* c : chips())
        EXPECT_EQ(Singleton<SelectionManager>::Instance()->ValidateChipPlacement(c, 0, 0, false), "")
            << c->GetChipName();
}

namespace {

// A placement whose free positions are listed; it records every tested point.
class ScriptedPlacement : public ObjectPlacement
{
public:
    // The points in the order the search asked for them, repeats included. The tests read the
    // shape of the search path from this list.
    std::vector<DPoint> tested;
    std::vector<DPoint> free;
    // The bounds the searches get from GetPlacementArea(); a test can shrink them before it
    // searches.
    DRect area{0.0, 0.0, 100.0, 100.0};
    // The tests that use this class run the searches and look at the returned point, so moving an
    // object needs no action here.
    void PlaceAt(double, double, bool) override {}
    DRect GetPlacementArea() override { return area; }
    // The point is noted before it is answered, so when a search stops at a free position, that
    // position is the last entry of tested. The comparison allows 1e-9 for coordinates reached by
    // repeated addition.
    bool IsPositionFree(double x, double y, bool) override
    {
        tested.push_back(DPoint(x, y));
        for (const DPoint& p : free)
            if (std::abs(p.x - x) < 1e-9 && std::abs(p.y - y) < 1e-9)
                return true;
        return false;
    }
};

} // namespace

// The toolbar's images drawn on another thread, while the main thread asks for them too, are drawn
// pictures of the button's size.
TEST(ToolbarImages, DrawnOnAnotherThreadAsOnTheMainThread)
{
    // QThread::create() hands the thread to the caller, so the pointer owns it. It must have
    // finished before the pointer deletes it, which the wait() further down guarantees.
    std::unique_ptr<QThread> ahead(QThread::create([] { vemo::resources::drawToolbarImages(); }));
    ahead->start();
    std::vector<QImage> asked;
    const std::vector<BCToolbarButtonDef>& buttons = vemo::resources::mainToolbar();
    // The main thread asks from the last button to the first while the other thread may still be
    // drawing. Buttons without an image function are left out here and in the loop below alike; a
    // different filter would shift the pairing.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if (it->image)
            asked.push_back(it->image().toImage());
    // After the wait the other thread draws no more, so the second round of images is fetched from
    // a settled state.
    ahead->wait();
    // asked is in reverse button order, so it is read from its end. With three images a, b, c it
    // holds c, b, a; i starts at 3 and the first button takes asked[2], which is a.
    size_t i = asked.size();
    for (const BCToolbarButtonDef& b : buttons) {
        if (!b.image)
            continue;
        const QImage img = b.image().toImage();
        EXPECT_EQ(img, asked[--i]) << b.commandId;
        EXPECT_EQ(img.size(), QSize(16, 15)) << b.commandId;
        // Counts the pixels that are not fully transparent. Equal but empty pictures would pass
        // the two checks above, and this one catches them.
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                drawn += qAlpha(img.pixel(x, y)) != 0;
        EXPECT_GT(drawn, 4) << b.commandId;
    }
}

TEST(ObjectPlacement, SpiralGoesLeftUpRightDown)
{
    ScriptedPlacement p;
    // The one free point lies two left and two down of the start, off the first rings, so the
    // search has to turn several times before it meets it.
    p.free = {DPoint(48, 52)};
    DPoint found = p.FindNearestFreePosition(50, 50);
    EXPECT_EQ(found, DPoint(48, 52));
    // y grows downwards. The arms have lengths 1, 1, 2, 2, 3, 3 and so on, two arms for each
    // length. By the same rule four right, four down and four left follow (48, 48), which makes
    // (48, 52) the 25th point. The last entry is that hit and is not compared by the loop, which
    // covers the first 13.
    const std::vector<std::pair<double, double>> expected = {{50, 50}, {49, 50}, {49, 49}, {50, 49}, {51, 49},
                                                             {51, 50}, {51, 51}, {50, 51}, {49, 51}, {48, 51},
                                                             {48, 50}, {48, 49}, {48, 48}, {48, 52}};
    // The start, one left, one up, two right, two down, three left, three up ... until the hit.
    ASSERT_GE(p.tested.size(), 13u);
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(p.tested[i], DPoint(expected[i].first, expected[i].second)) << i;
}

TEST(ObjectPlacement, FreeStartIsKeptAndScanFindsTopLeft)
{
    ScriptedPlacement p;
    p.free = {DPoint(30, 30), DPoint(70, 10), DPoint(5, 20)};
    EXPECT_EQ(p.FindNearestFreePosition(30, 30), DPoint(30, 30));
    // A free start is returned after a single test, with no step of the spiral taken.
    EXPECT_EQ(p.tested.size(), 1u);
    // The scan finishes a row before it goes down to the next: (70, 10) wins over (5, 20) although
    // it lies further right, because y 10 comes before y 20.
    EXPECT_EQ(p.FindFreePosition(), DPoint(70, 10));
}

TEST(ObjectPlacement, FarOrBrokenStartsEndWithNotEnoughSpace)
{
    // At 1e300 adding 1 does not change a double, so a walk starting there would never move. NaN
    // compares false with everything and slips through a clamp made of plain comparisons. The
    // search has to bring such starts into the area before it takes its first step.
    for (double start : {1e300, -1e12, std::nan("")}) {
        ScriptedPlacement p;
        p.area = DRect(0.0, 0.0, 10.0, 10.0);
        try {
            p.FindNearestFreePosition(start, start);
            FAIL() << start;
        } catch (const std::string& m) {
            EXPECT_EQ(m, "Not enough space.") << start;
        }
        // The 10 by 10 area has 11 x 11 = 121 whole-numbered points, so fewer than 1000 tests
        // shows that the search gives up near the area and does not wander in from the far start.
        EXPECT_LT(p.tested.size(), 1000u) << start;
        // front() on the next line needs at least one entry.
        ASSERT_FALSE(p.tested.empty());
        EXPECT_TRUE(p.tested.front().x >= 0 && p.tested.front().x <= 10) << start;
    }
}

namespace {

// A CAM or chip placement whose every freedom test throws the given exception.
template <class Placement> class ThrowingPlacement : public Placement
{
public:
    // Everything after the first argument goes to the base constructor, so the same template
    // serves a base taking two pointers and one taking a single pointer; a nullptr argument
    // converts to the pointer type there.
    template <class... Args>
    ThrowingPlacement(std::function<void()> t, Args... args) : Placement(args...), toThrow(std::move(t))
    {
    }
    bool IsPositionFree(double, double, bool) override
    {
        // The return below is reached only when toThrow comes back without throwing.
        toThrow();
        return false;
    }
    // Called on every freedom test; it decides the type of exception that travels out through the
    // search.
    std::function<void()> toThrow;
};

} // namespace

TEST(ObjectPlacement, OnlyPlacementTextBecomesNoAvailableSpace)
{
    using Search = std::function<void(ObjectPlacement&)>;
    // Both searches are called through the base class and reach the throwing test by virtual
    // dispatch, so one pair of functions serves CAM and chip placements.
    const std::vector<std::pair<const char*, Search>> searches = {
        {"nearest", [](ObjectPlacement& p) { p.FindNearestFreePosition(50, 50); }},
        {"scan", [](ObjectPlacement& p) { p.FindFreePosition(); }}};
    for (const auto& [name, search] : searches) {
        // This is the very text an exhausted spiral throws. The placement classes must replace it
        // with their own wording, naming a CAM or a chip.
        auto text = [] { throw std::string("Not enough space."); };
        // The placements are built with null objects, so the searches must reach the freedom test
        // and translate its text without dereferencing them.
        ThrowingPlacement<CamPlacement> cam(text, nullptr, nullptr);
        ThrowingPlacement<ChipPlacement> chipPlacement(text, nullptr);
        const std::vector<std::pair<ObjectPlacement*, std::string>> cases = {
            {&cam, "No available space for CAM placement."},
            {&chipPlacement, "No available space for chip placement."}};
        for (const auto& [placement, expected] : cases) {
            try {
                search(*placement);
                ADD_FAILURE() << name << ": " << expected;
            } catch (const std::string& m) {
                EXPECT_EQ(m, expected) << name;
            }
        }
        // Any other exception is a fault, and goes on to the crash handler as it came.
        ThrowingPlacement<CamPlacement> camFault([] { throw std::logic_error("broken"); }, nullptr, nullptr);
        EXPECT_THROW(search(camFault), std::logic_error) << name;
        ThrowingPlacement<ChipPlacement> chipFault([] { throw std::bad_alloc(); }, nullptr);
        EXPECT_THROW(search(chipFault), std::bad_alloc) << name;
    }
}

// ---- hit tests, routing, modes

TEST_F(ProgramFixture, HitTestFindsContactCamChipAndHelpIds)
{
    start(false);
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), designSample("OneChip.vmo")));
    view->viewport()->repaint();
    ViewState* mode = view->GetViewState();
    ASSERT_NE(mode, nullptr);
    GrafUtil* gu = view->GetGrafUtil();
    CAMg* cam = camNamed("Gain_2");
    ASSERT_NE(cam, nullptr);
    Contact* in = cam->FindContactByName("in1");
    ASSERT_NE(in, nullptr);
    RECT cr = normalized(in->GetWindowRect());
    // The contact lies within the extent of its CAM, so this point fits both; the hit test must
    // give the contact and not the CAM around it.
    EXPECT_EQ(mode->HitTest((cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2, false), in);
    EXPECT_EQ(view->HelpPopupIdAt((cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2), 1518);

    chip* c = chips()[0];
    RECT r = normalized(c->GetDeviceRect());
    // With the last argument true a chip is hit by its border alone. The middle of the left edge
    // lies on it.
    EXPECT_EQ(mode->HitTest(r.left, (r.top + r.bottom) / 2, true), c);
    EXPECT_EQ(view->HelpPopupIdAt(r.left, (r.top + r.bottom) / 2), 1520);
    // A point inside the chip away from CAMs and cells: the chip only without the border rule.
    POINT inside = gu->LogicalToDevice(DPoint(c->GetOrigin().x, c->GetOrigin().y - 8.0), true);
    // If the sample's layout puts a CAM or a wire at this point, the three checks do not apply and
    // are passed over.
    if (!mode->CamAt(inside.x, inside.y) && !mode->WireAt(inside.x, inside.y)) {
        EXPECT_EQ(mode->HitTest(inside.x, inside.y, false), c);
        EXPECT_EQ(mode->HitTest(inside.x, inside.y, true), nullptr);
        // The help ids tell the places apart: 1518 for a contact, 1520 for the chip's border, 1528
        // for its free inside and 1530 for the empty sheet.
        EXPECT_EQ(view->HelpPopupIdAt(inside.x, inside.y), 1528);
    }
    EXPECT_EQ(view->HelpPopupIdAt(r.right + 200, r.bottom + 200), 1530);
}

TEST_F(ProgramFixture, ObstaclesHoldCamBodiesAndChipBands)
{
    start(false);
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), designSample("OneChip.vmo")));
    view->viewport()->repaint();
    view->GetViewState()->BuildObstacleList();
    CAMg* g3 = camNamed("Gain_3");
    ASSERT_NE(g3, nullptr);
    // Records are counted by owner id. A CAM must give one solid record and a chip four bands,
    // which leave its inside open for the wires.
    int camRecords = 0, chipRecords = 0;
    for (const AvoidanceObject& o : view->Model().obstacleList) {
        camRecords += o.id == g3->GetId();
        chipRecords += o.id == chips()[0]->GetId();
    }
    EXPECT_EQ(camRecords, 1);
    EXPECT_EQ(chipRecords, 4);
    // The chip's top band reaches above the frame by the type caption.
    GrafUtil* gu = view->GetGrafUtil();
    RECT r = normalized(chips()[0]->GetDeviceRect());
    // The frame is known in device pixels and the obstacles in logical units, so the edge is
    // converted before the two are compared.
    double top = gu->DeviceToLogical(r.left, r.top, true).y;
    bool found = false;
    // Looks at the first record with the chip's id and no further one, so the check relies on the
    // top band coming first among the four.
    for (const AvoidanceObject& o : view->Model().obstacleList)
        if (o.id == chips()[0]->GetId() && !found) {
            found = true;
            EXPECT_LT(o.rect.top, top - 0.45);
        }
}

// The obstacle list as the view keeps it reads as one built afresh from every body and wire, after each
// change of the design between two builds.
TEST_F(ProgramFixture, TheKeptObstacleListReadsAsOneBuiltAfresh)
{
    start();
    chip* c = chips()[0];
    view->viewport()->repaint();
    VEMOViewModel& model = view->Model();
    // Builds the expected list: the bodies first, then the segments of each wire in list order.
    // The vectors are compared element by element, so this order is part of what the kept list
    // must match. Bodies whose rectangle is all zeroes are left out here, so the kept list must
    // not hold them either.
    const auto fresh = [&] {
        AvoidanceList bodies;
        model.CollectBodyObstacles(bodies, nullptr);
        std::vector<std::pair<int, std::array<double, 4>>> all;
        for (const AvoidanceObject& o : bodies)
            if (o.rect.left != 0 || o.rect.top != 0 || o.rect.right != 0 || o.rect.bottom != 0)
                all.push_back({o.id, {o.rect.left, o.rect.top, o.rect.right, o.rect.bottom}});
        for (CompoundWire* w : model.wireList)
            for (const AvoidanceObject& o : w->GetSegmentRects())
                all.push_back({o.id, {o.rect.left, o.rect.top, o.rect.right, o.rect.bottom}});
        return all;
    };
    // Asks the mode to bring the model's list up to date and copies it into the same form, ids and
    // edges, so that the two compare exactly and without a tolerance.
    const auto kept = [&] {
        view->GetViewState()->BuildObstacleList();
        std::vector<std::pair<int, std::array<double, 4>>> all;
        for (const AvoidanceObject& o : model.obstacleList)
            all.push_back({o.id, {o.rect.left, o.rect.top, o.rect.right, o.rect.bottom}});
        return all;
    };
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    // Declared outside the steps because later steps use the CAMs that the first one places. The
    // steps therefore depend on their order, and b is not used again after the step that deletes
    // it.
    CAMg* a = nullptr;
    CAMg* b = nullptr;
    CAMg* d = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"CAMs placed", [&] {
             a = placeCam(c, "Left", 25, 130);
             b = placeCam(c, "Middle", 112, 125);
             d = placeCam(c, "Right", 200, 130);
             view->viewport()->repaint();
         }},
        {"a wire routed around a CAM",
         [&] { meshes.ConnectContacts(a->FindContactByName("out1"), d->FindContactByName("in1")); }},
        {"a CAM moved and drawn", [&] {
             // Moves the middle CAM, which the first wire was routed around, so a body changes
             // while the wires keep their points.
             b->MoveByOffset(DPoint(0.0, 6.0));
             view->viewport()->repaint();
         }},
        {"a second wire", [&] { meshes.ConnectContacts(b->FindContactByName("out1"), d->FindContactByName("in2")); }},
        {"the wires rerouted", [&] { WiringOperations::RerouteWiresOf(nullptr); }},
        {"the chip dragged (not drawn yet)", [&] { c->MoveBy(12, 8); }},
        {"the chip drawn", [&] { view->viewport()->repaint(); }},
        {"a CAM deleted", [&] {
             Singleton<CAMManager>::Instance()->DeleteCAM(b);
             view->viewport()->repaint();
         }},
        {"a wire deleted", [&] { WiringOperations::DeleteWire(model.wireList.back()); }},
        {"scrolled", [&] {
             view->ScrollWithoutModeHooks(POINT{40, 30});
             view->viewport()->repaint();
         }},
        {"zoomed in", [&] {
             view->ZoomIn();
             view->viewport()->repaint();
         }},
    };
    // The first build gives the view something to keep. Without it the first change would not show
    // whether an old list is corrected.
    EXPECT_EQ(kept(), fresh());
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        EXPECT_EQ(kept(), fresh());
    }
}

// The walks of a net inside a scope find the wires through an index kept from scope to scope: after
// each change it finds what a walk without the index finds, in the same order.
TEST_F(ProgramFixture, TheKeptWalkIndexWalksAsTheListDoes)
{
    start();
    chip* c = chips()[0];
    view->viewport()->repaint();
    VEMOViewModel& model = view->Model();
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    CAMg* a = placeCam(c, "Left", 25, 130);
    CAMg* b = placeCam(c, "Middle", 112, 125);
    CAMg* d = placeCam(c, "Right", 200, 130);
    // Collects, for each contact of each CAM, the objects connected to it, in the order the walk
    // finds them. The scope sits in an optional, so it lives for the length of this call when
    // indexed is true and does not exist otherwise; the same loop thus gives both answers.
    const auto walks = [&](bool indexed) {
        std::optional<ConnectionWalkScope> scope;
        if (indexed)
            scope.emplace();
        std::vector<std::vector<Drawable*>> all;
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            for (const auto& k : (*it)->GetContacts()) {
                std::vector<Drawable*> objects;
                CollectConnectedObjects(k.get(), model.wireList, objects);
                all.push_back(objects);
            }
        return all;
    };
    EXPECT_EQ(walks(true), walks(false));
    // Each step builds on the ones before. The third, for example, connects to Right's in1, where
    // the first wire already ends, so it joins that net instead of starting another.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a wire", [&] { meshes.ConnectContacts(a->FindContactByName("out1"), d->FindContactByName("in1")); }},
        {"a second net", [&] { meshes.ConnectContacts(b->FindContactByName("out1"), d->FindContactByName("in2")); }},
        {"a contact joined at a node that splits a wire",
         [&] { meshes.ConnectContacts(b->FindContactByName("in1"), d->FindContactByName("in1")); }},
        {"the wires rerouted", [&] { WiringOperations::RerouteWiresOf(nullptr); }},
        {"a wire deleted", [&] { WiringOperations::DeleteWire(model.wireList[0]); }},
        {"a CAM deleted with its contacts", [&] {
             // The contacts go with their CAM, so an index that still held them from the last walk
             // would point at deleted objects.
             Singleton<CAMManager>::Instance()->DeleteCAM(b);
             view->viewport()->repaint();
         }},
        {"a wire again", [&] { meshes.ConnectContacts(a->FindContactByName("out1"), d->FindContactByName("in2")); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        walks(true); // the index is kept from here to the next walk
        // A refused connection is thrown as a std::string. Catching it here records the failure
        // and lets the remaining steps run.
        try {
            change();
        } catch (const std::string& refusal) {
            ADD_FAILURE() << refusal;
        }
        EXPECT_EQ(walks(true), walks(false));
    }
}

// A connect costs what it connects: the wires it indexes for the connection check, the wires its
// route and the obstacle list look at and the obstacles the route scans, per net of the last chip
// wired, stay the same whether 4 or 16 chips were wired before (they grew with the design before).
TEST_F(ProgramFixture, AConnectCostsWhatItConnectsNotTheDesign)
{
    start();
    VEMOViewModel& model = view->Model();
    WireMeshManager& meshes = *Singleton<WireMeshManager>::Instance();
    const auto lastChipsWork = [&](int count) {
        // Takes away the default chip or the chips of the previous run, so both runs start from an
        // empty sheet.
        model.ClearWorkspace();
        std::vector<std::pair<Contact*, Contact*>> ends;
        for (int i = 0; i < count; ++i) {
            // The chips stand in rows of eight, 110 units apart: chip 9 lands in column 1 of row
            // 1, at x 5 + 110 = 115 and y 10 + 110 = 120.
            chip* c = model.CreateChip(0, 5 + 110 * (i % 8), 10 + 110 * (i / 8));
            c->Draw();
            CAMg* a = placeCam(c, "Left", 25, 130);
            CAMg* b = placeCam(c, "Middle", 112, 125);
            CAMg* d = placeCam(c, "Right", 200, 130);
            for (CAMg* cam : {a, b, d})
                cam->Draw();
            // Each chip gives two nets, Left to Middle and Middle to Right, so the last two
            // entries of ends belong to the last chip.
            ends.emplace_back(a->FindContactByName("out1"), b->FindContactByName("in1"));
            ends.emplace_back(b->FindContactByName("out1"), d->FindContactByName("in1"));
        }
        WiringWork before;
        for (size_t k = 0; k < ends.size(); ++k) {
            // The counters are copied when two connections remain. With 4 chips ends has 8 entries
            // and the copy is made at k = 6. Subtracting it leaves the work for the last chip's
            // two nets, whatever was counted earlier.
            if (k + 2 == ends.size())
                before = gWiringWork;
            EXPECT_TRUE(meshes.ConnectContacts(ends[k].first, ends[k].second)) << k;
        }
        // Each connection must have produced one wire; a failed or merged one would make the
        // measured work meaningless.
        EXPECT_EQ(model.wireList.size(), ends.size());
        return std::array<uint64_t, 3>{gWiringWork.wiresIndexed - before.wiresIndexed,
                                       gWiringWork.wiresLookedAt - before.wiresLookedAt,
                                       gWiringWork.obstaclesVisited - before.obstaclesVisited};
    };
    const std::array<uint64_t, 3> small = lastChipsWork(4), large = lastChipsWork(16);
    const char* const names[] = {"wires indexed", "wires looked at", "obstacles visited"};
    // The larger design may cost a quarter more plus 4. If the small one counts 20, the limit is
    // 20 + 5 + 4 = 29, while work growing with the number of chips would come to about 80.
    for (size_t i = 0; i < small.size(); ++i)
        EXPECT_LE(large[i], small[i] + small[i] / 4 + 4) << names[i] << ": " << small[i] << " at 4 chips";
}

// A chip's CAMs, in id order, are those the CAM manager holds with the chip as owner, also inside a
// connection walk's scope (where they are indexed) as CAMs come, go and leave the chip.
TEST_F(ProgramFixture, AChipsCamsFollowTheManagerInsideAWalkScope)
{
    start();
    chip* c = chips()[0];
    view->viewport()->repaint();
    // The reference answer: it goes through all CAMs of the manager and keeps those whose owner id
    // is the chip's, without using the chip's own lookup.
    const auto owned = [c] {
        std::vector<CAMg*> out;
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            if ((*it)->GetOwnerId() == c->GetId())
                out.push_back(*it);
        return out;
    };
    CAMg* a = placeCam(c, "Left", 25, 130);
    // Lives until the end of the test, so every change below happens while the scope is open and
    // has to show through it.
    ConnectionWalkScope walks;
    // Null until the second step places it, so the first step also checks that FindCAM() gives
    // null for a name the chip does not have yet.
    CAMg* b = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as placed", [] {}},
        {"a CAM placed", [&] { b = placeCam(c, "Middle", 112, 125); }},
        {"a CAM deleted", [&] { Singleton<CAMManager>::Instance()->DeleteCAM(a); }},
        {"a CAM placed again", [&] { a = placeCam(c, "Right", 200, 130); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        EXPECT_EQ(vemo::camsOfChip(c), owned());
        EXPECT_EQ(c->FindCAM("Middle"), b);
        // Guards against two empty lists agreeing. It also holds when just one of the CAMs placed
        // here is present, because the default chip brings at least one of its own.
        EXPECT_GE(owned().size(), 2u);
    }
    // The CAM stays alive in the manager and loses only its owner, so the chip's list must shrink
    // although nothing was deleted.
    b->SetOwner(nullptr);
    EXPECT_EQ(vemo::camsOfChip(c), owned()) << "a CAM that left the chip";
    EXPECT_EQ(c->FindCAM("Middle"), nullptr);
}

TEST_F(ProgramFixture, WireRoutesAroundACamBody)
{
    start();
    chip* c = chips()[0];
    view->viewport()->repaint();
    CAMg* a = placeCam(c, "Left", 25, 130);
    CAMg* b = placeCam(c, "Middle", 112, 125);
    CAMg* d = placeCam(c, "Right", 200, 130);
    view->viewport()->repaint();
    // As a mode does after objects moved.
    view->GetViewState()->BuildObstacleList();
    // A connection that cannot be made is reported by a thrown std::string, which would otherwise
    // end the test without a clear message.
    ASSERT_NO_THROW(Singleton<WireMeshManager>::Instance()->ConnectContacts(a->FindContactByName("out1"),
                                                                            d->FindContactByName("in1")));
    view->viewport()->repaint();
    ASSERT_EQ(view->Model().wireList.size(), 1u);
    CompoundWire* w = view->Model().wireList[0];
    const auto& pts = w->Points();
    ASSERT_GE(pts.size(), 2u);
    // Copied and put in order, so that left is below right and top below bottom for the shrinking
    // and the comparisons that follow.
    DRect body = b->GetExtentRect();
    body.NormalizeRect();
    // The straight line between the contacts crosses the middle CAM; the route does not. (The extent
    // holds the contact squares; the route may pass between them and the body.)
    body = DRect(body.left + 0.3, body.top + 0.3, body.right - 0.3, body.bottom - 0.3);
    // Each segment is sampled at 21 points, both ends included; on one 10 units long they lie 0.5
    // apart. The comparisons are strict, so a route running exactly along the shrunken border is
    // allowed.
    for (size_t i = 1; i < pts.size(); ++i)
        for (int k = 0; k <= 20; ++k) {
            DPoint p(pts[i - 1].x + (pts[i].x - pts[i - 1].x) * k / 20.0,
                     pts[i - 1].y + (pts[i].y - pts[i - 1].y) * k / 20.0);
            EXPECT_FALSE(p.x > body.left && p.x < body.right && p.y > body.top && p.y < body.bottom)
                << "segment " << i << " point " << p.x << "," << p.y;
        }
    // Two points would be one straight segment, so a detour needs at least three.
    EXPECT_GT(pts.size(), 2u) << "not a straight line";
}

namespace {

// A mode that does nothing by itself.
struct QuietState : ViewState
{
    explicit QuietState(CVEMOView* v) : ViewState(v) {}
    void OnLButtonDown(unsigned, int, int) override {}
    void OnLButtonUp(unsigned, int, int) override {}
    void OnMouseMove(unsigned, int, int) override {}
    void OnRButtonDown(unsigned, int, int) override {}
    void OnRButtonUp(unsigned, int, int) override {}
    void OnChar(unsigned, unsigned, unsigned) override {}
    void OnKeyDown(unsigned, unsigned, unsigned) override {}
    void OnKeyUp(unsigned, unsigned, unsigned) override {}
    // False means the command was not taken, so the view goes on to handle it itself.
    bool OnCommand(unsigned, long) override { return false; }
    void OnCaptureChanged(QWidget*) override {}
};

// Takes the single command 33020, the one kCmdZoomIn sends in the dispatch test, and counts its
// own destructions. The count is static because it has to outlive the object, so a test sets it to
// 0 before relying on it.
struct CountingState : QuietState
{
    static inline int destroyed = 0;
    explicit CountingState(CVEMOView* v) : QuietState(v) {}
    ~CountingState() override { ++destroyed; }
    bool OnCommand(unsigned id, long) override { return id == 33020; }
};

// Writes its creation and destruction into a shared log. The log is static, since the entry about
// the deletion has to remain when the object is gone.
struct OrderState : QuietState
{
    static inline std::vector<std::string> log;
    std::string name;
    OrderState(CVEMOView* v, std::string n) : QuietState(v), name(std::move(n))
    {
        log.push_back("new " + name);
    }
    // Adds " current" if the view still names this object as its mode while it is being deleted.
    // An entry without that word proves that the successor was already installed.
    ~OrderState() override
    {
        log.push_back("delete " + name + (GetView()->GetViewState() == this ? " current" : ""));
    }
};

} // namespace

TEST_F(ProgramFixture, NewModeIsInstalledBeforeTheOldOneGoes)
{
    start();
    OrderState::log.clear();
    view->SetViewState(new OrderState(view, "a"));
    // SetViewState() takes over the new object and deletes the previous one, so the test must not
    // delete either of them.
    view->SetViewState(new OrderState(view, "b"));
    EXPECT_EQ(OrderState::log, (std::vector<std::string>{"new a", "new b", "delete a"}));
    // The reset command replaces the mode too, and the same order must hold there: the last entry
    // is "delete b" without " current".
    view->OnCommand(kCmdEditModeReset);
    EXPECT_EQ(OrderState::log.back(), "delete b");
}

TEST_F(ProgramFixture, CommandsGoToTheModeFirst)
{
    start();
    double zoom = view->GetGrafUtil()->GetZoom();
    view->SetViewState(new CountingState(view));
    // True comes back although the zoom does not change: the mode's answer is passed on and the
    // view's own handling is left out.
    EXPECT_TRUE(view->OnCommand(kCmdZoomIn));
    EXPECT_EQ(view->GetGrafUtil()->GetZoom(), zoom) << "the mode took it";
    // The mode declines this command, so it falls through to the view, which zooms out.
    EXPECT_TRUE(view->OnCommand(kCmdZoomOut));
    EXPECT_LT(view->GetGrafUtil()->GetZoom(), zoom);
}

TEST_F(ProgramFixture, FocusLossEndsTheModeUnlessAMenuOpens)
{
    start();
    CountingState::destroyed = 0;
    view->SetViewState(new CountingState(view));
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(view, &popup);
    // The change of mode may be queued, so the events are run before each count; a 0 read too
    // early would prove nothing.
    QApplication::processEvents();
    EXPECT_EQ(CountingState::destroyed, 0);
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(view, &away);
    QApplication::processEvents();
    EXPECT_EQ(CountingState::destroyed, 1);
    // With the mode gone the view must not be left without one; it falls back to the edit mode.
    EXPECT_NE(dynamic_cast<EditState*>(view->GetViewState()), nullptr);
}

// ---- zoom and scrolling

TEST(ViewZoom, StepsOfZoomInAndOut)
{
    // Each row gives a zoom and the expected next step in and out. The steps are 1/3, 1/2, 1 and
    // 2. A value in between goes to its neighbour, 0.4 to 0.5 or 1/3; the ends stay where they
    // are; values beyond them come back to the nearest end, so 5.0 gives 2.0 in both directions.
    struct Case
    {
        double from, in, out;
    } cases[] = {{2.0, 2.0, 1.0}, {1.0 / 3.0, 0.5, 1.0 / 3.0}, {0.4, 0.5, 1.0 / 3.0},       {1.5, 2.0, 1.0},
                 {1.0, 2.0, 0.5}, {0.5, 1.0, 1.0 / 3.0},       {0.2, 1.0 / 3.0, 1.0 / 3.0}, {5.0, 2.0, 2.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CVEMOView::NextZoomIn(c.from), c.in) << c.from;
        EXPECT_DOUBLE_EQ(CVEMOView::NextZoomOut(c.from), c.out) << c.from;
    }
}

TEST_F(ProgramFixture, ZoomSetsTheScrollSizes)
{
    start();
    GrafUtil* gu = view->GetGrafUtil();
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 1.0);
    EXPECT_EQ(view->GetTotalSize(), QSize(2000, 1500));
    const QSize client = view->viewport()->size();
    // The scroll range is what the window does not show: on a viewport 800 wide the maximum would
    // be 2000 - 800 = 1200.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 2000 - client.width());
    view->OnCommand(kCmdZoomIn);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 2.0);
    EXPECT_EQ(view->GetTotalSize(), QSize(4000, 3000));
    // Already at the largest step, so a second zoom in changes nothing. The two zooms out below
    // then go from 2 by way of 1 to 0.5.
    view->OnCommand(kCmdZoomIn);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 2.0);
    view->OnCommand(kCmdZoomOut);
    view->OnCommand(kCmdZoomOut);
    EXPECT_DOUBLE_EQ(gu->GetZoom(), 0.5);
    EXPECT_EQ(view->GetTotalSize(), QSize(1000, 750));
}

TEST_F(ProgramFixture, WheelAndArrowKeysDoNotScroll)
{
    start();
    view->OnCommand(kCmdZoomIn);
    // The enlarged sheet leaves room to scroll, and a position away from the corner would show a
    // movement in either direction.
    view->ScrollToPosition(POINT{100, 100});
    POINT before = view->GetScrollPosition();
    // An angle delta of -120 is one notch of an ordinary wheel turned towards the user. The event
    // goes to the viewport, where Qt delivers wheel events of a scroll area, while the keys below
    // go to the view itself.
    QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }
    POINT after = view->GetScrollPosition();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

// ---- the main menu and the frame

TEST_F(ProgramFixture, MainMenuHoldsTheChipTypesAndTheDynamicConfigItem)
{
    start();
    // The caller owns this menu, hence the delete at the end of the test.
    BCMenu* menu = frame->BuildMainMenu();
    BCMenu* chipsMenu = FindSubMenuByText(menu, "Insert new chip");
    ASSERT_NE(chipsMenu, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < chipsMenu->GetMenuItemCount(); ++i) {
        std::string t;
        chipsMenu->GetItemText(i, t, false);
        texts.push_back(t);
    }
    // The empty text is the separator between the two groups of chip types.
    EXPECT_EQ(texts, (std::vector<std::string>{"KP410R06", "KP310R06", "", "KP411R06", "KP311R06"}));
    EXPECT_NE(chipsMenu->FindAction(33125), nullptr);
    std::string sixth;
    // Item positions count from 0, so 5 is the sixth entry of the menu.
    menu->GetItemText(5, sixth, false);
    EXPECT_EQ(sixth, "&Dynamic Config.");
    for (const char* name : {"&Configure", "Target", "&Tools"})
        EXPECT_NE(FindSubMenuByText(menu, name), nullptr) << name;
    EXPECT_EQ(FindSubMenuByText(menu, "no such"), nullptr);
    delete menu;
}

TEST_F(ProgramFixture, ChipCommandsNeedAChipAndOthersReportNotAvailable)
{
    start();
    // The new design came with a chip; it is removed to reach the state in which chip commands are
    // disabled.
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    EXPECT_FALSE(view->IsCommandEnabled(33022));
    EXPECT_FALSE(view->IsCommandEnabled(kCmdUndo));
    EXPECT_TRUE(view->IsCommandEnabled(kCmdZoomIn));
    view->InsertChip(2, false);
    EXPECT_TRUE(view->IsCommandEnabled(33022));
    EXPECT_TRUE(view->IsCommandEnabled(33030));
    // Cleared so that the count of one below refers to the unknown command alone.
    boxTexts.clear();
    EXPECT_FALSE(frame->OnCommand(33157)); // an id no command has
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_NE(boxTexts[0].find("not available"), std::string::npos);
}

TEST_F(ProgramFixture, WindowPlacementIsKeptAcrossTwoStarts)
{
    start();
    frame->setGeometry(120, 80, 640, 480);
    // Lets the window system's answer to the new geometry arrive before it is read as the value to
    // compare with.
    QApplication::processEvents();
    QRect saved = frame->normalGeometry();
    frame->SavePlacement();
    // 1 stands for a normal window. The default of -1 would show that nothing had been written.
    EXPECT_EQ(vemo::GetProfileInt("Window", "showCmd", -1), 1);
    // The first window is destroyed before the second start, which then has only the stored values
    // to go by, as on the next run of the program.
    frame.reset();

    start();
    unsigned showCmd = frame->RestorePlacement();
    EXPECT_EQ(showCmd, 1u);
    EXPECT_EQ(frame->geometry().topLeft(), saved.topLeft());
    EXPECT_EQ(frame->geometry().size(), saved.size());
}

TEST(MainFramePlacement, ShowCommandsMapToWindowStates)
{
    // Only 2 and 3 have a state of their own, minimized and maximized; other numbers, unknown ones
    // included, give a plain window.
    EXPECT_EQ(CMainFrame::WindowStateOf(0), Qt::WindowNoState);
    EXPECT_EQ(CMainFrame::WindowStateOf(1), Qt::WindowNoState);
    EXPECT_EQ(CMainFrame::WindowStateOf(2), Qt::WindowMinimized);
    EXPECT_EQ(CMainFrame::WindowStateOf(3), Qt::WindowMaximized);
    EXPECT_EQ(CMainFrame::WindowStateOf(5), Qt::WindowNoState);
    EXPECT_EQ(CMainFrame::WindowStateOf(99), Qt::WindowNoState);
}

TEST_F(ProgramFixture, PlacementBeyondTheScreenIsPulledBack)
{
    start();
    vemo::WriteProfileInt("Window", "flags", 0);
    vemo::WriteProfileInt("Window", "showCmd", 2);
    // Describes a window 600 wide and 460 high whose left edge lies far to the right of an
    // ordinary screen.
    vemo::WriteProfileInt("Window", "x1", 5000);
    vemo::WriteProfileInt("Window", "y1", 40);
    vemo::WriteProfileInt("Window", "x2", 5600);
    vemo::WriteProfileInt("Window", "y2", 500);
    EXPECT_EQ(frame->RestorePlacement(), 2u);
    const int screenWidth = QGuiApplication::primaryScreen()->size().width();
    // The left edge is brought back to 32 pixels before the right border, so on a screen 1920 wide
    // it lands at 1888 and a strip stays within reach of the mouse.
    EXPECT_EQ(frame->geometry().left(), screenWidth - 32);
    // A record with a value missing is ignored.
    QRect before = frame->geometry();
    // -1 counts as missing, and one missing value discards the whole record: the window keeps the
    // geometry it had.
    vemo::WriteProfileInt("Window", "y1", -1);
    frame->RestorePlacement();
    EXPECT_EQ(frame->geometry(), before);
}

// ---- start-up

TEST(CommandLine, SwitchesAndFileNames)
{
    QTemporaryDir dir;
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        CommandLineParser p;
        // Switches are recognized without regard to case. A relative name is made absolute against
        // the current folder at parsing time, so a later change of folder does not affect it.
        p.Parse({"-NoSplash", "designs/a.vmo"});
        EXPECT_FALSE(p.showSplash);
        EXPECT_EQ(p.shellCommand, CommandLineParser::FileOpen);
        EXPECT_EQ(p.fileName, (QDir(dir.path()).absoluteFilePath("designs/a.vmo")).toStdString());
    }
    {
        CommandLineParser p;
        // The file name may come before the switches, and an absolute path is kept as given.
        p.Parse({"/tmp/x.vmo", "-NOCRASHHANDLER"});
        EXPECT_EQ(p.fileName, "/tmp/x.vmo");
        EXPECT_TRUE(p.noCrashHandler);
        EXPECT_TRUE(p.showSplash);
    }
    {
        // The automation switch alone keeps the splash screen.
        CommandLineParser p;
        p.Parse({"-Automation"});
        EXPECT_TRUE(p.runAutomated);
        EXPECT_TRUE(p.showSplash);
        EXPECT_EQ(p.shellCommand, CommandLineParser::FileNew);
    }
    {
        CommandLineParser p;
        p.Parse({"-RegServer"});
        EXPECT_TRUE(p.registerServer);
        CommandLineParser q;
        // An unknown switch such as -x does not disturb the ones that are recognized.
        q.Parse({"-unregserver", "-x"});
        EXPECT_TRUE(q.unregisterServer);
    }
    QDir::setCurrent(old);
}

TEST(Recovery, RenamingNeverReplacesAFile)
{
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString() + "/";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the renaming looks at the folder.
    auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write(folder + "Recover.vmo", "new");
    write(folder + "Recover 01-02-26 0304.vmo", "earlier");
    // The time stamp is passed in, so the result does not depend on the clock. The plain name is
    // taken by the earlier file, so the number (2) is added; the next renaming with the same stamp
    // finds both names taken and gets (3).
    std::string renamed = CVEMOApp::RenameRecoveryFile(folder + "Recover.vmo", "01-02-26 0304");
    EXPECT_EQ(renamed, folder + "Recover 01-02-26 0304 (2).vmo");
    EXPECT_EQ(read(folder + "Recover 01-02-26 0304.vmo"), "earlier");
    EXPECT_EQ(read(renamed), "new");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "Recover.vmo")));
    // The first renaming moved the recovery file away, so a new one is needed for the second.
    write(folder + "Recover.vmo", "third");
    EXPECT_EQ(CVEMOApp::RenameRecoveryFile(folder + "Recover.vmo", "01-02-26 0304"),
              folder + "Recover 01-02-26 0304 (3).vmo");
}

TEST_F(ProgramFixture, RelativeDesignPathOnTheCommandLineOpens)
{
    QDir::setCurrent(QString::fromStdString(std::string(VEMO_FIXTURES_DIR)));
    CVEMOApp app;
    ASSERT_TRUE(app.InitInstance({"-nosplash", "-nocrashhandler", "designs/OneChip.vmo"}));
    ASSERT_NE(app.GetMainFrame(), nullptr);
    // The path given was relative, but the document must hold the absolute one.
    EXPECT_EQ(app.GetMainFrame()->GetDocument().GetPathName(), designSample("OneChip.vmo"));
    EXPECT_EQ(chips().size(), 1u);
    EXPECT_NE(camNamed("Gain_1"), nullptr);
    // The view works in the design folder.
    EXPECT_EQ(QDir::currentPath().toStdString() + "/", GetCircuitsFolder());
    // Ends the program's run while app still exists; its destructor follows at the end of the
    // test.
    app.ExitInstance();
}

// The start-up makes the status bar after reading the design: the shown window has one bar with the
// message the edit mode left and the three greyed lock-key panes.
TEST_F(ProgramFixture, StartUpShowsOneStatusBarWithItsMessageAndIndicators)
{
    CVEMOApp app;
    ASSERT_TRUE(app.InitInstance({"-nosplash", "-nocrashhandler", designSample("OneChip.vmo")}));
    CMainFrame* main = app.GetMainFrame();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    // The search goes through all descendants, so a second bar anywhere inside the window would be
    // counted.
    const QList<QStatusBar*> bars = main->findChildren<QStatusBar*>();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars[0]->isVisible());
    EXPECT_EQ(bars[0]->currentMessage().toStdString(), "For Help, Press F1");
    std::vector<std::string> panes;
    // Only labels placed directly on the bar are taken; labels nested in other widgets would not
    // be panes.
    for (QLabel* l : bars[0]->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        EXPECT_FALSE(l->isEnabled()) << l->text().toStdString();
        panes.push_back(l->text().toStdString());
    }
    EXPECT_EQ(panes, (std::vector<std::string>{"CAP", "NUM", "SCRL"}));
    EXPECT_EQ(main->IndicatorTexts(), (std::vector<std::string>{"For Help, Press F1", "CAP", "NUM", "SCRL"}));
    app.ExitInstance();
}

TEST_F(ProgramFixture, RecoveryDesignOpensModifiedWithoutAPathAndIsRenamed)
{
    // The recovery file has to be in place before InitInstance(), which looks for it during
    // start-up.
    QDir().mkpath(QString::fromStdString(root + "program/Recovery"));
    QFile::copy(QString::fromStdString(designSample("OneChip.vmo")),
                QString::fromStdString(root + "program/Recovery/Recover.vmo"));
    // Presses the button labelled "Yes" wherever it stands among the four possible places.
    // Button(i) can be null, hence the test before its text is read.
    VMMsgBox::SetAutoAnswer([](VMMsgBox& box) {
        for (int i = 0; i < 4; ++i)
            if (box.Button(i) && box.Button(i)->text() == "Yes")
                box.PressButton(VMMsgBox::kButtonIds[i]);
    });
    CVEMOApp app;
    ASSERT_TRUE(app.InitInstance({"-nosplash", "-nocrashhandler"}));
    CVEMODoc& doc = app.GetMainFrame()->GetDocument();
    // The recovered design counts as unsaved work: it is modified and has no path, so a plain save
    // cannot write to the recovery file's name.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_EQ(chips().size(), 1u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(root + "program/Recovery/Recover.vmo")));
    // Exactly one file remains although Recover.vmo is gone, so it was renamed and not deleted.
    EXPECT_EQ(QDir(QString::fromStdString(root + "program/Recovery")).entryList(QDir::Files).size(), 1);
    // Clears the unsaved state before the exit, so there are no changes left to ask about.
    doc.SetModifiedFlag(false);
    app.ExitInstance();
}

TEST_F(ProgramFixture, SoundNamesMatchWithoutRegardToCase)
{
    // The returned path carries the spelling found on disk, not the one asked for: folder and file
    // name are both matched without regard to case, so "vmdata/BELL.wav" gives "VMdata/bell.wav".
    // A name without a match gives an empty text.
    EXPECT_EQ(VEMOViewModel::FindSoundFile("VMdata/error.wav"),
              std::string(VEMO_BIN_DIR) + "/VMdata/ERROR.WAV");
    EXPECT_EQ(VEMOViewModel::FindSoundFile("ERROR.WAV"), std::string(VEMO_BIN_DIR) + "/error.wav");
    EXPECT_EQ(VEMOViewModel::FindSoundFile("vmdata/BELL.wav"),
              std::string(VEMO_BIN_DIR) + "/VMdata/bell.wav");
    EXPECT_EQ(VEMOViewModel::FindSoundFile("VMdata/none.wav"), "");
}

TEST_F(ProgramFixture, FailedSelfTestEndsTheProgramWithThree)
{
    // This style runs the test program afresh for the child process instead of going on in a bare
    // fork, which matters once Qt may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With an empty program folder the constructor of the view must end the process with code 3.
    // That happens in a child process, so the other tests go on.
    EXPECT_EXIT(
        {
            vemo::ScopedProgramFolder empty(root + "program");
            CVEMOView v;
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(ProgramFixture, ChipsLeftOfTheSheetAreDroppedByTheirCorner)
{
    start();
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    // The chip's centre lies on the sheet, its left edge does not.
    chip* c = view->Model().CreateChip(2, -5.0, 10.0);
    // The origin is the chip's centre. It lies right of 0 although the left edge stands at -5, so
    // a check on the centre alone would keep this chip.
    ASSERT_GT(c->GetOrigin().x, 0.0);
    view->Model().CreateChip(1, 40.0, 10.0);
    std::string path = root + "edge.vmo";
    ASSERT_TRUE(view->Model().SaveCircuit(path));
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
    ASSERT_EQ(chips().size(), 1u);
    // The chip of type 1, at x 40, is the one that survives saving and opening; dropping the other
    // does not mark the design as modified.
    EXPECT_EQ(chips()[0]->GetChipType(), 1);
    EXPECT_FALSE(frame->GetDocument().IsModified());
}

TEST_F(ProgramFixture, CloseRequestDiscardsOrSavesFirst)
{
    // Answers each file dialog with an empty name, as a cancelled prompt does. The setting is
    // static, so the previous function is kept and put back at the end.
    DocumentManager::FileDialog previous = DocumentManager::SetFileDialog(
        [](const std::string&, const std::string&, bool, const std::string&) { return std::string(); });
    {
        CVEMOApp app;
        ASSERT_TRUE(app.InitInstance({"-nosplash", "-nocrashhandler"}));
        CMainFrame* f = app.GetMainFrame();
        ASSERT_TRUE(f->isVisible());
        // Save first, on a design never saved whose name prompt is cancelled: the window stays.
        f->GetDocument().SetModifiedFlag(true);
        // -1 asks for a save before closing and 0, further down, for closing without one. A
        // cancelled name prompt must break off the close and leave the design modified.
        app.PostCloseRequest(-1);
        // The events are run twice, so that an event posted while the first round handles the
        // request is dealt with as well.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->GetDocument().IsModified());
        // Discard: the window closes without asking.
        boxTexts.clear();
        app.PostCloseRequest(0);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_FALSE(f->isVisible());
        EXPECT_FALSE(f->GetDocument().IsModified());
        EXPECT_TRUE(boxTexts.empty());
        app.ExitInstance();
    }
    DocumentManager::SetFileDialog(previous);
}

TEST_F(ProgramFixture, MenuItemRunsItsCommandOnceAfterTheMenuIsRebuilt)
{
    CVEMOApp app;
    ASSERT_TRUE(app.InitInstance({"-nosplash", "-nocrashhandler"}));
    WindowMessageEvent rebuild(CVEMOApp::WM_REBUILD_MENU);
    // sendEvent() returns after the event is handled, so the menu is already rebuilt here. The
    // pointer is fetched afterwards, since one taken earlier could belong to the replaced menu.
    QCoreApplication::sendEvent(&app, &rebuild);
    BCMenu* menu = app.GetMainFrame()->GetMainMenu();
    ASSERT_NE(menu, nullptr);
    BCMenu* dynamic = menu->GetSubMenuAt(5);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_NE(dynamic->FindAction(int(kCmdStateDriven)), nullptr);
    QAction* zoomOut = menu->FindAction(int(kCmdZoomOut));
    ASSERT_NE(zoomOut, nullptr);
    zoomOut->trigger();
    // One zoom out leads from 1 to 0.5. Had the rebuilt item been connected twice, the command
    // would run twice and the zoom would end at 1/3.
    EXPECT_DOUBLE_EQ(app.GetMainFrame()->GetView()->GetGrafUtil()->GetZoom(), 0.5);
    app.ExitInstance();
}

TEST_F(ProgramFixture, PreferencesComeFromAndGoToTheSettingsFile)
{
    const std::string ini = root + "VEMO.ini";
    // Written before start(), because the view takes its preferences from the file when it is set
    // up. The first number is the chip type and the second the frequency.
    ASSERT_TRUE(vemo::WritePrivateProfileString("Settings", "Chip", "1 8000 0", ini));
    start();
    CPreferenceSheet& prefs = view->GetPreferences();
    EXPECT_EQ(prefs.chipPage.defaultChipType, 1);
    EXPECT_FLOAT_EQ(prefs.chipPage.defaultFrequency, 8000.0f);
    // A changed default frequency reaches the next new chip.
    prefs.chipPage.defaultFrequency = 2500.0f;
    chip* c = view->InsertChip(0, false);
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->masterClock, 2500.0);
    // Destroying the frame writes the preferences back. Reading them with the default "ERROR"
    // separates a missing entry from a wrong one, and the changed frequency appears without
    // decimals.
    frame.reset();
    EXPECT_EQ(vemo::GetPrivateProfileString("Settings", "Chip", "ERROR", ini), "1 2500 0");
}
