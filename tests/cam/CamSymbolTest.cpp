// The CAM symbol on the sheet: scaled images, the contact layout drawn into an image, extent, menu.
#include "CAMgTestSupport.h"
#include "GrafTestSupport.h"
#include "cam/CamCommands.h"
#include "cam/Contact.h"
#include "cam/anbitmap.h"
#include "foundation/GrafUtil.h"
#include "platform/BCMenu.h"

#include <gtest/gtest.h>

namespace {

// A CAM whose last design-rule check can be set.
class SymbolCam : public CAMg
{
public:
    SymbolCam() : CAMg("gain") {}
    // A status of 0 makes the next Draw paint the yellow mark that ErrorMarkAtTheTopRightCorner
    // looks for.
    void SetDesignRuleFailed() { myDesignRuleStatus = 0; }
};

// Each test starts with a new CAM read from standard.cam, set to netlist "main" and symbols
// "GainBitmap body", at logical (20, 20) and zoom 1. Members are destroyed in reverse order of
// declaration, so cam goes before the gu it was given, and gu before window and scroll. Keep the
// declarations in this order.
class CamSymbolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gu = std::make_unique<GrafUtil>(&window, &scroll);
        gu->SetZoom(1.0);
        cam = std::make_unique<SymbolCam>();
        ASSERT_EQ(cam->readloadDatafromFile(camFixturePath("standard.cam")), 0);
        cam->GetAndClearLoadErrors();
        cam->SetGrafUtil(gu.get());
        cam->myCurrentNetlistName = "main";
        cam->myCurrentSymbolNames = "GainBitmap body";
        cam->MoveTo(DPoint(20.0, 20.0));
    }
    // Draws the CAM into image. The dark blue fill differs from the red of the contacts, the
    // 0x0000FF outline and the yellow mark, so a colour found by a test cannot come from the
    // background.
    void render()
    {
        image.fill(qRgb(0, 0, 128));
        CDC dc(&image);
        gu->SetTargetDC(&dc);
        cam->Draw();
        // The target is taken away while dc still exists; otherwise gu would keep a pointer to a
        // destroyed CDC after the return.
        gu->SetTargetDC(nullptr);
    }
    // Pixels of a Format_RGB32 image read back with the alpha byte set to 0xFF. The mask removes
    // it so that results compare with plain 0xRRGGBB values.
    QRgb px(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    QRgb centreOf(const RECT& r) const { return px((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    vemo::test::TestWindow window;
    vemo::test::TestScroll scroll;
    std::unique_ptr<GrafUtil> gu;
    std::unique_ptr<SymbolCam> cam;
    QImage image{2000, 1500, QImage::Format_RGB32};
};

TEST_F(CamSymbolTest, ContactsLaidOutAroundTheSymbolAtTwoZooms)
{
    for (double zoom : {1.0, 2.0}) {
        gu->SetZoom(zoom);
        render();
        const anbitmap* src = cam->GetCurrentBitmap();
        ASSERT_NE(src, nullptr);
        ASSERT_NE(cam->GetScaledBitmap(), nullptr);
        EXPECT_EQ(cam->GetScaledBitmap()->width(), RoundToInt(src->GetWidth() * zoom)) << zoom;
        const RECT b = cam->GetBoundingRect();
        // The second pass draws the same CAM again, so a count of 3 also shows that a redraw at
        // another zoom moves the contacts and does not add new ones.
        ASSERT_EQ(cam->GetContacts().size(), 3u);
        Contact* in1 = cam->FindContactByName("in1");
        Contact* in2 = cam->FindContactByName("in2");
        Contact* out1 = cam->FindContactByName("out1");
        ASSERT_TRUE(in1 && in2 && out1);
        EXPECT_EQ(in1->GetContactType(), 0);
        EXPECT_EQ(out1->GetContactType(), 8);
        for (Contact* c : {in1, in2, out1}) {
            const RECT r = c->GetDeviceRect();
            EXPECT_EQ(centreOf(r), 0xFF0000u) << c->GetName() << " at zoom " << zoom;
        }
        // Inputs sit against the left edge, the output against the right one.
        EXPECT_EQ(in1->GetDeviceRect().right, b.left - 1) << zoom;
        EXPECT_EQ(out1->GetDeviceRect().left, b.right + 1) << zoom;
        // The raw y of the line is in symbol pixels at zoom 1.
        const int y1 = (in1->GetDeviceRect().top + in1->GetDeviceRect().bottom) / 2;
        const int y2 = (in2->GetDeviceRect().top + in2->GetDeviceRect().bottom) / 2;
        // The lines of in1 and in2 lie 10 symbol pixels apart, which gives 10 device pixels at
        // zoom 1 and 20 at zoom 2. The tolerance of 1.5 takes up the rounding of the rectangles
        // and the integer halving in y1 and y2.
        EXPECT_NEAR(y2 - y1, 10 * zoom, 1.5) << zoom;
        // Not approved: outlined in blue.
        EXPECT_EQ(px(b.left, (b.top + b.bottom) / 2), 0x0000FFu) << zoom;
    }
}

TEST_F(CamSymbolTest, ImagesRebuiltOnlyWhenTheZoomChanges)
{
    render();
    // The count is taken as a base after the first draw, so the test does not depend on how many
    // builds came before. A repeated draw must add none and the step to 1.5 exactly one.
    const int first = cam->GetScaledBitmapBuildCount();
    render();
    EXPECT_EQ(cam->GetScaledBitmapBuildCount(), first);
    gu->SetZoom(1.5);
    render();
    EXPECT_EQ(cam->GetScaledBitmapBuildCount(), first + 1);
    render();
    EXPECT_EQ(cam->GetScaledBitmapBuildCount(), first + 1);
}

// CAMs of one definition that draw the same picture and lines at the same zoom share one copy of their
// images; one whose symbol leaves the lines out, or that draws at another zoom, has images of its own,
// and the others keep theirs.
TEST_F(CamSymbolTest, ImagesAreSharedByTheCamsThatDrawTheSameSymbol)
{
    // Makes a further CAM from the same file with the given symbol names and builds its images at
    // once. It uses the fixture's gu, so a later SetZoom concerns it too, but its images stay as
    // they are until it builds again. It stands at another place on the sheet, which must not
    // matter for sharing.
    auto another = [this](const std::string& symbols) {
        auto c = std::make_unique<SymbolCam>();
        EXPECT_EQ(c->readloadDatafromFile(camFixturePath("standard.cam")), 0);
        c->GetAndClearLoadErrors();
        c->SetGrafUtil(gu.get());
        c->myCurrentNetlistName = "main";
        c->myCurrentSymbolNames = symbols;
        c->MoveTo(DPoint(60.0, 20.0));
        EXPECT_TRUE(c->BuildScaledSymbolBitmaps(true));
        return c;
    };
    ASSERT_TRUE(cam->BuildScaledSymbolBitmaps(true));
    // QImage copies share their pixels until one side is written, so these two keep the zoom 1
    // pictures for the comparisons below whatever later happens to the CAM's own images.
    const QImage normal = *cam->GetScaledBitmap(), selected = *cam->GetScaledSelectedBitmap();
    auto same = another("GainBitmap body");
    // This compares addresses, not pixels. constBits does not detach, so equal pointers prove one
    // common buffer, while equal images could still be two copies.
    EXPECT_EQ(same->GetScaledBitmap()->constBits(), cam->GetScaledBitmap()->constBits());
    EXPECT_EQ(same->GetScaledSelectedBitmap()->constBits(), cam->GetScaledSelectedBitmap()->constBits());

    auto bare = another("GainBitmap");
    EXPECT_EQ(bare->GetScaledBitmap()->size(), normal.size());
    EXPECT_NE(*bare->GetScaledBitmap(), normal);
    EXPECT_NE(*bare->GetScaledSelectedBitmap(), selected);
    // The lines are what the two differ by: drawn over the bare picture they give the first one.
    QImage drawn = *bare->GetScaledBitmap();
    {
        CDC dc(&drawn);
        gu->SetTargetDC(&dc);
        // The logical point under device pixel (0, 0). Lines displayed from there start at the
        // corner of the image instead of at the CAM's place on the sheet.
        const DPoint origin = gu->DeviceToLogical(0, 0, true);
        cam->GetCombinedLineDrawing()->display(origin.x, origin.y, 1);
        gu->SetTargetDC(nullptr);
    }
    EXPECT_EQ(drawn, normal);

    gu->SetZoom(2.0);
    // The changed zoom is enough for new images here, although the argument is false. If the build
    // wrote into the shared buffer instead of making its own, the two checks on cam below would
    // fail.
    ASSERT_TRUE(same->BuildScaledSymbolBitmaps(false));
    EXPECT_EQ(same->GetScaledBitmap()->width(), 2 * normal.width());
    EXPECT_EQ(*cam->GetScaledBitmap(), normal);
    EXPECT_EQ(*cam->GetScaledSelectedBitmap(), selected);
}

TEST_F(CamSymbolTest, ScaledSizesRoundAndKeepOnePixel)
{
    const anbitmap* src = cam->GetCurrentBitmap();
    ASSERT_NE(src, nullptr);
    gu->SetZoom(1.25);
    ASSERT_TRUE(cam->BuildScaledSymbolBitmaps(true));
    EXPECT_EQ(cam->GetScaledBitmap()->width(), RoundToInt(src->GetWidth() * 1.25));
    EXPECT_EQ(cam->GetScaledBitmap()->height(), RoundToInt(src->GetHeight() * 1.25));
    // At this scale a width of 1000 would come to 1000 * 1.25 * 0.0001 = 0.125 and round to 0, and
    // a QImage without width or height is a null image. The size is therefore held at 1 by 1.
    cam->SetSymbolScale(0.0001);
    ASSERT_TRUE(cam->BuildScaledSymbolBitmaps(true));
    EXPECT_EQ(cam->GetScaledBitmap()->width(), 1);
    EXPECT_EQ(cam->GetScaledBitmap()->height(), 1);
    EXPECT_EQ(cam->GetScaledSelectedBitmap()->size(), QSize(1, 1));
}

TEST_F(CamSymbolTest, DefaultSymbolWithoutAUsableBitmap)
{
    // The test ends by checking that quiet.shown is empty: falling back to the DEFAULT bitmap
    // happens without a message to the user.
    QuietMessages quiet;
    cam->myCurrentSymbolNames = "nothing";
    // Assigning the names does not by itself drop the symbol already chosen, so the CAM is told to
    // look it up again.
    cam->InvalidateCurrentSymbol();
    const anbitmap* b = cam->GetCurrentBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetName(), "DEFAULT");
    EXPECT_TRUE(cam->BuildScaledSymbolBitmaps(true));
    EXPECT_TRUE(quiet.shown.empty());
}

TEST_F(CamSymbolTest, SelectedImageIsTintedByTheHighlightColour)
{
    ASSERT_TRUE(cam->BuildScaledSymbolBitmaps(true));
    const QImage& n = *cam->GetScaledBitmap();
    const QImage& s = *cam->GetScaledSelectedBitmap();
    const QRgb tint = qRgb(255, 0, 0); // selectedItemColor 0x0000FF is red
    // The selected image is the normal one combined with the tint by a bitwise AND: 0x80C0FF with
    // 0xFF0000 gives 0x800000, so red stays and green and blue go. Every seventh pixel each way is
    // sampled.
    for (int y = 0; y < n.height(); y += 7)
        for (int x = 0; x < n.width(); x += 7)
            ASSERT_EQ(s.pixel(x, y) & 0xFFFFFF, n.pixel(x, y) & tint & 0xFFFFFF) << x << "," << y;
}

TEST_F(CamSymbolTest, ErrorMarkAtTheTopRightCorner)
{
    render();
    const RECT b = cam->GetBoundingRect();
    cam->SetDesignRuleFailed();
    render();
    // The offset of the mark is given in logical units. The corner is converted to logical space,
    // moved 0.25 to the left and converted back, which gives the device point where the search
    // starts.
    const DRect s = gu->DeviceToLogicalRect(b.left, b.top, b.right, b.bottom, true);
    const POINT p = gu->LogicalToDevice(DPoint(s.right - 0.25, s.top), true);
    bool yellow = false;
    // One yellow pixel within 8 by 12 is enough, so the test does not depend on the exact shape of
    // the mark.
    for (int y = p.y; y < p.y + 12; ++y)
        for (int x = p.x; x < p.x + 8; ++x)
            yellow = yellow || px(x, y) == 0xFFFF00u;
    EXPECT_TRUE(yellow);
}

TEST_F(CamSymbolTest, ExtentWidensOncePerSide)
{
    render();
    const RECT b = cam->GetBoundingRect();
    const DRect body = gu->DeviceToLogicalRect(b.left, b.top, b.right, b.bottom, true);
    const DRect e = cam->GetExtentRect();
    const DRect in1 = cam->FindContactByName("in1")->GetRect();
    const DRect out1 = cam->FindContactByName("out1")->GetRect();
    // There are two inputs on the left, yet the edge moves out by 1.5 contact widths once, not
    // once per contact. With a body starting at 20 and contacts 2 wide, the extent starts at 17.
    EXPECT_NEAR(e.left, body.left - 1.5 * (in1.right - in1.left), 1e-9);
    EXPECT_NEAR(e.right, body.right + 1.5 * (out1.right - out1.left), 1e-9);
    EXPECT_DOUBLE_EQ(e.top, body.top);
    EXPECT_DOUBLE_EQ(e.bottom, body.bottom);
}

TEST_F(CamSymbolTest, OtherNetlistPrunesSavedIds)
{
    render();
    int32_t id = 0;
    // A contact's id is saved in a CAM variable named after the contact with ".unique_id" added.
    ASSERT_TRUE(cam->GetLongVariable("in2.unique_id", id));
    EXPECT_EQ(id, cam->FindContactByName("in2")->GetId());
    cam->DeleteContacts();
    cam->myCurrentNetlistName = "lowpower"; // in1 and out1 only
    // Creating the contacts of the new netlist also removes saved ids whose contact it lacks: in2
    // loses its variable, while in1, present in both netlists, keeps its own.
    cam->CreateContacts();
    EXPECT_FALSE(cam->GetLongVariable("in2.unique_id", id));
    EXPECT_TRUE(cam->GetLongVariable("in1.unique_id", id));
    EXPECT_EQ(cam->GetContacts().size(), 2u);
}

TEST_F(CamSymbolTest, HitTestFindsContactsAndBody)
{
    // The hit points below are taken from the device rectangles, so the symbol is laid out by a
    // draw first.
    render();
    const RECT b = cam->GetBoundingRect();
    EXPECT_EQ(cam->HitTest((b.left + b.right) / 2, (b.top + b.bottom) / 2), cam.get());
    const RECT r = cam->FindContactByName("out1")->GetDeviceRect();
    EXPECT_EQ(cam->HitTest((r.left + r.right) / 2, (r.top + r.bottom) / 2), cam->FindContactByName("out1"));
    EXPECT_EQ(cam->HitTest(1, 1), nullptr);
}

TEST_F(CamSymbolTest, ContextMenuOfCellsDisablesDeleteCutCopy)
{
    for (int type : {DRAWABLE_CAMG, DRAWABLE_IOCELLS}) {
        cam->SetObjectType(type);
        BCMenu menu;
        // The returned 2 is the position under which the popup is then fetched from menu.
        ASSERT_EQ(cam->BuildContextMenu(&menu), 2);
        BCMenu* popup = menu.GetSubMenuAt(2);
        ASSERT_NE(popup, nullptr);
        const bool enabled = type == DRAWABLE_CAMG;
        for (int id : {33023, 33115, 33116})
            EXPECT_EQ(popup->IsItemEnabled(id), enabled) << type << " " << id;
        EXPECT_TRUE(popup->IsItemEnabled(33086));
    }
    // The loop leaves the type at DRAWABLE_IOCELLS, for which 33023 is disabled, so it is set back
    // before the command is run.
    cam->SetObjectType(DRAWABLE_CAMG);
    EXPECT_TRUE(cam->OnContextMenuCommand(33023));
    // The code-function dialog is the view's: without it the command reports failure, with it the
    // dialog gets the CAM.
    EXPECT_FALSE(cam->OnContextMenuCommand(33103));
    // Being static, it can be written by a lambda without captures.
    static CAMg* asked = nullptr;
    vemo::setCamCodeFunctionsHandler([](CAMg& shown, QWidget*) {
        asked = &shown;
        return true;
    });
    EXPECT_TRUE(cam->OnContextMenuCommand(33103));
    // The handler is set by a free function and does not belong to this CAM, so it is removed
    // here; otherwise it would stay in force for later tests.
    vemo::setCamCodeFunctionsHandler(nullptr);
    EXPECT_EQ(asked, cam.get());
    EXPECT_FALSE(cam->OnContextMenuCommand(1));
}

} // namespace
