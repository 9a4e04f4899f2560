// What the view shows of a small design, checked on its grabbed picture: at two zooms every element the
// sheet draws, inside the rectangle it was drawn at, against its own bitmap or its colour of the scheme;
// the resource meter closed and open; the meter in the drag image and on the clipboard's picture.
#include "ViewFixture.h"

#include "app/SelectionManager.h"
#include "cam/anbitmap.h"
#include "cam/io_cells.h"
#include "chip/ResourceMeter.h"
#include "foundation/EditableText.h"
#include "platform/BCMenu.h"
#include "simulation/instruments/InstrumentPictures.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"
#include "wiring/CompoundWire.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <functional>

using viewtest::qrect;
using viewtest::ViewFixture;

namespace viewpicture {

// The test's colour scheme, in the preferences' order: every entry its own colour, none of them a
// colour of the program's bitmaps.
const COLORREF kScheme[10] = {
    gdi::RGB(250, 60, 20),  // active chip border
    gdi::RGB(20, 250, 60),  // inactive chip border
    gdi::RGB(250, 210, 40), // active chip text
    gdi::RGB(40, 210, 250), // inactive chip text
    gdi::RGB(230, 230, 90), // active resource panel text
    gdi::RGB(90, 230, 230), // inactive resource panel text
    gdi::RGB(230, 90, 230), // selected resource panel item text
    gdi::RGB(70, 20, 90),   // selected chip background
    gdi::RGB(10, 30, 50),   // unselected chip background
    gdi::RGB(255, 140, 10), // selected item colour
};

QRgb rgbOf(COLORREF c)
{
    return gdi::toQColor(c).rgb() & 0xFFFFFF;
}

QRgb pixelAt(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// The share of the rectangle that shows the bitmap, stretched to it pixel by nearest pixel; with
// transparent set, the bitmap's black pixels are not counted. Outside the picture counts as not shown.
double showsBitmap(const QImage& pic, const QRect& r, const QImage& bitmap, bool transparent = false)
{
    if (r.isEmpty() || bitmap.isNull())
        return 0.0;
    const QImage b = bitmap.convertToFormat(QImage::Format_RGB32);
    int same = 0, counted = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const QRgb want = pixelAt(b, x * b.width() / r.width(), y * b.height() / r.height());
            if (transparent && want == 0)
                continue;
            ++counted;
            same += pic.valid(r.left() + x, r.top() + y) && pixelAt(pic, r.left() + x, r.top() + y) == want;
        }
    return counted ? double(same) / counted : 0.0;
}

// The bitmap's own size at a corner.
double showsBitmapAt(const QImage& pic, QPoint corner, const QImage& bitmap)
{
    return showsBitmap(pic, QRect(corner, bitmap.size()), bitmap);
}

int colourCount(const QImage& pic, const QRect& r, QRgb colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += pic.valid(x, y) && pixelAt(pic, x, y) == colour;
    return n;
}

// Pixels of text in a colour on a ground: the colour itself, or where a glyph's edge blends it with the
// ground, at least half of it.
int textPixels(const QImage& pic, const QRect& r, QRgb text, QRgb ground)
{
    const int t[3] = {qRed(text), qGreen(text), qBlue(text)},
              g[3] = {qRed(ground), qGreen(ground), qBlue(ground)};
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(t[i] - g[i]) > std::abs(t[k] - g[k]))
            k = i;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!pic.valid(x, y))
                continue;
            const QRgb p = pixelAt(pic, x, y);
            const int v[3] = {qRed(p), qGreen(p), qBlue(p)};
            const double alpha = double(v[k] - g[k]) / (t[k] - g[k]);
            bool blend = alpha >= 0.5 && alpha <= 1.02;
            for (int i = 0; i < 3 && blend; ++i)
                blend = std::abs(v[i] - (alpha * t[i] + (1 - alpha) * g[i])) <= 12;
            n += blend;
        }
    return n;
}

double colourShare(const QImage& pic, const QRect& r, QRgb colour)
{
    return r.isEmpty() ? 0.0 : double(colourCount(pic, r, colour)) / (r.width() * r.height());
}

// The places in the rectangle where the whole bitmap shows exactly.
int placesOf(const QImage& pic, const QRect& r, const QImage& bitmap)
{
    const QImage b = bitmap.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = r.top(); y + b.height() - 1 <= r.bottom(); ++y)
        for (int x = r.left(); x + b.width() - 1 <= r.right(); ++x) {
            bool all = true;
            for (int j = 0; j < b.height() && all; ++j)
                for (int i = 0; i < b.width() && all; ++i)
                    all = pic.valid(x + i, y + j) && pixelAt(pic, x + i, y + j) == pixelAt(b, i, j);
            n += all;
        }
    return n;
}

