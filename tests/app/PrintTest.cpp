// Printing of the design: the report of the text pages, the page count, the scaling of the picture,
// and a job printed to PDF whose pages are rendered back.
#include "ViewFixture.h"

#include "app/CamPlacement.h"
#include "app/PrintLayout.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

using viewtest::ViewFixture;

namespace {

// A CAM whose status report is given by the test.
struct TipCam : CAMg
{
    explicit TipCam(std::string text) : CAMg("cam"), tip(std::move(text)) {}
    // Returns the text unchanged, so a test controls every newline that the report has to split
    // on.
    std::string GetToolTipText() override { return tip; }
    std::string tip;
};

// Every line ends with a newline, so n is also the number of newlines; 0 gives an empty string.
std::string lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "line\n";
    return s;
}

// Pages of a PDF by pdfinfo; -1 when it cannot tell.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start("pdfinfo", {path});
    // False when the program could not be started as well as after 20 seconds without an end.
    if (!p.waitForFinished(20000))
        return -1;
    // The list from split() holds its own copies, so it stays valid after the output buffer is
    // gone. The 6 below skips "Pages:", and trimming removes the padding before the number.
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (l.startsWith("Pages:"))
            return l.mid(6).trimmed().toInt();
    return -1;
}

// Page n rendered at a low resolution; null when it cannot be rendered.
QImage renderPage(const QString& pdf, int n, const QString& stem, int dpi = 40)
{
    QProcess p;
    // First and last page are both n. With -singlefile the output is named exactly stem plus
    // ".png", without a page number, and the return below relies on that name.
    p.start("pdftoppm", {"-f", QString::number(n), "-l", QString::number(n), "-r", QString::number(dpi),
                         "-singlefile", "-png", pdf, stem});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QImage();
    return QImage(stem + ".png");
}

int nonWhitePixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QRgb c = img.pixel(x, y);
            // A pixel counts when at least one channel is below 200, so near-white shades are
            // ignored but a pure yellow counts through its blue channel.
            n += qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200;
        }
    return n;
}

// The tests that look into a PDF need both tools and are skipped, not failed, when one is absent.
bool haveRenderer()
{
    return !QStandardPaths::findExecutable("pdftoppm").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

} // namespace

