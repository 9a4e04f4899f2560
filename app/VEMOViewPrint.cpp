// The printing of the design view: the picture page and the text pages of the chip report.
#include "app/VEMOView.h"

#include "app/CommandIds.h"
#include "cam/CAMManager.h"
#include "cam/CAMg.h"
#include "foundation/GrafUtil.h"
#include "foundation/Singleton.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

void CVEMOView::OnPreparePrinting()
{
    printLayout.printText.clear();
    printLayout.printText = vemo::print::BuildReport();
}

int CVEMOView::OnBeginPrinting(QPrinter& printer)
{
    printLayout.pageWidth = printer.width();
    printLayout.pageHeight = printer.height();
    return vemo::print::LastPage(printLayout.printText);
}

void CVEMOView::OnPrint(QPainter& painter, int page)
{
    printLayout.currentPage = page;
    if (page == 1) {
        printPicturePage(painter);
        return;
    }
    painter.save();
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::white);
    PrintTextPage(painter, printLayout.printText, page);
    painter.restore();
}

void CVEMOView::OnEndPrinting() {}

void CVEMOView::printPicturePage(QPainter& painter)
{
    if (!grafUtil)
        return;
    // A window with no client area has no picture to scale.
    if (viewport()->width() <= 0 || viewport()->height() <= 0)
        return;
    CDC printerDC(&painter, true);
    // The whole sheet, not only the part the window shows, scaled to the page.
    grafUtil->BeginPrintingSheet(&printerDC);
    const QSize sheet = grafUtil->GetClientSize();
    int w = 0, h = 0;
    vemo::print::PictureSize(printLayout.pageWidth, printLayout.pageHeight, sheet.width(), sheet.height(), w,
                             h);
    QImage* bb = grafUtil->GetBackBuffer();
    if (bb && w > 0 && h > 0) {
        bb->fill(Qt::white);
        CAMManager& cams = *Singleton<CAMManager>::Instance();
        for (auto it = cams.Begin(); it != cams.End(); ++it)
            (*it)->BuildScaledSymbolBitmaps(true);
        DrawWorkspace();
        painter.drawImage(QRect(0, 0, w, h), *bb, QRect(0, 0, sheet.width(), sheet.height()));
    }
    grafUtil->EndPrinting();
    CAMManager& cams = *Singleton<CAMManager>::Instance();
    for (auto it = cams.Begin(); it != cams.End(); ++it)
        (*it)->BuildScaledSymbolBitmaps(true);
    viewport()->update();
}

void CVEMOView::PrintTextPage(QPainter& painter, const std::string& text, int page)
{
    // Twips: 1/1440 inch, the page's top edge at 0.
    const double toDevice = painter.device()->logicalDpiY() / 1440.0;
    const double toDeviceX = painter.device()->logicalDpiX() / 1440.0;
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(QFont::Bold);
    font.setPixelSize(std::max(1, int(200 * toDevice)));
    const QFont old = painter.font();
    painter.setFont(font);
    const QFontMetrics fm(font, painter.device());
    const int lineHeight = fm.height() + fm.leading();
    int y = int(1000 * toDevice);
    const int x = int(720 * toDeviceX);
    const std::string lines = vemo::print::PageLines(text, page);
    size_t from = 0;
    for (size_t nl = lines.find('\n'); nl != std::string::npos; nl = lines.find('\n', from)) {
        painter.drawText(x, y + fm.ascent(), QString::fromLatin1(lines.data() + from, int(nl - from)));
        y += lineHeight;
        from = nl + 1;
    }
    painter.setFont(old);
}

bool CVEMOView::PrintDesign(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int last = OnBeginPrinting(printer);
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? std::min(printer.toPage(), last) : last;
    for (int p = from; p <= to; ++p) {
        if (p > from)
            printer.newPage();
        OnPrint(painter, p);
    }
    painter.end();
    OnEndPrinting();
    return true;
}

void CVEMOView::OnFilePrint(bool direct)
{
    QPrinter printer(QPrinter::HighResolution);
    OnPreparePrinting();
    const int last = vemo::print::LastPage(printLayout.printText);
    if (!direct) {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, last);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() != QDialog::Accepted)
            return;
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        // No printer to print to without asking: ask.
        OnFilePrint(false);
        return;
    }
    PrintDesign(printer);
}

void CVEMOView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    OnPreparePrinting();
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintDesign(*p); });
    preview.exec();
}
