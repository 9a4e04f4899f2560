// What the sheet shows, on the screen and on the printed picture page: every library CAM's symbol,
// signal generators and oscilloscope probes, and the whole design fitted to the page.
#include "ViewFixture.h"

#include "app/CamPlacement.h"
#include "cam/anbitmap.h"
#include "simulation/SimulationEquations.h"
#include "simulation/instruments/sProbe.h"
#include "simulation/oProbe.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>

using viewtest::qrect;
using viewtest::ViewFixture;

namespace {

int channelDistance(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The share of the rectangle's pixels that stand clearly apart from the ground colour.
double standingOut(const QImage& img, QRect r, QRgb ground)
{
    r = r.intersected(img.rect());
    if (r.isEmpty())
        return 0.0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += channelDistance(img.pixel(x, y), ground) > 60;
    return double(n) / double(r.width() * r.height());
}

double darkShare(const QImage& img, QRect r)
{
    r = r.intersected(img.rect());
    if (r.isEmpty())
        return 0.0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 64;
    return double(n) / double(r.width() * r.height());
}

std::vector<std::string> familyCamIds(const std::string& family)
{
    std::vector<std::string> ids;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(VEMO_DATA_DIR) + "/Libraries/" + family))
        if (e.path().extension() == ".cam")
            ids.push_back(e.path().stem().string());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class SheetPicture : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
        vemo::SetSimulationInterpreterFolder(VEMO_BIN_DIR);
        start();
        view->GetPreferences().camPage.showDialogOnCreate = 0;
        ASSERT_EQ(chips().size(), 1u);
        c = chips()[0];
    }

    QImage screen()
    {
        view->viewport()->repaint();
        QApplication::processEvents();
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The picture page printed onto a white page image, and the factor from window pixels to it.
    QImage paper(double& scale)
    {
        QImage page(1700, 2200, QImage::Format_RGB32);
        page.fill(Qt::white);
        view->printLayout.pageWidth = page.width();
        view->printLayout.pageHeight = page.height();
        {
            QPainter p(&page);
            view->OnPrint(p, 1);
        }
        // The whole sheet across the page's width.
        const QSize sheet = view->GetGrafUtil()->GetSheetExtent();
        scale = double(page.width()) / (sheet.width() * view->GetGrafUtil()->GetZoom());
        return page;
    }

    // A window rectangle of the sheet (no scroll) on the printed page.
    static QRect onPaper(QRect r, double scale)
    {
        return QRect(int(r.left() * scale), int(r.top() * scale), std::max(1, int(r.width() * scale)),
                     std::max(1, int(r.height() * scale)));
    }

    Contact* cellContact(const std::string& cell, const std::string& pin)
    {
        CAMg* cam = c->FindCAM(cell);
        return cam ? cam->FindContactByName(pin) : nullptr;
    }

    chip* c = nullptr;
};

} // namespace

// Every CAM of the library shows its symbol on the chip in every chip colour and on white paper, where
// it is drawn, not printed as a solid dark box.
TEST_F(SheetPicture, EveryLibraryCamSymbolShowsOnTheSheetAndOnPaper)
{
    const std::vector<std::string> ids = familyCamIds("KPx11 Standard");
    ASSERT_GE(ids.size(), 20u);
    const COLORREF grounds[] = {gdi::RGB(0, 0, 0),   gdi::RGB(64, 32, 32),    gdi::RGB(128, 128, 128),
                                gdi::RGB(0, 0, 128), gdi::RGB(255, 255, 255), gdi::RGB(255, 255, 204)};
    COLORREF& background = view->GetPreferences().displayPage.colours[8];
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        std::string error;
        CAMg* cam = vemo::MakeCAM(c, view->GetGrafUtil(), id, id + "_1", 50, 50, {0, -1, -1, -1}, error);
        ASSERT_NE(cam, nullptr) << error;
        EXPECT_NE(cam->GetCurrentBitmap()->GetName(), "DEFAULT") << "the CAM names a symbol of its own";
        for (COLORREF ground : grounds) {
            background = ground;
            const QImage img = screen();
            const QRect symbol = qrect(cam->GetBoundingRect());
            ASSERT_GT(symbol.width(), 10);
            EXPECT_GT(standingOut(img, symbol, gdi::toQColor(ground).rgb()), 0.1)
                << "on the chip colour " << std::hex << ground;
        }
        background = gdi::RGB(0, 0, 0);
        screen();
        const QRect symbol = qrect(cam->GetBoundingRect());
        double scale = 0;
        const QImage page = paper(scale);
        const QRect printed = onPaper(symbol.translated(view->GetGrafUtil()->GetScrollPosition().x,
                                                        view->GetGrafUtil()->GetScrollPosition().y),
                                      scale);
        EXPECT_GT(standingOut(page, printed, qRgb(255, 255, 255)), 0.03);
        EXPECT_LT(darkShare(page, printed), 0.6);
        Singleton<CAMManager>::Instance()->DeleteCAM(cam);
    }
}