TEST(PrintLayoutPages, LastPageCountsFiftyFiveLinesAPage)
{
    struct Case
    {
        // The picture is page 1 and text starts on page 2, so the last page is 2 plus the lines
        // divided by 55, rounded down: 54 lines give 2, 55 give 3 and 110 give 4. Exactly 55 lines
        // therefore add an empty page.
        int lines, last;
    } cases[] = {{0, 2}, {1, 2}, {54, 2}, {55, 3}, {56, 3}, {110, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(vemo::print::LastPage(lines(c.lines)), c.last) << c.lines;
}

TEST(PrintLayoutPages, EachTextPageTakesItsFiftyFiveLines)
{
    std::string report;
    for (int i = 0; i < 60; ++i)
        report += "L" + std::to_string(i) + "\n";
    // Page 2 is the first text page and takes L0 to L54; the remaining five lines go to page 3.
    const std::string second = vemo::print::PageLines(report, 2);
    EXPECT_EQ(second.substr(0, 3), "L0\n");
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 55);
    EXPECT_EQ(vemo::print::PageLines(report, 3), "L55\nL56\nL57\nL58\nL59\n");
    EXPECT_EQ(vemo::print::PageLines(lines(55), 3), "") << "the page after exactly 55 lines is empty";
}

TEST(PrintLayoutPages, PictureFitsThePageWidthOrHeight)
{
    struct Case
    {
        // Page size, client area, expected picture size. 800x400 on a 1000 wide page becomes
        // 1000x500. 400x800 would be 2000 high at full width, more than 1400, so the height rules
        // and the width becomes 700.
        int pw, ph, cx, cy, w, h;
    } cases[] = {
        {1000, 1400, 800, 400, 1000, 500},                              // wider than the page: the page width
        {1000, 1400, 400, 800, 700, 1400},                              // tall: the page height
        {1000, 1000, 500, 500, 1000, 1000}, {1000, 1400, 0, 600, 0, 0}, // no client area: nothing to scale
        {1000, 1400, 600, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Started at -1 so that an expected 0 must really be written by PictureSize().
        int w = -1, h = -1;
        vemo::print::PictureSize(c.pw, c.ph, c.cx, c.cy, w, h);
        EXPECT_EQ(w, c.w) << c.cx << "x" << c.cy;
        EXPECT_EQ(h, c.h) << c.cx << "x" << c.cy;
    }
}

class PrintTest : public ViewFixture
{
};

TEST_F(PrintTest, ReportListsTheChipItsClocksAndItsCams)
{
    // Has to come first: it sets up the design, which then holds the one chip used below.
    start();
    ASSERT_EQ(chips().size(), 1u);
    chip* c = chips()[0];
    c->masterClock = 16000.0;
    c->systemClock = 4000.0;
    // Each printed clock is the system clock over its divisor: 4000/4 = 1000, 4000/1 = 4000,
    // 4000/8 = 500 and 4000/64 = 62.5. The master clock does not enter into it.
    for (int i = 0; i < 4; ++i)
        c->SetClockDivisor(i, std::vector<double>{4.0, 1.0, 8.0, 64.0}[i]);
    auto* cam = new TipCam("Status: fine\nGain = 2\nno newline here");
    ASSERT_EQ(cam->readloadDatafromFile(std::string(VEMO_FIXTURES_DIR) + "/cam/standard.cam"), 0);
    cam->SetOwner(c);
    Singleton<CAMManager>::Instance()->AddCAM(cam);
    auto* elsewhere = new TipCam("not this one\n");
    ASSERT_EQ(elsewhere->readloadDatafromFile(std::string(VEMO_FIXTURES_DIR) + "/cam/standard.cam"), 0);
    // In the same manager but never given an owner, so only the owner can keep it out of the
    // report.
    Singleton<CAMManager>::Instance()->AddCAM(elsewhere);

    const std::string header = "Chip Name:  " + c->GetChipName() + "\n" +
                               "Chip Type:  " + c->GetChipTypeNameText() + "\n" +
                               "     Master Clock:   16000.000\n"
                               "     System Clock:    4000.000\n"
                               "     Clock 0:    1000.000\n"
                               "     Clock 1:    4000.000\n"
                               "     Clock 2:     500.000\n"
                               "     Clock 3:      62.500\n"
                               "\n"
                               "     CAMs assigned to this chip:\n\n";
    // The chip's input/output cells come first in manager order; the CAM added last ends the chip.
    const std::string block = "          " + cam->GetModuleName() + "(Version " + cam->GetModuleVersion() +
                              "; " + cam->GetApprovalText() + ")\n" +
                              "               Status: fine\n"
                              "               Gain = 2\n"
                              "\n";
    const std::string report = vemo::print::BuildReport();
    EXPECT_EQ(report.substr(0, header.size()), header);
    // Guards the subtraction below, which would wrap around in unsigned arithmetic if the report
    // were shorter.
    ASSERT_GE(report.size(), block.size() + 2);
    EXPECT_EQ(report.substr(report.size() - block.size() - 2), block + "\n\n")
        << "the status report's last piece without a newline is left out";
    EXPECT_EQ(report.find("not this one"), std::string::npos) << "a CAM off the chip is not listed";

    // For this type the bracket closes right after the version, without the semicolon and approval
    // text seen above.
    cam->SetModuleType("OUTPUT_IO_CELL");
    EXPECT_NE(
        vemo::print::BuildReport().find("(Version " + cam->GetModuleVersion() + ")\n               Status"),
        std::string::npos)
        << "an input/output cell has no approval text";
}

TEST_F(PrintTest, DesignPrintsToPdfWithAPicturePageAndTextPages)
{
    if (!haveRenderer())
        GTEST_SKIP() << "pdftoppm and pdfinfo (poppler-utils) are not installed";
    start();
    view->viewport()->repaint();
    const QString pdf = QString::fromStdString(root + "design.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Fills printLayout.printText, which the page count on the next line reads, so it must run
    // first.
    view->OnPreparePrinting();
    const int last = vemo::print::LastPage(view->printLayout.printText);
    ASSERT_TRUE(view->PrintDesign(printer));
    // Setting this variable keeps a copy of the PDF for inspection. QFile::copy() does not
    // overwrite, so an existing file stays as it is.
    if (getenv("VEMO_SAVE_PDF"))
        QFile::copy(pdf, QString::fromLocal8Bit(getenv("VEMO_SAVE_PDF")));
    // The pages really written must agree with the number computed from the report text.
    EXPECT_EQ(pdfPages(pdf), last);
    EXPECT_EQ(view->printLayout.pageWidth, printer.width());

    const QImage picture = renderPage(pdf, 1, QString::fromStdString(root + "page1"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(nonWhitePixels(picture), 50) << "the sheet is drawn on the first page";
    const QImage text = renderPage(pdf, 2, QString::fromStdString(root + "page2"));
    ASSERT_FALSE(text.isNull());
    EXPECT_GT(nonWhitePixels(text), 50) << "the chip report is printed";
}

// A library CAM prints as the screen shows it: its yellow symbol with the black line drawing on it.
TEST_F(PrintTest, ALibraryCamPrintsWithItsLineDrawing)
{
    if (!haveRenderer())
        GTEST_SKIP() << "pdftoppm and pdfinfo (poppler-utils) are not installed";
    start();
    ASSERT_EQ(chips().size(), 1u);
    // Points the library lookup at the project's data, where MakeCAM() is to find the module.
    vemo::setFolderOverride(vemo::FolderKind::Libraries, std::string(VEMO_DATA_DIR) + "/Libraries");
    std::string error;
    ASSERT_NE(vemo::MakeCAM(chips().front(), view->GetGrafUtil(), "GainInv", "Gain_1", 50, 50,
                            {0, -1, -1, -1}, error),
              nullptr)
        << error;
    view->viewport()->repaint();
    const QString pdf = QString::fromStdString(root + "cam.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    view->OnPreparePrinting();
    ASSERT_TRUE(view->PrintDesign(printer));
    // Rendered at 200 dpi instead of the default 40, so that thin lines stay dark enough to count.
    const QImage page = renderPage(pdf, 1, QString::fromStdString(root + "cam1"), 200);
    ASSERT_FALSE(page.isNull());
    // The symbol's body: the box around its yellow pixels.
    QRect body;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            // Yellow means bright red and green with blue more than 30 below green. White fails,
            // as 255 is not below 225. Each hit extends the box by one pixel.
            if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < qGreen(c) - 30)
                body |= QRect(x, y, 1, 1);
        }
    ASSERT_TRUE(body.isValid()) << "the symbol is printed";
    // More than 10 pixels also makes the eighth cut from each side at least one pixel, which takes
    // the edge out of the count.
    ASSERT_GT(body.width(), 10);
    ASSERT_GT(body.height(), 10);
    int dark = 0;
    // Inside the frame the drawing's own lines (black on the screen too) are all that is dark.
    const QRect inside =
        body.adjusted(body.width() / 8, body.height() / 8, -body.width() / 8, -body.height() / 8);
    // QRect's bottom() and right() are the last pixels inside the rectangle, hence <= in both
    // loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += qGray(page.pixel(x, y)) < 100;
    // Asks for more dark pixels than a single one-pixel line across the area would give.
    EXPECT_GT(dark, inside.width()) << "the line drawing is on the printed symbol";
}

TEST_F(PrintTest, DesignWithoutChipsPrintsThePictureAndOneEmptyPage)
{
    if (!haveRenderer())
        GTEST_SKIP() << "pdftoppm and pdfinfo (poppler-utils) are not installed";
    start();
    // Done after start(), which creates a chip of its own.
    Singleton<ChipManager>::Instance()->DeleteAllChips();
    const QString pdf = QString::fromStdString(root + "empty.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    view->OnPreparePrinting();
    EXPECT_EQ(view->printLayout.printText, "");
    ASSERT_TRUE(view->PrintDesign(printer));
    // An empty report still counts one text page, so the picture page and a blank page are
    // printed.
    EXPECT_EQ(pdfPages(pdf), 2);
    const QImage text = renderPage(pdf, 2, QString::fromStdString(root + "empty2"));
    ASSERT_FALSE(text.isNull());
    EXPECT_EQ(nonWhitePixels(text), 0);
}

TEST_F(PrintTest, EmptyClientAreaPrintsWithoutAPicture)
{
    start();
    view->resize(0, 0);
    // The viewport is a widget of its own, so it is given no area as well.
    view->viewport()->resize(0, 0);
    const QString pdf = QString::fromStdString(root + "zero.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    view->OnPreparePrinting();
    // Printing must succeed even with nothing to scale. The pages are not rendered back, so this
    // test runs without the PDF tools.
    EXPECT_TRUE(view->PrintDesign(printer));
    EXPECT_TRUE(QFile::exists(pdf));
}
