// Printing of the design: page 1 the header and the plot, then the parameters and the CAM list.
#include "filter/ui/CamSummary.h"
#include "filter/ui/PlotView.h"
#include "filter/ui/TazoView.h"
#include "foundation/GrafUtil.h"
#include "foundation/ModuleInfo.h"
#include "foundation/core/ChipTypeNames.h"
#include "foundation/core/StrFormat.h"
#include "platform/Cp1252.h"

#include <QPainter>
#include <QPrinter>

using vemo::strFormat;

namespace {

// Device units of the page layout (the text is 100 units high at 600 dots per inch).
double unitScale(const QPrinter& printer)
{
    // At 300 dots per inch this gives 0.5, so a distance of 100 units becomes 50 pixels.
    return printer.resolution() / 600.0;
}

QFont printFont(const QPrinter& printer)
{
    QFont f("Arial");
    // The size is set in pixels so that the text follows the printer's resolution. The floor of 1
    // matters below 6 dots per inch, where the product truncates to 0, a size Qt rejects.
    f.setPixelSize(std::max(1, int(100 * unitScale(printer))));
    return f;
}

// Tabs expanded to stops of eight character columns, as the platform's text drawing expands them.
QString expandTabs(const QString& line)
{
    QString out;
    for (QChar c : line) {
        if (c == '\t') {
            // A space is added before the column is tested, so a tab that already stands on a stop
            // moves on to the next: two characters and a tab fill up to column 8, eight characters
            // and a tab up to 16.
            do
                out += ' ';
            while (out.size() % 8);
        } else {
            out += c;
        }
    }
    return out;
}

QStringList textLines(const std::string& text)
{
    // Splitting keeps empty pieces, so blank lines survive and an empty text still yields one
    // empty line.
    QString s = vemo::fromCp1252(text);
    s.replace("\r\n", "\n");
    QStringList lines = s.split('\n');
    for (QString& l : lines)
        l = expandTabs(l);
    return lines;
}

struct PageText
{
    std::vector<QStringList> pages;
};

// A full page is stored only when a further line arrives, so no blank page follows an exact fit:
// with 20 lines per page, 40 lines make two pages and 41 make three. No lines at all still make
// one empty page. perPage must be at least 1.
PageText paginate(const QStringList& lines, int perPage)
{
    PageText t;
    QStringList page;
    for (const QString& l : lines) {
        if (page.size() == perPage) {
            t.pages.push_back(page);
            page.clear();
        }
        page.push_back(l);
    }
    t.pages.push_back(page);
    return t;
}

} // namespace

std::string TazoView::PrintParameterText() const
{
    const FilterDesign& d = design;
    std::string t = "\r\n\r\n";
    if (!DocumentPath.empty())
        t += "The parameters for this filter are saved in file: " + DocumentTitle + ".tzo";
    else
        t += "\tThe parameters for this filter are NOT saved!";
    t += "\r\n\r\n";
    t += std::string("Target Chip type:\t\t") + ClampedChipTypeName(TargetChip) + "\r\n";
    const char* types[4] = {"Low Pass", "High Pass", "Band Pass", "Band Stop"};
    // The clamp keeps the index inside the table, so an out-of-range type of 7 prints as "Band
    // Stop".
    t += std::string("Filter Type:\t\t\t") + types[std::clamp(d.FilterType, 0, 3)] + "\r\n";
    const char* approx[5] = {"Butterworth", "Chebyshev", "Inverse Chebyshev", "Elliptic", "Bessel"};
    t += std::string("Approximation:\t\t\t") + approx[std::clamp(d.Approximation, 0, 4)];
    t += d.SmallSignal ? "\r\nFilter is optimized for Small signal input"
                       : "\r\nFilter is optimized for Large signal input";
    t += "\r\n\r\n\tFilter Parameters:\r\n\r\n";
    t += strFormat("Passband Ripple:\t\t%g dB\r\n", d.PassbandRipple);
    t += strFormat("Overall Gain:\t\t\t%g dB\r\n", d.PassbandGain);
    t += strFormat("Stop Band Attenuation:\t\t%g dB\r\n", d.StopbandAttenuation);
    // High-pass values are held exchanged: the entered ones are printed.
    bool hp = d.FilterType == HighPass;
    double cornerLow = hp ? d.CornerHigh : d.CornerLow, cornerHigh = hp ? d.CornerLow : d.CornerHigh;
    double stopLow = hp ? d.StopHigh : d.StopLow, stopHigh = hp ? d.StopLow : d.StopHigh;
    // Low pass prints only the first pair and high pass only the second, while the two band types
    // print both.
    if (!hp) {
        t += strFormat("Corner Fequency:\t\t%g KHz\r\n", cornerLow);
        t += strFormat("Stop Frequency:\t\t%g KHz\r\n", stopLow);
    }
    if (d.FilterType != LowPass) {
        t += strFormat("Corner Fequency High:\t\t%g KHz\r\n", cornerHigh);
        t += strFormat("Stop Frequency High:\t\t%g KHz\r\n", stopHigh);
    }
    // The master clock is held in Hz and the CAM clock in KHz, so only the former is divided:
    // 4000000 prints as 4000.
    t += strFormat("Master Clock Frequency:\t%g KHz\r\n", d.MasterClock / 1000);
    t += strFormat("CAM Clock Frequency:\t\t%g KHz\r\n", d.CamClock);
    t += "\r\n\r\nThe following Quorlex CAMs are needed to realize this filter:\r\n\r\n";
    bool warning = false;
    t += BuildCamSummary(design, warning);
    return t;
}