// A generator on an input pin and a probe on an output cell are seen on the screen and on paper; a
// reloaded probe is drawn at its contact again.
TEST_F(SheetPicture, GeneratorAndProbeAreDrawnOnTheSheetAndOnPaper)
{
    screen();
    Contact* pin = cellContact("InputCell1", "In_pos");
    Contact* tip = cellContact("OutputCell1", "In");
    ASSERT_TRUE(pin && tip);
    auto* g = new sProbe(view->GetGrafUtil());
    ASSERT_TRUE(g->AttachToContact(pin));
    view->Model().AddSignalGenerator(g);
    oProbe* p = view->Model().AttachOscilloscopeProbe(tip);
    ASSERT_NE(p, nullptr);
    const QRgb black = qRgb(0, 0, 0);
    QImage img = screen();
    const QRect generator = qrect(g->GetPictureRect()), probe = qrect(p->GetBitmapRect());
    ASSERT_GT(generator.width(), 4);
    ASSERT_GT(probe.width(), 4);
    EXPECT_GT(standingOut(img, generator, black), 0.1);
    EXPECT_GT(standingOut(img, probe, black), 0.1);

    double scale = 0;
    const QImage page = paper(scale);
    const POINT scroll = view->GetGrafUtil()->GetScrollPosition();
    EXPECT_GT(
        standingOut(page, onPaper(generator.translated(scroll.x, scroll.y), scale), qRgb(255, 255, 255)),
        0.05);
    EXPECT_GT(standingOut(page, onPaper(probe.translated(scroll.x, scroll.y), scale), qRgb(255, 255, 255)),
              0.05);

    const std::string path = root + "program/Circuits/instruments.vmo";
    ASSERT_TRUE(view->Model().SaveCircuit(path));
    ASSERT_TRUE(frame->OpenDocumentFile(frame->GetDocument(), path));
    QApplication::processEvents();
    ASSERT_EQ(view->Model().probeList.size(), 1u);
    ASSERT_EQ(view->Model().generatorList.size(), 1u);
    img = screen();
    auto* again = static_cast<oProbe*>(view->Model().probeList.front());
    auto* source = static_cast<sProbe*>(view->Model().generatorList.front());
    ASSERT_NE(again->FindContact(), nullptr);
    const QRect reloaded = qrect(again->GetBitmapRect());
    const POINT at = view->GetGrafUtil()->LogicalToDevice(again->FindContact()->GetLocation(), true);
    EXPECT_TRUE(reloaded.adjusted(-2, -2, 2, 2).contains(QPoint(at.x, at.y)))
        << "the probe hangs at its contact";
    EXPECT_GT(standingOut(img, reloaded, black), 0.1);
    EXPECT_GT(standingOut(img, qrect(source->GetPictureRect()), black), 0.1);
}

// The picture page holds the whole sheet, fitted to the page: a chip in the sheet's far corner, out of
// the window's sight, is printed, at its place on the sheet.
TEST_F(SheetPicture, PrintedPictureHoldsTheWholeDesign)
{
    GrafUtil& gu = *view->GetGrafUtil();
    chip* far = view->CreateChip(2, 80, 80);
    screen();
    const RECT r = normalized(far->GetDeviceRect());
    const POINT scroll = gu.GetScrollPosition();
    ASSERT_GT(r.bottom, view->viewport()->height()) << "the chip lies beyond the window";
    double scale = 0;
    const QImage page = paper(scale);
    // The page keeps the sheet's shape: below the picture the page stays white.
    const QSize sheet = gu.GetSheetExtent();
    const int pictureHeight = int(page.width() * double(sheet.height()) / sheet.width());
    EXPECT_EQ(standingOut(page, QRect(0, pictureHeight + 4, page.width(), page.height() - pictureHeight - 4),
                          qRgb(255, 255, 255)),
              0.0);
    const QRect farOnPaper = onPaper(
        QRect(QPoint(r.left + scroll.x, r.top + scroll.y), QPoint(r.right + scroll.x, r.bottom + scroll.y)),
        scale);
    ASSERT_LT(farOnPaper.bottom(), page.height());
    // Its red frame, on the page at its place.
    int red = 0;
    for (int y = farOnPaper.top() - 2; y <= farOnPaper.bottom() + 2; ++y)
        for (int x = farOnPaper.left() - 2; x <= farOnPaper.right() + 2; ++x)
            if (page.rect().contains(x, y)) {
                const QRgb p = page.pixel(x, y);
                red += qRed(p) > 180 && qGreen(p) < 100 && qBlue(p) < 100;
            }
    EXPECT_GT(red, farOnPaper.width()) << "the far chip's frame is printed";
    // And the first chip, near the sheet's corner, too.
    const RECT first = normalized(c->GetDeviceRect());
    const QRect firstOnPaper = onPaper(QRect(QPoint(first.left + scroll.x, first.top + scroll.y),
                                             QPoint(first.right + scroll.x, first.bottom + scroll.y)),
                                       scale);
    EXPECT_GT(standingOut(page, firstOnPaper.adjusted(-2, -2, 2, 2), qRgb(255, 255, 255)), 0.0);
}

// Asked for the active chip with none active, the view makes the first chip active and repaints the
// sheet, so its highlight shows at once; asked without the flag it changes nothing.
TEST_F(SheetPicture, ActivatingTheFirstChipRepaintsTheSheet)
{
    struct PaintCount : QObject
    {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    c->SetHighlight(0);
    QImage plain = screen();
    view->viewport()->installEventFilter(&paints);

    ASSERT_EQ(view->GetActiveChip(false), c);
    QApplication::processEvents();
    EXPECT_FALSE(c->IsHighlighted());
    EXPECT_EQ(paints.n, 0);

    ASSERT_EQ(view->GetActiveChip(true), c);
    EXPECT_TRUE(c->IsHighlighted());
    QApplication::processEvents();
    EXPECT_GT(paints.n, 0) << "the sheet is repainted";
    view->viewport()->removeEventFilter(&paints);
    // The repainted sheet shows the chip's highlight.
    const QImage lit = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect frame = qrect(c->GetDeviceRect()).adjusted(-3, -3, 3, 3);
    int changed = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x)
            if (plain.valid(x, y) && lit.valid(x, y) && plain.pixel(x, y) != lit.pixel(x, y))
                ++changed;
    EXPECT_GT(changed, 0);
}
