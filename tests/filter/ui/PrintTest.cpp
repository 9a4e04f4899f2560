// Printing to PDF through File > Print, checked with poppler's tools; the CAM list window.
#include "FilterUiFixture.h"

#include "filter/ui/CamListDialog.h"
#include "filter/ui/CamSummary.h"
#include "foundation/core/StrFormat.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Returns what the shell command writes to its standard output. The exit status is not looked at:
// a command that cannot start or fails simply yields little or no text, and the caller's
// expectations then fail. Callers put paths in single quotes for the shell.
std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Gives -1 when the tool reports no page count, which no expectation accepts. The 6 skips
// "Pages:", and atoi passes over the blanks before the number.
int pageCount(const std::string& pdf)
{
    std::string info = run("pdfinfo '" + pdf + "'");
    auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The page's text with the fonts' ligatures (U+FB00 to U+FB04) written out again.
std::string pageText(const std::string& pdf, int page)
{
    // Giving the same first and last page limits the output to that page, and -layout keeps the
    // columns in their places.
    std::string text = run(vemo::strFormat("pdftotext -layout -f %d -l %d '%s' -", page, page, pdf.c_str()));
    static const char* const ligatures[][2] = {
        {"\xEF\xAC\x80", "ff"}, {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"},
        {"\xEF\xAC\x83", "ffi"}, {"\xEF\xAC\x84", "ffl"}};
    // Each of these ligatures takes three bytes in UTF-8, hence the fixed length in replace. The
    // search may restart from the beginning each time, since the letters put in never contain a
    // ligature.
    for (const auto& [from, to] : ligatures)
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, 3, to);
    return text;
}

} // namespace

// Adds printing to a named PDF in the test's temporary folder. It goes through the frame's Ctrl+P
// shortcut, so the command path is exercised together with the pages.
class FilterPrint : public FilterUi
{
protected:
    std::string print(const std::string& name)
    {
        std::string pdf = path(name);
        // The path is captured by value because the hook stays installed after this method
        // returns, until the next print or TearDown replaces it. Returning true stands for the
        // user accepting the dialog.
        TazoView::SetPrintDialog([pdf](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            return true;
        });
        QTest::keyClick(frame.get(), Qt::Key_P, Qt::ControlModifier);
        settle();
        return pdf;
    }
};

TEST_F(FilterPrint, TwoPagesWithHeaderPlotAndParameters)
{
    std::string pdf = print("design.pdf");
    ASSERT_EQ(pageCount(pdf), 2);
    std::string one = pageText(pdf, 1), two = pageText(pdf, 2);
    EXPECT_NE(one.find("QuorlexFilter Version 2.2.7,"), std::string::npos) << one;
    EXPECT_NE(one.find("Filter design: Untitled"), std::string::npos);
    EXPECT_NE(one.find("Page 1 of 2"), std::string::npos);
    for (const char* label : {"0.01", "0.1", "10", "kHz", "dB", "-80"})
        EXPECT_NE(one.find(label), std::string::npos) << label;
    EXPECT_NE(two.find("Page 2 of 2"), std::string::npos);
    EXPECT_NE(two.find("The parameters for this filter are NOT saved!"), std::string::npos) << two;
    EXPECT_NE(two.find("KP411R06"), std::string::npos);
    EXPECT_NE(two.find("Butterworth"), std::string::npos);
    EXPECT_NE(two.find("Corner Fequency:"), std::string::npos);
    EXPECT_EQ(two.find("Corner Fequency High:"), std::string::npos) << "low-pass prints only the low edges";
    EXPECT_NE(two.find("FILTERBILINR"), std::string::npos);
    EXPECT_NE(two.find("Stage2"), std::string::npos);

    // The curve is on page 1.
    std::string png = path("page1");
    // The tool adds the page number to the given prefix, so page 1 of this two-page document
    // arrives as "page1-1.png". At 50 dots per inch the image stays small enough to scan pixel by
    // pixel.
    run("pdftoppm -f 1 -l 1 -r 50 -png '" + pdf + "' '" + png + "'");
    QImage img(QString::fromStdString(png + "-1.png"));
    ASSERT_FALSE(img.isNull());
    int green = 0, dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            green += c.green() > 180 && c.red() < 90 && c.blue() < 90;
            dark += c.lightness() < 100;
        }
    EXPECT_GT(green, 50);
    // Printed on paper: a white field with dark lines, not the screen's black field.
    EXPECT_LT(dark, img.width() * img.height() / 20) << "dark pixels";
}