QImage meterImage(int id)
{
    meterres::registerImages();
    return BCMenu::BitmapResource(id).toImage();
}

// The tinted image of a selected symbol: every channel kept only as far as the highlight colour has it.
QImage tinted(const QImage& source, COLORREF colour)
{
    QImage t = source.convertToFormat(QImage::Format_RGB32);
    const QRgb c = rgbOf(colour);
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            t.setPixel(x, y, t.pixel(x, y) & (c | 0xFF000000u));
    return t;
}

// The pixels of a straight, axis-aligned segment of window points.
std::vector<QPoint> segmentPixels(POINT a, POINT b)
{
    std::vector<QPoint> out;
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int i = 0; i <= n; ++i)
        out.emplace_back(a.x + (n ? (b.x - a.x) * i / n : 0), a.y + (n ? (b.y - a.y) * i / n : 0));
    return out;
}

class ViewPicture : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        start();
        // Big enough for the chip and its open panel at zoom 2.
        frame->resize(1900, 1500);
        ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), sampleCopy("OneChip.vmo")));
        QApplication::processEvents();
        view->GetPreferences().camPage.showDialogOnCreate = 0;
        view->GetPreferences().displayPage.enableSound = 0;
        std::copy(std::begin(kScheme), std::end(kScheme), view->GetPreferences().displayPage.colours.begin());
        ASSERT_EQ(chips().size(), 1u);
        c = chips()[0];
    }

    QWidget* sheet() const { return view->viewport(); }

    QImage grab()
    {
        sheet()->repaint();
        QApplication::processEvents();
        return sheet()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    void clickAt(QPoint p)
    {
        QTest::mouseMove(sheet(), p);
        QTest::mouseClick(sheet(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }

    QPoint centre(RECT r) const
    {
        r = normalized(r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    QRect sheetRect(const DRect& r) const { return qrect(view->GetGrafUtil()->LogicalToDeviceRect(r, true)); }

    std::vector<CAMg*> cams(bool cells) const
    {
        std::vector<CAMg*> out;
        CAMManager& m = *Singleton<CAMManager>::Instance();
        for (auto it = m.Begin(); it != m.End(); ++it)
            if ((dynamic_cast<io_cells*>(*it) != nullptr) == cells)
                out.push_back(*it);
        return out;
    }

    ResourceMeter& meter() const { return c->GetResourceMeter(); }
    bool lit() const { return c->IsHighlighted(); }

    // What the meter shows on a picture whose pixel (0, 0) is the window point origin.
    void expectMeter(const QImage& pic, QPoint origin, const std::string& where)
    {
        SCOPED_TRACE(where);
        const ResourceMeter& m = meter();
        if (!m.IsOpen()) {
            EXPECT_GT(showsBitmap(pic, qrect(m.toggleRect).translated(-origin),
                                  meterImage(lit() ? meterres::kArrowActive : meterres::kArrowInactive)),
                      0.98)
                << "the closed panel's arrow tab";
            return;
        }
        EXPECT_GT(showsBitmapAt(pic, QPoint(m.titleRect.left + 1, m.titleRect.top + 1) - origin,
                                meterImage(lit() ? meterres::kTitleActive : meterres::kTitleInactive)),
                  0.98)
            << "the title \"Resource Panel\"";
        EXPECT_GT(showsBitmap(pic, qrect(m.toggleRect).translated(-origin),
                              meterImage(lit() ? meterres::kCloseActive : meterres::kCloseInactive)),
                  0.98)
            << "the close button";
    }

    chip* c = nullptr;
};

} // namespace viewpicture

using namespace viewpicture;

// OneChip at zoom 2 and 1: the chip's outline, captions and labels, the cells with their pins, every CAM,
// the wires through their nodes, the generator and the probe, the meter's tab; the meter opened by a
// click on its tab with its title, close button, rows and cap and opamp icons; a selected CAM and wire
// and a wire's segment marks.
TEST_F(ViewPicture, EveryElementOfOneChipShowsInItsRectangle)
{
    ASSERT_FALSE(meter().IsOpen());
    ASSERT_EQ(view->Model().generatorList.size(), 1u);
    ASSERT_EQ(view->Model().probeList.size(), 2u);
    ASSERT_FALSE(view->Model().wireList.empty());
    const double start = view->GetGrafUtil()->GetZoom();
    for (const auto& [key, zoom] : {std::pair{Qt::Key_I, 2.0}, std::pair{Qt::Key_O, 1.0}}) {
        QTest::keyClick(sheet(), key);
        ASSERT_DOUBLE_EQ(view->GetGrafUtil()->GetZoom(), zoom) << "from " << start;
        SCOPED_TRACE(zoom);
        QImage pic = grab();

        // What the generator and the probes cover, drawn over the chip and the cells' pins; and what the
        // cells cover of the chip's frame.
        std::vector<QRect> instruments, overFrame;
        for (Drawable* g : view->Model().generatorList)
            instruments.push_back(qrect(static_cast<sProbe*>(g)->GetPictureRect()));
        for (Drawable* p : view->Model().probeList)
            instruments.push_back(qrect(static_cast<oProbe*>(p)->GetBitmapRect()));
        auto underInstrument = [&](const QRect& r) {
            return std::any_of(instruments.begin(), instruments.end(),
                               [&](const QRect& i) { return i.intersects(r); });
        };
        overFrame = instruments;
        for (CAMg* cell : cams(true)) {
            overFrame.push_back(qrect(cell->GetBoundingRect()));
            for (const auto& k : cell->GetContacts())
                overFrame.push_back(qrect(k->GetWindowRect()));
        }
        auto edgeShare = [&](int y, int left, int right, QRgb colour) {
            int on = 0, all = 0;
            for (int x = left; x <= right; ++x)
                if (std::none_of(overFrame.begin(), overFrame.end(),
                                 [&](const QRect& o) { return o.contains(x, y); })) {
                    ++all;
                    on += pixelAt(pic, x, y) == colour;
                }
            return double(on) / std::max(all, 1);
        };

        // The chip: its frame in the border colour, its body in the fill colour.
        const RECT d = normalized(c->GetDeviceRect());
        const QRgb border = rgbOf(kScheme[lit() ? 0 : 1]), text = rgbOf(kScheme[lit() ? 2 : 3]);
        EXPECT_GT(edgeShare(d.top, d.left, d.right, border), 0.95) << "top edge";
        EXPECT_GT(edgeShare(d.bottom, d.left, d.right, border), 0.95) << "bottom edge";
        EXPECT_GT(colourShare(pic, qrect(d).adjusted(2, 2, -2, -2), rgbOf(kScheme[8])), 0.5) << "body";
        const QRgb sheetGround = rgbOf(view->GetGrafUtil()->GetBackgroundColor());
        EXPECT_GE(textPixels(pic, qrect(c->GetTypeCaptionRect()), text, sheetGround), 4) << "type caption";
        for (EditableText* label :
             {c->GetNameLabel(), c->GetId1Label(), c->GetId2Label(), c->GetLoadOrderLabel()}) {
            ASSERT_NE(label, nullptr);
            EXPECT_GE(textPixels(pic, qrect(label->GetRect()), text, sheetGround), 4)
                << "label " << label->GetText();
        }

        // The cells and CAMs in their own pictures, their contacts in their colour, the pins numbered.
        const std::vector<CAMg*> cells = cams(true), symbols = cams(false);
        ASSERT_EQ(cells.size(), 6u);
        ASSERT_EQ(symbols.size(), 3u);
        for (const std::vector<CAMg*>* group : {&cells, &symbols})
            for (CAMg* cam : *group) {
                SCOPED_TRACE(cam->GetInstanceName());
                const QImage source = cam->GetCurrentBitmap()->ToImage();
                EXPECT_GT(showsBitmap(pic, qrect(cam->GetBoundingRect()), source), 0.75) << "symbol";
                for (const auto& k : cam->GetContacts()) {
                    const RgbColor n = k->GetNormalColor();
                    const QRect square = qrect(k->GetWindowRect());
                    if (underInstrument(square))
                        continue;
                    EXPECT_GT(
                        colourShare(pic, square, qRgb(n.GetRed(), n.GetGreen(), n.GetBlue()) & 0xFFFFFF), 0.6)
                        << "contact " << k->GetName();
                    if (k->GetDisplayPinNumber())
                        EXPECT_GE(colourCount(pic,
                                              square.adjusted(-30 * int(zoom), -12 * int(zoom),
                                                              30 * int(zoom), 12 * int(zoom)),
                                              qRgb(0, 255, 255) & 0xFFFFFF),
                                  4)
                            << "pin number of " << k->GetName();
                }
            }

        // The wires in their colours, also where they meet at a node.
        GrafUtil& gu = *view->GetGrafUtil();
        for (CompoundWire* w : view->Model().wireList) {
            const QRgb colour = rgbOf(w->GetColor());
            int on = 0, all = 0;
            for (size_t i = 0; i + 1 < w->Points().size(); ++i)
                for (const QPoint& p : segmentPixels(gu.LogicalToDevice(w->Points()[i], true),
                                                     gu.LogicalToDevice(w->Points()[i + 1], true))) {
                    ++all;
                    on += pic.valid(p) && pixelAt(pic, p.x(), p.y()) == colour;
                }
            EXPECT_GT(double(on) / std::max(all, 1), 0.8) << "wire " << w->GetId();
        }
        // A node draws nothing itself: the wires that meet there show it.
        const auto& nodes = Singleton<WireNodeManager>::Instance()->GetNodes();
        ASSERT_FALSE(nodes.empty());
        for (WireNode* n : nodes) {
            const POINT p = gu.LogicalToDevice(n->GetLocation(), true);
            int meeting = 0;
            for (CompoundWire* w : view->Model().wireList)
                meeting += colourCount(pic, QRect(p.x - 1, p.y - 1, 3, 3), rgbOf(w->GetColor())) > 0;
            EXPECT_GT(meeting, 0) << "node " << n->GetId();
        }

        // The generator's and the probe's pictures at their contacts.
        auto* generator = static_cast<sProbe*>(view->Model().generatorList.front());
        EXPECT_GT(showsBitmap(pic, qrect(generator->GetPictureRect()),
                              vemo::generatorPicture(generator->GetPictureId())),
                  0.9)
            << "generator";
        for (Drawable* d : view->Model().probeList) {
            auto* probe = static_cast<oProbe*>(d);
            EXPECT_GT(showsBitmap(pic, qrect(probe->GetBitmapRect()),
                                  oProbe::LoadBitmap(probe->GetBitmapId()), true),
                      0.9)
                << "probe " << probe->GetId();
        }

        // The meter: its tab; a click on it opens the panel with its title, close button, rows and icons;
        // a click on the close button closes it again.
        expectMeter(pic, QPoint(0, 0), "closed");
        clickAt(centre(meter().toggleRect));
        ASSERT_TRUE(meter().IsOpen());
        pic = grab();
        expectMeter(pic, QPoint(0, 0), "open");
        const QRgb rowText = rgbOf(kScheme[lit() ? 4 : 5]);
        int iconRows = 0;
        for (const auto& row : meter().GetRows()) {
            SCOPED_TRACE(row->name);
            const QRect band = qrect(row->rect);
            if (row->name != "cap" && row->name != "opamp") {
                if (row->name == "Power")
                    EXPECT_GE(textPixels(pic, band, rowText, rgbOf(kScheme[8])), 4) << "power text";
                continue;
            }
            ++iconRows;
            const bool cap = row->name == "cap";
            const int freeUnits = row->capacity - row->used;
            EXPECT_EQ(placesOf(pic, band, meterImage(cap ? meterres::kCapFree : meterres::kOpampFree)),
                      freeUnits);
            EXPECT_EQ(placesOf(pic, band, meterImage(cap ? meterres::kCapUsed : meterres::kOpampUsed)),
                      row->used);
        }
        EXPECT_EQ(iconRows, 8) << "a cap and an opamp row in each of the four blocks";
        clickAt(centre(meter().toggleRect));
        ASSERT_FALSE(meter().IsOpen());
        expectMeter(grab(), QPoint(0, 0), "closed again");
    }

    // A wire under the mouse shows its segment marks, exclusive-or over what lies under them.
    CompoundWire* marked = nullptr;
    for (CompoundWire* w : view->Model().wireList)
        if (w->Points().size() >= 4 && (!marked || w->Points().size() > marked->Points().size()))
            marked = w;
    ASSERT_NE(marked, nullptr);
    GrafUtil& gu = *view->GetGrafUtil();
    const QImage plain = grab();
    const auto& pts = marked->Points();
    const POINT a = gu.LogicalToDevice(pts[1], true), b = gu.LogicalToDevice(pts[2], true);
    QTest::mouseMove(sheet(), QPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
    QApplication::processEvents();
    const QImage marks = grab();
    const QRgb wireColour = rgbOf(marked->GetColor());
    int segments = 0;
    for (size_t i = 1; i + 2 < pts.size(); ++i) {
        if (pts[i].x != pts[i + 1].x && pts[i].y != pts[i + 1].y)
            continue; // a slanted segment has no mark
        const DPoint mid((pts[i].x + pts[i + 1].x) / 2, (pts[i].y + pts[i + 1].y) / 2);
        const QRect r = sheetRect(DRect(mid.x - 0.175, mid.y - 0.175, mid.x + 0.175, mid.y + 0.175))
                            .adjusted(1, 1, -1, -1);
        ++segments;
        int xored = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                xored += pixelAt(marks, x, y) == (pixelAt(plain, x, y) ^ wireColour);
        EXPECT_GT(double(xored) / (r.width() * r.height()), 0.6) << "mark of segment " << i;
    }
    EXPECT_GT(segments, 0);

    // A clicked CAM shows its tinted picture, a clicked wire the highlight colour.
    CAMg* cam = cams(false).front();
    clickAt(centre(cam->GetBoundingRect()));
    ASSERT_TRUE(Singleton<SelectionManager>::Instance()->IsSelected(cam));
    QImage pic = grab();
    EXPECT_GT(showsBitmap(pic, qrect(cam->GetBoundingRect()),
                          tinted(cam->GetCurrentBitmap()->ToImage(), kScheme[9])),
              0.75)
        << "selected CAM";
    const QPoint onWire((a.x + b.x) / 2, (a.y + b.y) / 2);
    clickAt(onWire);
    ASSERT_TRUE(Singleton<SelectionManager>::Instance()->IsSelected(marked));
    pic = grab();
    int on = 0, all = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        for (const QPoint& p :
             segmentPixels(gu.LogicalToDevice(pts[i], true), gu.LogicalToDevice(pts[i + 1], true))) {
            ++all;
            on += pixelAt(pic, p.x(), p.y()) == rgbOf(kScheme[9]);
        }
    EXPECT_GT(double(on) / all, 0.8) << "selected wire";
}

// The chip picked up by its frame: the drag image shows its meter, closed and open; a copy puts the same
// picture on the clipboard.
TEST_F(ViewPicture, DragImageAndClipboardPictureShowTheMeter)
{
    SelectionManager& selection = *Singleton<SelectionManager>::Instance();
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        if (meter().IsOpen() != open)
            clickAt(centre(meter().toggleRect));
        ASSERT_EQ(meter().IsOpen(), open);
        grab();
        const RECT d = normalized(c->GetDeviceRect());
        const QPoint onFrame((d.left + d.right) / 2, d.top);
        clickAt(onFrame);
        ASSERT_TRUE(selection.IsSelected(c));

        QTest::mousePress(sheet(), Qt::LeftButton, {}, onFrame);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(sheet(), onFrame + QPoint(3 * step, 0));
        ASSERT_TRUE(selection.IsDragging());
        const RECT bounds = selection.GetSelectionBounds(false, false);
        expectMeter(selection.GetDragImage().convertToFormat(QImage::Format_RGB32),
                    QPoint(bounds.left, bounds.top), "drag image");
        QTest::mouseMove(sheet(), onFrame);
        QTest::mouseRelease(sheet(), Qt::LeftButton, {}, onFrame);
        QApplication::processEvents();
        ASSERT_FALSE(selection.IsDragging());

        QTest::keyClick(frame.get(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->hasImage());
        const QImage copied = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32);
        const RECT b = selection.GetSelectionBounds(false, false);
        EXPECT_EQ(copied.size(), QSize(b.right - b.left, b.bottom - b.top));
        expectMeter(copied, QPoint(b.left, b.top), "clipboard picture");
        QTest::keyClick(sheet(), Qt::Key_Escape);
    }

    // Rendered while another target is given, the picture gives that target back and no other.
    selection.AddToSelection(c);
    GrafUtil& gu = *view->GetGrafUtil();
    QImage elsewhere(10, 10, QImage::Format_RGB32);
    {
        CDC dc(&elsewhere);
        CGuDC given(&dc, &gu);
        EXPECT_FALSE(selection.RenderSelectionBitmap().isNull());
        EXPECT_EQ(gu.GetTargetDC(), &dc);
    }
    EXPECT_EQ(gu.GetTargetDC(), nullptr);
    EXPECT_FALSE(gu.IsTargetGiven());
}
