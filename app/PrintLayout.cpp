/*
 * Turns the open design into printable pages. BuildReport walks the chip and CAM managers into one
 * newline-separated string; LastPage and PageLines then cut that string into text pages numbered
 * from 2, page 1 being the picture that PictureSize scales. Nothing is cached here, so a job
 * should pass the same report string to both paging functions, or the page count and the contents
 * may disagree.
 */
#include "app/PrintLayout.h"

#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "chip/ChipManager.h"
#include "chip/chip.h"
#include "foundation/Singleton.h"
#include "foundation/core/StrFormat.h"

namespace vemo::print {

std::string BuildReport()
{
    const std::string I(5, ' '), II(10, ' '), III(15, ' ');
    auto F = [](double x) { return vemo::strFormat("%10.3f", x); };
    static const char* const clockLabels[4] = {"Clock 0:  ", "Clock 1:  ", "Clock 2:  ", "Clock 3:  "};
    std::string text;
    ChipManager& chips = *Singleton<ChipManager>::Instance();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = chips.Begin(); it != chips.End(); ++it) {
        chip* c = *it;
        text += "Chip Name:  " + c->GetChipName() + "\n";
        text += "Chip Type:  " + c->GetChipTypeNameText() + "\n";
        text += I + "Master Clock:  " + F(c->masterClock) + "\n";
        text += I + "System Clock:  " + F(c->systemClock) + "\n";
        for (int n = 0; n < 4; ++n)
            text += I + clockLabels[n] + F(c->systemClock / c->GetClockDivisor(n)) + "\n";
        text += "\n";
        text += I + "CAMs assigned to this chip:\n\n";
        for (auto ct = cams.Begin(); ct != cams.End(); ++ct) {
            CAMg* cam = *ct;
            // Owners are compared as pointers, so a CAM that sits in no chip appears nowhere in
            // the report.
            if (cam->GetOwner() != c)
                continue;
            const std::string type = cam->GetModuleType();
            text += II + cam->GetModuleName() + "(Version " + cam->GetModuleVersion();
            if (type == "INPUT_IO_CELL" || type == "OUTPUT_IO_CELL")
                text += ")";
            else
                text += "; " + cam->GetApprovalText() + ")";
            text += "\n";
            // Only complete lines of the status report are printed.
            const std::string tip = cam->GetToolTipText();
            size_t from = 0;
            for (size_t nl = tip.find('\n'); nl != std::string::npos; nl = tip.find('\n', from)) {
                text += III + tip.substr(from, nl + 1 - from);
                from = nl + 1;
            }
            text += "\n";
        }
        text += "\n\n";
    }
    return text;
}

int LastPage(const std::string& report)
{
    int lines = 0;
    for (char ch : report)
        lines += ch == '\n';
    // Integer division: 0 to 54 newlines give page 2, 55 to 109 give page 3.
    return lines / PrintLayout::kLinesPerPage + 2;
}

std::string PageLines(const std::string& report, int page)
{
    std::string out;
    int k = 0;
    size_t from = 0;
    for (size_t nl = report.find('\n'); nl != std::string::npos; nl = report.find('\n', from), ++k) {
        const int p = 2 + k / PrintLayout::kLinesPerPage;
        // Pages rise with k, so nothing further can match; k also stays on a later page, which
        // keeps the tail check below false.
        if (p > page)
            break;
        if (p == page)
            out += report.substr(from, nl + 1 - from);
        from = nl + 1;
    }
    // A last piece without a newline still is a line of the scan.
    if (from < report.size() && 2 + k / PrintLayout::kLinesPerPage == page)
        out += report.substr(from) + "\n";
    return out;
}

void PictureSize(int pageWidth, int pageHeight, int cx, int cy, int& w, int& h)
{
    w = h = 0;
    if (cx <= 0 || cy <= 0)
        return;
    w = pageWidth;
    // Widened before multiplying, so large pages do not overflow int. A 1000 x 500 page and a 400
    // x 300 window give h = 750, too tall, so h becomes 500 and w 500 * 400 / 300 = 666.
    h = int((long long)pageWidth * cy / cx);
    if (h > pageHeight) {
        h = pageHeight;
        w = int((long long)pageHeight * cx / cy);
    }
}

} // namespace vemo::print