// File > Print Preview and File > Print Setup from the menu bar: the preview paints the pages File > Print
// prints, and the printer Print Setup sets up is kept for the next time.
TEST_F(FilterPrint, PrintPreviewAndPrintSetupFromTheFileMenu)
{
    // The File menu opened with a click on the menu bar, then the command clicked.
    auto fromFileMenu = [this](int command) {
        // The assertions in this lambda end only the lambda, not the test. A menu that is missing
        // or never shows therefore surfaces again in the checks that follow the call.
        QAction* fileMenu = nullptr;
        for (QAction* a : frame->menuBar()->actions())
            if (a->text() == "&File")
                fileMenu = a;
        ASSERT_NE(fileMenu, nullptr);
        QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {},
                          frame->menuBar()->actionGeometry(fileMenu).center());
        QMenu* menu = fileMenu->menu();
        // The menu has to be on screen before its entries are asked for their geometry, since the
        // click is aimed at the centre of the entry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(frame->Action(command)).center());
        settle();
    };
    const std::string pdf = path("preview.pdf");
    int previews = 0;
    // Takes the place of the preview window: it turns the printer towards a PDF and calls paint
    // itself, so that the previewed pages can be counted and read like printed ones.
    MainFrame::SetPrintPreviewDialog([&](QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
        ++previews;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        paint(printer);
    });
    fromFileMenu(57609);
    ASSERT_EQ(previews, 1);
    EXPECT_EQ(pageCount(pdf), 2);
    EXPECT_NE(pageText(pdf, 1).find("Filter design: Untitled"), std::string::npos);

    std::vector<QPageLayout::Orientation> seen;
    MainFrame::SetPageSetupDialog([&](QPrinter& printer) {
        // The orientation is noted before it is changed. The second call can only see Landscape if
        // the printer set up by the first call was kept, which gives the expected pair of Portrait
        // and then Landscape.
        seen.push_back(printer.pageLayout().orientation());
        printer.setPageOrientation(QPageLayout::Landscape);
    });
    fromFileMenu(57606);
    fromFileMenu(57606);
    EXPECT_EQ(seen, (std::vector<QPageLayout::Orientation>{QPageLayout::Portrait, QPageLayout::Landscape}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FilterPrint, BandPassPrintsBothEdgesAndAnErrorLeavesPageTwoEmpty)
{
    click(radio(1002));
    std::string two = pageText(print("band.pdf"), 2);
    EXPECT_NE(two.find("Corner Fequency High:"), std::string::npos);
    EXPECT_NE(two.find("Stop Frequency:"), std::string::npos);

    type(1019, "12");
    std::string pdf = print("error.pdf");
    EXPECT_EQ(pageCount(pdf), 2);
    std::string empty = pageText(pdf, 2);
    // The page still exists but carries no text, so only blanks, newlines and the form feed that
    // ends a page may come out.
    EXPECT_EQ(empty.find_first_not_of(" \n\f"), std::string::npos) << empty;
}

TEST_F(FilterPrint, LongListRunsOntoPageThree)
{
    // 160 Butterworth poles: 80 stages on 20 chips.
    type(1036, vemo::strFormat("%.6f", std::pow(10.0, 3.00163 / (2 * 159.5))));
    // The pole count follows 3.00163 divided by twice the logarithm of the stop edge, with the
    // corner at 1, and is rounded up. The edge typed here, about 1.0219, gives 159.5, far enough
    // from a whole number that the six printed decimals cannot tip the count away from 160.
    ASSERT_EQ(text(1026), "160");
    std::string pdf = print("long.pdf");
    int pages = pageCount(pdf);
    ASSERT_GE(pages, 3);
    // The pages from the second on are joined, because the test does not fix which page a stage
    // falls on.
    std::string all;
    for (int p = 2; p <= pages; ++p)
        all += pageText(pdf, p);
    EXPECT_NE(all.find(vemo::strFormat("Page 3 of %d", pages)), std::string::npos);
    // The format pads the number to two places, so stage 3 is searched as "Stage3 " with a blank
    // and is not satisfied by "Stage30". At four stages a chip, stage 79 belongs to chip 19, the
    // last one looked for.
    for (int s = 0; s < 80; ++s)
        EXPECT_NE(all.find(vemo::strFormat("Stage%-2i", s)), std::string::npos) << "stage " << s;
    EXPECT_NE(all.find("FILTER19"), std::string::npos);
}

TEST_F(FilterUi, CamListWindowByteForByte)
{
    // Nine Butterworth poles: five stages on two chips, with and without Small signal.
    type(1036, "1.5");
    // By the same rule as for the long list, an edge of 1.5 gives about 8.52, rounded up to 9.
    ASSERT_EQ(text(1026), "9");
    // The design is carried over from the first round to the second, so one click before the
    // second round is enough to change Small signal.
    for (int small : {0, 1}) {
        if (small)
            click(check(1042));
        std::vector<PlannedStage> plan = BuildStagePlan(form->design);
        ASSERT_EQ(plan.size(), 5u);
        std::string want;
        for (std::size_t s = 0; s < plan.size(); ++s) {
            const StageQuantities& v = plan[s].values;
            // A chip takes four stages, so headers come before stages 0 and 4. Small signal alters
            // only the first header, which then lacks the two blanks after "Module".
            if (s % 4 == 0)
                want += vemo::strFormat("Chip:\tFILTER%d \r\n", int(s / 4)) +
                        std::string(small && s == 0 ? "\tInstance\tClock\tModule\t\tType"
                                                    : "\tInstance\tClock\tModule  \t\tType") +
                        "\tPhase\tFo-Khz\tDC Gn\tHF Gn\tQ\r\n";
            want += vemo::strFormat("CAM: Stage%-2i\t", int(s)) + "ClockA 0\t";
            if (v.firstOrder)
                want += "FILTERBILINR\tLP\t1\t" + vemo::strFormat("%-6.3g\t%-6.3g\t\t\r\n", v.Fo, v.G);
            else
                want +=
                    "FILTERBIQUAD\tLP\t1\t" + vemo::strFormat("%-6.3g\t%-6.3g\t\t%-6.3g\r\n", v.Fo, v.G, v.Q);
        }
        std::string shown;
        // The driver acts as the user while the dialog is up: it reads the list and then presses
        // button2 itself.
        CamListDlg::SetDriver([&](CamListDlg& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), "QuorlexDesigner2 CAMs Required for this Filter");
            if (auto* e = d.findChild<QPlainTextEdit*>("edit1021"))
                shown = e->toPlainText().toStdString();
            if (auto* b = d.findChild<QPushButton*>("button2"))
                QTest::mouseClick(b, Qt::LeftButton);
        });
        click(button(1020));
        // Starts as true so that the check below proves the call sets it to false for a list
        // without marked values.
        bool warning = true;
        EXPECT_EQ(BuildCamSummary(form->design, warning), want) << "small " << small;
        EXPECT_FALSE(warning);
        // The text widget hands its line ends back as a single newline, so the expected text is
        // converted before it is compared.
        std::string display = want;
        for (std::size_t at; (at = display.find("\r\n")) != std::string::npos;)
            display.replace(at, 2, "\n");
        EXPECT_EQ(shown, display) << "the window shows the list";
    }
}