namespace {

// Lines of text that fit below the header on one page.
int linesPerPage(QPrinter& printer)
{
    QFont f = printFont(printer);
    const double u = unitScale(printer);
    const int lineHeight = QFontMetrics(f, &printer).lineSpacing();
    // With a printable height of 6400 at 600 dots per inch and a line spacing of 115, (6400 - 200)
    // / 115 truncates to 53, and taking off 3 leaves 50 lines for the body.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // One line spare below for the painter's own metrics.
    return std::max(1, int((page.height() - 200 * u) / lineHeight) - 3);
}

} // namespace

// The count depends on the printer's resolution, font metrics and page layout, so it holds only
// for the printer it was asked for.
int TazoView::PrintPageCount(QPrinter& printer)
{
    if (ParameterError)
        return 2;
    QStringList lines = textLines(PrintParameterText());
    return 1 + int(paginate(lines, linesPerPage(printer)).pages.size());
}

// The text is built and paginated again on each call, so page must run from 1 to the
// PrintPageCount of the same printer; beyond that, at() throws.
void TazoView::PrintPage(QPrinter& printer, QPainter& p, int page, int pageCount)
{
    const double u = unitScale(printer);
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const int width = area.width(), height = area.height();
    p.setFont(printFont(printer));
    p.setPen(Qt::black);
    std::string title = DocumentTitle.empty() ? "Untitled" : DocumentTitle;
    std::string header = "\tQuorlexFilter Version " + ModuleVersion().GetValue("ProductVersion") +
                         ",\tFilter design: " + title + strFormat("\t\tPage %d of %d", page, pageCount);
    const int lineHeight = p.fontMetrics().lineSpacing();
    if (page == 1) {
        p.drawText(QRect(0, int(100 * u), width, lineHeight), 0, textLines(header).value(0));
        // The plot through a drawing context of its own, zoomed to 0.94 of the page width.
        QSize plotSize = Plot() ? Plot()->size() : QSize(560, 380);
        // The width is a divisor in the zoom below, so an empty plot widget must not give 0.
        plotSize = plotSize.expandedTo(QSize(1, 1));
        FixedGrafWindow window(plotSize);
        GrafUtil graph(&window, nullptr);
        p.save();
        p.translate(0, 200 * u);
        CDC dc(&p, true);
        // The printing state swaps the screen's black field and white lines for paper.
        graph.BeginPrinting(&dc);
        // A printable width of 5600 and a plot 560 wide give a zoom of 9.4.
        graph.SetZoom(0.94 * width / plotSize.width(), -1, -1);
        graph.SetTargetDC(&dc);
        RecomputeAndPlot(graph, true);
        // dc is destroyed before graph, so graph must let go of the pointer while dc still exists.
        graph.SetTargetDC(nullptr);
        graph.EndPrinting();
        p.restore();
        return;
    }
    if (ParameterError)
        return; // page 2 stays empty while an input is in error
    QStringList lines = textLines(PrintParameterText());
    PageText text = paginate(lines, linesPerPage(printer));
    // Page 1 is the plot, so printed page 2 takes the first text page, index 0.
    const QStringList& mine = text.pages.at(std::size_t(page - 2));
    QStringList withHeader;
    withHeader << textLines(header).value(0);
    withHeader << mine;
    const QRect box(int(100 * u), int(200 * u), width - int(100 * u), height - int(200 * u));
    int y = box.top();
    for (const QString& line : withHeader) {
        p.drawText(QRect(box.left(), y, box.width(), lineHeight), 0, line);
        y += lineHeight;
    }
}

void TazoView::PrintDesign(QPrinter& printer)
{
    printer.setDocName(
        QString::fromStdString("QuorlexFilter " + (DocumentTitle.empty() ? "Untitled" : DocumentTitle)));
    int pages = PrintPageCount(printer);
    QPainter p;
    if (!p.begin(&printer))
        return;
    for (int page = 1; page <= pages; ++page) {
        // The painter starts on a fresh page, so a page break is needed only between pages; one
        // before the first would eject a blank sheet.
        if (page > 1)
            printer.newPage();
        PrintPage(printer, p, page, pages);
    }
    p.end();
}
