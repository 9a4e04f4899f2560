#pragma once
// The state of a print job of the design: one picture page (the whole sheet scaled to the page)
// followed by text pages listing every chip with its clocks and the CAMs placed in it.
#include <string>

struct PrintLayout
{
    static constexpr int kLinesPerPage = 55;

    std::string printText;
    int pageHeight = 0;
    int pageWidth = 0;
    int linesPerPage = kLinesPerPage;
    int currentPage = 0;
};

namespace vemo::print {

// The report of the text pages, chip by chip in manager order.
std::string BuildReport();
// The last page of a job printing this report: the picture page, then a text page for every 55 lines,
// and always one page more.
int LastPage(const std::string& report);
// The lines of the report that page p (2 and later) shows.
std::string PageLines(const std::string& report, int page);
// The destination size of the sheet picture: the page width, or the page height when the window's
// proportion would run past it. (0, 0) for an empty window.
void PictureSize(int pageWidth, int pageHeight, int cx, int cy, int& w, int& h);

} // namespace vemo::print