// A band-stop of four notches: three on chip 0 and the fourth on chip 1, each chip's last one followed
// by its sample-and-hold, as the command text places them.
TEST_F(FilterUi, CamListShowsTheHoldBehindEachChipsLastNotch)
{
    // A band-stop has its stop edges inside its corners: 1.5 and 2.5 lie between 1 and 4.
    click(radio(1003));
    type(1038, "1");
    type(1036, "1.5");
    type(1032, "2.5");
    type(1040, "4");
    std::vector<PlannedStage> plan = BuildStagePlan(form->design);
    ASSERT_EQ(plan.size(), 4u);
    std::string shown;
    CamListDlg::SetDriver([&](CamListDlg& d) {
        if (auto* e = d.findChild<QPlainTextEdit*>("edit1021"))
            shown = e->toPlainText().toStdString();
        if (auto* b = d.findChild<QPushButton*>("button2"))
            QTest::mouseClick(b, Qt::LeftButton);
    });
    click(button(1020));
    std::vector<std::string> rows;
    std::istringstream lines(shown);
    // Keeps only the chip and CAM rows and cuts the notch rows before their module and values. A
    // row without "FILTERBIQUAD" stays whole, because substr then takes everything to the end;
    // this is why the hold rows are compared in full.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Chip:", 0) == 0 || line.rfind("CAM:", 0) == 0)
            rows.push_back(line.substr(0, line.find("\tFILTERBIQUAD")));
    const std::vector<std::string> want = {
        "Chip:\tFILTER0 ", "CAM: Stage0 \tClockA 0", "CAM: Stage1 \tClockA 0", "CAM: Stage2 \tClockA 0",
        "CAM: Hold0 \tClockA 0\tSampleHold\tSH\t1\t", "Chip:\tFILTER1 ", "CAM: Stage3 \tClockA 0",
        "CAM: Hold1 \tClockA 0\tSampleHold\tSH\t1\t"};
    EXPECT_EQ(rows, want) << shown;
}

TEST_F(FilterUi, CamListMarksValuesBeyondTheCams)
{
    type(1016, "0.02");
    type(1021, "80");
    type(1036, "1.01");
    click(radio(1007));
    // The narrow step from corner to stop together with 80 dB of attenuation makes the elliptic
    // design extreme enough for this field to show asterisks instead of a number. The list is only
    // worth checking once that is reached.
    ASSERT_EQ(text(1046), "**") << messageLine() << " " << form->ParameterError;
    bool warning = false;
    std::string list = BuildCamSummary(form->design, warning);
    EXPECT_TRUE(warning);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the list begins with the warning.
    EXPECT_EQ(list.rfind("Warning: CAM parameters marked * may not be achievable by the CAM!\r\n\r\n", 0),
              0u);
    EXPECT_NE(list.find("*\r\n"), std::string::npos) << "a Q with its asterisk ends a row";
}

// A design saved or opened under a name prints and exports under that name, as the title bar shows it.
TEST_F(FilterPrint, ASavedOrOpenedDesignPrintsAndExportsUnderItsName)
{
    const std::string file = path("mine.tzo");
    MainFrame::SetFileDialog(
        [&](bool, const QString&, const QString&) { return QString::fromStdString(file); });
    QString proposed;
    // Notes the proposed name and returns a null string, as Qt's own file dialogs do on cancel, so
    // the export needs no file.
    TazoView::SetSaveDialog([&](const QString& name, const QString&, const QString&) {
        proposed = name;
        return QString();
    });
    // The order matters: the second round opens the file that the first one wrote.
    for (const char* how : {"saved", "opened"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "saved") {
            type(1019, "1"); // Save As waits for a change
            trigger(57604);
        } else {
            // Leaves the saved design behind first, so that the name in the title has to come from
            // opening the file.
            newDesign();
            QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
            settle();
        }
        ASSERT_EQ(frame->windowTitle().toStdString(), "mine - QuorlexFilter");
        std::string pdf = print(std::string(how) + ".pdf");
        EXPECT_NE(pageText(pdf, 1).find("Filter design: mine"), std::string::npos) << pageText(pdf, 1);
        const std::string two = pageText(pdf, 2);
        EXPECT_NE(two.find("The parameters for this filter are saved in file: mine.tzo"), std::string::npos)
            << two;
        EXPECT_EQ(two.find("NOT saved"), std::string::npos);
        trigger(32773);
        EXPECT_EQ(proposed.toStdString(), "mine");
    }
}

// The CAM list window shows every column of its widest line, and each cell starts clear of the one
// before it: low-pass with its bilinear stage, band-stop notches with both gains.
TEST_F(FilterUi, CamListWindowShowsEveryColumnApart)
{
    // The numbers are offsets from radio button 1000: 0 picks low-pass and 3 band-stop.
    for (int filterType : {0, 3}) {
        SCOPED_TRACE(filterType);
        newDesign();
        click(radio(1000 + filterType));
        if (filterType == 3)
            click(radio(1007)); // elliptic: notch sections
        // These starting values make the checks fail if the driver never runs or stops at its
        // assertion: cut would stay at -1 and rows at 0.
        int cut = -1, overlaps = 0, rows = 0;
        CamListDlg::SetDriver([&](CamListDlg& dialog) {
            CamListDlg* d = &dialog;
            // The edit laid out as the window shows it.
            QApplication::processEvents();
            auto* e = d->findChild<QPlainTextEdit*>("edit1021");
            ASSERT_NE(e, nullptr);
            // A scroll bar whose maximum is 0 has nothing to scroll, so the widest line fits the
            // window.
            cut = e->horizontalScrollBar()->maximum();
            const QFontMetrics fm(e->font());
            QTextDocument* doc = e->document();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                const QString line = b.text();
                ++rows;
                // The end of each cell against the start of the next.
                int cellStart = 0;
                // Runs one step past the last character so that the end of the line closes a cell
                // like a tab does. That last cell is then not measured, as nothing follows it.
                for (int i = 0; i <= line.size(); ++i) {
                    if (i < line.size() && line[i] != '\t')
                        continue;
                    const QString cell = line.mid(cellStart, i - cellStart).trimmed();
                    if (!cell.isEmpty() && i < line.size()) {
                        QTextCursor from(b);
                        from.setPosition(b.position() + cellStart);
                        // The cell's right end is the cursor position at its start plus the width
                        // of its text. Trailing blanks count as part of the cell; trimming serves
                        // only to pass over blank cells.
                        const int end = e->cursorRect(from).x() +
                                        fm.horizontalAdvance(line.mid(cellStart, i - cellStart));
                        // Several tabs in a row enclose empty cells, so the comparison is made
                        // with the next cell that holds text.
                        int next = i + 1;
                        while (next < line.size() && line[next] == '\t')
                            ++next;
                        if (next < line.size()) {
                            QTextCursor n(b);
                            n.setPosition(b.position() + next);
                            // The next cell must start at least one blank's width further on. With
                            // an end at 100 and a blank of 4 pixels, a start at 103 counts as an
                            // overlap and 104 does not.
                            overlaps += e->cursorRect(n).x() < end + fm.horizontalAdvance(' ');
                        }
                    }
                    cellStart = i + 1;
                }
            }
            QTest::mouseClick(d->findChild<QPushButton*>("button2"), Qt::LeftButton);
        });
        click(button(1020));
        EXPECT_GT(rows, 3);
        EXPECT_EQ(cut, 0) << "a column beyond the window";
        EXPECT_EQ(overlaps, 0);
    }
}
